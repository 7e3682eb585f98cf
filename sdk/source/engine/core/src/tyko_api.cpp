// The requests and the queries of the public API. A request only fills a trigger and queues it.
#include "sess_context.h"
#include "tyko/engine.h"
#include "tyko_core_context.h"
#include "tyko_downloader.h"
#include "tyko_mq_scheduler.h"
#include "tyko_utl_logger.h"

using namespace tyko;

TYKO_Error TYKO_triggerDMSession(const char* inAccount, const char* inAlertType, const uint8_t* inMessage,
                                 uint32_t inMessageLength, TYKO_SessionContext* inContext) {
  if (const CoreCall core; core && inMessage != nullptr) {
    TYKO_LOG(CORE, WARNING,
             "Warning: inMessage param of TYKO_triggerDMSession is ignored. This feature is not yet supported.");
  }
  TRG_Data trigger = triggerOf(HUX_TRG_INIT_DM_CLIENT, inMessage, inMessageLength);
  trigger.account = inAccount;
  trigger.alertType = inAlertType;
  return TYKO_enqueueTrigger(trigger, {.sessionContext = inContext});
}

TYKO_Error TYKO_triggerReportSession(const char* inSourceUri, int32_t inResultCode, const char* inAccount,
                                     const char* inAlertType, const char* inCorrelator,
                                     TYKO_SessionContext* inContext) {
  TRG_Data trigger = triggerOf(HUX_TRG_INIT_DM_CLIENT);
  trigger.uri = inSourceUri;
  trigger.errCode = inResultCode;
  trigger.account = inAccount;
  trigger.alertType = inAlertType;
  trigger.correlator = inCorrelator;
  return TYKO_enqueueTrigger(trigger, {.sessionContext = inContext});
}

TYKO_Error TYKO_triggerMultipleGenericAlertsSession(const char* inAccount, TYKO_GenericAlertsFunc inAlerts,
                                                    TYKO_SessionContext* inContext) {
  TRG_Data trigger = triggerOf(HUX_TRG_MULTIPLE_GENERIC_ALERTS);
  trigger.account = inAccount;
  return TYKO_enqueueTrigger(trigger, {.sessionContext = inContext, .genericAlerts = inAlerts});
}

TYKO_Error TYKO_triggerNIADMSession(const uint8_t* inMessage, uint32_t inMessageLength, TYKO_NIAHandler inHandler,
                                    TYKO_SessionContext* inContext) {
  return TYKO_enqueueTrigger(triggerOf(HUX_TRG_INIT_DM_SERVER, inMessage, inMessageLength),
                             {.sessionContext = inContext, .notificationHandler = inHandler});
}

TYKO_Error TYKO_triggerBootstrapSession(const char* /*inAccount*/, HUX_BootProfile inProfile, TRG_SecMethod inSecurity,
                                        const char* inMac, const uint8_t* inMessage, uint32_t inMessageLength,
                                        const TYKO_BootCallbacks* inCallbacks, void* inCallbackContext,
                                        TYKO_SessionContext* inContext) {
  if (inCallbacks == nullptr || inMessage == nullptr || inMessageLength == 0) return TYKO_ERR_INVALID_CALL;
  TRG_Data trigger = triggerOf(HUX_TRG_BOOTSTRAP, inMessage, inMessageLength);
  trigger.profile = inProfile;
  trigger.security = inSecurity;
  trigger.mac = inMac;
  return TYKO_enqueueTrigger(
      trigger, {.sessionContext = inContext, .bootCallbacks = *inCallbacks, .bootCallbackContext = inCallbackContext});
}

TYKO_Error TYKO_triggerDLSession(const char* inUrlNode, TYKO_DLPromptFunc inPrompt, TYKO_DLWriterFunc inWriter,
                                 TYKO_SessionContext* inContext) {
  if (inUrlNode == nullptr) return TYKO_ERR_INVALID_INPUT;
  const CoreCall core;
  if (!core) return TYKO_ERR_INVALID_CALL;
  TYKO_Downloader_setDLPromptFunc(inPrompt);
  TRG_Data trigger = triggerOf(HUX_TRG_INIT_DL);
  trigger.uri = inUrlNode;
  return TYKO_enqueueTrigger(trigger, {.sessionContext = inContext, .downloadWriter = inWriter});
}

TYKO_Error TYKO_cancelSession() { return TYKO_enqueueTrigger(triggerOf(HUX_TRG_CMD_CANCEL)); }

uint32_t TYKO_NIADMSessionCount() {
  const CoreCall core;
  return core ? TYKO_MQ_Scheduler_notificationCount(*core->scheduler) : 0;
}

void TYKO_registerCPObserver(TYKO_CPObserver inObserver) {
  const CoreCall core;
  if (!core) return;
  const LockGuard guard(core->mutex);
  SESS_Context_registerCPObserver(inObserver);
}

TYKO_Error TYKO_setSessionEnableMode(TYKO_SessionEnableMode inMode) {
  if (inMode > TYKO_SESSION_ENABLE_NONE) return TYKO_ERR_INVALID_INPUT;
  if (const CoreCall core; core) TYKO_MQ_Scheduler_setSessionEnableMode(*core->scheduler, inMode);
  return TYKO_ERR_OK;
}

TYKO_SessionEnableMode TYKO_getSessionEnableMode() {
  const CoreCall core;
  if (!core) return TYKO_SESSION_ENABLE_NONE;
  return TYKO_MQ_Scheduler_getSessionEnableMode(*core->scheduler);
}

bool TYKO_isIdle() {
  const CoreCall core;
  return !core || TYKO_MQ_Scheduler_isIdle(*core->scheduler);
}

TYKO_MQ_TimedEvent* TYKO_triggerPostponedEvent(uint32_t inDelaySeconds, TYKO_TimedEventCallback inCallback,
                                               void* inArgument) {
  const CoreCall core;
  if (!core || inCallback == nullptr) return nullptr;
  return TYKO_MQ_Scheduler_enqueueTimedEvent(*core->scheduler, inDelaySeconds, inCallback, inArgument);
}

void TYKO_cancelPostponedEvent(TYKO_MQ_TimedEvent** ioEvent) {
  const CoreCall core;
  if (!core || ioEvent == nullptr || *ioEvent == nullptr) return;
  TYKO_MQ_Scheduler_removeTimedEvent(*core->scheduler, std::exchange(*ioEvent, nullptr));
}

uint32_t TYKO_getNextPostponedEventTime() {
  const CoreCall core;
  return core ? TYKO_MQ_Scheduler_getNextTimedEventTime(*core->scheduler) : TYKO_NO_EVENT_TIME;
}

void TYKO_DbgDump() {
  if (const CoreCall core; core) TYKO_MQ_Scheduler_DbgDump(*core->scheduler);
}

bool TYKO_debugMemory(uint32_t /*inUnused*/) {
  TYKO_LOG(CORE, WARNING, "HUX_MEM_DEBUG not set. Memory spoofing data will be ignored.\n");
  return true;
}
