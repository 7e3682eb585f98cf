// SHA-1 (RFC 3174).
#pragma once

#include "digest_blocks.h"

constexpr size_t kSha1Size = 20;

using SHA1Context = tyko::DigestState<5>;

void SHAInit(SHA1Context* outContext);
void SHAUpdate(SHA1Context* ioContext, const void* inData, size_t inLength);

// Writes kSha1Size bytes and wipes the context.
void SHAFinal(uint8_t* outDigest, SHA1Context* ioContext);
