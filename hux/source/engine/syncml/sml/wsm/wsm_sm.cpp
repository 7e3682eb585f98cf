#include "wsm_sm.h"

#include "libmem.h"
#include "libstr.h"
#include "tyko_utl_error.h"

namespace {

SmlInstanceId handleOf(const SmList& inList, const SmListEle& inElement) {
  return static_cast<SmlInstanceId>(&inElement - inList.data() + 1);
}

}  // namespace

SmListEle* locateH(SmList& ioList, SmlInstanceId inHandle) {
  const size_t index = static_cast<size_t>(inHandle) - 1;
  return index < ioList.size() && ioList[index].name ? &ioList[index] : nullptr;
}

SmListEle* getNextFreeEntry(SmList& ioList) {
  for (SmListEle& element : ioList) {
    if (!element.name) return &element;
  }
  return nullptr;
}

SmlResult KX_smCreate(SmList& ioList, const char* inName, uint32_t inSize, SmlInstanceId* outHandle) {
  if (inSize == 0) return SML_ERR_BAD_SIZE;
  if (SmlInstanceId taken = 0; KX_smOpen(ioList, inName, &taken) == SML_ERR_OK) return SML_ERR_WRONG_USE;
  SmListEle* element = getNextFreeEntry(ioList);
  tyko::OwnedText name(KX_smlLibStrdup(inName));
  if (element == nullptr || !name) return SML_ERR_NO_MEMORY;
  TYKO_TRY(KX_smSetSize(*element, inSize));
  element->name = std::move(name);
  *outHandle = handleOf(ioList, *element);
  return SML_ERR_OK;
}

SmlResult KX_smOpen(const SmList& inList, const char* inName, SmlInstanceId* outHandle) {
  for (const SmListEle& element : inList) {
    if (!element.name || KX_smlLibStrcmp(element.name.get(), inName) != 0) continue;
    *outHandle = handleOf(inList, element);
    return SML_ERR_OK;
  }
  return SML_ERR_NOT_FOUND;
}

SmlResult KX_smDestroy(SmList& ioList, SmlInstanceId inHandle) {
  SmListEle* element = locateH(ioList, inHandle);
  if (element == nullptr) return SML_ERR_NOT_FOUND;
  *element = {};
  return SML_ERR_OK;
}

SmlResult KX_smSetSize(SmListEle& ioElement, uint32_t inSize) {
  if (ioElement.locked) return SML_ERR_WRONG_USE;
  if (inSize == 0) return SML_ERR_BAD_SIZE;
  auto* block = static_cast<uint8_t*>(KX_smlLibMalloc(inSize));
  if (block == nullptr) return SML_ERR_NO_MEMORY;
  ioElement.block.reset(block);
  ioElement.size = inSize;
  return SML_ERR_OK;
}

SmlResult KX_smLock(SmListEle& ioElement) {
  return std::exchange(ioElement.locked, true) ? SML_ERR_WRONG_USE : SML_ERR_OK;
}

SmlResult KX_smUnlock(SmListEle& ioElement) {
  return std::exchange(ioElement.locked, false) ? SML_ERR_OK : SML_ERR_WRONG_USE;
}
