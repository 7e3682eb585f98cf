// Keeps the accounts of the DM version that is not in use in step with those of the version that is.
#pragma once

#include "tyko/error.h"

// Copies every account under the root that holds `inAccountPath` into the account of the other layout that has the
// same server id; an account that lies below no root is copied alone. A missing counterpart is created, unless the
// device keeps a single account or the copy stops before the passwords. No server can read a leaf once a secret has
// been copied into it. One account's failure does not stop the others; the result is the last account's.
// TYKO_ERR_NODE_MISSING for a null or empty path.
TYKO_Error SESS_UpdateInactiveAccount(const char* inAccountPath);

// The same, when the configuration asks for it, for the end of a session: a failure is only traced.
void SESS_mirrorAccountsIfEnabled(const char* inAccountPath, const char* inTracePrefix = "");
