/*
 * Copies text onto the engine's heap and trims, compares, searches and parses views without
 * copying. The comparisons that ignore case share one character test, and equality is a prefix
 * test between texts of the same length.
 */
#include "tyko_utl_str.h"

#include <algorithm>

#include "tyko_pl_memory.h"
#include "tyko_utl_owned.h"

// The copy ends at the first NUL, whereas copyText keeps any NUL inside its view.
char* TYKO_UTL_strdup(const char* inText) { return tyko::copyText(inText).release(); }

namespace tyko {
namespace {

bool sameIgnoringCase(char inLeft, char inRight) { return TYKO_PL_tolower(inLeft) == TYKO_PL_tolower(inRight); }

}  // namespace

OwnedText copyText(std::string_view inText) {
  char* copy = static_cast<char*>(TYKO_PL_malloc(inText.size() + 1));
  if (copy == nullptr) return nullptr;
  TYKO_PL_memcpy(copy, inText.data(), inText.size());
  copy[inText.size()] = '\0';
  return OwnedText(copy);
}

bool assignText(OwnedText& ioText, const char* inText) {
  // Copies before the old text is released, so `inText` may point into `ioText`.
  OwnedText copy = inText != nullptr ? copyText(inText) : nullptr;
  if (inText != nullptr && !copy) return false;
  ioText = std::move(copy);
  return true;
}

std::string_view trimBlanks(std::string_view inText) {
  while (!inText.empty() && isBlank(inText.front())) inText.remove_prefix(1);
  while (!inText.empty() && isBlank(inText.back())) inText.remove_suffix(1);
  return inText;
}

bool equalsIgnoreCase(std::string_view inLeft, std::string_view inRight) {
  return inLeft.size() == inRight.size() && startsWithIgnoreCase(inLeft, inRight);
}

bool startsWithIgnoreCase(std::string_view inText, std::string_view inPrefix) {
  // The size test comes first because std::equal takes its length from the prefix alone.
  return inText.size() >= inPrefix.size() &&
         std::equal(inPrefix.begin(), inPrefix.end(), inText.begin(), sameIgnoringCase);
}

size_t findIgnoreCase(std::string_view inText, std::string_view inPart) {
  const auto match = std::search(inText.begin(), inText.end(), inPart.begin(), inPart.end(), sameIgnoringCase);
  // An empty part matches at 0, even in an empty text, where that position is also the end.
  return match == inText.end() && !inPart.empty() ? std::string_view::npos : match - inText.begin();
}

bool equalsInConstantTime(Bytes inLeft, Bytes inRight) {
  if (inLeft.size() != inRight.size()) return false;
  // Collects the differing bits of all bytes with no early exit; volatile keeps the compiler from
  // dropping any of these steps. Only a difference in length returns early.
  volatile uint8_t difference = 0;
  for (size_t i = 0; i < inLeft.size(); ++i) difference = difference | (inLeft[i] ^ inRight[i]);
  return difference == 0;
}

std::optional<uint32_t> parseNumber(std::string_view inDigits, uint32_t inBase) {
  if (inDigits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : inDigits) {
    const int digit = hexDigitValue(c);
    if (digit < 0 || static_cast<uint32_t>(digit) >= inBase) return std::nullopt;
    value = value * inBase + static_cast<uint32_t>(digit);
    // Tested after each digit, so the 64-bit value cannot overflow. For "4294967296", 429496729 *
    // 10 + 6 is one above the limit and gives nothing.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace tyko
