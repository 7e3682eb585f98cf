#include "omadl_parsedd.h"

#include "tyko_client_pl_huxdebug.h"
#include "tyko_downloader.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_utf8.h"

// Traces why the descriptor is refused, and is false.
#define REFUSE(...) (HUX_TRACE(DOWNLOAD, __VA_ARGS__), false)

using namespace tyko;

namespace {

constexpr std::string_view kNamespace = "http://www.openmobilealliance.org/xmlns/dd";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Entity {
  std::string_view name;
  std::string_view text;
};

constexpr Entity convEscapedChrs[] = {{"amp;", "&"}, {"lt;", "<"}, {"quot;", "\""}, {"apos;", "'"}, {"gt;", ">"}};

struct Attribute {
  const char* name = nullptr;  // null when the tag has no more
  const char* value = nullptr;
};

// Every view here lies in the caller's writable buffer, behind the reader.
char* writable(std::string_view inText) { return const_cast<char*>(inText.data()); }

// The byte after the text must be markup that has been read.
const char* terminate(std::string_view inText) {
  writable(inText)[inText.size()] = '\0';
  return inText.data();
}

// Each of these two reads a reference behind its "&".
std::optional<std::string_view> takeEntity(ByteReader& ioReader) {
  for (const Entity& entity : convEscapedChrs) {
    if (ioReader.consume(entity.name)) return entity.text;
  }
  return std::nullopt;
}

// A character that XML does not allow is refused as every XML reader refuses it: a NUL would cut the value short, and a
// control character in a URL could split the request that carries it.
std::optional<Utf8Char> takeNumericReference(ByteReader& ioReader) {
  const std::optional<uint32_t> code = takeXmlCharReference(ioReader);
  if (!code) return std::nullopt;
  return Utf8Char(*code);
}

enum class Place { kAttribute, kContent };

// Decodes the text onto itself: no reference is shorter than what it stands for. Content may also hold numeric
// references and a bare "&".
bool decodeReferences(std::string_view& ioText, Place inPlace) {
  ByteReader reader(ioText);
  char* end = writable(ioText);
  const auto put = [&end](std::string_view inPart) {
    TYKO_PL_memmove(end, inPart.data(), inPart.size());
    end += inPart.size();
  };
  for (std::string_view plain; reader.takeUntil('&', &plain);) {
    put(plain);
    if (const auto entity = takeEntity(reader)) {
      put(*entity);
    } else if (inPlace == Place::kAttribute) {
      return false;
    } else if (!reader.consume('#')) {
      put("&");
    } else {
      const auto character = takeNumericReference(reader);
      if (!character) return false;
      put(character->view());
    }
  }
  put(reader.restText());
  ioText = {ioText.data(), end};
  return true;
}

bool consumeAfterBlanks(ByteReader& ioReader, char inChar) {
  ioReader.skipBlanks();
  return ioReader.consume(inChar);
}

bool parseAttribValue(ByteReader& ioReader, std::string_view& outValue) {
  uint8_t quote = 0;
  ioReader.skipBlanks();
  return ioReader.takeU8(&quote) && (quote == '"' || quote == '\'') &&
         ioReader.takeUntil(static_cast<char>(quote), &outValue) && decodeReferences(outValue, Place::kAttribute);
}

bool parseAttrib(ByteReader& ioReader, Attribute& outAttribute) {
  outAttribute = {};
  ioReader.skipBlanks();
  if (ioReader.startsWith("?") || ioReader.startsWith(">") || ioReader.startsWith("/")) return true;
  const std::string_view name = ioReader.takeWhile([](char inChar) { return inChar != '=' && !isBlank(inChar); });
  std::string_view value;
  if (!consumeAfterBlanks(ioReader, '=') || !parseAttribValue(ioReader, value)) return false;
  outAttribute = {terminate(name), terminate(value)};
  return true;
}

bool parseXmlDeclaration(ByteReader& ioReader) {
  if (!ioReader.consume("<?xml ")) return true;
  HUX_TRACE(DOWNLOAD, "found '<?xml'\n");
  std::string_view encoding = "UTF-8";
  Attribute attribute;
  do {
    if (!parseAttrib(ioReader, attribute)) return REFUSE("error: parseAttrib failed\n");
    const std::string_view name = orEmpty(attribute.name);
    if (name.starts_with("version")) HUX_TRACE(DOWNLOAD, "parsed xml version (%s)\n", attribute.value);
    if (name.starts_with("encoding")) {
      HUX_TRACE(DOWNLOAD, "parse xml encoding (%s)\n", attribute.value);
      encoding = attribute.value;
    }
  } while (attribute.name != nullptr);
  if (!ioReader.consume("?>")) return REFUSE("parseXmlDeclaration doesn't end '?>'\n");
  return encoding == "UTF-8" || encoding == "US-ASCII" ||
         REFUSE("NOT using UTF-8/US-ASCII. Using '%s'!\n", encoding.data());
}

// From here to parseEndOfDD each reads behind a "<". An aside is a comment or a processing instruction.
bool startsAside(const ByteReader& inReader) { return inReader.startsWith("!--") || inReader.startsWith("?"); }

bool ignoreXMLComment(ByteReader& ioReader) {
  HUX_TRACE(DOWNLOAD, "ignoring XML comment\n");
  std::string_view text;
  return ioReader.consume("!--") && ioReader.takeUntil("--", &text) && ioReader.consume('>');
}

bool ignoreProcessingInstruction(ByteReader& ioReader) {
  HUX_TRACE(DOWNLOAD, "ignoring XML Processing instruction\n");
  std::string_view text;
  return ioReader.takeUntil("?>", &text);
}

bool ignoreAside(ByteReader& ioReader) {
  return ioReader.startsWith("?") ? ignoreProcessingInstruction(ioReader) : ignoreXMLComment(ioReader);
}

bool parseEndOfDD(ByteReader& ioReader) {
  HUX_TRACE(DOWNLOAD, "Found '</'\n");
  if (!ioReader.consume("/media") || !consumeAfterBlanks(ioReader, '>')) return REFUSE("Unknown close tag\n");
  HUX_TRACE(DOWNLOAD, "Found </media>\n");
  return true;
}

bool findStartOfDD(ByteReader& ioReader) {
  while (consumeAfterBlanks(ioReader, '<')) {
    if (ioReader.consume("media")) return true;
    if (ioReader.startsWith("!DOCTYPE")) return REFUSE("Handling of DOCTYPE not implemented\n");
    if (!startsAside(ioReader) || !ignoreAside(ioReader)) break;
  }
  return false;
}

bool parseMediaAttributes(ByteReader& ioReader) {
  Attribute attribute;
  if (!parseAttrib(ioReader, attribute)) return false;
  if (attribute.name != nullptr && (std::string_view(attribute.name) != "xmlns" || attribute.value != kNamespace)) {
    return REFUSE("incorrect attribs for media (%s=%s\n", attribute.name, attribute.value);
  }
  return consumeAfterBlanks(ioReader, '>');
}

// Reads the content and the closing tag, and hands the element on. Content is either text or one CDATA section.
bool parseContent(ByteReader& ioReader, const char* inName, const char*& outValue) {
  std::string_view value;
  if (ioReader.consume("<![CDATA[")) {
    if (!ioReader.takeUntil("]]>", &value)) return REFUSE("didn't match CDATA section end\n");
  } else {
    value = ioReader.takeWhile([](char inChar) { return inChar != '<'; });
    if (ioReader.atEnd()) return REFUSE("didn't match the next '<' tag\n");
    if (!decodeReferences(value, Place::kContent)) return false;
  }
  if (!ioReader.consume("</") || !ioReader.consume(inName)) return REFUSE("Closing tag doesn't match\n");
  if (!consumeAfterBlanks(ioReader, '>')) return REFUSE("Closing tag didn't match '>'\n");
  outValue = terminate(value);
  TYKO_Downloader_setDdAttribute(inName, outValue);
  return true;
}

bool recordValue(DownloadDescriptor& ioDescriptor, size_t inField, const char* inValue) {
  if (inField == TYKO_DD_SIZE) {
    if (ioDescriptor.size == 0) ioDescriptor.size = parseNumber(inValue).value_or(0);
    return ioDescriptor.size != 0 || REFUSE("error: fail, size was 0!");
  }
  if (ioDescriptor.text[inField] == nullptr) {
    HUX_TRACE(DOWNLOAD, "Recording %s to %s\n", DDFields[inField], inValue);
    ioDescriptor.text[inField] = inValue;
  } else if (inField == TYKO_DD_TYPE) {
    HUX_TRACE(DOWNLOAD, "Ignoring type='%s'", inValue);
  } else {
    HUX_TRACE(DOWNLOAD, "Ignoring repeated %s", DDFields[inField]);
  }
  return true;
}

bool parseKnownElement(ByteReader& ioReader, size_t inField, DownloadDescriptor& ioDescriptor) {
  HUX_TRACE(DOWNLOAD, "Found a match for %s\n", DDFields[inField]);
  const bool isEmpty = consumeAfterBlanks(ioReader, '/');
  if (!consumeAfterBlanks(ioReader, '>')) return REFUSE("didn't match the closing '>'\n");
  const char* value = nullptr;
  return isEmpty || (parseContent(ioReader, DDFields[inField], value) && recordValue(ioDescriptor, inField, value));
}

bool parseElement(ByteReader& ioReader, DownloadDescriptor& ioDescriptor) {
  const std::string_view start = ByteReader(ioReader).takeUpTo(4);
  HUX_TRACE(DOWNLOAD, "about to process %.*s...\n", static_cast<int>(start.size()), start.data());
  // A name that merely begins with a known one is taken for that, and so refused.
  for (size_t field = 0; field < TYKO_DD_FIELD_COUNT; ++field) {
    if (ioReader.consume(DDFields[field])) return parseKnownElement(ioReader, field, ioDescriptor);
  }
  const std::string_view name = ioReader.takeWhile([](char inChar) { return inChar != '>' && !isBlank(inChar); });
  if (!consumeAfterBlanks(ioReader, '>')) return REFUSE("error: Failed to find > for start tag of unknown attrib\n");
  const char* value = nullptr;
  return parseContent(ioReader, terminate(name), value);
}

bool parseDownloadDescriptor(ByteReader& ioReader, DownloadDescriptor& ioDescriptor) {
  if (!findStartOfDD(ioReader)) return REFUSE("error: failed to find the starting '<media..>'\n");
  if (!parseMediaAttributes(ioReader)) return false;
  while (consumeAfterBlanks(ioReader, '<')) {
    ioReader.skipBlanks();
    if (ioReader.startsWith("/")) return parseEndOfDD(ioReader);
    if (!startsAside(ioReader)) {
      if (!parseElement(ioReader, ioDescriptor)) return false;
    } else if (!ignoreAside(ioReader)) {
      break;
    }
  }
  return REFUSE("Not seen </media> end tag\n");
}

}  // namespace

bool OMADL_parseDD(std::span<char> ioText, DownloadDescriptor& outDescriptor) {
  outDescriptor = {};
  // The values become terminated texts, so the document ends at a NUL.
  ByteReader reader(ByteReader(std::string_view(ioText.data(), ioText.size())).takeField('\0'));
  // Some tools put a byte order mark before the document; it is no character of it.
  reader.consume(kByteOrderMark);
  if (!parseXmlDeclaration(reader)) return REFUSE("error: parseXmlDeclaration failed\n");
  return parseDownloadDescriptor(reader, outDescriptor) || REFUSE("error: parseDownloadDescriptor failed\n");
}
