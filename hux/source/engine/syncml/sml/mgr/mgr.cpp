// The toolkit's anchor, its instances and their workspaces.
#include "mgr.h"

#include "tyko_utl_error.h"

namespace {

// Null when the id names no instance.
WsmGlobals* workspacesOf(SmlInstanceId inId) {
  return KX_findInfo(inId) != nullptr ? &KX_mgrGetSyncMLAnchor()->workspaces : nullptr;
}

}  // namespace

SmlSyncMLAnchor* KX_mgrGetSyncMLAnchor() {
  SmlContext* context = SML_Context_get();
  return context != nullptr ? context->anchor.get() : nullptr;
}

SmlInstanceInfo* KX_findInfo(SmlInstanceId inId) {
  SmlSyncMLAnchor* anchor = KX_mgrGetSyncMLAnchor();
  const size_t index = static_cast<size_t>(inId) - 1;
  return anchor != nullptr && index < anchor->instances.size() ? anchor->instances[index].get() : nullptr;
}

SmlResult KX_smlSetSyncMLOptions(SmlSyncMLAnchor& ioAnchor, const SmlOptions* inOptions) {
  if (inOptions == nullptr) return SML_ERR_WRONG_USE;
  ioAnchor.workspaces.limit = inOptions->workspaceLimit;
  return SML_ERR_OK;
}

SmlResult KX_smlInit(const SmlOptions* inOptions) {
  if (KX_mgrGetSyncMLAnchor() != nullptr) return SML_ERR_ALREADY_INITIALISED;
  SmlContext* context = SML_Context_get();
  if (context == nullptr || inOptions == nullptr) return SML_ERR_WRONG_USE;
  context->anchor = tyko::make<SmlSyncMLAnchor>();
  if (!context->anchor) return SML_ERR_NO_MEMORY;
  return KX_smlSetSyncMLOptions(*context->anchor, inOptions);
}

SmlResult KX_smlTerminate() {
  const SmlSyncMLAnchor* anchor = KX_mgrGetSyncMLAnchor();
  if (anchor == nullptr) return SML_ERR_WRONG_USE;
  for (const auto& instance : anchor->instances) {
    if (instance) return SML_ERR_WRONG_USE;
  }
  SML_Context_get()->anchor.reset();
  return SML_ERR_OK;
}

SmlResult KX_smlInitInstance(const SmlCallbacks* inCallbacks, const SmlInstanceOptions* inOptions, void* inUserData,
                             SmlInstanceId* ioId) {
  SmlSyncMLAnchor* anchor = KX_mgrGetSyncMLAnchor();
  if (anchor == nullptr || inCallbacks == nullptr || inOptions == nullptr || inOptions->workspaceName == nullptr ||
      inOptions->encoding == SML_ENCODING_UNDEFINED || ioId == nullptr || KX_findInfo(*ioId) != nullptr) {
    return SML_ERR_WRONG_USE;
  }
  *ioId = 0;
  auto instance = tyko::make<SmlInstanceInfo>(*inCallbacks, inOptions->encoding, inUserData);
  if (!instance) return SML_ERR_NO_MEMORY;
  TYKO_TRY(KX_wsmCreate(anchor->workspaces, inOptions->workspaceName, inOptions->workspaceSize, ioId));
  anchor->instances[*ioId - 1] = std::move(instance);
  return SML_ERR_OK;
}

SmlResult KX_smlTerminateInstance(SmlInstanceId inId) {
  WsmGlobals* workspaces = workspacesOf(inId);
  if (workspaces == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  TYKO_TRY(KX_wsmClose(*workspaces, inId));
  KX_mgrGetSyncMLAnchor()->instances[inId - 1].reset();
  return SML_ERR_OK;
}

SmlResult KX_smlSetCallbacks(SmlInstanceId inId, const SmlCallbacks* inCallbacks) {
  if (inCallbacks == nullptr) return SML_ERR_WRONG_USE;
  SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  instance->callbacks = *inCallbacks;
  return SML_ERR_OK;
}

SmlResult KX_smlSetUserData(SmlInstanceId inId, void* inUserData) {
  SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  instance->userData = inUserData;
  return SML_ERR_OK;
}

SmlResult KX_smlGetUserData(SmlInstanceId inId, void** outUserData) {
  const SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  *outUserData = instance->userData;
  return SML_ERR_OK;
}

SmlResult KX_smlSetEncoding(SmlInstanceId inId, SmlEncoding inEncoding) {
  SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  if (inEncoding == SML_ENCODING_UNDEFINED) return SML_ERR_WRONG_USE;
  instance->encoding = inEncoding;
  return SML_ERR_OK;
}

SmlResult KX_smlGetEncoding(SmlInstanceId inId, SmlEncoding* outEncoding) {
  const SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  *outEncoding = instance->encoding;
  return SML_ERR_OK;
}

SmlResult KX_smlLockReadBuffer(SmlInstanceId inId, uint8_t** outData, uint32_t* outUsed) {
  WsmGlobals* workspaces = workspacesOf(inId);
  if (workspaces == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  TYKO_TRY(KX_wsmLockH(*workspaces, inId, WsmLockMode::kRead, outData));
  return KX_wsmGetUsedSize(*workspaces, inId, outUsed);
}

SmlResult KX_smlUnlockReadBuffer(SmlInstanceId inId, uint32_t inProcessed) {
  WsmGlobals* workspaces = workspacesOf(inId);
  if (workspaces == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  TYKO_TRY(KX_wsmProcessedBytes(*workspaces, inId, inProcessed));
  return KX_wsmUnlockH(*workspaces, inId);
}

SmlResult KX_smlLockWriteBuffer(SmlInstanceId inId, uint8_t** outFirstFree, uint32_t* outFree) {
  WsmGlobals* workspaces = workspacesOf(inId);
  if (workspaces == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  TYKO_TRY(KX_wsmLockH(*workspaces, inId, WsmLockMode::kWrite, outFirstFree));
  return KX_wsmGetFreeSize(*workspaces, inId, outFree);
}

SmlResult KX_smlUnlockWriteBuffer(SmlInstanceId inId, uint32_t inWritten) {
  WsmGlobals* workspaces = workspacesOf(inId);
  if (workspaces == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  TYKO_TRY(KX_wsmSetUsedSize(*workspaces, inId, inWritten));
  return KX_wsmUnlockH(*workspaces, inId);
}

SmlResult KX_mgrResetWorkspace(SmlInstanceId inId) {
  WsmGlobals* workspaces = workspacesOf(inId);
  return workspaces != nullptr ? KX_wsmReset(*workspaces, inId) : SML_ERR_UNKNOWN_INSTANCE;
}

uint32_t KX_smlGetFreeBuffer(SmlInstanceId inId) {
  uint32_t freeSize = 0;
  if (WsmGlobals* workspaces = workspacesOf(inId)) KX_wsmGetFreeSize(*workspaces, inId, &freeSize);
  return freeSize;
}
