// Drives a DM or bootstrap session, one step for each trigger.
#pragma once

#include "tyko/error.h"

struct SESS_SessionData;
struct TrgInfo;

// Clears the session data, picks the session id and starts the toolkit. Returns the toolkit's code.
TYKO_Error HUX_SESS_init(const TrgInfo& inInfo);

// Releases all that the session holds.
void HUX_SESS_terminate();

// Does the work of the live DM session's state. With TYKO_ERR_OK the session waits for its next trigger, unless the
// state is now END. Any other code ends it.
TYKO_Error SESS_runSession(const TrgInfo& inInfo);

// Applies the block's bootstrap message, with the engine's own rights, in a session that SESS_init has started.
TYKO_Error SESS_bootstrap(const TrgInfo& inInfo);

// Starts the next message and writes the Statuses and Results that fit. SML_ERR_BUFFER_FULL when more is left.
TYKO_Error SESS_prepareResultQ(SESS_SessionData& ioSession);

const char* SESS_getDevIdUri();

// The account root of a VerDTD text. Null for an unknown text, and for the version that an exclusive one shuts out.
const char* getDmaccountRoot(const char* inVersion);

// The base in which session ids are written and read.
uint8_t SESS_sessionIdBase();
