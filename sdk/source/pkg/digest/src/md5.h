// MD5 (RFC 1321).
#pragma once

#include <initializer_list>

#include "digest_blocks.h"

constexpr size_t kMd5Size = 16;

using MD5Context = tyko::DigestState<4>;

void MD5InitFunc(MD5Context* outContext);
void MD5UpdateFunc(MD5Context* ioContext, const void* inData, size_t inLength);

// Writes kMd5Size bytes and wipes the context.
void MD5FinalFunc(uint8_t* outDigest, MD5Context* ioContext);

namespace tyko {

using Md5Digest = std::array<uint8_t, kMd5Size>;

// The digest of the pieces, one after the other.
Md5Digest md5Of(std::initializer_list<std::string_view> inPieces);

}  // namespace tyko
