// Authenticates a bootstrap message by the security methods of the OMA provisioning bootstrap: HMAC-SHA1 under a key
// made of the network's shared secret, the user's PIN or both. The two steps share the trigger context, so one message
// is authenticated at a time.
#pragma once

#include "tyko/bootstrap.h"
#include "tyko_utl_str.h"

constexpr bool TRG_needsPin(TRG_SecMethod inSecurity) {
  return inSecurity == TRG_SEC_USERPIN || inSecurity == TRG_SEC_USERNETWPIN || inSecurity == TRG_SEC_USERPINMAC;
}

// The step before the user is asked: takes the MAC, which may be null, when the method has one. TYKO_ERR_BOOT_BAD_MAC.
TYKO_Error TRG_prepareBootstrapAuth(TRG_SecMethod inSecurity, const char* inMac, tyko::Bytes inMessage);

// TYKO_ERR_BOOT_AUTH_FAILED, TYKO_ERR_BOOT_BAD_PIN, TYKO_ERR_BOOT_UNKNOWN_SEC, or the code of the host's query for the
// network secret.
TYKO_Error TRG_authBootstrap(TRG_SecMethod inSecurity, std::string_view inPin, tyko::Bytes inMessage);
