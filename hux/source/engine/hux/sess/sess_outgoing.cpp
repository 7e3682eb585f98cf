#include "sess_outgoing.h"

#include "hux_base64.h"
#include "sess_utils.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"
#include "xltwriter.h"

using namespace tyko;

namespace {

SmlPcdata* metaField(SESS_OutValue& outValue, const char* inName, const char* inText) {
  if (isNullOrEmpty(inText)) return nullptr;
  HUX_TRACE(SESSION, " metaToPcdata %s='%s'\n", inName, inText);
  return outValue.strToPcdata(inText);
}

}  // namespace

bool SESS_isSentInBase64(const SessItem& inItem, SessCmdType inCmdType) {
  const bool isXml = !TYKO_Config_getEncodeWBXMLMsg();
  // What XML cannot carry the server still gets whole, in base64, and told so by the Format.
  if (isXml && inItem.data && !KX_xmlCanCarry(asText(inItem.data->bytes()))) return true;
  if (!hasFormat(inItem, "bin")) return false;
  if (isXml) return true;
  const bool isTndsResult = inCmdType == SESS_CMD_GET && inItem.has(kItemFromTnds);
  return TYKO_Config_getB64EncodeBinDataOverWBXML() && !isTndsResult;
}

SmlPcdata* SESS_OutValue::hold(SmlPcdataType inType, std::string_view inBytes) {
  pcdata_ = {inType, SML_EXT_SYNCML, static_cast<uint32_t>(inBytes.size()), const_cast<char*>(inBytes.data())};
  return &pcdata_;
}

SmlPcdata* SESS_OutValue::metInf(SmlMetInf& inMetInf) {
  pcdata_ = {SML_PCDATA_EXTENSION, SML_EXT_METINF, 0, &inMetInf};
  return &pcdata_;
}

SmlPcdata* SESS_OutNumber::iu32ToPcdata(uint32_t inValue) {
  TYKO_PL_IU32toa(inValue, digits_, 10);
  return value_.strToPcdata(digits_);
}

SmlSource* SESS_OutAddress::uri(const char* inUri) {
  source_ = {uri_.strToPcdata(inUri), nullptr};
  return inUri != nullptr ? &source_ : nullptr;
}

SmlPcdata* SESS_OutMeta::metaToPcdata(const char* inFormat, const char* inType, const char* inMark, uint32_t inSize) {
  if (isNullOrEmpty(inFormat) && isNullOrEmpty(inType) && inSize == 0) {
    HUX_TRACE(SESSION, " metaToPcdata - no meta data present\n");
    return nullptr;
  }
  metInf_.Format = metaField(format_, "format", inFormat);
  metInf_.Type = metaField(type_, "type", inType);
  metInf_.Mark = metaField(mark_, "mark", inMark);
  metInf_.Size = inSize != 0 ? size_.iu32ToPcdata(inSize) : nullptr;
  return value_.metInf(metInf_);
}

SmlItemList* SESS_OutItem::list() {
  link = {&item, nullptr};
  return &link;
}

TYKO_Error convertSessItemToSml(SessItem& ioItem, SESS_OutItem& outItem, SessCmdType inCmdType) {
  if (SESS_isSentInBase64(ioItem, inCmdType)) {
    OwnedText format = copyText(kFormatBase64);
    if (!format) return TYKO_ERR_NO_MEMORY;
    if (ioItem.data) TYKO_TRY(encodeBase64(ioItem.data->bytes(), *ioItem.data));
    if (!ioItem.meta) ioItem.meta.emplace();
    ioItem.meta->format = std::move(format);
  }
  outItem.item = {};
  if (const std::optional<SessMeta>& meta = ioItem.meta) {
    outItem.item.Meta = outItem.meta.metaToPcdata(meta->format.get(), meta->type.get(), meta->mark.get(), meta->size);
  }
  if (ioItem.data) outItem.item.Data = outItem.data.dataToPcdata(ioItem.data->view());
  outItem.item.Source = outItem.source.uri(orEmpty(ioItem.sourceURI.get()));
  outItem.item.Target = outItem.target.uri(ioItem.targetURI.get());
  return TYKO_ERR_OK;
}

TYKO_Error SESS_OutItems::convert(SessItems& ioItems, SessCmdType inCmdType, SmlItemList*& outList) {
  outList = nullptr;
  items_.clear();
  // The items point into themselves, so they must not move.
  if (!items_.reserve(ioItems.size())) return TYKO_ERR_NO_MEMORY;
  SmlItemList** tail = &outList;
  for (SessItem& item : ioItems) {
    const TYKO_Error result =
        items_.push({}) ? convertSessItemToSml(item, items_.back(), inCmdType) : TYKO_ERR_NO_MEMORY;
    if (result != TYKO_ERR_OK) {
      HUX_TRACE(SESSION, "!!! Fetching %s for package1 failed 0x%x\n", orNullWord(item.sourceURI.get()), result);
      return result;
    }
    *tail = items_.back().list();
    tail = &(*tail)->next;
  }
  return TYKO_ERR_OK;
}
