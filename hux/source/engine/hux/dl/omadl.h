// The download engine: one OMA Download OTA session at a time, one trigger a step. Called with the engine mutex held.
// A step's code is only the trigger's result; the download's own is reported through HUX_TRG_sessionStateChange.
#pragma once

#include "tyko/error.h"

// Starts a download; none may be live. Unless the record cannot be made (TYKO_ERR_NO_MEMORY), its start and its end
// are both reported.
TYKO_Error HUL_download(const char* inUrl);

// Whether a download is live and that connection is its current one.
bool HUL_ownsConnection(int32_t inConnId);

// The events of that connection.
TYKO_Error HUL_onOpened();
TYKO_Error HUL_onReceived();
TYKO_Error HUL_onBroken(TYKO_Error inError);

// The user has confirmed. During a transfer this requests the object again from the resume point.
// TYKO_ERR_INVALID_STATE without a download, or before its first response has told what there is to confirm.
TYKO_Error HUL_onContinue();

// Ends a live download with TYKO_ERR_CANCELLED when the user cancelled, otherwise with TYKO_ERR_SESSION_STOPPED. An
// install notification may still follow.
void HUL_onAbort(bool inUserCancelled);

// Ends a live download at once, with TYKO_ERR_SESSION_STOPPED.
void HUL_term();
