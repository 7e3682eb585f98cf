#include "tyko_pl_memory.h"
#include "tyko_utl_owned.h"

void* TYKO_UTL_calloc(size_t inSize) {
  void* block = inSize == 0 ? nullptr : TYKO_PL_malloc(inSize);
  return block == nullptr ? nullptr : TYKO_PL_memset(block, 0, inSize);
}
