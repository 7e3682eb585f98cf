// Where the toolkit's memory work is bound to the platform.
#pragma once

#include "tyko_pl_memory.h"

inline void* KX_smlLibMalloc(size_t inSize) { return TYKO_PL_malloc(inSize); }

inline void KX_smlLibFree(void* inBlock) {
  if (inBlock != nullptr) TYKO_PL_free(inBlock);
}

inline void* KX_smlLibMemset(void* outBlock, int inValue, size_t inCount) {
  return TYKO_PL_memset(outBlock, static_cast<uint8_t>(inValue), inCount);
}

inline void* KX_smlLibMemcpy(void* outBlock, const void* inSource, size_t inCount) {
  return TYKO_PL_memcpy(outBlock, inSource, inCount);
}

inline void* KX_smlLibMemmove(void* outBlock, const void* inSource, size_t inCount) {
  return TYKO_PL_memmove(outBlock, inSource, inCount);
}

inline int KX_smlLibMemcmp(const void* inLeft, const void* inRight, size_t inCount) {
  return TYKO_PL_memcmp(inLeft, inRight, inCount);
}
