// Memory functions of the porting layer. They behave like the C library's, except that a length of 0 is valid with
// null pointers. The heap functions are in tyko/base.h.
#pragma once

#include <cstring>

#include "tyko/base.h"

inline void* TYKO_PL_memset(void* outBlock, int inValue, size_t inLength) {
  return inLength == 0 ? outBlock : std::memset(outBlock, inValue, inLength);
}

inline void* TYKO_PL_memmove(void* outBlock, const void* inSource, size_t inLength) {
  return inLength == 0 ? outBlock : std::memmove(outBlock, inSource, inLength);
}

inline void* TYKO_PL_memcpy(void* outBlock, const void* inSource, size_t inLength) {
  return inLength == 0 ? outBlock : std::memcpy(outBlock, inSource, inLength);
}

inline int TYKO_PL_memcmp(const void* inLeft, const void* inRight, size_t inLength) {
  return inLength == 0 ? 0 : std::memcmp(inLeft, inRight, inLength);
}
