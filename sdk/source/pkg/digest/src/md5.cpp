#include "md5.h"

namespace {

// The whole part of 2^32 * |sin(step + 1)|.
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kRotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void MD5Transform(MD5Context::Words& ioWords, const tyko::DigestBlock& inBlock) {
  auto [a, b, c, d] = ioWords;
  for (uint32_t step = 0; step < 64; ++step) {
    const uint32_t round = step / 16;
    const uint32_t mixes[] = {(b & c) | (~b & d), (b & d) | (c & ~d), b ^ c ^ d, c ^ (b | ~d)};
    const uint32_t indexes[] = {step, 5 * step + 1, 3 * step + 5, 7 * step};
    const uint32_t word = tyko::decodeWord(inBlock, indexes[round] % 16, std::endian::little);
    const uint32_t next = b + std::rotl(a + mixes[round] + kSines[step] + word, kRotations[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  ioWords = {ioWords[0] + a, ioWords[1] + b, ioWords[2] + c, ioWords[3] + d};
}

}  // namespace

void MD5InitFunc(MD5Context* outContext) { *outContext = {{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, 0, {}}; }

void MD5UpdateFunc(MD5Context* ioContext, const void* inData, size_t inLength) {
  ioContext->add({static_cast<const uint8_t*>(inData), inLength}, MD5Transform);
}

void MD5FinalFunc(uint8_t* outDigest, MD5Context* ioContext) {
  ioContext->finish(outDigest, MD5Transform, std::endian::little);
}

tyko::Md5Digest tyko::md5Of(std::initializer_list<std::string_view> inPieces) {
  MD5Context context;
  MD5InitFunc(&context);
  for (const std::string_view piece : inPieces) MD5UpdateFunc(&context, piece.data(), piece.size());
  Md5Digest digest;
  MD5FinalFunc(digest.data(), &context);
  return digest;
}
