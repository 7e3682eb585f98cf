// The traces of the storage, registry and screen services.
#pragma once

#include "tyko/log.h"
#include "tyko_pl_string_utils.h"

namespace tyko {

// Writes a record straight to the log sink, under the logger's lock, without a prefix, when the threshold of the core
// component admits its level: the Java binding's services log as the binding's other natives do.
void traceService(TYKO_LogLevel inLevel, const char* inFormat, ...) TYKO_PRINTF(2, 3);

}  // namespace tyko
