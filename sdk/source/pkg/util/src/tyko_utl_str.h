// Views of text and bytes. Case folding is ASCII only.
//
// std::string_view::substr aborts when its position is past the end: text from a peer is cut with a ByteReader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tyko_pl_string_utils.h"

namespace tyko {

using Bytes = std::span<const uint8_t>;

inline Bytes asBytes(std::string_view inText) {
  return {reinterpret_cast<const uint8_t*>(inText.data()), inText.size()};
}

inline std::string_view asText(Bytes inBytes) {
  return {reinterpret_cast<const char*>(inBytes.data()), inBytes.size()};
}

constexpr const char* orEmpty(const char* inText) { return inText != nullptr ? inText : ""; }

// For a "%s" whose argument may be null.
constexpr const char* orNullWord(const char* inText) { return inText != nullptr ? inText : "(null)"; }

constexpr bool isNullOrEmpty(const char* inText) { return inText == nullptr || inText[0] == '\0'; }

// Space, tab, CR or LF.
constexpr bool isBlank(char inChar) { return inChar == ' ' || inChar == '\t' || inChar == '\r' || inChar == '\n'; }

// From space to '~': a byte that a log line or a terminal shows as itself.
constexpr bool isPrintableAscii(char inChar) { return inChar >= ' ' && inChar <= '~'; }

// A text held in the object itself, for the rows of constant tables: a row with a pointer needs a relocation, and
// the loader a write to its page, for each row, where a row that holds its text needs none. A literal longer than
// kCapacity does not compile; a text ends at its first NUL.
template <size_t kCapacity>
class InlineText {
 public:
  constexpr InlineText() = default;
  template <size_t kSize>
  constexpr InlineText(const char (&inText)[kSize]) {  // implicit: a row is written as a literal
    static_assert(kSize <= kCapacity + 1, "text longer than the row holds");
    for (size_t i = 0; i + 1 < kSize; ++i) chars_[i] = inText[i];
  }

  constexpr const char* c_str() const { return chars_; }
  constexpr std::string_view view() const { return chars_; }      // no length byte: it would cost one in every row
  constexpr operator std::string_view() const { return view(); }  // implicit: a row's text reads as a view

 private:
  char chars_[kCapacity + 1] = {};
};

std::string_view trimBlanks(std::string_view inText);

bool equalsIgnoreCase(std::string_view inLeft, std::string_view inRight);
bool startsWithIgnoreCase(std::string_view inText, std::string_view inPrefix);

// The position of the first match, or std::string_view::npos.
size_t findIgnoreCase(std::string_view inText, std::string_view inPart);

// Compares in a time that does not tell where the first difference is: for digests and credentials.
bool equalsInConstantTime(Bytes inLeft, Bytes inRight);

// The number that the whole text spells in base 10 or 16. Nothing for an empty text, any other character or a value
// above 32 bits.
std::optional<uint32_t> parseNumber(std::string_view inDigits, uint32_t inBase = 10);

// A number's decimal text, held in place.
class DecimalText {
 public:
  explicit DecimalText(uint32_t inValue) { TYKO_PL_IU32toa(inValue, text_, 10); }

  const char* c_str() const { return text_; }
  std::string_view view() const { return text_; }

 private:
  char text_[kIU32TextSize];
};

}  // namespace tyko
