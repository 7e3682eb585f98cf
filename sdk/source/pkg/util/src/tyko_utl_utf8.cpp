#include "tyko_utl_utf8.h"

#include <bit>

#include "tyko_utl_cursor.h"
#include "tyko_utl_owned.h"
#include "tyko_utl_str.h"

namespace {

struct Piece {
  std::string_view text;
  bool endsAtDelimiter;
};

Piece pieceAt(const char* inText, std::string_view inDelimiter, uint32_t inPosition) {
  tyko::ByteReader reader(tyko::orEmpty(inText));
  reader.takeUpTo(inPosition);
  Piece piece{reader.restText(), false};
  piece.endsAtDelimiter = reader.takeUntil(inDelimiter, &piece.text);
  return piece;
}

void freeItems(char** inItems, uint32_t inCount) {
  for (uint32_t i = 0; i < inCount; ++i) TYKO_PL_free(inItems[i]);
  TYKO_PL_free(inItems);
}

}  // namespace

TYKO_Error TYKO_UTL_utf8split(const char* inText, const char* inDelimiter, char*** outItems, uint32_t* outCount) {
  if (inText == nullptr || inDelimiter == nullptr || outItems == nullptr || outCount == nullptr) {
    return TYKO_ERR_INVALID_CALL;
  }
  *outCount = 0;
  const uint32_t count = TYKO_UTL_utf8getItemsCount(inText, inDelimiter);
  if (count == 0) return TYKO_ERR_OK;

  *outItems = nullptr;
  auto** items = static_cast<char**>(TYKO_UTL_calloc(count * sizeof(char*)));
  if (items == nullptr) return TYKO_ERR_NO_MEMORY;
  uint32_t position = 0;
  for (uint32_t i = 0; i < count; ++i) {
    TYKO_UTL_utf8getNextItem(inText, inDelimiter, &position, &items[i]);
    if (items[i] == nullptr) {
      freeItems(items, i);
      return TYKO_ERR_NO_MEMORY;
    }
  }
  *outItems = items;
  *outCount = count;
  return TYKO_ERR_OK;
}

uint32_t TYKO_UTL_utf8getItemsCount(const char* inText, const char* inDelimiter) {
  if (inText == nullptr || tyko::isNullOrEmpty(inDelimiter)) return 0;
  tyko::ByteReader reader(inText);
  uint32_t delimiters = 0;
  for (std::string_view piece; reader.takeUntil(inDelimiter, &piece);) ++delimiters;
  return delimiters == 0 || reader.atEnd() ? delimiters : delimiters + 1;
}

bool TYKO_UTL_utf8getNextItem(const char* inText, const char* inDelimiter, uint32_t* ioPosition, char** outItem) {
  const Piece piece = pieceAt(inText, inDelimiter, *ioPosition);
  if (piece.text.empty()) return false;
  tyko::OwnedText item = tyko::copyText(piece.text);
  if (!item) return false;
  *outItem = item.release();
  *ioPosition += static_cast<uint32_t>(piece.text.size()) + TYKO_PL_strlen(inDelimiter);
  return piece.endsAtDelimiter;
}

bool TYKO_UTL_utf8getNextSubstr(const char* inText, char inDelimiter, uint32_t* ioPosition, char* outPiece) {
  const Piece piece = pieceAt(inText, {&inDelimiter, 1}, *ioPosition);
  if (piece.text.empty()) return false;
  TYKO_PL_memcpy(outPiece, piece.text.data(), piece.text.size());
  outPiece[piece.text.size()] = '\0';
  *ioPosition += static_cast<uint32_t>(piece.text.size()) + 1;
  return piece.endsAtDelimiter;
}

const char* TYKO_UTL_utf8casestr(const char* inText, const char* inPattern) {
  if (inPattern[0] == '\0') return nullptr;
  const size_t position = tyko::findIgnoreCase(inText, inPattern);
  return position == std::string_view::npos ? nullptr : inText + position;
}

tyko::Utf8Char::Utf8Char(uint32_t inCodePoint) {
  constexpr uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  if (inCodePoint > kMaxCodePoint) return;
  size_ = inCodePoint < 0x80 ? 1 : inCodePoint < 0x800 ? 2 : inCodePoint < 0x10000 ? 3 : 4;
  for (size_t i = size_ - 1; i > 0; --i, inCodePoint >>= 6) bytes_[i] = static_cast<char>(0x80 | (inCodePoint & 0x3F));
  bytes_[0] = static_cast<char>(kLeadMarks[size_ - 1] | inCodePoint);
}

std::optional<uint32_t> tyko::takeUtf8Char(ByteReader& ioText) {
  // The smallest character of each length, so that a longer form than needed is refused.
  constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  uint8_t lead = 0;
  if (!ioText.peekU8(&lead) || (lead >= 0x80 && lead < 0xC0) || lead >= 0xF8) return std::nullopt;
  const size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  ByteReader ahead = ioText;
  Bytes sequence;
  if (!ahead.take(size, &sequence)) return std::nullopt;
  uint32_t value = size == 1 ? lead : lead & (0x7F >> size);
  for (const uint8_t next : sequence.subspan(1)) {
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (next & 0x3F);
  }
  if (value < kSmallest[size] || value > kMaxCodePoint) return std::nullopt;
  ioText = ahead;
  return value;
}

std::optional<uint32_t> tyko::takeXmlCharReference(ByteReader& ioText) {
  constexpr uint32_t kDecimal = 10, kHexadecimal = 16;
  const uint32_t base = ioText.consume('x') || ioText.consume('X') ? kHexadecimal : kDecimal;
  std::string_view digits;
  if (!ioText.takeUntil(';', &digits)) return std::nullopt;
  const std::optional<uint32_t> codePoint = parseNumber(digits, base);
  return codePoint && isXmlChar(*codePoint) ? codePoint : std::nullopt;
}

namespace {

// The size of the words of eight bytes at the front that hold nothing but printable ASCII, the bulk of a message. A
// byte under 0x20 borrows in the subtraction and sets its top bit, and a byte from 0x80 up has it set already.
size_t printableAsciiWords(tyko::Bytes inBytes) {
  constexpr uint64_t kEachByte = 0x0101010101010101;
  constexpr size_t kWord = sizeof(uint64_t);
  size_t size = 0;
  for (std::array<uint8_t, kWord> bytes; inBytes.size() - size >= kWord; size += kWord) {
    std::copy_n(inBytes.begin() + static_cast<ptrdiff_t>(size), kWord, bytes.begin());
    const auto word = std::bit_cast<uint64_t>(bytes);
    if (((word | (word - 0x20 * kEachByte)) & 0x80 * kEachByte) != 0) break;
  }
  return size;
}

}  // namespace

bool tyko::isXmlText(std::string_view inText) {
  constexpr uint8_t kFirstNonAscii = 0x80;
  const auto isPlainAscii = [](char inChar) {
    const auto byte = static_cast<uint8_t>(inChar);
    return byte < kFirstNonAscii && isXmlChar(byte);
  };
  for (ByteReader text(inText);;) {
    if (!text.skip(printableAsciiWords(text.rest()))) return false;
    text.takeWhile(isPlainAscii);
    if (text.atEnd()) return true;
    const std::optional<uint32_t> character = takeUtf8Char(text);
    if (!character || !isXmlChar(*character)) return false;
  }
}
