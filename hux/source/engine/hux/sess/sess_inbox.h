// "./Inbox": the address to which a server adds a management object whose place only the device knows.
#pragma once

#include "tyko/error.h"
#include "tyko_utl_owned.h"

// Whether the URI, which may be null, names "./Inbox" or something below it.
bool SESS_isInboxUri(const char* inUri);

// Asks the provider for the Type where its object belongs. TYKO_ERR_NODE_MISSING when the Type is null, has no provider
// or gets no path; TYKO_ERR_NO_MEMORY. A failure leaves `outPath` alone.
TYKO_Error SESS_resolveInbox(const char* inType, tyko::OwnedText& outPath);
