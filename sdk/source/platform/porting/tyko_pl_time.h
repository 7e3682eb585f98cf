// The wall clock.
#pragma once

#include "tyko/base.h"

// Whole seconds since the Unix epoch. Returns 0, or the platform's failure value with `outSeconds` unwritten.
extern "C" int TYKO_PL_getCurrentTime(uint32_t* outSeconds);
