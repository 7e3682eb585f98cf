// Working with result codes.
#pragma once

#include "tyko/error.h"

// Returns from the enclosing function with the expression's code unless that is TYKO_ERR_OK.
#define TYKO_TRY(...)                                       \
  do {                                                      \
    const TYKO_Error tykoTryResult = (__VA_ARGS__);         \
    if (tykoTryResult != TYKO_ERR_OK) return tykoTryResult; \
  } while (false)

// Whether a failed transport step is worth retrying.
constexpr bool TYKO_UTL_ERR_isCommsErrorNonFatal(TYKO_Error inCode) {
  return inCode >= TYKO_ERR_COMMS_NON_FATAL && inCode < TYKO_ERR_COMMS_HTTP_ERROR;
}

namespace tyko {

// The code for a step whose only way to fail is to run out of memory.
constexpr TYKO_Error orNoMemory(bool inSucceeded) { return inSucceeded ? TYKO_ERR_OK : TYKO_ERR_NO_MEMORY; }

}  // namespace tyko
