// The built-in engine as the core drives it, with the engine mutex held: its start, its stop, and the routing of each
// trigger to the DM, the bootstrap and the download state machine.
#pragma once

#include "tyko/extension.h"

// Makes the engine's component contexts, or after a failure none of them.
TYKO_Error TRG_HUX_init_memory();

// Reads the tree. TYKO_ERR_INVALID_CALL for an engine that is started or has no contexts; any other failure ends the
// engine as TRG_HUX_term does.
TYKO_Error TRG_HUX_init();

// Returns the result of the machine that owns the trigger, or
// - TYKO_ERR_INVALID_CALL when the engine is not started, inside another trigger, or with an unknown DM version;
// - TYKO_ERR_NODE_MISSING for a DM session or download that names no account when the tree has none;
// - TYKO_ERR_BUFFER_OVERFLOW for an account path that is too long;
// - TYKO_ERR_SUSPENDED between a suspend and its resume;
// - TYKO_ERR_INVALID_STATE when no machine wants it now, and TYKO_ERR_UNKNOWN_TRIGGER when none ever would.
TYKO_Error TRG_HUX_run(const TRG_Data* inTrigger);

// Ends the live sessions and frees the contexts. Does nothing inside a trigger, or without contexts.
void TRG_HUX_term();

// The default of HUX_VTable's updateVersion. A request switches the DM version to that of its account, unless the
// version is exclusive; then the block and the session's protocol texts take the version in force.
TYKO_Error DmUpdateVersion(TrgInfo* ioInfo);
