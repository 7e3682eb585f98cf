#include "hmac_sha.h"

namespace {

constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5C;

void hashUnderKey(tyko::DigestBlock inKey, uint8_t inPad, const void* inData, size_t inLength, uint8_t* outDigest) {
  for (uint8_t& byte : inKey) byte ^= inPad;
  SHA1Context context;
  SHAInit(&context);
  SHAUpdate(&context, inKey.data(), inKey.size());
  SHAUpdate(&context, inData, inLength);
  SHAFinal(outDigest, &context);
}

}  // namespace

void HMAC_SHA(const void* inKey, size_t inKeyLength, const void* inData, size_t inDataLength, uint8_t* outMac) {
  tyko::DigestBlock key{};
  if (inKeyLength > key.size()) {
    SHA1Context context;
    SHAInit(&context);
    SHAUpdate(&context, inKey, inKeyLength);
    SHAFinal(key.data(), &context);
  } else {
    TYKO_PL_memcpy(key.data(), inKey, inKeyLength);
  }
  uint8_t inner[kSha1Size];
  hashUnderKey(key, kInnerPad, inData, inDataLength, inner);
  hashUnderKey(key, kOuterPad, inner, sizeof inner, outMac);
}
