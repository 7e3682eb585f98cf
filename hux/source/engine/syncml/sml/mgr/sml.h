// The SyncML toolkit: builds and parses messages in XML or WBXML. An instance has one workspace buffer, through which
// messages pass in both directions. The toolkit takes no lock: all calls come from the thread that runs the engine.
// A call with an id that names no instance gives SML_ERR_UNKNOWN_INSTANCE.
#pragma once

#include "smldef.h"

struct SmlOptions {
  uint32_t reserved;
  uint32_t workspaceLimit;  // for all workspace buffers together; 0 for none
};

struct SmlInstanceOptions {
  SmlEncoding encoding;
  uint32_t workspaceSize;
  const char* workspaceName;  // a live instance of the same name is replaced
};

// A callback owns the structure that it is given, whatever it returns, and frees it with KX_smlFreeProtoElement. Its
// failure ends the message. An element whose slot is empty ends it with SML_ERR_NOT_HANDLED.
struct SmlCallbacks {
  template <typename... Arguments>
  using Slot = SmlResult (*)(SmlInstanceId inId, void* inUserData, Arguments...);

  Slot<SmlSyncHdr*> startMessage;
  Slot<bool> endMessage;     // whether the message held Final
  Slot<SmlSync*> startSync;  // null for <Sync/>, which has no end
  Slot<> endSync;
  Slot<SmlAtomic*> startAtomic;
  Slot<> endAtomic;
  Slot<SmlAtomic*> startSequence;
  Slot<> endSequence;
  Slot<SmlGenericCmd*> addCmd;
  Slot<SmlAlert*> alertCmd;
  Slot<SmlGenericCmd*> deleteCmd;
  Slot<SmlGetPut*> getCmd;
  Slot<SmlGetPut*> putCmd;
  Slot<SmlMap*> mapCmd;
  Slot<SmlResults*> resultsCmd;
  Slot<SmlStatus*> statusCmd;
  Slot<SmlGenericCmd*> replaceCmd;
  Slot<SmlGenericCmd*> copyCmd;
  Slot<SmlExec*> execCmd;
  Slot<SmlSearch*> searchCmd;
  Slot<> reserved;       // never called
  Slot<> transmitChunk;  // may make room for a command that did not fit; it gets null for the user data
};

// ---- The toolkit, within the life of its context (sml_context.h) ----

// SML_ERR_ALREADY_INITIALISED, SML_ERR_WRONG_USE without options or context, or SML_ERR_NO_MEMORY.
SmlResult KX_smlInit(const SmlOptions* inOptions);

// SML_ERR_WRONG_USE while an instance exists, or when the toolkit is not initialised.
SmlResult KX_smlTerminate();

// ---- Instances ----

// Copies the callbacks and the options. `ioId` must not name a live instance on entry (SML_ERR_WRONG_USE, as for a
// missing argument). SML_ERR_WORKSPACE_FULL for a fifth instance, SML_ERR_NO_MEMORY also above the workspace limit.
SmlResult KX_smlInitInstance(const SmlCallbacks* inCallbacks, const SmlInstanceOptions* inOptions, void* inUserData,
                             SmlInstanceId* ioId);

// Drops the workspace, locked or not, and any message that is being built or decoded.
SmlResult KX_smlTerminateInstance(SmlInstanceId inId);

SmlResult KX_smlSetCallbacks(SmlInstanceId inId, const SmlCallbacks* inCallbacks);
SmlResult KX_smlSetUserData(SmlInstanceId inId, void* inUserData);
SmlResult KX_smlGetUserData(SmlInstanceId inId, void** outUserData);

// The encoding holds from the next message that is started or decoded.
SmlResult KX_smlSetEncoding(SmlInstanceId inId, SmlEncoding inEncoding);
SmlResult KX_smlGetEncoding(SmlInstanceId inId, SmlEncoding* outEncoding);

// ---- The workspace ----
// The builders and KX_smlProcessData lock it themselves, so hold no lock across them. Locking twice, or unlocking
// without a lock, gives SML_ERR_WRONG_USE. A count beyond the used or free bytes gives SML_ERR_BAD_SIZE and leaves the
// buffer locked.

