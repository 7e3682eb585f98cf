#include <optional>

#include "tyko_utl_error.h"
#include "tyko_utl_str.h"
#include "tyko_utl_utf8.h"
#include "xltscanner.h"
#include "xltwbxml.h"

namespace wbxml = tyko::wbxml;
using tyko::ByteReader;

namespace {

constexpr uint8_t kMetInfPage = 1;
constexpr uint8_t kTndsPage = 2;

// Two bytes can stand for the whole string table, so without a limit the memory and the time that a document takes
// would grow with the square of its size. Real messages stay far below this.
constexpr uint64_t kMaxTableTextPerByte = 256;

// SyncML DM defines three pages. A tag on any other page is unknown to every reader, so it names no element here
// either: reading it as SyncML would give a message a meaning that a gateway's reader does not see.
SmlPcdataExtension cptagToExt(uint8_t inPage) {
  constexpr uint8_t kSyncMLPage = 0;
  if (inPage == kSyncMLPage) return SML_EXT_SYNCML;
  return inPage == kMetInfPage ? SML_EXT_METINF : inPage == kTndsPage ? SML_EXT_TNDS : SML_EXT_UNKNOWN;
}

SmlResult orCutOff(bool inRead) { return inRead ? SML_ERR_OK : SML_ERR_END_OF_BUFFER; }

SmlResult parseInt(ByteReader& ioInput, uint32_t* outValue) {
  const ByteReader::MultiByte result = ioInput.takeMultiByteU32(outValue);
  if (result == ByteReader::MultiByte::kTooLarge) return SML_ERR_WBXML_STRUCTURE;
  return orCutOff(result == ByteReader::MultiByte::kOk);
}

SmlResult readCounted(ByteReader& ioInput, std::string_view* outBytes) {
  uint32_t length = 0;
  TYKO_TRY(parseInt(ioInput, &length));
  return orCutOff(ioInput.take(length, outBytes));
}

// The table's last text may lack its terminator.
SmlResult readTableText(XltWbxmlScanner& ioScanner, ByteReader& ioInput, std::string_view* outText) {
  uint32_t offset = 0;
  TYKO_TRY(parseInt(ioInput, &offset));
  ByteReader table(ioScanner.stringTable.view());
  if (!table.skip(offset) || table.atEnd()) return SML_ERR_WBXML_STRUCTURE;
  *outText = table.takeField('\0');
  if (outText->size() > ioScanner.tableTextLeft) return SML_ERR_WBXML_STRUCTURE;
  ioScanner.tableTextLeft -= outText->size();
  return SML_ERR_OK;
}

bool isData(uint8_t inByte) {
  return inByte == wbxml::kInlineString || inByte == wbxml::kTableString || inByte == wbxml::kOpaque;
}

// What follows a byte for which isData() holds.
SmlResult readData(XltWbxmlScanner& ioScanner, uint8_t inByte, ByteReader& ioInput, std::string_view* outBytes) {
  if (inByte == wbxml::kInlineString) return orCutOff(ioInput.takeUntil('\0', outBytes));
  return inByte == wbxml::kTableString ? readTableText(ioScanner, ioInput, outBytes) : readCounted(ioInput, outBytes);
}

bool isExtension(uint8_t inByte) {
  constexpr uint8_t kTokensPerKind = 3;
  return inByte >= wbxml::kExtensionWithText && (inByte & wbxml::kTagCodeMask) < kTokensPerKind;
}

SmlResult switchTagPage(XltWbxmlScanner& ioScanner, ByteReader& ioInput) {
  TYKO_TRY(orCutOff(ioInput.takeU8(&ioScanner.tagPage)));
  ioScanner.vocabulary = cptagToExt(ioScanner.tagPage);
  return SML_ERR_OK;
}

// Each byte is the character of that number.
SmlResult setLatin1Content(std::string_view inBytes, XltToken& outToken) {
  TYKO_TRY(outToken.setContent(SML_PCDATA_STRING, {}));
  for (const char byte : inBytes) {
    if (!outToken.content.append(tyko::Utf8Char(static_cast<uint8_t>(byte)).view())) return SML_ERR_NO_MEMORY;
  }
  return SML_ERR_OK;
}

// A character that XML does not allow is refused: a surrogate would become bytes that are no UTF-8.
SmlResult wbxmlEntityToken(ByteReader& ioInput, XltToken& outToken) {
  uint32_t codePoint = 0;
  TYKO_TRY(parseInt(ioInput, &codePoint));
  if (!tyko::isXmlChar(codePoint)) return SML_ERR_BAD_CONTENT;
  return outToken.setContent(SML_PCDATA_STRING, tyko::Utf8Char(codePoint).view());
}

SmlResult wbxmlTagToken(XltWbxmlScanner& ioScanner, uint8_t inByte, ByteReader& ioInput, XltToken& outToken) {
  while (inByte == wbxml::kSwitchPage) {
    TYKO_TRY(switchTagPage(ioScanner, ioInput));
    TYKO_TRY(orCutOff(ioInput.takeU8(&inByte)));
  }
  const SmlPcdataExtension extension = cptagToExt(ioScanner.tagPage);
  if (inByte == wbxml::kEnd) {
    outToken.setTag(XltTokenKind::kEnd, kTagNone, extension);
    return SML_ERR_OK;
  }

  // SyncML's code pages define no attribute, and readers disagree on where a list of them ends: one refuses the
  // message, another passes over the list with whatever tokens it holds and runs the command.
  if ((inByte & wbxml::kHasAttributes) != 0) return SML_ERR_UNSPECIFIED;

  const uint8_t code = inByte & wbxml::kTagCodeMask;
  XltTagID tag = KX_getTagIDByByteAndExt(code, ioScanner.vocabulary);
  if (code == wbxml::kLiteral) {
    std::string_view name;
    TYKO_TRY(readTableText(ioScanner, ioInput, &name));
    tag = KX_getTagIDByStringAndExt(name, ioScanner.vocabulary);
  }
  if (tag == kTagNone) return SML_ERR_UNKNOWN_TAG;
  outToken.setTag((inByte & wbxml::kHasContent) != 0 ? XltTokenKind::kStart : XltTokenKind::kEmpty, tag, extension);
  return SML_ERR_OK;
}

// WBXML 1.0 has no charset in its header: to a reader of 1.0 the byte that later versions give it is the length of the
// string table, and the same bytes hold other elements. SyncML is not written in 1.0, so it is refused, not read by a
// layout of its own.
SmlResult wbxmlVersion(ByteReader& ioInput) {
  uint8_t version = 0;
  TYKO_TRY(orCutOff(ioInput.takeU8(&version)));
  return version >= wbxml::kVersion11 && version <= wbxml::kVersion13 ? SML_ERR_OK : SML_ERR_WBXML_VERSION;
}

// The id of the document type: a number, or an index of its text in the string table.
struct PublicId {
  uint32_t number = 0;
  std::optional<uint32_t> index;
};

SmlResult wbxmlPublicID(ByteReader& ioInput, PublicId& outId) {
  return ioInput.consume('\0') ? parseInt(ioInput, &outId.index.emplace()) : parseInt(ioInput, &outId.number);
}

// A message must say that it is SyncML, by the number of a version that the tag tables serve, by the text of a version
// that DM speaks (in any letter case, as the namespace is read in XML, where SyncML 1.0 is refused as well), or not say
// what it is (the number for unknown). Other readers read a document of another type by that type's code pages, where
// the same bytes are other elements: a Replace for us could be WML to them, and hold no command at all.
bool isSyncMLDocument(const XltWbxmlScanner& inScanner, const PublicId& inId) {
  constexpr uint32_t kUnknownPublicId = 1;
  if (inId.index) {
    const std::string_view text = ByteReader(inScanner.stringTable.view().substr(*inId.index)).takeField('\0');
    for (const SmlVersion version : {SML_VERSION_1_1, SML_VERSION_1_2}) {
      if (tyko::equalsIgnoreCase(text, KX_getVersionNames(version).fpi)) return true;
    }
    return false;
  }
  for (const SmlVersion version : {SML_VERSION_1_0, SML_VERSION_1_1, SML_VERSION_1_2}) {
    if (inId.number == KX_getVersionNames(version).publicId) return true;
  }
  return inId.number == kUnknownPublicId;
}

// The MIBenum numbers of the charsets that are read. A document that names none is read as UTF-8, the charset of
// SyncML DM. Any other would give the tree bytes that are no UTF-8.
SmlResult wbxmlCharset(XltWbxmlScanner& ioScanner, ByteReader& ioInput) {
  constexpr uint32_t kUnknown = 0;
  constexpr uint32_t kUsAscii = 3;
  uint32_t charset = 0;
  TYKO_TRY(parseInt(ioInput, &charset));
  ioScanner.isLatin1 = charset == wbxml::kCharsetLatin1;
  ioScanner.isAscii = charset == kUsAscii;
  const bool isUtf8 = charset == kUnknown || charset == kUsAscii || charset == wbxml::kCharsetUtf8;
  return isUtf8 || ioScanner.isLatin1 ? SML_ERR_OK : SML_ERR_BAD_CONTENT;
}

SmlResult wbxmlStrtbl(XltWbxmlScanner& ioScanner, ByteReader& ioInput) {
  std::string_view table;
  TYKO_TRY(readCounted(ioInput, &table));
  return tyko::orNoMemory(table.empty() || ioScanner.stringTable.assign(table));
}

}  // namespace

