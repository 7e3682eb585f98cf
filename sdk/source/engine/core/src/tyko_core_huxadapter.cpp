#include "tyko_core_huxadapter.h"

#include "hux_engine.h"
#include "tyko_comm.h"
#include "tyko_config.h"
#include "tyko_core_huxcontext.h"
#include "tyko_core_mutex.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

namespace {

constexpr TYKO_CORE_HUXVtable kBuiltInEngine = {TRG_HUX_init, TRG_HUX_run, TRG_HUX_term};

constexpr struct {
  HUX_DebugFlags flag;
  TYKO_LogComponent component;
} kDebugFlags[] = {
    {HUX_DEBUG_ENGINE, TYKO_COMPONENT_ENGINE},
    {HUX_DEBUG_TRIGGER, TYKO_COMPONENT_TRIGGER},
    {HUX_DEBUG_SESSION, TYKO_COMPONENT_SESSION},
    {HUX_DEBUG_MESSAGE, TYKO_COMPONENT_MESSAGE},
    {HUX_DEBUG_CONNECTION_NODE, TYKO_COMPONENT_CONNECTION_NODE},
    {HUX_DEBUG_TREE, TYKO_COMPONENT_TREE},
    {HUX_DEBUG_AUTH, TYKO_COMPONENT_AUTH},
    {HUX_DEBUG_SESSION_QUEUE, TYKO_COMPONENT_SESSION_QUEUE},
    {HUX_DEBUG_WBXML, TYKO_COMPONENT_WBXML},
    {HUX_DEBUG_DOWNLOAD, TYKO_COMPONENT_DOWNLOAD},
};

HUX_DebugFlags getHUXDebugFlags() {
  HUX_DebugFlags flags = 0;
  for (const auto& row : kDebugFlags) {
    if (TYKO_UTL_Logger_isAboveThreshold(row.component, TYKO_LOG_VERBOSE)) flags |= row.flag;
  }
  return flags;
}

void TYKO_CORE_HUXAdapater_updateDebugFlags() {
  *TYKO_CORE_HUXContext_getDebugData() = getHUXDebugFlags();
  TYKO_Config_dumpConfiguration();
  TYKO_Config_dumpCommConfiguration();
}

}  // namespace

TYKO_Error TYKO_CORE_HUXAdapater_init() {
  TYKO_TRY(TYKO_CORE_HUXContext_create());
  TYKO_CORE_HUXContext_setVtable(&kBuiltInEngine);
  const TYKO_Error result = TRG_HUX_init_memory();
  if (result != TYKO_ERR_OK) TYKO_LOG(CORE, ERROR, "error initializing HUX\n");
  return result;
}

TYKO_Error TYKO_CORE_HUXAdapater_start() {
  TYKO_CORE_HUXAdapater_updateDebugFlags();
  return TYKO_CORE_HUXContext_getVtable()->start();
}

TYKO_Error TYKO_CORE_HUXAdapater_run(const TRG_Data& inTrigger) {
  return TYKO_CORE_HUXContext_getVtable()->run(&inTrigger);
}

void TYKO_CORE_HUXAdapater_term() {
  const tyko::LockGuard guard(TYKO_CORE_Mutex_get());
  const TYKO_CORE_HUXVtable* engine = TYKO_CORE_HUXContext_getVtable();
  if (engine == nullptr) return;
  engine->term();
  TRG_HUX_term();  // a host's own engine leaves the built-in one's contexts behind
  TYKO_CORE_HUXContext_destroy();
}

void TYKO_setExtension(const TYKO_CORE_HUXVtable* inVtable) {
  const tyko::LockGuard guard(TYKO_CORE_Mutex_get());
  if (inVtable != nullptr) TYKO_CORE_HUXContext_setVtable(inVtable);
}
