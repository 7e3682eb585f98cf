// Carries the live DM session's messages over HTTP. Every transport call reports its outcome as a later trigger, so
// one exchange takes three steps: open, send and receive.
#pragma once

#include "sess_data.h"

// Reads the account's address type and connection node, and makes the session's HTTP client. TYKO_ERR_UNSPECIFIED for
// a bad address, TYKO_ERR_BUFFER_OVERFLOW for a connection node whose path is too long, or the code of the tree or the
// transport.
TYKO_Error SESS_openComms(SESS_SessionData& ioSession);

// Does the transport work of the DM state. A message stays locked in the toolkit's workspace from its open to its
// receive, which leaves the reply there with its HMAC checked.
TYKO_Error SESS_sendPkg(SESS_SessionData& ioSession);

// Decodes the received reply into the COMMAND queue and leaves the workspace empty. A reply that is refused without an
// error line of its own, as the toolkit refuses one, gets one with its code, which is returned.
TYKO_Error SESS_decodeReply(SESS_SessionData& ioSession);

// Closes an exchange that is still open and frees the HTTP client. Does nothing without a live DM session.
void SESS_releaseComms();

// Gives the URL that port in place of its own, and a path if it has none. Fails only when memory is short.
TYKO_Error recombineURI(tyko::OwnedText& ioUrl, uint16_t inPort);
