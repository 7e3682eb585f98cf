// The communication parameters, as sessions and downloads read them.
#pragma once

#include "tyko/config.h"
#include "tyko_utl_owned.h"

// TYKO_ERR_NO_MEMORY; TYKO_Comm_term then frees what was made.
TYKO_Error TYKO_Comm_init();
void TYKO_Comm_term();

// Null without an engine. A set stays at its address, but its texts are valid only while the engine mutex is held.
TYKO_CommParams* TYKO_Comm_getDmParams();
TYKO_CommParams* TYKO_Comm_getDlParams();

// For the setters. A set owns its texts, though its readers see them as constant.
void TYKO_Comm_replaceText(const char*& ioField, tyko::OwnedText inText);

// Logs both sets at the verbose level, without their credentials.
void TYKO_Config_dumpCommConfiguration();
