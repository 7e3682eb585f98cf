// The working area of bootstrap authentication.
#pragma once

#include "sha1.h"
#include "tyko/error.h"

constexpr size_t kMaxNetworkSecretLength = 16;
constexpr size_t kMaxPinLength = 40;

struct TRG_Context {
  uint8_t key[kMaxNetworkSecretLength + kMaxPinLength];  // Wiped after each use.
  uint8_t mac[kSha1Size];                                // What came with the message.
  uint8_t hmac[kSha1Size];                               // What the key gives.
};

// TYKO_ERR_INVALID_CALL when it exists already, or TYKO_ERR_NO_MEMORY.
TYKO_Error TRG_Context_create();
void TRG_Context_destroy();

// Null while it does not exist.
TRG_Context* TRG_Context_get();
