#include "tyko_client_pl_huxdebug.h"

#include "tyko_client_pl_log.h"
#include "tyko_utl_str.h"

namespace {

constexpr char kPrefixFormat[] = "%s.%u: ";

char gText[kLogRecordSize];  // guarded by the logger's lock

TYKO_LogLevel levelOfWords(std::string_view inText) {
  const auto holds = [&](const char* inWord) { return tyko::findIgnoreCase(inText, inWord) != std::string_view::npos; };
  if (holds("warning")) return TYKO_LOG_WARNING;
  return holds("fail") || holds("error") ? TYKO_LOG_ERROR : TYKO_LOG_INFO;
}

TYKO_PRINTF(1, 0) void writeAtLevelOfWords(const char* inFormat, va_list inArguments) {
  TYKO_PL_vsnprintf(gText, sizeof gText, inFormat, inArguments);
  TYKO_Client_PL_logSetLevel(levelOfWords(gText));
  TYKO_Client_PL_logMsg("%s", gText);
}

}  // namespace

void TYKO_Client_PL_diagPrintf(const char* inFormat, ...) {
  const tyko::LoggerLock lock;
  va_list arguments;
  va_start(arguments, inFormat);
  TYKO_PL_vsnprintf(gText, sizeof gText, inFormat, arguments);
  va_end(arguments);
  if (TYKO_PL_strcmp(inFormat, kPrefixFormat) == 0) {
    TYKO_Client_PL_logPrefix(TYKO_LOG_WARNING, "%s", gText);
  } else {
    TYKO_Client_PL_logMsg("%s", gText);
  }
}

void TYKO_Client_PL_debugPrintf(const char* inFormat, ...) {
  const tyko::LoggerLock lock;
  va_list arguments;
  va_start(arguments, inFormat);
  writeAtLevelOfWords(inFormat, arguments);
  va_end(arguments);
}

namespace tyko {

bool isTraceOn(HUX_DebugFlags inFlag) {
  const HUX_DebugFlags* flags = TYKO_CORE_HUXContext_getDebugData();
  return flags != nullptr && (*flags & inFlag) != 0;
}

void traceRecord(const char* inFile, uint32_t inLine, const char* inFormat, ...) {
  const LoggerLock lock;
  TYKO_Client_PL_diagPrintf(kPrefixFormat, inFile, inLine);
  va_list arguments;
  va_start(arguments, inFormat);
  writeAtLevelOfWords(inFormat, arguments);
  va_end(arguments);
}

void diagRecord(const char* inFile, uint32_t inLine, const char* inFormat, ...) {
  const LoggerLock lock;
  TYKO_Client_PL_diagPrintf(kPrefixFormat, inFile, inLine);
  va_list arguments;
  va_start(arguments, inFormat);
  TYKO_Client_PL_logMsgV(inFormat, arguments);
  va_end(arguments);
}

}  // namespace tyko
