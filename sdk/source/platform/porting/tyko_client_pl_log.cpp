#include "tyko_client_pl_log.h"

#include <atomic>

#include "tyko/log.h"
#include "tyko_pl_thread.h"

namespace {

constexpr int kPriorityOfLevelZero = 7;
constexpr size_t kTagSize = 30;

std::atomic<TYKO_UTL_Logger*> gLogger{nullptr};
int32_t gLevel = TYKO_LOG_INFO;
char gRecord[kLogRecordSize];

}  // namespace

bool TYKO_Client_PL_logInit(TYKO_UTL_Logger* inLogger) {
  gLogger.store(inLogger);
  return true;
}

void TYKO_Client_PL_logTerm() { gLogger.store(nullptr); }

TYKO_UTL_Logger* TYKO_Client_PL_logGetContext() { return gLogger.load(); }

int TYKO_Client_PL_logPrefix(int32_t inLevel, const char* inFormat, ...) {
  gLevel = inLevel;
  va_list arguments;
  va_start(arguments, inFormat);
  const int length = TYKO_PL_vsnprintf(gRecord, sizeof gRecord, inFormat, arguments);
  va_end(arguments);
  return length;
}

void TYKO_Client_PL_logSetLevel(int32_t inLevel) { gLevel = inLevel; }

void TYKO_Client_PL_logMsg(const char* inFormat, ...) {
  va_list arguments;
  va_start(arguments, inFormat);
  TYKO_Client_PL_logMsgV(inFormat, arguments);
  va_end(arguments);
}

void TYKO_Client_PL_logMsgV(const char* inFormat, va_list inArguments) {
  const size_t used = TYKO_PL_strlen(gRecord);
  TYKO_PL_vsnprintf(gRecord + used, sizeof gRecord - used, inFormat, inArguments);
  if (gRecord[0] == '\0') return;

  char threadName[kThreadNameSize];
  TYKO_PL_getCurrentThreadName(threadName);
  char tag[kTagSize];
  TYKO_PL_snprintf(tag, sizeof tag, "Tyko (%.*s)", static_cast<int>(kThreadNameSize), threadName);
  TYKO_PL_writeLog(kPriorityOfLevelZero - gLevel, tag, gRecord);
  gRecord[0] = '\0';
}
