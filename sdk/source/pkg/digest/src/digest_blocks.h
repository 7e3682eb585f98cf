// What MD5 and SHA-1 share: cutting a message into 64-byte blocks, and padding the last one.
#pragma once

#include <array>
#include <bit>

#include "tyko_utl_cursor.h"

namespace tyko {

constexpr size_t kDigestBlockSize = 64;
using DigestBlock = std::array<uint8_t, kDigestBlockSize>;

template <size_t kWords>
struct DigestState {
  using Words = std::array<uint32_t, kWords>;
  using Transform = void (*)(Words& ioWords, const DigestBlock& inBlock);

  Words words;
  uint64_t byteCount;
  DigestBlock block;

  void add(Bytes inData, Transform inTransform) {
    for (ByteReader data(inData); !data.atEnd();) {
      const size_t used = byteCount % kDigestBlockSize;
      const std::string_view piece = data.takeUpTo(kDigestBlockSize - used);
      TYKO_PL_memcpy(&block[used], piece.data(), piece.size());
      byteCount += piece.size();
      if (byteCount % kDigestBlockSize == 0) inTransform(words, block);
    }
  }

  // Pads the message, writes the digest and wipes the state.
  void finish(uint8_t* outDigest, Transform inTransform, std::endian inOrder) {
    constexpr DigestBlock kPadding = {0x80};
    uint8_t bitCount[sizeof byteCount];
    encode(byteCount * 8, bitCount, inOrder);
    add({kPadding.data(), kDigestBlockSize - static_cast<size_t>((byteCount + sizeof bitCount) % kDigestBlockSize)},
        inTransform);
    add(bitCount, inTransform);
    for (size_t i = 0; i < kWords; ++i) encode(words[i], outDigest + i * sizeof(uint32_t), inOrder);
    *this = {};
  }

  template <typename Number>
  static void encode(Number inValue, uint8_t* outBytes, std::endian inOrder) {
    for (size_t i = 0; i < sizeof inValue; ++i, inValue >>= 8) {
      outBytes[inOrder == std::endian::little ? i : sizeof inValue - 1 - i] = static_cast<uint8_t>(inValue);
    }
  }
};

// The block's word number `inIndex`.
constexpr uint32_t decodeWord(const DigestBlock& inBlock, size_t inIndex, std::endian inOrder) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) word = word << 8 | inBlock[inIndex * 4 + (inOrder == std::endian::big ? i : 3 - i)];
  return word;
}

}  // namespace tyko
