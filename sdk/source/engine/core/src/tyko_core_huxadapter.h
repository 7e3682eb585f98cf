// The engine adapter: the core's way into the engine, through a table that a host may replace. "Adapater" is how these
// functions are spelt.
#pragma once

#include "tyko/trigger.h"

// Makes the adapter's context with the built-in engine's table, and that engine's contexts.
TYKO_Error TYKO_CORE_HUXAdapater_init();

// These two return the table's result. The caller holds the engine mutex, and the adapter has not been ended.
TYKO_Error TYKO_CORE_HUXAdapater_start();
TYKO_Error TYKO_CORE_HUXAdapater_run(const TRG_Data& inTrigger);

// Stops the engine and frees all that the init made, under the engine mutex. A second call does nothing.
void TYKO_CORE_HUXAdapater_term();
