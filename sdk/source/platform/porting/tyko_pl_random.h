// The operating system's random source.
#pragma once

#include "tyko/base.h"

// Fills the block with bytes that a peer cannot predict. False when the system has none to give.
[[nodiscard]] bool TYKO_PL_getRandomBytes(void* outBytes, size_t inLength);
