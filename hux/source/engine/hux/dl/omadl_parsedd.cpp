#include "omadl_parsedd.h"

#include "tyko_client_pl_huxdebug.h"
#include "tyko_downloader.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_utf8.h"
#include "xltscanner.h"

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

// Writes text over the text that it was read from, which is never shorter.
class InPlace {
 public:
  explicit InPlace(std::string_view inText) : start_(writable(inText)), end_(start_) {}
  void put(std::string_view inPart) {
    TYKO_PL_memmove(end_, inPart.data(), inPart.size());
    end_ += inPart.size();
  }
  std::string_view text() const { return {start_, end_}; }

 private:
  char* start_;
  char* end_;
};

// Whether "&" and what follows form a named reference: a name, then ";".
bool isReferenceName(ByteReader inReader) {
  const std::string_view name = inReader.takeWhile([](char inChar) {
    const char lower = static_cast<char>(inChar | ' ');
    return (lower >= 'a' && lower <= 'z') || isDigit(inChar) || inChar == '_' || inChar == ':' || inChar == '-' ||
           inChar == '.' || static_cast<uint8_t>(inChar) >= 0x80;
  });
  return !name.empty() && inReader.startsWith(";");
}

// Decodes the text onto itself: no reference is shorter than what it stands for. Content may also hold numeric
// references and an "&" that begins no reference. A name that XML does not define is refused as XML refuses it: the
// host would see its text where any other reader sees nothing.
bool decodeReferences(std::string_view& ioText, Place inPlace) {
  ByteReader reader(ioText);
  InPlace out(ioText);
  for (std::string_view plain; reader.takeUntil('&', &plain);) {
    out.put(plain);
    if (const auto entity = takeEntity(reader)) {
      out.put(*entity);
    } else if (inPlace == Place::kAttribute) {
      return false;
    } else if (isReferenceName(reader)) {
      return REFUSE("error: reference to an entity that XML does not define\n");
    } else if (!reader.consume('#')) {
      out.put("&");
    } else {
      const auto character = takeNumericReference(reader);
      if (!character) return false;
      out.put(character->view());
    }
  }
  out.put(reader.restText());
  ioText = out.text();
  return true;
}

