// HMAC with SHA-1 (RFC 2104).
#pragma once

#include "sha1.h"

// Writes kSha1Size bytes.
void HMAC_SHA(const void* inKey, size_t inKeyLength, const void* inData, size_t inDataLength, uint8_t* outMac);
