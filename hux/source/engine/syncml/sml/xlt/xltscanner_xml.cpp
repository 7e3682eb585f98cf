#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"
#include "tyko_utl_str.h"
#include "tyko_utl_utf8.h"
#include "xltscanner.h"

using tyko::ByteBuffer;
using tyko::ByteReader;

namespace {

// ---- Names, literals and attributes ----

// The code for something that had to come next and did not.
SmlResult syntaxError(const ByteReader& inInput) {
  return inInput.atEnd() ? SML_ERR_END_OF_BUFFER : SML_ERR_XML_SYNTAX;
}

// The name may be empty.
SmlResult xmlName(ByteReader& ioInput, std::string_view* outName) {
  *outName = ioInput.takeWhile([](char inChar) {
    return (inChar >= 'a' && inChar <= 'z') || (inChar >= 'A' && inChar <= 'Z') || tyko::isDigit(inChar) ||
           inChar == '.' || inChar == '-' || inChar == '_' || inChar == ':';
  });
  return ioInput.atEnd() ? SML_ERR_END_OF_BUFFER : SML_ERR_OK;
}

SmlResult xmlStringConst(ByteReader& ioInput, std::string_view* outText) {
  ioInput.skipBlanks();
  for (const char quote : {'"', '\''}) {
    if (ioInput.consume(quote)) return ioInput.takeUntil(quote, outText) ? SML_ERR_OK : SML_ERR_END_OF_BUFFER;
  }
  return syntaxError(ioInput);
}

struct Attribute {
  std::string_view name;
  std::string_view value;
};

// SML_ERR_MISSING_ELEMENT when the tag ends instead.
SmlResult xmlAttribute(ByteReader& ioInput, Attribute& outAttribute) {
  ioInput.skipBlanks();
  TYKO_TRY(xmlName(ioInput, &outAttribute.name));
  ioInput.skipBlanks();
  if (ioInput.startsWith(">") || ioInput.startsWith("/>")) return SML_ERR_MISSING_ELEMENT;
  return ioInput.consume('=') ? xmlStringConst(ioInput, &outAttribute.value) : syntaxError(ioInput);
}

// ---- The prolog ----

// A declaration that follows it still names the encoding, as other readers take it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view kCommentStart = "<!--";

// What follows the comment's start.
SmlResult xmlCommentRest(ByteReader& ioInput) {
  std::string_view comment;
  return ioInput.takeUntil("-->", &comment) ? SML_ERR_OK : SML_ERR_END_OF_BUFFER;
}

// Skips white space and comments. A processing instruction is refused.
SmlResult xmlSkipComment(ByteReader& ioInput) {
  for (ioInput.skipBlanks(); ioInput.consume(kCommentStart); ioInput.skipBlanks()) TYKO_TRY(xmlCommentRest(ioInput));
  return ioInput.startsWith("<?") ? SML_ERR_UNSPECIFIED : SML_ERR_OK;
}

struct NamedEncoding {
  std::string_view name;
  XltXmlEncoding encoding;
};

// Any other encoding, UTF-16 among them, is refused rather than misread.
constexpr NamedEncoding kEncodings[] = {
    {"UTF-8", XltXmlEncoding::kUtf8},
    {"US-ASCII", XltXmlEncoding::kAscii},
    {"ISO-8859-1", XltXmlEncoding::kLatin1},
};

SmlResult encodingNamed(std::string_view inName, XltXmlEncoding* outEncoding) {
  for (const NamedEncoding& known : kEncodings) {
    if (tyko::equalsIgnoreCase(inName, known.name)) {
      *outEncoding = known.encoding;
      return SML_ERR_OK;
    }
  }
  return SML_ERR_BAD_CONTENT;
}

SmlResult xmlXMLDecl(ByteReader& ioInput, XltXmlEncoding* outEncoding) {
  Attribute attribute;
  TYKO_TRY(xmlAttribute(ioInput, attribute));
  if (attribute.name != "version") return SML_ERR_XML_SYNTAX;
  for (ioInput.skipBlanks(); !ioInput.consume("?>"); ioInput.skipBlanks()) {
    if (ioInput.restText() == "?") return SML_ERR_END_OF_BUFFER;
    TYKO_TRY(xmlAttribute(ioInput, attribute));
    if (attribute.name == "encoding") TYKO_TRY(encodingNamed(attribute.value, outEncoding));
  }
  return SML_ERR_OK;
}

// An internal subset is refused, so no document defines entities.
SmlResult xmlDocTypeDecl(ByteReader& ioInput) {
  std::string_view ignored;
  ioInput.skipBlanks();
  TYKO_TRY(xmlName(ioInput, &ignored));
  ioInput.skipBlanks();
  int literals = ioInput.consume("PUBLIC") ? 2 : ioInput.consume("SYSTEM") ? 1 : 0;
  for (; literals > 0; --literals) TYKO_TRY(xmlStringConst(ioInput, &ignored));
  ioInput.skipBlanks();
  return ioInput.consume('>') ? SML_ERR_OK : SML_ERR_XML_SYNTAX;
}

// ---- Text ----

// The longest form and replacement of the rows below.
constexpr size_t kMaxReplacedForm = 6;
constexpr size_t kMaxReplacement = 1;

struct Replacement {
  tyko::InlineText<kMaxReplacedForm> from;
  tyko::InlineText<kMaxReplacement> to;
};

// Longer forms come first.
constexpr Replacement kReplacements[] = {
    {"&amp;", "&"}, {"&lt;", "<"},        {"&gt;", ">"}, {"&quot;", "\""},   {"&apos;", "'"},
    {"\r\n", "\n"}, {"\r\xC2\x85", "\n"}, {"\r", "\n"},  {"\xC2\x85", "\n"}, {"\xE2\x80\xA8", "\n"},
};

bool isPlain(char inChar) { return inChar != '&' && inChar != '\r' && inChar != '\xC2' && inChar != '\xE2'; }

// What follows "&#". A reference to a character that XML does not allow, a surrogate among them, is refused: it
// would reach the tree, and later the server, as bytes that are no UTF-8.
SmlResult translateAmpersandSequence(ByteReader& ioText, ByteBuffer& ioResult) {
  const std::optional<uint32_t> codePoint = tyko::takeXmlCharReference(ioText);
  if (!codePoint) return SML_ERR_BAD_CONTENT;
  return tyko::orNoMemory(ioResult.append(tyko::Utf8Char(*codePoint).view()));
}

// The text starts with a byte that is not plain.
SmlResult translateSpecial(ByteReader& ioText, ByteBuffer& ioResult) {
  for (const Replacement& replacement : kReplacements) {
    if (ioText.consume(replacement.from.view())) return tyko::orNoMemory(ioResult.append(replacement.to.view()));
  }
  if (ioText.consume("&#")) return translateAmpersandSequence(ioText, ioResult);
  const size_t sequenceSize = ioText.startsWith("\xC2") ? 2 : 3;
  if (ioText.startsWith("&") || ioText.remaining() < sequenceSize) return SML_ERR_BAD_CONTENT;
  return tyko::orNoMemory(ioResult.append(ioText.takeUpTo(1)));
}

// Resolves references and turns every line end into LF.
SmlResult escapePCData(std::string_view inText, ByteBuffer& ioResult) {
  ByteReader text(inText);
  const auto takePlain = [&text] { return text.takeWhile([](char inChar) { return isPlain(inChar); }); };
  if (!ioResult.append(takePlain())) return SML_ERR_NO_MEMORY;
  while (!text.atEnd()) {
    TYKO_TRY(translateSpecial(text, ioResult));
    if (!ioResult.append(takePlain())) return SML_ERR_NO_MEMORY;
  }
  return SML_ERR_OK;
}

constexpr std::string_view kCdataStart = "<![CDATA[";

// What follows the section's start. Nothing in it is markup, but XML turns its CR LF and lone CR into LF too.
SmlResult xmlCDATA(ByteReader& ioInput, ByteBuffer& ioResult) {
  std::string_view section;
  if (!ioInput.takeUntil("]]>", &section)) return SML_ERR_END_OF_BUFFER;
  for (ByteReader text(section); !text.atEnd();) {
    if (!ioResult.append(text.takeWhile([](char inChar) { return inChar != '\r'; }))) return SML_ERR_NO_MEMORY;
    if (!text.consume('\r')) continue;
    text.consume('\n');
    if (!ioResult.append('\n')) return SML_ERR_NO_MEMORY;
  }
  return SML_ERR_OK;
}

bool consumePrefix(ByteReader& ioName, std::string_view inPrefix) {
  return inPrefix.empty() || (ioName.consume(inPrefix) && ioName.consume(':'));
}

// An end tag may hold blanks before its '>', as anywhere else.
bool atEndTagOfLeaf(const XltXmlScanner& inScanner, ByteReader inInput) {
  if (!inInput.consume("</") || !consumePrefix(inInput, inScanner.prefix.view()) ||
      !inInput.consume(KX_getTagString(inScanner.leaf))) {
    return false;
  }
  inInput.skipBlanks();
  return inInput.consume('>');
}

constexpr std::string_view kProcessingInstructionStart = "<?";

// Whether a '<' inside character data is text. In a leaf it is, unless it starts the leaf's end tag, since some
// servers do not escape their values; elsewhere it starts a tag. A CDATA section, a comment or a processing
// instruction is never text: every other reader sees markup there, which may hold what looks like the end tag.
bool isTextAt(const XltXmlScanner& inScanner, const ByteReader& inInput) {
  if (inInput.startsWith(kCdataStart) || inInput.startsWith(kCommentStart) ||
      inInput.startsWith(kProcessingInstructionStart)) {
    return false;
  }
  return inScanner.leaf != kTagNone && !atEndTagOfLeaf(inScanner, inInput);
}

// Takes what comes before the next '<' that is no text. Text that runs to the end of the data is refused.
SmlResult takeText(const XltXmlScanner& inScanner, ByteReader& ioInput, std::string_view* outText) {
  const std::string_view all = ioInput.restText();
  for (size_t size = all.find('<'); size != std::string_view::npos; size = all.find('<', size + 1)) {
    if (ByteReader rest = ioInput; rest.skip(size) && !isTextAt(inScanner, rest)) {
      *outText = ioInput.takeUpTo(size);
      return SML_ERR_OK;
    }
  }
  return SML_ERR_UNEXPECTED;
}

// Reads text, CDATA sections and comments up to the tag that ends them, as one value: the CDATA as it stands, the
// comments dropped. The end is looked for outside sections and comments only, so that a value cannot close its
// element, whatever it holds. The value is CDATA when it is made of sections alone.
SmlResult xmlCharData(const XltXmlScanner& inScanner, ByteReader& ioInput, XltToken& outToken) {
  TYKO_TRY(outToken.setContent(SML_PCDATA_CDATA, {}));
  for (;;) {
    std::string_view text;
    TYKO_TRY(takeText(inScanner, ioInput, &text));
    if (!text.empty()) outToken.contentType = SML_PCDATA_STRING;
    TYKO_TRY(escapePCData(text, outToken.content));
    if (ioInput.consume(kCdataStart)) {
      TYKO_TRY(xmlCDATA(ioInput, outToken.content));
    } else if (ioInput.consume(kCommentStart)) {
      TYKO_TRY(xmlCommentRest(ioInput));
    } else {
      return ioInput.startsWith(kProcessingInstructionStart) ? SML_ERR_UNSPECIFIED : SML_ERR_OK;
    }
  }
}

bool consumeBlankReference(ByteReader& ioInput) {
  constexpr uint32_t kLastAscii = 0x7F;
  ByteReader reference = ioInput;
  if (!reference.consume("&#")) return false;
  const std::optional<uint32_t> codePoint = tyko::takeXmlCharReference(reference);
  if (!codePoint || *codePoint > kLastAscii || !tyko::isBlank(static_cast<char>(*codePoint))) return false;
  ioInput = reference;
  return true;
}

bool consumeBlankSection(ByteReader& ioInput) {
  ByteReader section = ioInput;
  if (!section.consume(kCdataStart)) return false;
  section.skipBlanks();
  if (!section.consume("]]>")) return false;
  ioInput = section;
  return true;
}

// Blanks between the tags of an element that holds elements are dropped however they are written, in references or
// CDATA sections too, so that the element is read as such. Before text, or before the end tag of a value, they stay
// part of the value.
void skipBlanksBetweenTags(const XltXmlScanner& inScanner, ByteReader& ioInput) {
  ByteReader ahead = ioInput;
  for (;;) {
    ahead.skipBlanks();
    if (ahead.consume(kCommentStart)) {
      if (xmlCommentRest(ahead) != SML_ERR_OK) return;
    } else if (!consumeBlankReference(ahead) && !consumeBlankSection(ahead)) {
      break;
    }
  }
  ByteReader tag = ahead;
  if (!tag.consume('<') || tag.startsWith("!") || tag.startsWith("?")) return;
  if (!tag.startsWith("/") || inScanner.leaf == kTagNone) ioInput = ahead;
}

// ---- Tags and namespaces ----

struct Tag {
  std::string_view name;
  SmlPcdataExtension vocabulary;  // declared, or in force; then where the name was found
  std::string_view declaredPrefix;
  XltTagID id;
};

// Only a tag's first attribute is read, and it must declare a namespace.
SmlResult readDeclaration(ByteReader& ioInput, Tag& ioTag) {
  if (ioInput.startsWith(">")) return SML_ERR_OK;
  Attribute attribute;
  const SmlResult result = xmlAttribute(ioInput, attribute);
  if (result != SML_ERR_OK) return result == SML_ERR_MISSING_ELEMENT ? SML_ERR_OK : result;
  ByteReader name(attribute.name);
  if (!name.consume("xmlns")) return SML_ERR_XML_SYNTAX;
  if (name.consume(':')) ioTag.declaredPrefix = name.restText();
  ioTag.vocabulary = KX_getExtByName(attribute.value);
  return ioTag.vocabulary != SML_EXT_UNKNOWN ? SML_ERR_OK : SML_ERR_UNKNOWN_NAMESPACE;
}

// Servers leave out namespace declarations, so a name that is not found is tried once more, in MetInf or SyncML.
void retryLookup(bool inDeclaresOther, Tag& ioTag) {
  const bool inSyncML = !inDeclaresOther && ioTag.vocabulary == SML_EXT_METINF;
  HUX_TRACE(ENGINE, "%sxmlAttribute: attribute %.*s without namespace - search in %s!!!!\n", inDeclaresOther ? "" : " ",
            static_cast<int>(ioTag.name.size()), ioTag.name.data(), inSyncML ? "standard SyncML codepage" : "METINF");
  ioTag.vocabulary = inSyncML ? SML_EXT_SYNCML : SML_EXT_METINF;
  ioTag.id = KX_getTagIDByStringAndExt(ioTag.name, ioTag.vocabulary);
}

SmlResult lookUp(const XltXmlScanner& inScanner, Tag& ioTag) {
  const bool declaresOther = ioTag.vocabulary != inScanner.scope.vocabulary;
  ByteReader name(ioTag.name);
  if (!consumePrefix(name, declaresOther ? ioTag.declaredPrefix : inScanner.prefix.view())) {
    return SML_ERR_PREFIX_MISMATCH;
  }
  ioTag.id = KX_getTagIDByStringAndExt(name.restText(), ioTag.vocabulary);
  if (ioTag.id == kTagNone && (!declaresOther || ioTag.declaredPrefix.empty())) retryLookup(declaresOther, ioTag);
  return ioTag.id != kTagNone ? SML_ERR_OK : SML_ERR_UNKNOWN_TAG;
}

// Reads a tag's name and declaration. A tag of another vocabulary opens a scope.
SmlResult xmlTag(XltXmlScanner& ioScanner, XltTokenKind inKind, ByteReader& ioInput, XltToken& outToken) {
  Tag tag{.vocabulary = ioScanner.scope.vocabulary};
  if (xmlName(ioInput, &tag.name) != SML_ERR_OK) return SML_ERR_XML_SYNTAX;
  if (inKind == XltTokenKind::kStart) TYKO_TRY(readDeclaration(ioInput, tag));
  TYKO_TRY(lookUp(ioScanner, tag));
  if (tag.vocabulary != ioScanner.scope.vocabulary) {
    ioScanner.previousScope = std::exchange(ioScanner.scope, {tag.vocabulary, tag.id});
    ioScanner.prefix.clear();
    if (!tag.declaredPrefix.empty() && !ioScanner.prefix.assign(tag.declaredPrefix)) return SML_ERR_NO_MEMORY;
  }
  outToken.setTag(inKind, tag.id, tag.vocabulary);
  return SML_ERR_OK;
}

// Skips the rest of a start tag and notes whether the element is empty. A quoted value may hold '>' and "/>".
SmlResult xmlSkipAttributes(ByteReader& ioInput, XltToken& ioToken) {
  const auto isPlain = [](char inChar) { return inChar != '>' && inChar != '"' && inChar != '\''; };
  for (std::string_view rest = ioInput.takeWhile(isPlain);; rest = ioInput.takeWhile(isPlain)) {
    if (ioInput.consume('>')) {
      if (rest.ends_with('/')) ioToken.kind = XltTokenKind::kEmpty;
      return SML_ERR_OK;
    }
    const std::string_view quote = ioInput.takeUpTo(1);
    std::string_view value;
    if (quote.empty() || !ioInput.takeUntil(quote.front(), &value)) return SML_ERR_END_OF_BUFFER;
  }
}

SmlResult xmlStartTag(XltXmlScanner& ioScanner, ByteReader& ioInput, XltToken& outToken) {
  TYKO_TRY(xmlTag(ioScanner, XltTokenKind::kStart, ioInput, outToken));
  TYKO_TRY(xmlSkipAttributes(ioInput, outToken));
  // An empty element has no value that what follows could belong to.
  ioScanner.leaf = isPcdata(outToken.tag) && outToken.kind != XltTokenKind::kEmpty ? outToken.tag : kTagNone;
  return SML_ERR_OK;
}

SmlResult xmlEndTag(XltXmlScanner& ioScanner, ByteReader& ioInput, XltToken& outToken) {
  TYKO_TRY(xmlTag(ioScanner, XltTokenKind::kEnd, ioInput, outToken));
  ioInput.skipBlanks();
  if (!ioInput.consume('>')) return SML_ERR_XML_SYNTAX;
  if (ioScanner.scope.tag == outToken.tag) {
    ioScanner.scope = std::exchange(ioScanner.previousScope, {});
    ioScanner.prefix.clear();
  }
  ioScanner.leaf = kTagNone;
  return SML_ERR_OK;
}

}  // namespace

