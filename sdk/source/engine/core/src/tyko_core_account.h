// The account of the current session, as TYKO_getCurrentAccount shows it.
#pragma once

#include "tyko_utl_owned.h"

// Keeps a copy of the path. Null, or a lack of memory, leaves none. The caller holds the engine mutex.
void HUX_TRG_setCurrentAccount(const char* inAccount);

// For any thread; it does not wait for a running trigger. Empty when there is no account or memory is short.
tyko::OwnedText TYKO_CORE_copyCurrentAccount();
