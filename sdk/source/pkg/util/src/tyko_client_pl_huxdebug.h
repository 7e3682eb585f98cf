// The trace of the engine layers (hux/). Where TYKO_LOG asks a threshold, a trace line asks one bit of the debug flags.
// Passwords, secrets, keys and PINs are never traced.
#pragma once

#include "tyko_core_debugflags.h"
#include "tyko_utl_logger.h"

// Writes one line when the flag is set: HUX_TRACE(SESSION, "state %d\n", state). The first argument is the tail of a
// HUX_DEBUG_ flag. The line's words give its level: see TYKO_Client_PL_debugPrintf.
#define HUX_TRACE(flag, ...) \
  (tyko::isTraceOn(HUX_DEBUG_##flag) ? tyko::traceRecord(TYKO_FILE_TAIL, __LINE__, __VA_ARGS__) : (void)0)

// The same at the warning level, whatever the words.
#define HUX_DIAG(flag, ...) \
  (tyko::isTraceOn(HUX_DEBUG_##flag) ? tyko::diagRecord(TYKO_FILE_TAIL, __LINE__, __VA_ARGS__) : (void)0)

// The same two, whatever the flags.
#define HUX_TRACE_ALWAYS(...) tyko::traceRecord(TYKO_FILE_TAIL, __LINE__, __VA_ARGS__)
#define HUX_DIAG_ALWAYS(...) tyko::diagRecord(TYKO_FILE_TAIL, __LINE__, __VA_ARGS__)

// With the format "%s.%u: " starts a record at the warning level; with any other, ends it at the current level.
void TYKO_Client_PL_diagPrintf(const char* inFormat, ...) TYKO_PRINTF(1, 2);

// Ends the record: as a warning when the text holds "warning", else as an error when it holds "fail" or "error", else
// as information. Case does not matter.
void TYKO_Client_PL_debugPrintf(const char* inFormat, ...) TYKO_PRINTF(1, 2);

inline void HUX_debugDumpPrint(const void* inData, uint32_t inLength) {
  TYKO_UTL_Logger_dumpFormattedHex(inData, inLength);
}

namespace tyko {

bool isTraceOn(HUX_DebugFlags inFlag);
void traceRecord(const char* inFile, uint32_t inLine, const char* inFormat, ...) TYKO_PRINTF(3, 4);
void diagRecord(const char* inFile, uint32_t inLine, const char* inFormat, ...) TYKO_PRINTF(3, 4);

}  // namespace tyko
