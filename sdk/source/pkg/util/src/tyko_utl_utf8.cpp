#include "tyko_utl_utf8.h"

#include "tyko_utl_cursor.h"
#include "tyko_utl_owned.h"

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
