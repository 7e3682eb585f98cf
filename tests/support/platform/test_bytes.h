// Bytes as tests write them.
#pragma once

#include <string>
#include <string_view>

namespace tyko::test {

// Lower-case digits, without blanks.
std::string toHex(std::string_view inBytes);

// Skips everything that is no hexadecimal digit.
std::string fromHex(std::string_view inDigits);

std::string toBase64(std::string_view inBytes);

// Skips everything that is not in the alphabet.
std::string fromBase64(std::string_view inText);

}  // namespace tyko::test
