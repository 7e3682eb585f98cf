/*
 * Converts byte strings to hexadecimal or Base64 text and back, collecting bits or digits until
 * they fill a whole output unit. The decoders ignore foreign characters and drop an incomplete
 * last unit instead of reporting an error.
 */
#include "test_bytes.h"

#include <cctype>

namespace tyko::test {

std::string toHex(std::string_view inBytes) {
  std::string digits;
  for (const unsigned char byte : inBytes) {
    for (const int half : {byte >> 4, byte & 0x0F}) digits += "0123456789abcdef"[half];
  }
  return digits;
}

std::string fromHex(std::string_view inDigits) {
  std::string bytes, pair;
  for (const char digit : inDigits) {
    if (std::isxdigit(static_cast<unsigned char>(digit))) pair += digit;
    // A lone last digit stays in `pair` and is lost: "abc" gives the single byte 0xAB.
    if (pair.size() < 2) continue;
    bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    pair.clear();
  }
  return bytes;
}

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(std::string_view inBytes) {
  std::string text;
  unsigned bits = 0, count = 0;
  for (const char byte : inBytes) {
    bits = bits << 8 | static_cast<unsigned char>(byte);
    for (count += 8; count >= 6; count -= 6) text += kBase64Alphabet[bits >> (count - 6) & 63];
  }
  // The 2 or 4 bits left over are filled up with zeros: the byte 0x4D becomes "TQ" and then "==".
  if (count > 0) text += kBase64Alphabet[bits << (6 - count) & 63];
  return text.append((4 - text.size() % 4) % 4, '=');
}

std::string fromBase64(std::string_view inText) {
  std::string bytes;
  size_t bits = 0, count = 0;
  for (const char c : inText) {
    const size_t value = kBase64Alphabet.find(c);
    if (value == kBase64Alphabet.npos) continue;
    bits = bits << 6 | value;
    if ((count += 6) >= 8) bytes += static_cast<char>(bits >> (count -= 8));
  }
  return bytes;
}

}  // namespace tyko::test