SmlResult KX_xltDecWbxmlInit(XltWbxmlScanner& ioScanner, ByteReader& ioInput) {
  ioScanner.tableTextLeft = kMaxTableTextPerByte * ioInput.remaining();
  PublicId publicId;
  TYKO_TRY(wbxmlVersion(ioInput));
  TYKO_TRY(wbxmlPublicID(ioInput, publicId));
  TYKO_TRY(wbxmlCharset(ioScanner, ioInput));
  TYKO_TRY(wbxmlStrtbl(ioScanner, ioInput));
  if (publicId.index && *publicId.index >= ioScanner.stringTable.size()) return SML_ERR_WBXML_STRUCTURE;
  // The documents inside a message, such as DevInf, are read whatever they say they are.
  const bool isMessage = ioScanner.vocabulary == SML_EXT_SYNCML;
  return !isMessage || isSyncMLDocument(ioScanner, publicId) ? SML_ERR_OK : SML_ERR_UNKNOWN_NAMESPACE;
}

SmlResult KX_xltDecWbxmlNextToken(XltWbxmlScanner& ioScanner, ByteReader& ioInput, XltToken& outToken) {
  uint8_t byte = 0;
  if (!ioInput.takeU8(&byte)) return SML_ERR_END_OF_BUFFER;
  if (isData(byte)) {
    std::string_view bytes;
    TYKO_TRY(readData(ioScanner, byte, ioInput, &bytes));
    if (byte == wbxml::kOpaque) return outToken.setContent(SML_PCDATA_OPAQUE, bytes);
    return ioScanner.isLatin1 ? setLatin1Content(bytes, outToken) : outToken.setContent(SML_PCDATA_STRING, bytes);
  }
  if (byte == wbxml::kEntity) return wbxmlEntityToken(ioInput, outToken);
  // Refused as in XML. Readers disagree on what a page switch inside one changes, so the elements after it would not
  // be the same to all of them.
  if (byte == wbxml::kProcessingInstruction) return SML_ERR_UNSPECIFIED;
  // SyncML defines none, and readers differ on what one means: one drops it with its text, another shows an element in
  // its place or in place of the element after it, another stops. So it is refused wherever it stands.
  if (isExtension(byte)) return SML_ERR_UNSPECIFIED;
  return wbxmlTagToken(ioScanner, byte, ioInput, outToken);
}
