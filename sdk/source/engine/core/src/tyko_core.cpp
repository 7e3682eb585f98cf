// The engine's life cycle.
#include "tyko/engine.h"
#include "tyko/platform_registry.h"
#include "tyko_client_pl_global.h"
#include "tyko_comm.h"
#include "tyko_config.h"
#include "tyko_core_context.h"
#include "tyko_core_mutex.h"
#include "tyko_core_notifier.h"
#include "tyko_downloader.h"
#include "tyko_mmi.h"
#include "tyko_mq_scheduler.h"
#include "tyko_utl_dynarray.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

TYKO_Error TYKO_createContextArray() {
  if (TYKO_Client_PL_Global_get() != nullptr) {
    TYKO_LOG(CORE, ERROR, "ERROR: Attempt to create a second instance of Tyko singleton!\n");
    return TYKO_ERR_INVALID_CALL;
  }
  OwnedDynArray table(TYKO_UTL_DynArray_create());
  if (!table) {
    TYKO_LOG(CORE, ERROR, "Error creating context manager\n");
    return TYKO_ERR_NO_MEMORY;
  }
  if (!TYKO_Client_PL_Global_set(table.get())) {
    TYKO_LOG(CORE, ERROR, "Error setting Tyko singleton\n");
    return TYKO_ERR_INVALID_CALL;
  }
  table.release();
  return TYKO_ERR_OK;
}

void TYKO_destroyContextArray() {
  const OwnedDynArray table(static_cast<TYKO_UTL_DynArray*>(TYKO_Client_PL_Global_get()));
  TYKO_Client_PL_Global_reset();
}

TYKO_Error TYKO_CORE_init(void* inWakeUp) {
  TYKO_TRY(TYKO_CORE_Context_create());
  TYKO_TRY(TYKO_CORE_Mutex_create());
  TYKO_TRY(TYKO_MMI_init());
  TYKO_TRY(TYKO_Comm_init());
  TYKO_TRY(TYKO_Config_init());
  TYKO_TRY(TYKO_CORE_SSCNotifier_create());
  TYKO_TRY(TYKO_MQ_init(inWakeUp));
  return TYKO_Downloader_init();
}

// Also serves a core that is only partly built.
void TYKO_CORE_term() {
  if (TYKO_CORE_Context_get() == nullptr) return;
  TYKO_MQ_term();
  TYKO_CORE_SSCNotifier_destroy();
  TYKO_CORE_SessionActionsMap_destroy();
  TYKO_MMI_term();
  TYKO_Downloader_term();
  TYKO_Comm_term();
  TYKO_Config_term();
  TYKO_CORE_Context_destroy();
}

TYKO_Error buildOnContextArray(void* inWakeUp) {
  TYKO_TRY(TYKO_UTL_Logger_init());
  TYKO_LOG(CORE, INFO, "TYKO_create: Tyko version is %s\n", TYKO_getVersion());
  const TYKO_Error result = TYKO_CORE_init(inWakeUp);
  if (result != TYKO_ERR_OK) TYKO_LOG(CORE, ERROR, "Error creating TYKO CORE components\n");
  return result;
}

}  // namespace

TYKO_Error TYKO_create(void* inWakeUp) {
  TYKO_Error result = TYKO_createContextArray();
  const bool isOurs = result == TYKO_ERR_OK;
  if (isOurs) result = buildOnContextArray(inWakeUp);
  if (result == TYKO_ERR_OK) {
    TYKO_CORE_Context_openGate();
  } else {
    TYKO_LOG(CORE, ERROR, "error creating Tyko\n");
    if (isOurs) TYKO_destroy();
  }
  return result;
}

TYKO_Error TYKO_start() {
  const CoreCall core;
  return core ? TYKO_MQ_Scheduler_start(*core->scheduler) : TYKO_ERR_INVALID_CALL;
}

TYKO_Error TYKO_run() {
  const CoreCall core;
  return core ? TYKO_MQ_Scheduler_dispatch(*core->scheduler) : TYKO_ERR_INVALID_CALL;
}

TYKO_Error TYKO_stop() {
  const CoreCall core;
  return core ? TYKO_MQ_Scheduler_stop(*core->scheduler) : TYKO_ERR_OK;
}

TYKO_Error TYKO_destroy() {
  // Inside a run turn the stop would wait for that turn, and the frees would pull the engine from under its trigger.
  if (const CoreCall core; core) TYKO_TRY(TYKO_MQ_Scheduler_refuseInsideTurn(*core->scheduler, "TYKO_destroy"));
  // The stop comes first: it needs the host thread, which needs the gate.
  TYKO_stop();
  TYKO_CORE_Context_closeGate();
  TYKO_CORE_term();
  TYKO_UTL_Logger_term();
  TYKO_destroyContextArray();
  TYKO_Client_PL_Registry_term();
  return TYKO_ERR_OK;
}

TYKO_EngineState TYKO_getEngineState() {
  const CoreCall core;
  switch (core ? TYKO_MQ_Scheduler_getState(*core->scheduler) : E_SchedState_Stopped) {
    case E_SchedState_Down:
      return TYKO_ENGINE_STATE_DOWN;
    case E_SchedState_Idle:
    case E_SchedState_Busy:
      return TYKO_ENGINE_STATE_RUNNING;
    default:
      return TYKO_ENGINE_STATE_STOPPED;
  }
}

const char* TYKO_getVersion() { return "4.06.00.20"; }
