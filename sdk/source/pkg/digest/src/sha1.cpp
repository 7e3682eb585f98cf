#include "sha1.h"

namespace {

constexpr size_t kSteps = 80;
constexpr uint32_t kRoundConstants[] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

void SHA1ProcessMessageBlock(SHA1Context::Words& ioWords, const tyko::DigestBlock& inBlock) {
  uint32_t schedule[kSteps];
  for (size_t t = 0; t < kSteps; ++t) {
    schedule[t] = t < 16 ? tyko::decodeWord(inBlock, t, std::endian::big)
                         : std::rotl(schedule[t - 3] ^ schedule[t - 8] ^ schedule[t - 14] ^ schedule[t - 16], 1);
  }
  auto [a, b, c, d, e] = ioWords;
  for (size_t t = 0; t < kSteps; ++t) {
    const size_t round = t / 20;
    const uint32_t mixes[] = {(b & c) | (~b & d), b ^ c ^ d, (b & c) | (b & d) | (c & d), b ^ c ^ d};
    const uint32_t next = std::rotl(a, 5) + mixes[round] + e + schedule[t] + kRoundConstants[round];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  ioWords = {ioWords[0] + a, ioWords[1] + b, ioWords[2] + c, ioWords[3] + d, ioWords[4] + e};
}

}  // namespace

void SHAInit(SHA1Context* outContext) {
  *outContext = {{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, 0, {}};
}

void SHAUpdate(SHA1Context* ioContext, const void* inData, size_t inLength) {
  ioContext->add({static_cast<const uint8_t*>(inData), inLength}, SHA1ProcessMessageBlock);
}

void SHAFinal(uint8_t* outDigest, SHA1Context* ioContext) {
  ioContext->finish(outDigest, SHA1ProcessMessageBlock, std::endian::big);
}
