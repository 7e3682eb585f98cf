// The traces of the storage, registry and screen services.
#pragma once

#include "tyko/log.h"
#include "tyko_pl_string_utils.h"

namespace tyko {

// Writes a record straight to the log sink, under the logger's lock: it has no prefix, and no threshold applies.
void traceService(TYKO_LogLevel inLevel, const char* inFormat, ...) TYKO_PRINTF(2, 3);

}  // namespace tyko
