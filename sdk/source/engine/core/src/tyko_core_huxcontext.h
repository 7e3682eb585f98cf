// The engine adapter's context: the debug flags and the table through which the core drives the engine. It exists
// from the scheduler's creation until the shutdown.
#pragma once

#include "tyko/extension.h"
#include "tyko_core_debugflags.h"

// TYKO_ERR_INVALID_CALL when it exists already, or TYKO_ERR_NO_MEMORY.
TYKO_Error TYKO_CORE_HUXContext_create();
void TYKO_CORE_HUXContext_destroy();

// Null while the context does not exist.
TYKO_CORE_HUXVtable* TYKO_CORE_HUXContext_getVtable();

// Copies the table.
void TYKO_CORE_HUXContext_setVtable(const TYKO_CORE_HUXVtable* inVtable);
