// The OMA DM notification message, by which a server asks for a session.
#pragma once

#include "tyko/error.h"
#include "tyko_utl_str.h"

struct TrgInfo;

// Finds the account of the server that the message names and verifies the digest with its password and nonce, as the
// verification mode says. Fills the account path of the live DM session record, and in `ioInfo`, that record's block,
// the account path, version, UI mode, session id and vendor data, which points into the message.
// TYKO_ERR_BAD_NOTIFICATION, TYKO_ERR_NODE_MISSING for an unknown server, TYKO_ERR_BAD_NOTIFICATION_DIGEST, or a code
// of the tree.
TYKO_Error TRG_parseNotification(tyko::Bytes inMessage, TrgInfo& ioInfo);
