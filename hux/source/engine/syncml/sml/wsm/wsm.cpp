#include "wsm.h"

#include <algorithm>

#include "libmem.h"
#include "tyko_utl_error.h"

namespace {

struct WsmBuffer {
  SmListEle* storage;
  uint32_t* used;

  uint8_t* firstData() const { return storage->block.get(); }
  uint32_t freeSize() const { return storage->size - *used; }
};

SmlResult lookup(WsmGlobals& ioState, SmlInstanceId inHandle, WsmBuffer& outBuffer) {
  SmListEle* storage = KX_smLocate(ioState.storage, inHandle);
  if (storage == nullptr) return SML_ERR_BAD_HANDLE;
  outBuffer = {storage, &ioState.used[inHandle - 1]};
  return SML_ERR_OK;
}

SmlResult lookupLocked(WsmGlobals& ioState, SmlInstanceId inHandle, WsmBuffer& outBuffer) {
  TYKO_TRY(lookup(ioState, inHandle, outBuffer));
  return outBuffer.storage->locked ? SML_ERR_OK : SML_ERR_WRONG_USE;
}

bool hasFreeEntry(const SmList& inList) {
  return std::any_of(inList.begin(), inList.end(), [](const SmListEle& inElement) { return !inElement.name; });
}

bool isMemAvailable(const WsmGlobals& inState, uint32_t inSize) {
  uint64_t total = inSize;
  for (const SmListEle& element : inState.storage) total += element.size;
  return inState.limit == 0 || total <= inState.limit;
}

}  // namespace

SmlResult KX_wsmCreate(WsmGlobals& ioState, const char* inName, uint32_t inSize, SmlInstanceId* outHandle) {
  *outHandle = 0;
  if (!hasFreeEntry(ioState.storage)) return SML_ERR_WORKSPACE_FULL;
  if (!isMemAvailable(ioState, inSize)) return SML_ERR_NO_MEMORY;
  SmlInstanceId handle = 0;
  const SmlResult created = KX_smCreate(ioState.storage, inName, inSize, &handle);
  if (created == SML_ERR_WRONG_USE) {
    TYKO_TRY(KX_wsmOpen(ioState, inName, &handle));
    if (KX_smSetSize(*KX_smLocate(ioState.storage, handle), inSize) != SML_ERR_OK) return SML_ERR_NO_MEMORY;
  } else {
    TYKO_TRY(created);
  }
  *outHandle = handle;
  return KX_wsmReset(ioState, handle);
}

SmlResult KX_wsmClose(WsmGlobals& ioState, SmlInstanceId inHandle) {
  TYKO_TRY(KX_wsmReset(ioState, inHandle));
  return KX_smDestroy(ioState.storage, inHandle);
}

SmlResult KX_wsmLockH(WsmGlobals& ioState, SmlInstanceId inHandle, WsmLockMode inMode, uint8_t** outByte) {
  WsmBuffer buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  TYKO_TRY(KX_smLock(*buffer.storage));
  *outByte = buffer.firstData() + (inMode == WsmLockMode::kWrite ? *buffer.used : 0);
  return SML_ERR_OK;
}

SmlResult KX_wsmUnlockH(WsmGlobals& ioState, SmlInstanceId inHandle) {
  WsmBuffer buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  return KX_smUnlock(*buffer.storage);
}

SmlResult KX_wsmSetUsedSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t inWritten) {
  WsmBuffer buffer;
  TYKO_TRY(lookupLocked(ioState, inHandle, buffer));
  if (inWritten > buffer.freeSize()) return SML_ERR_BAD_SIZE;
  *buffer.used += inWritten;
  return SML_ERR_OK;
}

SmlResult KX_wsmProcessedBytes(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t inProcessed) {
  WsmBuffer buffer;
  TYKO_TRY(lookupLocked(ioState, inHandle, buffer));
  if (inProcessed > *buffer.used) return SML_ERR_BAD_SIZE;
  *buffer.used -= inProcessed;
  if (inProcessed > 0) KX_smlLibMemmove(buffer.firstData(), buffer.firstData() + inProcessed, *buffer.used);
  return SML_ERR_OK;
}

SmlResult KX_wsmGetFreeSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t* outFree) {
  WsmBuffer buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  *outFree = buffer.freeSize();
  return SML_ERR_OK;
}

SmlResult KX_wsmGetUsedSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t* outUsed) {
  WsmBuffer buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  *outUsed = *buffer.used;
  return SML_ERR_OK;
}

SmlResult KX_wsmReset(WsmGlobals& ioState, SmlInstanceId inHandle) {
  WsmBuffer buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  *buffer.used = 0;
  return SML_ERR_OK;
}
