// The host's handler for the notification of a server-initiated session. Called with the engine mutex held.
#pragma once

#include "tyko/session.h"

struct TRG_NotificationInfo {
  TRG_UiMode uiMode;
  uint16_t version;
  uint16_t vendorDataLength;
  const uint8_t* vendorData;  // into the notification message
};

// It is kept from the moment the request is taken until it has run or the session ends.
void TYKO_NIA_setContext(TYKO_NIAHandler inHandler);
void TYKO_NIA_term();

// Hands a verified notification to the handler and returns its result. TYKO_ERR_UNSPECIFIED when the request brought no
// handler; TYKO_ERR_NO_MEMORY when there is no such request or its handler has run.
TYKO_Error HUX_TRG_setNotificationData(const TRG_NotificationInfo& inInfo);
