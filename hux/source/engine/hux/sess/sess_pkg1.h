// Package 1, with which the client opens a session.
#pragma once

#include "sess_context.h"

// Starts a message, answers the STATUS queue, and adds the session's Alert, the device information and the generic
// alerts of the request. The caller ends the message.
TYKO_Error SESS_preparePkg1(SESS_SessionData& ioSession);

// Adds one Replace with every leaf of the subtree, or none when that cannot be walked. A value that cannot be read, or
// is longer than 255 bytes, is left out of its item. Fails only when memory is short.
TYKO_Error HUX_defaultPackage1ReplaceContentsParams(const char* inRoot, SessReplaceContents& ioContents);

// That, `inWalkCount` times over.
TYKO_Error HUX_defaultPackage1ReplaceContentsTwoParams(const char* inRoot, uint32_t inWalkCount,
                                                       SessReplaceContents& ioContents);

// One Replace for "./DevInfo".
TYKO_Error HUX_createPkg1DevInfoItemsList(SessReplaceContents& outContents);
