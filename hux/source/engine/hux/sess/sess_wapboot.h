// The WAP bootstrap profile: an OMA Client Provisioning document whose "w7" application describes an account.
#pragma once

#include "tyko/error.h"

struct SESS_SessionData;
struct TrgInfo;

// Reports the parameters of the block's message to the provisioning observer, creates the account in the layouts in
// use and gives the live bootstrap record its path. The changes go into that record's transaction, which undoes them
// unless the bootstrap completes.
// TYKO_ERR_BOOT_NO_DM_APPLICATION, TYKO_ERR_BOOT_BAD_MESSAGE, TYKO_ERR_BOOT_SINGLE_ACCOUNT, or a code of the decoder,
// the tree or the host.
TYKO_Error SESS_processWAPBoot(SESS_SessionData& ioSession, const TrgInfo& inInfo);
