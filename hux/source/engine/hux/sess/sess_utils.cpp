#include "sess_utils.h"

#include "hux_base64.h"
#include "tyko_pl_memory.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

constexpr size_t kMaxDecimalDigits = 10;
constexpr size_t kMaxHexDigits = 8;

bool isText(const SmlPcdata& inValue) {
  return inValue.contentType == SML_PCDATA_STRING || inValue.contentType == SML_PCDATA_OPAQUE ||
         inValue.contentType == SML_PCDATA_CDATA;
}

TYKO_Error readMetInf(const SmlMetInf& inMetInf, SessMeta& outMeta) {
  TYKO_TRY(pcdataToStr(outMeta.format, inMetInf.Format));
  if (inMetInf.Type != nullptr && inMetInf.Type->length != 0) TYKO_TRY(pcdataToStr(outMeta.type, inMetInf.Type));
  TYKO_TRY(pcdataToStr(outMeta.nextNonce, inMetInf.NextNonce));
  if (inMetInf.MaxMsgSize != nullptr) TYKO_TRY(pcdataToIU32(outMeta.maxMsgSize, inMetInf.MaxMsgSize));
  if (inMetInf.MaxObjSize != nullptr) TYKO_TRY(pcdataToIU32(outMeta.maxObjSize, inMetInf.MaxObjSize));
  if (inMetInf.Size != nullptr) TYKO_TRY(pcdataToIU32(outMeta.size, inMetInf.Size));
  if (inMetInf.Anchor == nullptr) return TYKO_ERR_OK;
  TYKO_TRY(pcdataToStr(outMeta.anchorNext, inMetInf.Anchor->Next));
  return pcdataToStr(outMeta.anchorLast, inMetInf.Anchor->Last);
}

}  // namespace

TYKO_Error pcdataToStr(OwnedText& outText, const SmlPcdata* inValue) {
  outText.reset();
  if (inValue == nullptr) return TYKO_ERR_OK;
  if (!isText(*inValue)) return TYKO_ERR_UNSPECIFIED;
  outText = copyText(textOf(inValue));
  return orNoMemory(outText != nullptr);
}

TYKO_Error pcdataToData(std::optional<SessData>& outData, const SmlPcdata* inValue) {
  outData.reset();
  if (inValue == nullptr || inValue->length == 0) return TYKO_ERR_OK;
  if (!isText(*inValue)) return TYKO_ERR_UNSPECIFIED;
  SessData data;
  if (!data.assign(textOf(inValue))) return TYKO_ERR_NO_MEMORY;
  outData = std::move(data);
  return TYKO_ERR_OK;
}

TYKO_Error pcdataToMeta(std::optional<SessMeta>& outMeta, const SmlPcdata* inValue) {
  outMeta.reset();
  if (inValue == nullptr || inValue->contentType == SML_PCDATA_UNDEFINED) return TYKO_ERR_OK;
  const SmlMetInf* metInf = metInfOf(inValue);
  if (metInf == nullptr) return TYKO_ERR_UNSPECIFIED;
  SessMeta meta;
  TYKO_TRY(readMetInf(*metInf, meta));
  outMeta = std::move(meta);
  return TYKO_ERR_OK;
}

TYKO_Error pcdataToIU32(uint32_t& outNumber, const SmlPcdata* inValue) {
  const std::string_view digits = textOf(inValue);
  const std::optional<uint32_t> number = parseNumber(digits);
  if (!number || digits.size() > kMaxDecimalDigits) return TYKO_ERR_UNSPECIFIED;
  outNumber = *number;
  return TYKO_ERR_OK;
}

bool hexToIU32(std::string_view inDigits, uint32_t& outNumber) {
  const std::optional<uint32_t> number = inDigits.empty() ? 0 : parseNumber(inDigits, 16);
  if (!number || inDigits.size() > kMaxHexDigits) return false;
  outNumber = *number;
  return true;
}

TYKO_Error decodeItemData(SessItem& ioItem) {
  if (!hasFormat(ioItem, kFormatBase64)) return TYKO_ERR_OK;
  if (ioItem.data) TYKO_TRY(decodeBase64(ioItem.data->view(), *ioItem.data));
  setDecodedFormat(*ioItem.meta);
  return TYKO_ERR_OK;
}

void setDecodedFormat(SessMeta& ioMeta) { TYKO_PL_memcpy(ioMeta.format.get(), "bin", sizeof "b64"); }
