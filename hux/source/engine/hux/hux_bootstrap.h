// The bootstrap state machine: authenticates a bootstrap message, asking the host for the PIN when the security method
// needs one, and applies it as a session. Host thread only.
#pragma once

#include "tyko/error.h"

struct TRG_Data;
struct TrgInfo;

// One step for the trigger. TYKO_ERR_INVALID_STATE when this machine does not own it, and for a cancel, which the
// download engine must see too.
TYKO_Error BsRun(const TRG_Data& inTrigger, const TrgInfo& inInfo);

// Ends the live bootstrap, if there is one, and reports it: completed for TYKO_ERR_OK, else aborted with the code.
void BsTerm(TYKO_Error inResult);