// CR LF and a lone CR become LF, in the whole document and before it is read, as XML has it.
std::string_view normaliseLineEnds(std::string_view inText) {
  ByteReader reader(inText);
  InPlace out(inText);
  for (std::string_view line; reader.takeUntil('\r', &line);) {
    out.put(line);
    out.put("\n");
    reader.consume('\n');
  }
  out.put(reader.restText());
  return out.text();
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

// The name of the processing instruction behind "<?", or behind "<" when the reader stands on the '?'.
std::string_view targetOf(ByteReader inReader) {
  inReader.consume('<');
  inReader.consume('?');
  return inReader.takeWhile([](char inChar) { return inChar != '?' && !isBlank(inChar); });
}

// Reads the declaration as a DM message's is read, encoding names in any case, and gives the encoding, UTF-8 without
// one. A processing instruction whose name only begins with "xml", such as a style sheet, is no declaration.
bool parseXmlDeclaration(ByteReader& ioReader, XltXmlEncoding& outEncoding) {
  outEncoding = XltXmlEncoding::kUtf8;
  if (!ioReader.startsWith("<?") || targetOf(ioReader) != "xml") return true;
  HUX_TRACE(DOWNLOAD, "found '<?xml'\n");
  if (KX_xltDecXmlDeclaration(ioReader, &outEncoding) != SML_ERR_OK) return REFUSE("error: bad XML declaration\n");
  // The values are decoded in place, where the UTF-8 form of Latin-1 would not fit.
  return outEncoding != XltXmlEncoding::kLatin1 || REFUSE("NOT using UTF-8/US-ASCII\n");
}

// From here to parseEndOfDD each reads behind a "<". An aside is a comment or a processing instruction.
bool startsAside(const ByteReader& inReader) { return inReader.startsWith("!--") || inReader.startsWith("?"); }

bool ignoreXMLComment(ByteReader& ioReader) {
  HUX_TRACE(DOWNLOAD, "ignoring XML comment\n");
  std::string_view text;
  return ioReader.consume("!--") && ioReader.takeUntil("--", &text) && ioReader.consume('>');
}

bool ignoreProcessingInstruction(ByteReader& ioReader) {
  // Only the first bytes may declare the document: a declaration anywhere else would name an encoding that is not read.
  if (equalsIgnoreCase(targetOf(ioReader), "xml")) return REFUSE("error: XML declaration not at the start\n");
  HUX_TRACE(DOWNLOAD, "ignoring XML Processing instruction\n");
  std::string_view text;
  return ioReader.takeUntil("?>", &text);
}

bool ignoreAside(ByteReader& ioReader) {
  return ioReader.startsWith("?") ? ignoreProcessingInstruction(ioReader) : ignoreXMLComment(ioReader);
}

// After the root only comments, processing instructions and white space may come: a reader that took a second root
// or text there would read another document than we do.
bool parseEpilogue(ByteReader& ioReader) {
  while (consumeAfterBlanks(ioReader, '<')) {
    if (!startsAside(ioReader) || !ignoreAside(ioReader)) return REFUSE("error: markup after </media>\n");
  }
  return ioReader.atEnd() || REFUSE("error: text after </media>\n");
}

bool parseEndOfDD(ByteReader& ioReader) {
  HUX_TRACE(DOWNLOAD, "Found '</'\n");
  if (!ioReader.consume("/media") || !consumeAfterBlanks(ioReader, '>')) return REFUSE("Unknown close tag\n");
  HUX_TRACE(DOWNLOAD, "Found </media>\n");
  return parseEpilogue(ioReader);
}

bool findStartOfDD(ByteReader& ioReader) {
  while (consumeAfterBlanks(ioReader, '<')) {
    if (ioReader.consume("media")) return true;
    if (ioReader.startsWith("!DOCTYPE")) return REFUSE("Handling of DOCTYPE not implemented\n");
    if (!startsAside(ioReader) || !ignoreAside(ioReader)) break;
  }
  return false;
}

// How a start tag ends. An empty-element tag is the same as a start and an end tag with nothing between them.
enum class TagEnd { kBroken, kEmpty, kContent };

// The empty value of an empty-element tag lies at its "/", which has been read.
TagEnd parseTagEnd(ByteReader& ioReader, std::string_view& outEmptyValue) {
  ioReader.skipBlanks();
  outEmptyValue = ioReader.restText().substr(0, 0);
  const bool isEmpty = ioReader.consume('/');
  if (!consumeAfterBlanks(ioReader, '>')) return TagEnd::kBroken;
  return isEmpty ? TagEnd::kEmpty : TagEnd::kContent;
}

bool parseMediaStartTag(ByteReader& ioReader, TagEnd& outEnd) {
  Attribute attribute;
  if (!parseAttrib(ioReader, attribute)) return false;
  if (attribute.name != nullptr && (std::string_view(attribute.name) != "xmlns" || attribute.value != kNamespace)) {
    return REFUSE("incorrect attribs for media (%s=%s\n", attribute.name, attribute.value);
  }
  std::string_view unused;
  outEnd = parseTagEnd(ioReader, unused);
  return outEnd != TagEnd::kBroken;
}

// Reads the content and the closing tag. Content is either text or one CDATA section.
bool parseContent(ByteReader& ioReader, const char* inName, std::string_view& outValue) {
  if (ioReader.consume("<![CDATA[")) {
    if (!ioReader.takeUntil("]]>", &outValue)) return REFUSE("didn't match CDATA section end\n");
  } else {
    outValue = ioReader.takeWhile([](char inChar) { return inChar != '<'; });
    if (ioReader.atEnd()) return REFUSE("didn't match the next '<' tag\n");
    if (!decodeReferences(outValue, Place::kContent)) return false;
  }
  if (!ioReader.consume("</") || !ioReader.consume(inName)) return REFUSE("Closing tag doesn't match\n");
  return consumeAfterBlanks(ioReader, '>') || REFUSE("Closing tag didn't match '>'\n");
}

// Terminates the value, which has been read, and hands the element on.
const char* handOn(const char* inName, std::string_view inValue) {
  const char* value = terminate(inValue);
  TYKO_Downloader_setDdAttribute(inName, value);
  return value;
}

bool recordValue(DownloadDescriptor& ioDescriptor, size_t inField, const char* inValue) {
  if (inField == TYKO_DD_SIZE) {
    ioDescriptor.size = parseNumber(inValue).value_or(0);
    return ioDescriptor.size != 0 || REFUSE("error: fail, size was 0!");
  }
  if (ioDescriptor.text[inField] == nullptr) {
    HUX_TRACE(DOWNLOAD, "Recording %s to %s\n", DDFields[inField], inValue);
    ioDescriptor.text[inField] = inValue;
  } else {
    HUX_TRACE(DOWNLOAD, "Ignoring type='%s'", inValue);
  }
  return true;
}

// The known elements met so far, empty ones too.
using Seen = std::array<bool, TYKO_DD_FIELD_COUNT>;

bool parseKnownElement(ByteReader& ioReader, size_t inField, DownloadDescriptor& ioDescriptor, Seen& ioSeen) {
  HUX_TRACE(DOWNLOAD, "Found a match for %s\n", DDFields[inField]);
  // Only the type may come more than once. A second value of another element would leave the engine with the first
  // and the host with the last, and a second size could pass the checks with a size that is not the object's.
  if (std::exchange(ioSeen[inField], true) && inField != TYKO_DD_TYPE) {
    return REFUSE("error: repeated %s\n", DDFields[inField]);
  }
  std::string_view value;
  const TagEnd end = parseTagEnd(ioReader, value);
  if (end == TagEnd::kBroken) return REFUSE("didn't match the closing '>'\n");
  if (end == TagEnd::kContent && !parseContent(ioReader, DDFields[inField], value)) return false;
  // The size is an integer, which may have blanks around it.
  if (inField == TYKO_DD_SIZE) value = trimBlanks(value);
  return recordValue(ioDescriptor, inField, handOn(DDFields[inField], value));
}

bool parseElement(ByteReader& ioReader, DownloadDescriptor& ioDescriptor, Seen& ioSeen) {
  const std::string_view start = ByteReader(ioReader).takeUpTo(4);
  HUX_TRACE(DOWNLOAD, "about to process %.*s...\n", static_cast<int>(start.size()), start.data());
  // A name that merely begins with a known one is taken for that, and so refused.
  for (size_t field = 0; field < TYKO_DD_FIELD_COUNT; ++field) {
    if (ioReader.consume(DDFields[field])) return parseKnownElement(ioReader, field, ioDescriptor, ioSeen);
  }
  const std::string_view name =
      ioReader.takeWhile([](char inChar) { return inChar != '>' && inChar != '/' && !isBlank(inChar); });
  std::string_view value;
  const TagEnd end = parseTagEnd(ioReader, value);
  if (end == TagEnd::kBroken) return REFUSE("error: Failed to find > for start tag of unknown attrib\n");
  const char* terminatedName = terminate(name);
  if (end == TagEnd::kContent && !parseContent(ioReader, terminatedName, value)) return false;
  handOn(terminatedName, value);
  return true;
}

bool parseDownloadDescriptor(ByteReader& ioReader, DownloadDescriptor& ioDescriptor) {
  if (!findStartOfDD(ioReader)) return REFUSE("error: failed to find the starting '<media..>'\n");
  TagEnd end = TagEnd::kBroken;
  if (!parseMediaStartTag(ioReader, end)) return false;
  if (end == TagEnd::kEmpty) return parseEpilogue(ioReader);
  Seen seen{};
  while (consumeAfterBlanks(ioReader, '<')) {
    ioReader.skipBlanks();
    if (ioReader.startsWith("/")) return parseEndOfDD(ioReader);
    if (!startsAside(ioReader)) {
      if (!parseElement(ioReader, ioDescriptor, seen)) return false;
    } else if (!ignoreAside(ioReader)) {
      break;
    }
  }
  return REFUSE("Not seen </media> end tag\n");
}

}  // namespace

bool OMADL_parseDD(std::span<char> ioText, DownloadDescriptor& outDescriptor) {
  outDescriptor = {};
  // Every byte is the document's: a NUL is no character of XML, and would hide from us what follows it.
  ByteReader reader(normaliseLineEnds({ioText.data(), ioText.size()}));
  // Some tools put a byte order mark before the document; it is no character of it.
  reader.consume(kByteOrderMark);
  const std::string_view text = reader.restText();
  XltXmlEncoding encoding = XltXmlEncoding::kUtf8;
  if (!parseXmlDeclaration(reader, encoding)) return REFUSE("error: parseXmlDeclaration failed\n");
  // As in a DM message, every byte is a character that XML allows, in the declared encoding: a control character in
  // a URL could split the request that carries it.
  if (KX_xltDecXmlCheck(encoding, text, nullptr) != SML_ERR_OK) return REFUSE("error: no XML text\n");
  return parseDownloadDescriptor(reader, outDescriptor) || REFUSE("error: parseDownloadDescriptor failed\n");
}
