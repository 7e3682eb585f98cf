#include "xltwriter.h"

#include "tyko_utl_error.h"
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

// Empty for a character that stands for itself.
std::string_view entityFor(char inChar) {
  return inChar == '&' ? "&amp;" : inChar == '<' ? "&lt;" : inChar == '>' ? "&gt;" : "";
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

SmlResult KX_xmlWriteText(std::string_view inText, XltBufMgr& ioState) {
  tyko::ByteReader text(inText);
  while (!text.atEnd()) {
    TYKO_TRY(KX_xltAddToBuffer(text.takeWhile([](char inChar) { return entityFor(inChar).empty(); }), ioState));
    if (uint8_t special = 0; text.takeU8(&special)) {
      TYKO_TRY(KX_xltAddToBuffer(entityFor(static_cast<char>(special)), ioState));
    }
  }
  return SML_ERR_OK;
}

SmlResult KX_xmlWriteCdata(std::string_view inText, XltBufMgr& ioState) {
  if (inText.find("]]>") != std::string_view::npos) return KX_xmlWriteText(inText, ioState);
  return putAll({"<![CDATA[", inText, "]]>"}, ioState);
}
