// Item data that is a document of its own: TNDS as XML text, or DevInf as WBXML; and the names that an Item brings.
#include <algorithm>

#include "tyko_utl_error.h"
#include "tyko_utl_utf8.h"
#include "xltbuild.h"
#include "xlttnds.h"

namespace {

constexpr std::string_view kTndsXmlType = "application/vnd.syncml.dmtnds+xml";
constexpr std::string_view kTndsWbxmlType = "application/vnd.syncml.dmtnds+wbxml";

void replaceBytes(SmlPcdata& ioData, SmlPcdataExtension inKind, uint32_t inLength, void* inStructure) {
  KX_smlLibFree(ioData.content);
  ioData = {SML_PCDATA_EXTENSION, inKind, inLength, inStructure};
}

SmlResult KX_changePCDataTNDS(SmlPcdata& ioData) {
  if (ioData.contentType == SML_PCDATA_EXTENSION) {
    return ioData.extension == SML_EXT_TNDS ? SML_ERR_OK : SML_ERR_BAD_CONTENT;
  }
  tyko::OwnedTndsTree tree;
  TYKO_TRY(KX_buildTndsCmdXML(tyko::textOf(&ioData), tree));
  replaceBytes(ioData, SML_EXT_TNDS, SML_TNDS_LENGTH_MARKER, tree.release());
  return SML_ERR_OK;
}

SmlResult readDevInfDocument(std::string_view inBytes, void*& outDevInf) {
  XltDecoder decoder{SML_ENCODING_WBXML, tyko::ByteReader(inBytes)};
  TYKO_TRY(KX_xltDecOpen(decoder, SML_EXT_DEVINF));
  TYKO_TRY(KX_nextToken(decoder));
  if (decoder.token.tag != kTagDevInf) return SML_ERR_UNEXPECTED;
  return KX_buildRecord(decoder, tyko::SmlType::kDevInf, outDevInf);
}

// Bytes that are no DevInf stay as they are.
void KX_subdtdDecodeWbxml(SmlPcdata& ioData) {
  void* devInf = nullptr;
  if (readDevInfDocument(tyko::textOf(&ioData), devInf) == SML_ERR_OK) {
    replaceBytes(ioData, SML_EXT_DEVINF, 0, devInf);
  } else {
    tyko::freeRecord(tyko::SmlType::kDevInf, devInf);
  }
}

// Whether a name read in this message is text that XML can carry. A WBXML string or opaque value may hold any bytes,
// and in US-ASCII no byte from 0x80 is a character at all.
bool isNameText(const XltDecoder& inDecoder, std::string_view inName) {
  constexpr uint8_t kFirstNonAscii = 0x80;
  const bool isAsciiOnly = inDecoder.encoding == SML_ENCODING_WBXML && inDecoder.wbxml.isAscii;
  const auto isAscii = [](char inByte) { return static_cast<uint8_t>(inByte) < kFirstNonAscii; };
  return tyko::isXmlText(inName) && (!isAsciiOnly || std::ranges::all_of(inName, isAscii));
}

bool namesText(const XltDecoder& inDecoder, XltTagID inChild, const SmlItem& inItem) {
  if (inChild == kTagTarget || inChild == kTagSource) {
    return isNameText(inDecoder, tyko::locUriOf(inChild == kTagTarget ? inItem.Target : inItem.Source));
  }
  const TndsMgmtTree* tree = inChild == kTagData ? tyko::tndsTreeOf(inItem.Data) : nullptr;
  for (const TndsNode* node = tree != nullptr ? tree->firstNode : nullptr; node != nullptr;
       node = tyko::nextTndsNode(node)) {
    if (!isNameText(inDecoder, tyko::textOf(node->NodeName))) return false;
  }
  return true;
}

SmlResult applyDataRules(XltTagID inChild, SmlItem& ioItem) {
  // A Meta that comes after the Data has no say.
  const SmlMetInf* meta = tyko::metInfOf(ioItem.Meta);
  const std::string_view type = tyko::textOf(meta != nullptr ? meta->Type : nullptr);
  const bool isTndsXml = meta != nullptr && type == kTndsXmlType;
  if (inChild == kTagMeta && ioItem.Data == nullptr && isTndsXml && tyko::textOf(meta->Format) != "xml") {
    return SML_ERR_NOT_FOUND;
  }
  if (inChild != kTagData) return SML_ERR_OK;
  if (isTndsXml) return KX_changePCDataTNDS(*ioItem.Data);
  if (type != kTndsWbxmlType && ioItem.Data->contentType == SML_PCDATA_OPAQUE) KX_subdtdDecodeWbxml(*ioItem.Data);
  return SML_ERR_OK;
}

}  // namespace

SmlResult KX_applyItemRules(const XltDecoder& inDecoder, XltTagID inChild, SmlItem& ioItem) {
  TYKO_TRY(applyDataRules(inChild, ioItem));
  if (!namesText(inDecoder, inChild, ioItem)) ioItem.flags |= SML_FLAG_URI_NOT_TEXT;
  return SML_ERR_OK;
}
