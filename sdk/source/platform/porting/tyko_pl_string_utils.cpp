#include "tyko_pl_string_utils.h"

#include <cstdio>

#include "tyko_pl_memory.h"

namespace {

// Writes the joined texts without a terminator, or only measures them when `outText` is null.
size_t join(char* outText, const char* inSeparator, va_list inTexts) {
  size_t length = 0;
  const auto put = [&](const char* inPiece) {
    const size_t size = TYKO_PL_strlen(inPiece);
    if (outText != nullptr) TYKO_PL_memcpy(outText + length, inPiece, size);
    length += size;
  };
  if (inSeparator == nullptr) return 0;
  const char* before = "";
  while (const char* text = va_arg(inTexts, const char*)) {
    put(before);
    put(text);
    before = inSeparator;
  }
  return length;
}

}  // namespace

char* TYKO_PL_strlwr(char* ioText) {
  for (char* c = ioText; *c != '\0'; ++c) *c = static_cast<char>(TYKO_PL_tolower(*c));
  return ioText;
}

int TYKO_PL_strcasecmp(const char* inLeft, const char* inRight) {
  return TYKO_PL_strncasecmp(inLeft, inRight, SIZE_MAX);
}

int TYKO_PL_strncasecmp(const char* inLeft, const char* inRight, size_t inCount) {
  for (size_t i = 0;; ++i) {
    const int difference = TYKO_PL_tolower(inLeft[i]) - TYKO_PL_tolower(inRight[i]);
    if (difference != 0 || inLeft[i] == '\0' || i + 1 >= inCount) return difference;
  }
}

int TYKO_PL_vsnprintf(char* outText, size_t inSize, const char* inFormat, va_list inArguments) {
  return std::vsnprintf(outText, inSize, inFormat, inArguments);
}

int TYKO_PL_snprintf(char* outText, size_t inSize, const char* inFormat, ...) {
  va_list arguments;
  va_start(arguments, inFormat);
  const int length = TYKO_PL_vsnprintf(outText, inSize, inFormat, arguments);
  va_end(arguments);
  return length >= 0 && static_cast<size_t>(length) >= inSize ? -1 : length;
}

char* TYKO_PL_strjoin(const char* inSeparator, ...) {
  va_list texts;
  va_start(texts, inSeparator);
  const size_t length = join(nullptr, inSeparator, texts);
  va_end(texts);

  char* joined = static_cast<char*>(TYKO_PL_malloc(length + 1));
  if (joined == nullptr) return nullptr;
  va_start(texts, inSeparator);
  join(joined, inSeparator, texts);
  va_end(texts);
  joined[length] = '\0';
  return joined;
}
