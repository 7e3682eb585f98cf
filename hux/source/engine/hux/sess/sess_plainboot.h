// The plain bootstrap profile: a SyncML DM message in WBXML whose one Add creates an account.
#pragma once

#include "tyko/error.h"

struct SESS_SessionData;
struct TrgInfo;

// Checks the block's message, executes its Add and gives the live bootstrap record the account's path. The changes go
// into that record's transaction, which undoes them unless the bootstrap completes.
// TYKO_ERR_BOOT_BAD_MESSAGE, TYKO_ERR_BOOT_SINGLE_ACCOUNT, or a code of the toolkit or the tree.
TYKO_Error SESS_processPlainBoot(SESS_SessionData& ioSession, const TrgInfo& inInfo);
