#include "tyko_core_session.h"

#include "tyko/extension.h"
#include "tyko_bootstrap.h"
#include "tyko_core_account.h"
#include "tyko_core_context.h"
#include "tyko_core_mutex.h"
#include "tyko_core_notifier.h"
#include "tyko_downloader.h"
#include "tyko_mq_scheduler.h"
#include "tyko_nia.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

TYKO_GenericAlert* TYKO_CORE_GenAlertsCreator() {
  TYKO_CORE_Context& core = *TYKO_CORE_Context_get();
  const TYKO_GenericAlertsFunc create = std::exchange(core.genericAlerts, nullptr);
  return create != nullptr ? create(core.sessionContexts[TYKO_SESSION_TYPE_DM]) : nullptr;
}

std::optional<TYKO_SessionType> takeCallbacks(TRG_Data& ioRecord, const TYKO_MQ_TriggerExtra& inExtra) {
  switch (ioRecord.type) {
    case HUX_TRG_INIT_DM_CLIENT:
      HUX_TRG_setCurrentAccount(ioRecord.account);
      return TYKO_SESSION_TYPE_DM;
    case HUX_TRG_MULTIPLE_GENERIC_ALERTS:
      TYKO_CORE_Context_get()->genericAlerts = inExtra.genericAlerts;
      ioRecord.type = HUX_TRG_INIT_DM_CLIENT;
      ioRecord.genAlertsCreator = TYKO_CORE_GenAlertsCreator;
      return TYKO_SESSION_TYPE_DM;
    case HUX_TRG_INIT_DM_SERVER:
      TYKO_NIA_setContext(inExtra.notificationHandler);
      return TYKO_SESSION_TYPE_DM;
    case HUX_TRG_BOOTSTRAP:
      TYKO_BS_setCallbacks(inExtra.bootCallbacks, inExtra.bootCallbackContext);
      return TYKO_SESSION_TYPE_BOOTSTRAP;
    case HUX_TRG_INIT_DL:
      TYKO_CORE_Context_get()->downloadWriter = inExtra.downloadWriter;
      return TYKO_SESSION_TYPE_DOWNLOAD;
    default:
      return std::nullopt;
  }
}

}  // namespace

TYKO_SessionContext* TYKO_createSessionContext(const char* inInitiatorId, void* inData) {
  OwnedText id;
  if (!assignText(id, inInitiatorId)) return nullptr;
  auto context = make<TYKO_SessionContext>(nullptr, inData, nullptr);
  if (context) context->initiatorId = id.release();
  return context.release();
}

void TYKO_destroySessionContext(TYKO_SessionContext** ioContext) {
  if (ioContext == nullptr || *ioContext == nullptr) return;
  const Owned<TYKO_SessionContext> context(std::exchange(*ioContext, nullptr));
  const OwnedText id(context->initiatorId);
  if (context->data == nullptr) return;
  if (context->releaseData != nullptr) {
    context->releaseData(context->data);
  } else {
    TYKO_LOG(CORE, WARNING, "Warning: TYKO_destroySessionContext called with non-NULL data. Potential memory leak\n");
  }
}

std::optional<TYKO_SessionType> TYKO_CORE_Session_takeRequest(TYKO_MQ_QueuedTrigger& ioItem) {
  const std::optional<TYKO_SessionType> type = takeCallbacks(*ioItem.record, ioItem.extra);
  // Should the core still hold a context of that type, it goes with the item.
  if (type) std::swap(TYKO_CORE_Context_get()->sessionContexts[*type], ioItem.extra.sessionContext);
  return type;
}

void TYKO_CORE_Session_dropRequest(TYKO_SessionType inType) {
  TYKO_CORE_Context& core = *TYKO_CORE_Context_get();
  TYKO_destroySessionContext(&core.sessionContexts[inType]);
  switch (inType) {
    case TYKO_SESSION_TYPE_BOOTSTRAP:
      TYKO_BS_term();
      break;
    case TYKO_SESSION_TYPE_DM:
      TYKO_NIA_term();
      core.genericAlerts = nullptr;
      break;
    case TYKO_SESSION_TYPE_DOWNLOAD:
      core.downloadWriter = nullptr;
      break;
  }
}

void TYKO_CORE_Session_refuseRequest(TYKO_SessionType inType, TYKO_Error inReason) {
  TYKO_CORE_SSCNotifier_notify(inType, TYKO_SESSION_STATE_ABORTED, inReason, 0,
                               &TYKO_CORE_Context_get()->sessionContexts[inType]);
  TYKO_CORE_Session_dropRequest(inType);
}

void HUX_TRG_sessionStateChange(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inLastError,
                                uint32_t inReserved) {
  TYKO_CORE_Context* core = TYKO_CORE_Context_get();
  if (core == nullptr || static_cast<size_t>(inType) >= kSessionTypeCount) return;
  TYKO_MQ_Scheduler_sessionStateNotify(*core->scheduler, inType, inState);
  TYKO_CORE_SSCNotifier_notify(inType, inState, inLastError, inReserved, &core->sessionContexts[inType]);
  if (inState == TYKO_SESSION_STATE_STARTED) return;

  TYKO_CORE_Session_dropRequest(inType);
  TYKO_CORE_SSCNotifier_resetSessionActionsMap();
  if (inType != TYKO_SESSION_TYPE_DOWNLOAD) return;
  if (inState == TYKO_SESSION_STATE_COMPLETED) {
    TYKO_Downloader_onDownloadComplete();
  } else {
    TYKO_Downloader_onDownloadAbort();
  }
}