SmlResult KX_smlLockReadBuffer(SmlInstanceId inId, uint8_t** outData, uint32_t* outUsed);
SmlResult KX_smlUnlockReadBuffer(SmlInstanceId inId, uint32_t inProcessed);  // these bytes leave the front
SmlResult KX_smlLockWriteBuffer(SmlInstanceId inId, uint8_t** outFirstFree, uint32_t* outFree);
SmlResult KX_smlUnlockWriteBuffer(SmlInstanceId inId, uint32_t inWritten);

// Empties the buffer.
SmlResult KX_mgrResetWorkspace(SmlInstanceId inId);

// Needs no lock. 0 for an unknown id.
uint32_t KX_smlGetFreeBuffer(SmlInstanceId inId);

// ---- Building a message at the end of the workspace ----
// The structures stay the caller's. After SML_ERR_BUFFER_FULL from a command, unless there is a transmitChunk callback,
// the message is as it was and can be ended. Any other failure abandons it: its bytes stay in the workspace, and
// further calls give SML_ERR_UNKNOWN_INSTANCE.

SmlResult KX_smlStartMessageExt(SmlInstanceId inId, const SmlSyncHdr* inHeader, SmlVersion inVersion);
SmlResult KX_smlStartMessage(SmlInstanceId inId, const SmlSyncHdr* inHeader);  // SyncML 1.0
SmlResult KX_smlEndMessage(SmlInstanceId inId, bool inFinal);

// The caller balances starts and ends.
SmlResult KX_smlStartSync(SmlInstanceId inId, const SmlSync* inCommand);
SmlResult KX_smlEndSync(SmlInstanceId inId);
SmlResult KX_smlStartAtomic(SmlInstanceId inId, const SmlAtomic* inCommand);
SmlResult KX_smlEndAtomic(SmlInstanceId inId);
SmlResult KX_smlStartSequence(SmlInstanceId inId, const SmlAtomic* inCommand);
SmlResult KX_smlEndSequence(SmlInstanceId inId);

SmlResult KX_smlAddCmd(SmlInstanceId inId, const SmlGenericCmd* inCommand);
SmlResult KX_smlAlertCmd(SmlInstanceId inId, const SmlAlert* inCommand);
SmlResult KX_smlCopyCmd(SmlInstanceId inId, const SmlGenericCmd* inCommand);
SmlResult KX_smlDeleteCmd(SmlInstanceId inId, const SmlGenericCmd* inCommand);
SmlResult KX_smlExecCmd(SmlInstanceId inId, const SmlExec* inCommand);
SmlResult KX_smlGetCmd(SmlInstanceId inId, const SmlGetPut* inCommand);
SmlResult KX_smlMapCmd(SmlInstanceId inId, const SmlMap* inCommand);
SmlResult KX_smlPutCmd(SmlInstanceId inId, const SmlGetPut* inCommand);
SmlResult KX_smlReplaceCmd(SmlInstanceId inId, const SmlGenericCmd* inCommand);
SmlResult KX_smlResultsCmd(SmlInstanceId inId, const SmlResults* inCommand);
SmlResult KX_smlSearchCmd(SmlInstanceId inId, const SmlSearch* inCommand);
SmlResult KX_smlStatusCmd(SmlInstanceId inId, const SmlStatus* inCommand);

// Size-only mode: between these two the builders only count. `outFree` is what would be left after those commands and
// the end tags of all open elements, without Final; it is negative when they would not fit. SML_ERR_WRONG_USE without
// a message, or out of order.
SmlResult KX_smlStartEvaluation(SmlInstanceId inId);
SmlResult KX_smlEndEvaluation(SmlInstanceId inId, int32_t* outFree);

// ---- Decoding the message at the front of the workspace ----

enum SmlProcessMode : uint32_t {
  SML_NEXT_COMMAND = 1,  // one element a call; the first call also takes the header
  SML_ALL_COMMANDS = 4,
};

// Hands the elements to the callbacks, which run with the workspace unlocked. A failure, the decoder's or a callback's,
// drops the rest of the message and empties the workspace. Bytes that follow a whole message stay.
SmlResult KX_smlProcessData(SmlInstanceId inId, SmlProcessMode inMode);
