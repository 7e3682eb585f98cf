// Turns the message in a workspace into calls of the instance's callbacks. A callback may do anything to the toolkit,
// so the instance is looked up anew after each.
#include "mgr.h"
#include "tyko_utl_error.h"

using tyko::ByteReader;
using tyko::OwnedElement;

namespace {

// Runs one step of the decoder under the read lock, over all used bytes but the last `inHeldBack`. What a step that
// succeeds has read leaves the workspace.
template <typename Step>
SmlResult readStep(SmlInstanceId inId, uint32_t inHeldBack, Step inStep) {
  uint8_t* data = nullptr;
  uint32_t used = 0;
  SmlResult result = KX_smlLockReadBuffer(inId, &data, &used);
  const uint32_t size = used - std::min(used, inHeldBack);
  ByteReader input(tyko::Bytes(data, size));
  if (result == SML_ERR_OK) result = inStep(input);
  if (result == SML_ERR_OK) return KX_smlUnlockReadBuffer(inId, size - static_cast<uint32_t>(input.remaining()));
  KX_smlUnlockReadBuffer(inId, 0);
  return result;
}

SmlResult dropMessageOnFailure(SmlInstanceId inId, SmlResult inResult) {
  SmlInstanceInfo* instance = inResult != SML_ERR_OK ? KX_findInfo(inId) : nullptr;
  if (instance != nullptr) {
    instance->decoder.reset();
    KX_mgrResetWorkspace(inId);
  }
  return inResult;
}

// Hands a decoded structure to a callback, or frees it when the slot is empty.
struct Delivery {
  SmlInstanceId id;
  void* userData;
  OwnedElement<> structure;

  SmlResult to(SmlCallbacks::Slot<> inSlot) const {
    return inSlot != nullptr ? inSlot(id, userData) : SML_ERR_NOT_HANDLED;
  }

  template <typename Structure>
  SmlResult to(SmlCallbacks::Slot<Structure*> inSlot) {
    return inSlot != nullptr ? inSlot(id, userData, static_cast<Structure*>(structure.release())) : SML_ERR_NOT_HANDLED;
  }
};

SmlResult dispatch(const SmlCallbacks& inCallbacks, SmlProtoElement inElement, Delivery& ioDelivery) {
  // clang-format off
  switch (inElement) {
    case SML_PE_ADD:            return ioDelivery.to(inCallbacks.addCmd);
    case SML_PE_ALERT:          return ioDelivery.to(inCallbacks.alertCmd);
    case SML_PE_ATOMIC_START:   return ioDelivery.to(inCallbacks.startAtomic);
    case SML_PE_ATOMIC_END:     return ioDelivery.to(inCallbacks.endAtomic);
    case SML_PE_COPY:           return ioDelivery.to(inCallbacks.copyCmd);
    case SML_PE_DELETE:         return ioDelivery.to(inCallbacks.deleteCmd);
    case SML_PE_EXEC:           return ioDelivery.to(inCallbacks.execCmd);
    case SML_PE_GET:            return ioDelivery.to(inCallbacks.getCmd);
    case SML_PE_MAP:            return ioDelivery.to(inCallbacks.mapCmd);
    case SML_PE_PUT:            return ioDelivery.to(inCallbacks.putCmd);
    case SML_PE_RESULTS:        return ioDelivery.to(inCallbacks.resultsCmd);
    case SML_PE_SEARCH:         return ioDelivery.to(inCallbacks.searchCmd);
    case SML_PE_SEQUENCE_START: return ioDelivery.to(inCallbacks.startSequence);
    case SML_PE_SEQUENCE_END:   return ioDelivery.to(inCallbacks.endSequence);
    case SML_PE_STATUS:         return ioDelivery.to(inCallbacks.statusCmd);
    case SML_PE_SYNC_START:     return ioDelivery.to(inCallbacks.startSync);
    case SML_PE_SYNC_END:       return ioDelivery.to(inCallbacks.endSync);
    case SML_PE_REPLACE:        return ioDelivery.to(inCallbacks.replaceCmd);
    case SML_PE_FINAL:          return SML_ERR_OK;
    default:                    return SML_ERR_UNKNOWN_TAG;
  }
  // clang-format on
}

SmlResult mgrProcessStartMessage(SmlInstanceId inId, SmlInstanceInfo& ioInstance) {
  Delivery header{inId, ioInstance.userData};
  // A header that nothing follows is not delivered.
  TYKO_TRY(readStep(inId, 1, [&](ByteReader& ioInput) {
    return dropMessageOnFailure(inId,
                                KX_xltDecInit(ioInstance.encoding, ioInput, ioInstance.decoder, header.structure));
  }));
  // The message stays open, so that the next call goes on with the commands.
  if (ioInstance.callbacks.startMessage == nullptr) return SML_ERR_NOT_HANDLED;
  return dropMessageOnFailure(inId, header.to(ioInstance.callbacks.startMessage));
}

SmlResult mgrProcessNextCommand(SmlInstanceId inId, SmlInstanceInfo& ioInstance) {
  SmlProtoElement element = SML_PE_UNDEFINED;
  Delivery command{inId, ioInstance.userData};
  TYKO_TRY(readStep(inId, 0, [&](ByteReader& ioInput) {
    return KX_xltDecNext(*ioInstance.decoder, ioInput, element, command.structure);
  }));
  if (!ioInstance.decoder->finished) return dispatch(ioInstance.callbacks, element, command);

  const bool final = ioInstance.decoder->final;
  ioInstance.decoder.reset();
  const auto endMessage = ioInstance.callbacks.endMessage;
  return endMessage != nullptr ? endMessage(inId, ioInstance.userData, final) : SML_ERR_NOT_HANDLED;
}

}  // namespace

SmlResult KX_smlProcessData(SmlInstanceId inId, SmlProcessMode inMode) {
  SmlInstanceInfo* instance = KX_findInfo(inId);
  if (instance == nullptr) return SML_ERR_UNKNOWN_INSTANCE;
  if (!instance->decoder) TYKO_TRY(mgrProcessStartMessage(inId, *instance));
  while ((instance = KX_findInfo(inId)) != nullptr && instance->decoder) {
    TYKO_TRY(dropMessageOnFailure(inId, mgrProcessNextCommand(inId, *instance)));
    if (inMode != SML_ALL_COMMANDS) break;
  }
  return SML_ERR_OK;
}
