#include "sml_owned.h"

namespace tyko {

OwnedPcdata makePcdata(std::string_view inBytes, SmlPcdataType inType) {
  OwnedText content = copyText(inBytes);
  OwnedPcdata value(content ? KX_smlAllocPcdata() : nullptr);
  if (value) *value = {inType, SML_EXT_SYNCML, static_cast<uint32_t>(inBytes.size()), content.release()};
  return value;
}

bool setPcdata(SmlPcdata*& ioField, std::string_view inBytes, SmlPcdataType inType) {
  OwnedPcdata value = makePcdata(inBytes, inType);
  if (!value) return false;
  KX_smlFreePcdata(std::exchange(ioField, value.release()));
  return true;
}

bool setLocUri(SmlSource*& ioField, std::string_view inUri) {
  if (ioField == nullptr) ioField = KX_smlAllocSource();
  return ioField != nullptr && setPcdata(ioField->LocURI, inUri);
}

SmlMetInf* ensureMetInf(SmlPcdata*& ioMeta) {
  if (SmlMetInf* present = metInfOf(ioMeta)) return present;
  OwnedMetInf metInf(KX_smlAllocMetInfMetInf());
  SmlPcdata* value = metInf ? KX_smlAllocPcdata() : nullptr;
  if (value == nullptr) return nullptr;
  *value = {SML_PCDATA_EXTENSION, SML_EXT_METINF, 0, metInf.release()};
  KX_smlFreePcdata(std::exchange(ioMeta, value));
  return metInfOf(value);
}

}  // namespace tyko

SmlPcdata* KX_smlString2Pcdata(const char* inText) {
  return inText != nullptr ? tyko::makePcdata(inText).release() : nullptr;
}

char* KX_smlPcdata2String(const SmlPcdata* inValue) {
  return inValue != nullptr ? tyko::copyText(tyko::textOf(inValue)).release() : nullptr;
}

SmlPcdata* KX_smlPcdataDup(const SmlPcdata* inValue) {
  if (inValue == nullptr || inValue->contentType == SML_PCDATA_EXTENSION) return nullptr;
  return tyko::makePcdata(tyko::textOf(inValue), inValue->contentType).release();
}