SmlResult KX_xltDecXmlDeclaration(ByteReader& ioInput, XltXmlEncoding* outEncoding) {
  *outEncoding = XltXmlEncoding::kUtf8;
  ioInput.consume(kByteOrderMark);
  return ioInput.consume("<?xml") ? xmlXMLDecl(ioInput, outEncoding) : SML_ERR_OK;
}

SmlResult KX_xltDecXmlCheck(XltXmlEncoding inEncoding, std::string_view inBytes, ByteBuffer* ioUtf8) {
  if (inEncoding == XltXmlEncoding::kUtf8) return tyko::isXmlText(inBytes) ? SML_ERR_OK : SML_ERR_BAD_CONTENT;
  const auto isAscii = [](char inChar) { return static_cast<uint8_t>(inChar) < 0x80; };
  if (inEncoding == XltXmlEncoding::kAscii) {
    return std::ranges::all_of(inBytes, isAscii) && tyko::isXmlText(inBytes) ? SML_ERR_OK : SML_ERR_BAD_CONTENT;
  }
  // Each byte of Latin-1 is the character of that number, which takes two bytes in UTF-8 at most.
  if (ioUtf8 != nullptr && !ioUtf8->reserve(ioUtf8->size() + 2 * inBytes.size())) return SML_ERR_NO_MEMORY;
  for (const uint8_t byte : tyko::asBytes(inBytes)) {
    if (!tyko::isXmlChar(byte)) return SML_ERR_BAD_CONTENT;
    if (ioUtf8 != nullptr && !ioUtf8->append(tyko::Utf8Char(byte).view())) return SML_ERR_NO_MEMORY;
  }
  return SML_ERR_OK;
}

SmlResult KX_xltDecXmlInit(ByteReader& ioInput) {
  TYKO_TRY(xmlSkipComment(ioInput));
  return ioInput.consume("<!DOCTYPE") ? xmlDocTypeDecl(ioInput) : SML_ERR_OK;
}

SmlResult KX_xltDecXmlNextToken(XltXmlScanner& ioScanner, ByteReader& ioInput, XltToken& outToken) {
  TYKO_TRY(xmlSkipComment(ioInput));
  if (ioInput.atEnd()) return SML_ERR_END_OF_BUFFER;
  if (ioInput.consume("</")) return xmlEndTag(ioScanner, ioInput, outToken);
  skipBlanksBetweenTags(ioScanner, ioInput);
  if (ioInput.consume("</")) return xmlEndTag(ioScanner, ioInput, outToken);
  if (!ioInput.startsWith(kCdataStart) && ioInput.consume('<')) return xmlStartTag(ioScanner, ioInput, outToken);
  return xmlCharData(ioScanner, ioInput, outToken);
}
