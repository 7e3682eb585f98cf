#include <algorithm>

#include "tyko_pl_string_utils.h"

void TYKO_PL_IU32toa(uint32_t inValue, char* outText, uint8_t inBase) {
  const uint32_t base = inBase == 16 ? 16 : 10;
  char* end = outText;
  do {
    *end++ = "0123456789ABCDEF"[inValue % base];
    inValue /= base;
  } while (inValue != 0);
  *end = '\0';
  std::reverse(outText, end);
}
