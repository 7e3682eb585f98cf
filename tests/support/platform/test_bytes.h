// Bytes as tests write them.
#pragma once

#include <string>
#include <string_view>

namespace tyko::test {

// Lower-case digits, without blanks.
std::string toHex(std::string_view inBytes);

// Skips everything that is no hexadecimal digit.
std::string fromHex(std::string_view inDigits);

}  // namespace tyko::test
