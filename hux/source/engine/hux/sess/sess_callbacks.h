// Turns a decoded message into records at the tail of the COMMAND queue. Nothing is executed here.
#pragma once

#include "tyko/error.h"

struct SmlCallbacks;

// The table for a toolkit instance whose user data is the SESS_SessionData. The header's callback checks it against
// the session (TYKO_ERR_UNSPECIFIED when it does not belong there) and takes over what the session must remember.
SmlCallbacks SESS_getCallbacks();

// Follow the server to the other known protocol or version text. Any other text, or null, is only traced.
TYKO_Error huxVerifyProtocol(const char* inProtocol);
TYKO_Error huxVerifyProtocolVersion(const char* inVersion);
