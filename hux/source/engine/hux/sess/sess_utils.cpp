#include "sess_utils.h"

#include "hux_base64.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_pl_memory.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

constexpr size_t kMaxDecimalDigits = 10;
constexpr size_t kMaxHexDigits = 8;

struct SizeField {
  SmlPcdata* SmlMetInf::*value;
  uint32_t SessMeta::*number;
};

constexpr SizeField kSizeFields[] = {
    {&SmlMetInf::MaxMsgSize, &SessMeta::maxMsgSize},
    {&SmlMetInf::MaxObjSize, &SessMeta::maxObjSize},
    {&SmlMetInf::Size, &SessMeta::size},
};

bool isText(const SmlPcdata& inValue) {
  return inValue.contentType == SML_PCDATA_STRING || inValue.contentType == SML_PCDATA_OPAQUE ||
         inValue.contentType == SML_PCDATA_CDATA;
}

TYKO_Error readMetInf(const SmlMetInf& inMetInf, SessMeta& outMeta) {
  TYKO_TRY(pcdataToStr(outMeta.format, inMetInf.Format));
  if (inMetInf.Type != nullptr && inMetInf.Type->length != 0) TYKO_TRY(pcdataToStr(outMeta.type, inMetInf.Type));
  TYKO_TRY(pcdataToStr(outMeta.nextNonce, inMetInf.NextNonce));
  for (const SizeField& field : kSizeFields) {
    if (inMetInf.*field.value != nullptr) TYKO_TRY(pcdataToIU32(outMeta.*field.number, inMetInf.*field.value));
  }
  if (inMetInf.Anchor == nullptr) return TYKO_ERR_OK;
  TYKO_TRY(pcdataToStr(outMeta.anchorNext, inMetInf.Anchor->Next));
  return pcdataToStr(outMeta.anchorLast, inMetInf.Anchor->Last);
}

TYKO_Error writeTextField(SmlPcdata*& outField, const char* inName, const OwnedText& inText) {
  if (isNullOrEmpty(inText.get())) return TYKO_ERR_OK;
  HUX_TRACE(SESSION, " metaToPcdata %s='%s'\n", inName, inText.get());
  return strToPcdata(outField, inText.get());
}

TYKO_Error writeMetInf(const SessMeta& inMeta, SmlMetInf& outMetInf) {
  TYKO_TRY(writeTextField(outMetInf.Format, "format", inMeta.format));
  TYKO_TRY(writeTextField(outMetInf.Type, "type", inMeta.type));
  TYKO_TRY(writeTextField(outMetInf.Mark, "mark", inMeta.mark));
  for (const SizeField& field : kSizeFields) {
    if (inMeta.*field.number != 0) TYKO_TRY(iu32ToPcdata(outMetInf.*field.value, inMeta.*field.number));
  }
  if (!inMeta.anchorNext) return TYKO_ERR_OK;
  outMetInf.Anchor = make<SmlAnchor>().release();
  if (outMetInf.Anchor == nullptr) return TYKO_ERR_NO_MEMORY;
  HUX_TRACE(SESSION, "metaToPcdata anchor_next='%s'\n", inMeta.anchorNext.get());
  TYKO_TRY(strToPcdata(outMetInf.Anchor->Next, inMeta.anchorNext.get()));
  if (!inMeta.anchorLast) return TYKO_ERR_OK;
  HUX_TRACE(SESSION, "metaToPcdata anchor_last='%s'\n", inMeta.anchorLast.get());
  return strToPcdata(outMetInf.Anchor->Last, inMeta.anchorLast.get());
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

TYKO_Error strToPcdata(SmlPcdata*& outField, const char* inText) {
  return dataToPcdata(outField, asBytes(orEmpty(inText)));
}

TYKO_Error iu32ToPcdata(SmlPcdata*& outField, uint32_t inNumber) {
  return strToPcdata(outField, DecimalText(inNumber).c_str());
}

TYKO_Error dataToPcdata(SmlPcdata*& outField, Bytes inData) {
  return orNoMemory(setPcdata(outField, asText(inData), SML_PCDATA_OPAQUE));
}

TYKO_Error metaToPcdata(SmlPcdata*& outField, const SessMeta& inMeta) {
  if (isNullOrEmpty(inMeta.format.get()) && isNullOrEmpty(inMeta.type.get()) && inMeta.size == 0 &&
      inMeta.maxMsgSize == 0 && inMeta.maxObjSize == 0) {
    HUX_TRACE(SESSION, " metaToPcdata - no meta data present\n");
    return TYKO_ERR_OK;
  }
  SmlMetInf* metInf = ensureMetInf(outField);
  const TYKO_Error result = metInf != nullptr ? writeMetInf(inMeta, *metInf) : TYKO_ERR_NO_MEMORY;
  if (result != TYKO_ERR_OK) KX_smlFreePcdata(std::exchange(outField, nullptr));
  return result;
}

TYKO_Error dataToStr(OwnedText& outText, const std::optional<SessData>& inData) {
  outText.reset();
  if (!inData || inData->empty()) return TYKO_ERR_OK;
  outText = copyText(inData->view());
  return orNoMemory(outText != nullptr);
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
