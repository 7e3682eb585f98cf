// Splitting and searching UTF-8 text. The TYKO_UTL_utf8 functions work on bytes and fold ASCII only.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "tyko/error.h"
#include "tyko_pl_string_utils.h"
#include "tyko_utl_cursor.h"

// Cuts the text at each delimiter into a heap array of heap texts, all for TYKO_PL_free. A delimiter at the very end
// adds no item. Without any delimiter the count is 0 and `outItems` is not written. An empty item fails like a lack of
// memory, with TYKO_ERR_NO_MEMORY, a null array and count 0. TYKO_ERR_INVALID_CALL for a null argument.
TYKO_Error TYKO_UTL_utf8split(const char* inText, const char* inDelimiter, char*** outItems, uint32_t* outCount);

// The number of items that TYKO_UTL_utf8split makes.
uint32_t TYKO_UTL_utf8getItemsCount(const char* inText, const char* inDelimiter);

// Copies the piece at `ioPosition` into a heap text and moves past it and its delimiter. True when a delimiter ended
// it. An empty piece, or a lack of memory, gives false and changes nothing.
bool TYKO_UTL_utf8getNextItem(const char* inText, const char* inDelimiter, uint32_t* ioPosition, char** outItem);

// The same into a buffer that can hold the whole text.
bool TYKO_UTL_utf8getNextSubstr(const char* inText, char inDelimiter, uint32_t* ioPosition, char* outPiece);

// The first match whatever its case, or null. An empty pattern matches nowhere.
const char* TYKO_UTL_utf8casestr(const char* inText, const char* inPattern);

constexpr uint8_t TYKO_UTL_utf8toLower(uint8_t inByte) { return TYKO_PL_tolower(inByte); }

namespace tyko {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// A character that an XML 1.0 document may hold: tab, LF, CR, or from U+0020 to kMaxCodePoint, but neither a
// surrogate, which UTF-8 cannot carry, nor U+FFFE or U+FFFF.
constexpr bool isXmlChar(uint32_t inCodePoint) {
  if (inCodePoint < 0x20) return inCodePoint == '\t' || inCodePoint == '\n' || inCodePoint == '\r';
  return (inCodePoint < 0xD800 || inCodePoint > 0xDFFF) && inCodePoint != 0xFFFE && inCodePoint != 0xFFFF &&
         inCodePoint <= kMaxCodePoint;
}

// Takes one character written in UTF-8 in its shortest form, which may be a surrogate. Bytes that are no such form, or
// the end of the text, give nothing and take nothing.
std::optional<uint32_t> takeUtf8Char(ByteReader& ioText);

// Whether the text is UTF-8 in its shortest forms, and of characters that isXmlChar accepts only.
bool isXmlText(std::string_view inText);

// Takes what follows "&#" in a numeric character reference: decimal digits, or 'x' or 'X' and hexadecimal digits, then
// ';'. Gives the code point when isXmlChar accepts it. Otherwise nothing, and what has been taken is unspecified.
std::optional<uint32_t> takeXmlCharReference(ByteReader& ioText);

// One character's UTF-8 form, held in place; empty above kMaxCodePoint.
class Utf8Char {
 public:
  explicit Utf8Char(uint32_t inCodePoint);

  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, 4> bytes_{};
  size_t size_ = 0;
};

}  // namespace tyko
