#include "tyko_pl_string_utils.h"

namespace {

bool readDecimal(const char* inText, uint32_t& outValue) {
  const char* c = inText;
  for (; tyko::isDigit(*c); ++c) {
    const uint64_t next = uint64_t{outValue} * 10 + static_cast<uint32_t>(*c - '0');
    if (next > UINT32_MAX) break;
    outValue = static_cast<uint32_t>(next);
  }
  return c != inText && *c == '\0';
}

bool readHexadecimal(const char* inText, uint32_t& outValue) {
  constexpr int kDigitsThatFit = 8;
  constexpr int kDigitsRead = 10;
  if (inText[0] == '0' && TYKO_PL_tolower(inText[1]) == 'x') inText += 2;
  int count = 0;
  for (; count < kDigitsRead && tyko::hexDigitValue(inText[count]) >= 0; ++count) {
    outValue = outValue << 4 | static_cast<uint32_t>(tyko::hexDigitValue(inText[count]));
  }
  return count > 0 && count <= kDigitsThatFit && inText[count] == '\0';
}

}  // namespace

uint32_t TYKO_PL_atoIU32(const char* inText, uint8_t inBase, bool* outConverted) {
  if (inText == nullptr) return 0;
  uint32_t value = 0;
  const bool converted = inBase == 10 ? readDecimal(inText, value) : readHexadecimal(inText, value);
  if (outConverted != nullptr) *outConverted = converted;
  return value;
}
