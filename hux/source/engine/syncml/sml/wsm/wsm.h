// Workspace buffers: named byte buffers of a fixed size, written at the end and consumed from the front. A handle that
// names no buffer gives SML_ERR_BAD_HANDLE. A refused operation changes nothing.
#pragma once

#include "wsm_sm.h"

// Where the data lies in a buffer's block. It moves to the front only for the next write: moving it after every
// element that is read would take time that grows with the square of a message's size.
struct WsmBuffer {
  uint32_t start = 0;
  uint32_t used = 0;
};

// Owns the buffers.
struct WsmGlobals {
  uint32_t limit = 0;  // for the sizes of all buffers together; 0 for none
  SmList storage;
  std::array<WsmBuffer, kMaxWorkspaces> buffers;  // by handle - 1
};

enum class WsmLockMode { kRead, kWrite };

// A name that is in use keeps its handle, and its buffer is emptied and resized; the old size counts towards the limit
// meanwhile. SML_ERR_WORKSPACE_FULL, SML_ERR_BAD_SIZE for size 0, or SML_ERR_NO_MEMORY, also above the limit.
SmlResult KX_wsmCreate(WsmGlobals& ioState, const char* inName, uint32_t inSize, SmlInstanceId* outHandle);

// SML_ERR_NOT_FOUND when no buffer has the name.
inline SmlResult KX_wsmOpen(const WsmGlobals& inState, const char* inName, SmlInstanceId* outHandle) {
  return KX_smOpen(inState.storage, inName, outHandle);
}

// Each frees the buffer, locked or not. SML_ERR_BAD_HANDLE also for a name that no buffer has.
SmlResult KX_wsmClose(WsmGlobals& ioState, SmlInstanceId inHandle);
SmlResult KX_wsmDestroy(WsmGlobals& ioState, const char* inName);

// Gives the first data byte for reading, or the first free byte for writing. SML_ERR_WRONG_USE when locked twice, or
// unlocked without a lock.
SmlResult KX_wsmLockH(WsmGlobals& ioState, SmlInstanceId inHandle, WsmLockMode inMode, uint8_t** outByte);
SmlResult KX_wsmUnlockH(WsmGlobals& ioState, SmlInstanceId inHandle);

// These need the lock (SML_ERR_WRONG_USE). SML_ERR_BAD_SIZE for more bytes than are free, or used.
SmlResult KX_wsmSetUsedSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t inWritten);
SmlResult KX_wsmProcessedBytes(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t inProcessed);

// These need no lock.
SmlResult KX_wsmGetFreeSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t* outFree);
SmlResult KX_wsmGetUsedSize(WsmGlobals& ioState, SmlInstanceId inHandle, uint32_t* outUsed);
SmlResult KX_wsmReset(WsmGlobals& ioState, SmlInstanceId inHandle);
