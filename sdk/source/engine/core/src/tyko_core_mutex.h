// The engine mutex. It is recursive, and held while a trigger runs: const tyko::LockGuard guard(TYKO_CORE_Mutex_get());
//
// Lock order, outermost first: the scheduler's dispatch mutex, the engine mutex, the answer mutex of the screens, the
// scheduler's state mutex, a queue's mutex or the core's data mutex, the logger's lock.
#pragma once

#include "tyko/error.h"
#include "tyko_utl_mutex.h"

// TYKO_ERR_NO_MEMORY when it cannot be made. It goes with the core context.
TYKO_Error TYKO_CORE_Mutex_create();

// Null without an engine.
TYKO_UTL_Mutex* TYKO_CORE_Mutex_get();
