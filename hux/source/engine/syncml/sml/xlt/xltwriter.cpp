#include "xltwriter.h"

#include <algorithm>

#include "tyko_utl_error.h"
#include "tyko_utl_utf8.h"
#include "xltwbxml.h"

namespace wbxml = tyko::wbxml;

namespace {

SmlResult putByte(uint8_t inByte, XltBufMgr& ioState) {
  return ioState.output.putU8(inByte) ? SML_ERR_OK : SML_ERR_BUFFER_FULL;
}

SmlResult putAll(std::initializer_list<std::string_view> inPieces, XltBufMgr& ioState) {
  for (const std::string_view piece : inPieces) TYKO_TRY(KX_xltAddToBuffer(piece, ioState));
  return SML_ERR_OK;
}

// Seven bits a byte, most significant first, the top bit set on all bytes but the last.
SmlResult KX_wbxmlOpaqueSize2Buf(uint32_t inValue, XltBufMgr& ioState) {
  for (int shift = 28; shift > 0; shift -= 7) {
    if (inValue >> shift != 0) TYKO_TRY(putByte(static_cast<uint8_t>(inValue >> shift | 0x80), ioState));
  }
  return putByte(inValue & 0x7F, ioState);
}

SmlResult KX_wbxmlGenerateTag(XltTagID inTag, XltTagKind inKind, XltBufMgr& ioState) {
  XltDocument& document = ioState.document;
  if (inKind == XltTagKind::kEnd) {
    --document.endTagSize;
    return putByte(wbxml::kEnd, ioState);
  }
  if (const uint8_t page = KX_getCodePage(KX_getExtById(inTag)); page != document.codePage) {
    TYKO_TRY(putByte(wbxml::kSwitchPage, ioState));
    TYKO_TRY(putByte(page, ioState));
    document.codePage = page;
  }
  const uint8_t token = KX_getTagByte(inTag);
  if (inKind == XltTagKind::kEmpty) return putByte(token, ioState);
  ++document.endTagSize;
  return putByte(token | wbxml::kHasContent, ioState);
}

SmlResult KX_xmlGenerateTag(XltTagID inTag, XltTagKind inKind, XltBufMgr& ioState) {
  const std::string_view name = KX_getTagString(inTag);
  const auto endTagSize = static_cast<int32_t>(name.size() + std::string_view("</>").size());
  if (inKind == XltTagKind::kEnd) {
    ioState.document.endTagSize -= endTagSize;
    return putAll({"</", name, ">"}, ioState);
  }
  TYKO_TRY(putAll({"<", name}, ioState));
  const SmlPcdataExtension vocabulary = KX_getExtById(inTag);
  if (vocabulary != ioState.enclosing || inTag == kTagSyncML || inTag == kTagDevInf) {
    TYKO_TRY(putAll({" xmlns='", KX_getExtName(vocabulary, ioState.document.version), "'"}, ioState));
  }
  if (inKind == XltTagKind::kEmpty) return KX_xltAddToBuffer("/>", ioState);
  ioState.document.endTagSize += endTagSize;
  return KX_xltAddToBuffer(">", ioState);
}

// Empty for a character that stands for itself. A reader would take the others for markup, or turn a CR into a LF.
std::string_view referenceFor(char inChar) {
  // clang-format off
  switch (inChar) {
    case '&':  return "&amp;";
    case '<':  return "&lt;";
    case '>':  return "&gt;";
    case '\r': return "&#13;";
    default:   return "";
  }
  // clang-format on
}

// The length of the UTF-8 character at the start of the text when it is one that XML 1.0 allows, else 0.
size_t xmlCharLength(std::string_view inText) {
  const auto byteAt = [&](size_t inIndex) { return static_cast<uint8_t>(inText[inIndex]); };
  const uint8_t first = byteAt(0);
  if (first < 0x80) return first >= 0x20 || first == '\t' || first == '\n' || first == '\r' ? 1 : 0;
  const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (length == 0 || inText.size() < length) return 0;
  uint32_t codePoint = first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byteAt(i) & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (byteAt(i) & 0x3F);
  }
  constexpr uint32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool isShortest = codePoint >= kSmallestOfLength[length];
  const bool isSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  const bool isChar = codePoint <= tyko::kMaxCodePoint && !isSurrogate && codePoint != 0xFFFE && codePoint != 0xFFFF;
  return isShortest && isChar ? length : 0;
}

}  // namespace

