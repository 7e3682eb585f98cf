// The bootstrap state machine: authenticates a bootstrap message, asking the host for the PIN when the security method
// needs one, and applies it as a session. Runs under the engine mutex.
//
// A bootstrap counts once the tree that holds its account is stored. After any failure up to then, every account is as
// it was.
#pragma once

#include "sess_transaction.h"
#include "tyko/extension.h"

enum HUX_BsSessionState : int32_t {
  HUX_BS_STATE_START = 101,  // waits here for the PIN
  HUX_BS_STATE_VERIFY,       // the message is authenticated, then applied
  HUX_BS_STATE_DONE,         // over: the record goes at the end of this trigger
};

// The live bootstrap. BsRun makes it and BsTerm frees it; the engine context only points to it.
struct BsState {
  HUX_BsSessionState state = HUX_BS_STATE_START;
  TrgInfo info{};  // the block that started it; its message is the copy below
  tyko::ByteBuffer message;
  TRG_SecMethod security = TRG_SEC_NONE;

  // Filled by the profile that applies the message.
  tyko::ByteBuffer accountPath;
  SESS_Transaction changes;
};

// One step for the trigger. TYKO_ERR_INVALID_STATE when this machine does not own it, and for a cancel, which the
// download engine must see too.
TYKO_Error BsRun(const TRG_Data& inTrigger, const TrgInfo& inInfo);

// Ends the live bootstrap, if there is one, and reports it: completed for TYKO_ERR_OK, else aborted with the code.
void BsTerm(TYKO_Error inResult);
