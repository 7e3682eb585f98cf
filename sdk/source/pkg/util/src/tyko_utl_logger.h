// The logger: thresholds by component, and the lock around the log sink. It lives as long as the engine; without it
// TYKO_LOG writes nothing. Passwords, secrets, keys and PINs are never logged.
#pragma once

#include <array>
#include <string_view>

#include "tyko/log.h"
#include "tyko_pl_string_utils.h"

// Writes one record when the component's threshold admits the level: TYKO_LOG(CORE, ERROR, "no %s\n", name).
// The first two arguments are the tails of a TYKO_LogComponent and a TYKO_LogLevel.
#define TYKO_LOG(component, level, ...) \
  tyko::logRecord(TYKO_COMPONENT_##component, TYKO_LOG_##level, TYKO_FILE_TAIL, __LINE__, __VA_ARGS__)

// The end of the source file's path, as records show it. The rest of the path stays out of the binary.
#define TYKO_FILE_TAIL (tyko::kFileTail<tyko::fileTail(__FILE__)>.data())

// TYKO_ERR_NO_MEMORY when the logger cannot be made.
TYKO_Error TYKO_UTL_Logger_init();

// No other thread may log any more.
void TYKO_UTL_Logger_term();

// Whether a record of that level would be written.
bool TYKO_UTL_Logger_isAboveThreshold(int32_t inComponent, uint32_t inLevel);

// How many records of level TYKO_LOG_ERROR the calling thread has written: a caller that compares two counts knows
// whether the work between them has said already what failed.
uint32_t TYKO_UTL_Logger_errorsOfThisThread();

// The lock is recursive, and the innermost of the engine's. Both do nothing without a logger.
void TYKO_UTL_Logger_lock();
void TYKO_UTL_Logger_unlock();

// Dumps at the sink's current level, whatever the thresholds: rows of 16 bytes, or a record for each byte.
void TYKO_UTL_Logger_dumpFormattedHex(const void* inData, uint32_t inLength);
void TYKO_UTL_Logger_dumpHex(const char* inName, const void* inData, uint32_t inLength);

namespace tyko {

// Holds the logger's lock for a scope, to write straight to the sink.
class [[nodiscard]] LoggerLock {
 public:
  LoggerLock() { TYKO_UTL_Logger_lock(); }
  LoggerLock(const LoggerLock&) = delete;
  LoggerLock& operator=(const LoggerLock&) = delete;
  ~LoggerLock() { TYKO_UTL_Logger_unlock(); }
};

constexpr size_t kFileTailLength = 20;
using FileTail = std::array<char, kFileTailLength + 1>;

constexpr FileTail fileTail(std::string_view inPath) {
  if (inPath.size() > kFileTailLength) inPath.remove_prefix(inPath.size() - kFileTailLength);
  FileTail tail{};
  for (size_t i = 0; i < inPath.size(); ++i) tail[i] = inPath[i];
  return tail;
}

template <FileTail kTail>
inline constexpr FileTail kFileTail = kTail;

void logRecord(TYKO_LogComponent inComponent, TYKO_LogLevel inLevel, const char* inFile, uint32_t inLine,
               const char* inFormat, ...) TYKO_PRINTF(5, 6);

}  // namespace tyko
