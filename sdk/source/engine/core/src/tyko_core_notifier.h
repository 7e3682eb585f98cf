// The session-state observers and the host's session actions. Any thread may change either, under the core's data
// mutex.
#pragma once

#include "tyko/session.h"

// TYKO_ERR_NO_MEMORY when it cannot be made.
TYKO_Error TYKO_CORE_SSCNotifier_create();
void TYKO_CORE_SSCNotifier_destroy();

// Calls every observer. They may register and unregister meanwhile.
void TYKO_CORE_SSCNotifier_notify(TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error inLastError,
                                  uint32_t inReserved, TYKO_SessionContext** ioContext);

// The map is made by the first TYKO_addSessionAction. Neither does anything before that.
void TYKO_CORE_SSCNotifier_resetSessionActionsMap();
void TYKO_CORE_SessionActionsMap_destroy();
