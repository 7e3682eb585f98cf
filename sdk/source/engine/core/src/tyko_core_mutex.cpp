#include "tyko_core_mutex.h"

#include "tyko/engine.h"
#include "tyko_core_context.h"
#include "tyko_utl_error.h"

TYKO_Error TYKO_CORE_Mutex_create() {
  tyko::OwnedMutex& mutex = TYKO_CORE_Context_get()->mutex;
  mutex.reset(TYKO_UTL_Mutex_create());
  return tyko::orNoMemory(mutex != nullptr);
}

TYKO_UTL_Mutex* TYKO_CORE_Mutex_get() {
  const TYKO_CORE_Context* core = TYKO_CORE_Context_get();
  return core != nullptr ? core->mutex.get() : nullptr;
}

bool TYKO_lockMutex() { return TYKO_UTL_Mutex_lock(TYKO_CORE_Mutex_get()) > 0; }

bool TYKO_releaseMutex() { return TYKO_UTL_Mutex_unlock(TYKO_CORE_Mutex_get()) >= 0; }