SmlResult KX_xltAddToBuffer(std::string_view inBytes, XltBufMgr& ioState) {
  return ioState.output.put(inBytes) ? SML_ERR_OK : SML_ERR_BUFFER_FULL;
}

SmlResult KX_xltGenerateTag(XltTagID inTag, XltTagKind inKind, XltBufMgr& ioState) {
  if (inTag == kTagNone) return SML_ERR_UNKNOWN_TAG;
  return ioState.document.encoding == SML_ENCODING_WBXML ? KX_wbxmlGenerateTag(inTag, inKind, ioState)
                                                         : KX_xmlGenerateTag(inTag, inKind, ioState);
}

SmlResult KX_wbxmlWriteHeader(uint32_t inPublicId, std::string_view inFpi, XltBufMgr& ioState) {
  const bool isReferenced = inPublicId == 0;
  TYKO_TRY(putByte(wbxml::kVersion12, ioState));
  TYKO_TRY(KX_wbxmlOpaqueSize2Buf(inPublicId, ioState));
  if (isReferenced) TYKO_TRY(KX_wbxmlOpaqueSize2Buf(0, ioState));
  TYKO_TRY(putByte(wbxml::kCharsetUtf8, ioState));
  // A text that the header refers to ends in its terminator, or a reader would run on into the body. A table that
  // nothing refers to goes without one, which is the form that servers know from this client.
  const uint32_t terminator = isReferenced ? 1 : 0;
  TYKO_TRY(KX_wbxmlOpaqueSize2Buf(static_cast<uint32_t>(inFpi.size()) + terminator, ioState));
  TYKO_TRY(KX_xltAddToBuffer(inFpi, ioState));
  return isReferenced ? putByte(0, ioState) : SML_ERR_OK;
}

SmlResult KX_wbxmlWriteTypeToBuffer(std::string_view inBytes, WbxmlWriteType inType, XltBufMgr& ioState) {
  if (inType == WbxmlWriteType::kOpaque) {
    TYKO_TRY(KX_wbxmlStartOpaque(static_cast<uint32_t>(inBytes.size()), ioState));
    return KX_xltAddToBuffer(inBytes, ioState);
  }
  TYKO_TRY(putByte(wbxml::kInlineString, ioState));
  TYKO_TRY(KX_xltAddToBuffer(inBytes, ioState));
  return putByte(0, ioState);
}

SmlResult KX_wbxmlStartOpaque(uint32_t inLength, XltBufMgr& ioState) {
  TYKO_TRY(putByte(wbxml::kOpaque, ioState));
  return KX_wbxmlOpaqueSize2Buf(inLength, ioState);
}

bool KX_xmlCanCarry(std::string_view inText) {
  for (size_t at = 0, length = 0; at < inText.size(); at += length) {
    length = xmlCharLength(inText.substr(at));
    if (length == 0) return false;
  }
  return true;
}

bool KX_xmlFitsCdata(std::string_view inText) {
  return inText.find("]]>") == std::string_view::npos && inText.find('\r') == std::string_view::npos &&
         KX_xmlCanCarry(inText);
}

uint32_t KX_xmlEscapeGrowth(std::string_view inText) {
  uint32_t growth = 0;
  for (const char c : inText) growth += static_cast<uint32_t>(std::max<size_t>(referenceFor(c).size(), 1) - 1);
  return growth;
}

SmlResult KX_xmlWriteText(std::string_view inText, XltBufMgr& ioState) {
  size_t written = 0;
  for (size_t at = 0, length = 0; at < inText.size(); at += length) {
    length = xmlCharLength(inText.substr(at));
    if (length == 0) return SML_ERR_BAD_CONTENT;
    if (const std::string_view reference = referenceFor(inText[at]); !reference.empty()) {
      TYKO_TRY(putAll({inText.substr(written, at - written), reference}, ioState));
      written = at + length;
    }
  }
  return KX_xltAddToBuffer(inText.substr(written), ioState);
}

SmlResult KX_xmlWriteCdata(std::string_view inText, XltBufMgr& ioState) {
  if (!KX_xmlFitsCdata(inText)) return KX_xmlWriteText(inText, ioState);
  return putAll({"<![CDATA[", inText, "]]>"}, ioState);
}
