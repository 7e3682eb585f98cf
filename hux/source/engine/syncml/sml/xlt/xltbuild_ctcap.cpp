// A flat CTCap has no nesting: each element belongs to the latest content type, property or parameter before it.
#include "xltbuild.h"

namespace {

template <typename List>
List* lastOf(List* inList) {
  while (inList != nullptr && inList->next != nullptr) inList = inList->next;
  return inList;
}

// Links a new list record at the end, and gives it back. Null when there is none.
template <typename List>
List* append(List*& ioList, List* inNew) {
  return (ioList == nullptr ? ioList : lastOf(ioList)->next) = inNew;
}

// The allocators make empty values where a builder wants an empty slot.
SmlResult rebuild(XltDecoder& ioDecoder, SmlPcdata*& ioValue) {
  KX_smlFreePcdata(std::exchange(ioValue, nullptr));
  return KX_buildPCData(ioDecoder, ioValue);
}

SmlResult buildDetail(XltDecoder& ioDecoder, SmlDevInfCTData& ioData) {
  const XltTagID tag = ioDecoder.token.tag;
  if (tag == kTagDevDataType) return KX_buildPCData(ioDecoder, ioData.DataType);
  if (tag == kTagDevDisplayName) return KX_buildPCData(ioDecoder, ioData.DisplayName);
  if (tag == kTagDevSize) return KX_buildPCData(ioDecoder, ioData.Size);
  if (tag != kTagDevValEnum) return SML_ERR_UNEXPECTED;
  SmlPcdataList* added = append(ioData.valEnums, KX_smlAllocPcdataList());
  return added != nullptr ? rebuild(ioDecoder, added->value) : SML_ERR_NO_MEMORY;
}

SmlResult buildInProperty(XltDecoder& ioDecoder, SmlDevInfCTDataProp& ioProperty) {
  if (ioDecoder.token.tag == kTagDevParamName) {
    SmlDevInfCTDataList* added = append(ioProperty.parameters, KX_smlAllocDevInfCTDataList());
    return added != nullptr ? rebuild(ioDecoder, added->data->name) : SML_ERR_NO_MEMORY;
  }
  const SmlDevInfCTDataList* parameter = lastOf(ioProperty.parameters);
  return buildDetail(ioDecoder, parameter != nullptr ? *parameter->data : *ioProperty.property);
}

SmlResult buildInContentType(XltDecoder& ioDecoder, SmlDevInfCTCap& ioCap) {
  if (ioDecoder.token.tag == kTagDevPropName) {
    SmlDevInfCTDataPropList* added = append(ioCap.properties, KX_smlAllocDevInfCTDataPropList());
    return added != nullptr ? rebuild(ioDecoder, added->prop->property->name) : SML_ERR_NO_MEMORY;
  }
  return ioCap.properties != nullptr ? buildInProperty(ioDecoder, *lastOf(ioCap.properties)->prop) : SML_ERR_UNEXPECTED;
}

}  // namespace

SmlResult KX_buildDevInfCtcap(XltDecoder& ioDecoder, SmlDevInfCtcapList*& ioList) {
  return KX_forEachChild(ioDecoder, [&] {
    if (ioDecoder.token.tag != kTagDevCTType) {
      return ioList != nullptr ? buildInContentType(ioDecoder, *lastOf(ioList)->ctCap) : SML_ERR_UNEXPECTED;
    }
    const SmlDevInfCtcapList* added = append(ioList, KX_smlAllocDevInfCtcapList());
    if (added == nullptr) return SML_ERR_NO_MEMORY;
    KX_smlFreeDevInfCTDataPropList(std::exchange(added->ctCap->properties, nullptr));
    return rebuild(ioDecoder, added->ctCap->CTType);
  });
}
