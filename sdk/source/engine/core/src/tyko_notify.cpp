// The events that reach a running session: the host's answers and those of its connections.
#include "tyko_mq_scheduler.h"
#include "tyko_utl_str.h"

using namespace tyko;

namespace {

TYKO_Error notifyConnection(HUX_TRG_Type inType, int32_t inConnId, TYKO_Error inError = TYKO_ERR_OK) {
  TRG_Data trigger = triggerOf(inType);
  trigger.connId = inConnId;
  trigger.errCode = inError;
  return TYKO_enqueueTrigger(trigger);
}

}  // namespace

TYKO_Error TYKO_notifyNIASessionProceed() { return TYKO_enqueueTrigger(triggerOf(HUX_TRG_MMI_NOTI_DATA_HANDLED)); }

TYKO_Error TYKO_notifyDLSessionProceed() { return TYKO_enqueueTrigger(triggerOf(HUX_TRG_MMI_DL_CONFIRM)); }

TYKO_Error TYKO_notifyMMIEvent() { return TYKO_enqueueTrigger(triggerOf(HUX_TRG_MMI_USER_SELECT)); }

TYKO_Error TYKO_notifyUserPinSet(const char* inPin, bool inAccepted) {
  if (!inAccepted || inPin == nullptr) return TYKO_cancelSession();
  return TYKO_enqueueTrigger(triggerOf(HUX_TRG_MMI_PIN_ACCEPTED, asBytes(inPin).data(), TYKO_PL_strlen(inPin)));
}

TYKO_Error TYKO_notifyCommOpened(void* /*inContext*/, int32_t inConnId) {
  return notifyConnection(HUX_TRG_COMM_OPENED, inConnId);
}

TYKO_Error TYKO_notifyCommTransport(void* /*inContext*/, int32_t inConnId) {
  return notifyConnection(HUX_TRG_COMM_RECVD, inConnId);
}

TYKO_Error TYKO_notifyCommBroken(void* /*inContext*/, int32_t inConnId, bool inIsFatal) {
  return notifyConnection(HUX_TRG_COMM_BROKEN, inConnId, inIsFatal ? TYKO_ERR_COMMS_FATAL : TYKO_ERR_COMMS_NON_FATAL);
}

TYKO_Error TYKO_notifyCommBrokenEx(void* /*inContext*/, int32_t inConnId, TYKO_Error inError) {
  return notifyConnection(HUX_TRG_COMM_BROKEN, inConnId, inError);
}
