// The life of the configuration store. Its settings are in tyko/config.h.
#pragma once

#include "tyko/config.h"

// TYKO_ERR_NO_MEMORY; TYKO_Config_term then frees what was made.
TYKO_Error TYKO_Config_init();
void TYKO_Config_term();

// Logs the settings at the verbose level.
void TYKO_Config_dumpConfiguration();
