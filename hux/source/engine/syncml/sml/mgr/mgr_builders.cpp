// The command builders: each lets the instance's encoder write into the free part of its workspace.
#include "mgr.h"
#include "tyko_utl_error.h"

using tyko::ByteWriter;

namespace {

// Runs one step of the encoder under the write lock. Only the bytes of a step that succeeds count as used.
template <typename Step>
SmlResult writeStep(SmlInstanceId inId, Step inStep) {
  uint8_t* firstFree = nullptr;
  uint32_t freeSize = 0;
  SmlResult result = KX_smlLockWriteBuffer(inId, &firstFree, &freeSize);
  ByteWriter output({firstFree, freeSize});
  if (result == SML_ERR_OK) result = inStep(output);
  if (result == SML_ERR_OK) return KX_smlUnlockWriteBuffer(inId, static_cast<uint32_t>(output.written()));
  KX_smlUnlockWriteBuffer(inId, 0);
  return result;
}

// Null unless the instance is building a message.
SmlInstanceInfo* findBuilder(SmlInstanceId inId) {
  SmlInstanceInfo* instance = KX_findInfo(inId);
  return instance != nullptr && instance->encoder ? instance : nullptr;
}

SmlResult appendCommand(SmlInstanceId inId, SmlProtoElement inElement, const void* inCommand, bool inLastTry) {
  SmlInstanceInfo* instance = findBuilder(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  return writeStep(inId, [&](ByteWriter& ioOutput) {
    const SmlResult result = KX_xltEncAppend(*instance->encoder, inElement, inCommand, ioOutput);
    if (result != SML_ERR_OK && (result != SML_ERR_BUFFER_FULL || inLastTry)) instance->encoder.reset();
    return result;
  });
}

SmlResult mgrCreateNextCommand(SmlInstanceId inId, SmlProtoElement inElement, const void* inCommand = nullptr) {
  const SmlResult result = appendCommand(inId, inElement, inCommand, false);
  if (result != SML_ERR_BUFFER_FULL) return result;
  const auto transmitChunk = KX_findInfo(inId)->callbacks.transmitChunk;
  if (transmitChunk == nullptr) return result;
  transmitChunk(inId, nullptr);
  return appendCommand(inId, inElement, inCommand, true);
}

}  // namespace

SmlResult KX_smlStartMessageExt(SmlInstanceId inId, const SmlSyncHdr* inHeader, SmlVersion inVersion) {
  SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  return writeStep(inId, [&](ByteWriter& ioOutput) {
    return KX_xltEncInit(instance->encoding, inVersion, inHeader, ioOutput, instance->encoder);
  });
}

SmlResult KX_smlStartMessage(SmlInstanceId inId, const SmlSyncHdr* inHeader) {
  return KX_smlStartMessageExt(inId, inHeader, SML_VERSION_1_0);
}

SmlResult KX_smlEndMessage(SmlInstanceId inId, bool inFinal) {
  SmlInstanceInfo* instance = findBuilder(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  return writeStep(inId, [&](ByteWriter& ioOutput) {
    return KX_xltEncTerminate(*std::exchange(instance->encoder, std::nullopt), inFinal, ioOutput);
  });
}

SmlResult KX_smlStartEvaluation(SmlInstanceId inId) {
  SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  return instance->encoder ? KX_xltStartEvaluation(*instance->encoder) : SML_ERR_WRONG_USE;
}

SmlResult KX_smlEndEvaluation(SmlInstanceId inId, int32_t* outFree) {
  SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  if (!instance->encoder) return SML_ERR_WRONG_USE;
  return KX_xltEndEvaluation(*instance->encoder, KX_smlGetFreeBuffer(inId), outFree);
}

SmlResult KX_smlEndSync(SmlInstanceId inId) { return mgrCreateNextCommand(inId, SML_PE_SYNC_END); }
SmlResult KX_smlEndAtomic(SmlInstanceId inId) { return mgrCreateNextCommand(inId, SML_PE_ATOMIC_END); }
SmlResult KX_smlEndSequence(SmlInstanceId inId) { return mgrCreateNextCommand(inId, SML_PE_SEQUENCE_END); }

SmlResult KX_smlStartSync(SmlInstanceId inId, const SmlSync* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_SYNC_START, inCommand);
}

SmlResult KX_smlStartAtomic(SmlInstanceId inId, const SmlAtomic* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_ATOMIC_START, inCommand);
}

SmlResult KX_smlStartSequence(SmlInstanceId inId, const SmlAtomic* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_SEQUENCE_START, inCommand);
}

SmlResult KX_smlAddCmd(SmlInstanceId inId, const SmlGenericCmd* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_ADD, inCommand);
}

SmlResult KX_smlAlertCmd(SmlInstanceId inId, const SmlAlert* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_ALERT, inCommand);
}

SmlResult KX_smlCopyCmd(SmlInstanceId inId, const SmlGenericCmd* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_COPY, inCommand);
}

SmlResult KX_smlDeleteCmd(SmlInstanceId inId, const SmlGenericCmd* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_DELETE, inCommand);
}

SmlResult KX_smlExecCmd(SmlInstanceId inId, const SmlExec* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_EXEC, inCommand);
}

SmlResult KX_smlGetCmd(SmlInstanceId inId, const SmlGetPut* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_GET, inCommand);
}

SmlResult KX_smlMapCmd(SmlInstanceId inId, const SmlMap* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_MAP, inCommand);
}

SmlResult KX_smlPutCmd(SmlInstanceId inId, const SmlGetPut* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_PUT, inCommand);
}

SmlResult KX_smlReplaceCmd(SmlInstanceId inId, const SmlGenericCmd* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_REPLACE, inCommand);
}

SmlResult KX_smlResultsCmd(SmlInstanceId inId, const SmlResults* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_RESULTS, inCommand);
}

SmlResult KX_smlSearchCmd(SmlInstanceId inId, const SmlSearch* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_SEARCH, inCommand);
}

SmlResult KX_smlStatusCmd(SmlInstanceId inId, const SmlStatus* inCommand) {
  return mgrCreateNextCommand(inId, SML_PE_STATUS, inCommand);
}
