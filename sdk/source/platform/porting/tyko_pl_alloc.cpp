#include <cstdlib>

#include "tyko/base.h"

void* TYKO_PL_malloc(size_t inSize) { return std::malloc(inSize); }

void TYKO_PL_free(void* inBlock) { std::free(inBlock); }
