// The set-up of a DM session: package 1 goes out, and is answered again, until both sides are authenticated.
#pragma once

#include "sess_data.h"

// Does the set-up work of the DM state. With TYKO_ERR_OK the session waits for a trigger, unless the state is now
// EXECUTE: then the set-up is over, and the server's first commands wait in the COMMAND queue.
//
//   TYKO_ERR_AUTHENTICATION_FAILED  either side failed after a challenge, or four messages were not enough
//   TYKO_ERR_MISSING_HEADER, TYKO_ERR_MISSING_HEADER_STATUS  the reply does not begin as it must
//   TYKO_ERR_SESSION_STOPPED        the server accepted the client and has nothing to do
TYKO_Error SESS_setupSession(SESS_SessionData& ioSession);

// TYKO_ERR_CLIENT_COMMAND_FAILED when the server refused a command of package 1 and the settings make that fatal.
TYKO_Error SESS_handlePkg2StatusCmd(SESS_SessionData& ioSession, const SessCmd& inStatus);
