// The state machine of a DM session: which triggers it owns, and how it ends. Runs under the engine mutex.
#pragma once

#include "tyko/extension.h"
#include "tyko/http.h"
#include "tyko_utl_buffer.h"

// A session first exchanges set-up messages, until both sides are authenticated, and then management messages.
enum HUX_DmSessionState : int32_t {
  HUX_DM_STATE_INIT = 1,       // a server-initiated session waits here for the host's go-ahead
  HUX_DM_STATE_SETUP_OPEN,     // waits for the connection
  HUX_DM_STATE_SETUP_SEND,     // waits for the reply
  HUX_DM_STATE_SETUP_RECEIVE,  // reads and judges it
  HUX_DM_STATE_EXECUTE,        // runs the server's commands, and waits here for the user
  HUX_DM_STATE_OPEN,
  HUX_DM_STATE_SEND,
  HUX_DM_STATE_RECEIVE,
  HUX_DM_STATE_END,           // over: the record goes at the end of this trigger
  HUX_DM_STATE_SETUP_REOPEN,  // tries a broken exchange again
  HUX_DM_STATE_REOPEN,
};

// The live DM session. DmRun makes it and DmTerm frees it; the engine context only points to it.
struct DmState {
  TYKO_HTTP_Context* http = nullptr;
  int32_t connId = TYKO_CONN_ID_NONE;
  HUX_DmSessionState state = HUX_DM_STATE_INIT;
  TYKO_Error lastResult = TYKO_ERR_OK;
  uint32_t retryCount = 0;  // of the current exchange
  uint32_t setupCount = 0;  // set-up messages built

  TrgInfo info{};  // the block that started the session; its texts are the three below
  tyko::OwnedText uri;
  tyko::OwnedText alertType;
  tyko::OwnedText correlator;

  tyko::OwnedText accountPath;  // of the notifying server; null in a client-initiated session
  tyko::Bytes message;          // the outgoing message, in the toolkit's locked workspace
};

// One step for the trigger. TYKO_ERR_INVALID_STATE when the DM machine does not own it, and after every cancel, which
// the other machines must see as well. A session that fails is ended before this returns.
TYKO_Error DmRun(const TrgInfo& inInfo, int32_t inConnId);

void MoveToNextState(HUX_DmSessionState inState);

// For the engine's stop: writes the tree and ends the live session with TYKO_ERR_SESSION_STOPPED.
void DmStop();

// Ends the live session and reports its last result. Neither this nor DmStop does anything without one.
void DmTerm();
