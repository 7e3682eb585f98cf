#include "wsm.h"

#include "libmem.h"
#include "tyko_utl_error.h"

namespace {

struct Found {
  SmListEle* storage;
  WsmBuffer* data;

  uint8_t* firstData() const { return storage->block.get() + data->start; }
};

SmlResult lookup(WsmGlobals& ioState, SmlInstanceId inHandle, Found& outBuffer) {
  SmListEle* storage = locateH(ioState.storage, inHandle);
  if (storage == nullptr) return SML_ERR_BAD_HANDLE;
  outBuffer = {storage, &ioState.buffers[inHandle - 1]};
  return SML_ERR_OK;
}

SmlResult lookupLocked(WsmGlobals& ioState, SmlInstanceId inHandle, Found& outBuffer) {
  TYKO_TRY(lookup(ioState, inHandle, outBuffer));
  return outBuffer.storage->locked ? SML_ERR_OK : SML_ERR_WRONG_USE;
}

void moveToFront(const Found& inBuffer) {
  if (inBuffer.data->start == 0) return;
  KX_smlLibMemmove(inBuffer.storage->block.get(), inBuffer.firstData(), inBuffer.data->used);
  inBuffer.data->start = 0;
}

bool isMemAvailable(const WsmGlobals& inState, uint32_t inSize) {
  uint64_t total = inSize;
  for (const SmListEle& element : inState.storage) total += element.size;
  return inState.limit == 0 || total <= inState.limit;
}

}  // namespace

SmlResult KX_wsmCreate(WsmGlobals& ioState, const char* inName, uint32_t inSize, SmlInstanceId* outHandle) {
  *outHandle = 0;
  if (getNextFreeEntry(ioState.storage) == nullptr) return SML_ERR_WORKSPACE_FULL;
  if (!isMemAvailable(ioState, inSize)) return SML_ERR_NO_MEMORY;
  SmlInstanceId handle = 0;
  const SmlResult created = KX_smCreate(ioState.storage, inName, inSize, &handle);
  if (created == SML_ERR_WRONG_USE) {
    TYKO_TRY(KX_wsmOpen(ioState, inName, &handle));
    if (KX_smSetSize(*locateH(ioState.storage, handle), inSize) != SML_ERR_OK) return SML_ERR_NO_MEMORY;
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

SmlResult KX_wsmDestroy(WsmGlobals& ioState, const char* inName) {
  SmlInstanceId handle = 0;
  return KX_wsmOpen(ioState, inName, &handle) == SML_ERR_OK ? KX_wsmClose(ioState, handle) : SML_ERR_BAD_HANDLE;
}

SmlResult KX_wsmLockH(WsmGlobals& ioState, SmlInstanceId inHandle, WsmLockMode inMode, uint8_t** outByte) {
  Found buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  TYKO_TRY(KX_smLock(*buffer.storage));
  if (inMode == WsmLockMode::kWrite) moveToFront(buffer);
  *outByte = buffer.firstData() + (inMode == WsmLockMode::kWrite ? buffer.data->used : 0);
  return SML_ERR_OK;
}

SmlResult KX_wsmUnlockH(WsmGlobals& ioState, SmlInstanceId inHandle) {
  Found buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  return KX_smUnlock(*buffer.storage);
}

SmlResult KX_wsmSetUsedSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t inWritten) {
  Found buffer;
  TYKO_TRY(lookupLocked(ioState, inHandle, buffer));
  if (inWritten > buffer.storage->size - buffer.data->start - buffer.data->used) return SML_ERR_BAD_SIZE;
  buffer.data->used += inWritten;
  return SML_ERR_OK;
}

SmlResult KX_wsmProcessedBytes(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t inProcessed) {
  Found buffer;
  TYKO_TRY(lookupLocked(ioState, inHandle, buffer));
  if (inProcessed > buffer.data->used) return SML_ERR_BAD_SIZE;
  buffer.data->used -= inProcessed;
  buffer.data->start += inProcessed;
  return SML_ERR_OK;
}

SmlResult KX_wsmGetFreeSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t* outFree) {
  Found buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  *outFree = buffer.storage->size - buffer.data->used;
  return SML_ERR_OK;
}

SmlResult KX_wsmGetUsedSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t* outUsed) {
  Found buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  *outUsed = buffer.data->used;
  return SML_ERR_OK;
}

SmlResult KX_wsmReset(WsmGlobals& ioState, SmlInstanceId inHandle) {
  Found buffer;
  TYKO_TRY(lookup(ioState, inHandle, buffer));
  *buffer.data = {};
  return SML_ERR_OK;
}
