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
    if (pair.size() < 2) continue;
    bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    pair.clear();
  }
  return bytes;
}

}  // namespace tyko::test
