// String functions of the porting layer. Case folding is ASCII only, whatever the locale.
#pragma once

#include <cstdarg>
#include <cstring>

#include "tyko/base.h"

// Has the compiler check a function's format against its arguments; positions count from 1.
#define TYKO_PRINTF(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))

// These behave like the C library's functions.
inline char* TYKO_PL_strcat(char* ioText, const char* inTail) { return std::strcat(ioText, inTail); }
inline const char* TYKO_PL_strchr(const char* inText, int inChar) { return std::strchr(inText, inChar); }
inline const char* TYKO_PL_strrchr(const char* inText, int inChar) { return std::strrchr(inText, inChar); }
inline int TYKO_PL_strcmp(const char* inLeft, const char* inRight) { return std::strcmp(inLeft, inRight); }
inline char* TYKO_PL_strcpy(char* outText, const char* inText) { return std::strcpy(outText, inText); }
inline uint32_t TYKO_PL_strlen(const char* inText) { return static_cast<uint32_t>(std::strlen(inText)); }
inline const char* TYKO_PL_strstr(const char* inText, const char* inPart) { return std::strstr(inText, inPart); }
inline int TYKO_PL_strncmp(const char* inLeft, const char* inRight, size_t inCount) {
  return std::strncmp(inLeft, inRight, inCount);
}
inline char* TYKO_PL_strncpy(char* outText, const char* inText, size_t inCount) {
  return std::strncpy(outText, inText, inCount);
}

constexpr uint8_t TYKO_PL_tolower(uint8_t inByte) {
  return inByte >= 'A' && inByte <= 'Z' ? static_cast<uint8_t>(inByte - 'A' + 'a') : inByte;
}

// Lowers the text in place and returns it.
char* TYKO_PL_strlwr(char* ioText);

// The difference of the first folded bytes that differ. A count of 0 compares one pair, like a count of 1.
int TYKO_PL_strcasecmp(const char* inLeft, const char* inRight);
int TYKO_PL_strncasecmp(const char* inLeft, const char* inRight, size_t inCount);

// Reads decimal digits (base 10) or hexadecimal ones with an optional "0x" (any other base), and returns what was read
// up to the first bad character. `outConverted`, which may be null, tells whether the whole text was a 32-bit number;
// a null text gives 0 and leaves it unwritten.
uint32_t TYKO_PL_atoIU32(const char* inText, uint8_t inBase, bool* outConverted);

// The longest text that TYKO_PL_IU32toa writes, with its terminator.
constexpr size_t kIU32TextSize = 11;

// Writes upper-case hexadecimal (base 16) or decimal (any other base), without leading zeros.
void TYKO_PL_IU32toa(uint32_t inValue, char* outText, uint8_t inBase);

// The formatted length, or -1 when the text had to be cut. The buffer is terminated unless its size is 0.
int TYKO_PL_snprintf(char* outText, size_t inSize, const char* inFormat, ...) TYKO_PRINTF(3, 4);

// Like the C library's: the length that the whole text needs.
int TYKO_PL_vsnprintf(char* outText, size_t inSize, const char* inFormat, va_list inArguments) TYKO_PRINTF(3, 0);

// Joins the texts that follow the separator, up to a null pointer, into a heap text for TYKO_PL_free. Null when memory
// is short; the empty text for a null separator or no texts.
char* TYKO_PL_strjoin(const char* inSeparator, ...) __attribute__((sentinel));

namespace tyko {

// The value of a hexadecimal digit of either case, or -1.
constexpr int hexDigitValue(char inChar) {
  const uint8_t c = TYKO_PL_tolower(static_cast<uint8_t>(inChar));
  if (c >= '0' && c <= '9') return c - '0';
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

constexpr bool isDigit(char inChar) { return inChar >= '0' && inChar <= '9'; }

}  // namespace tyko
