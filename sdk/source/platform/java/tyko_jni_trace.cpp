#include "tyko_jni_trace.h"

#include "tyko_client_pl_log.h"
#include "tyko_utl_logger.h"

void tyko::traceService(TYKO_LogLevel inLevel, const char* inFormat, ...) {
  if (!TYKO_UTL_Logger_isAboveThreshold(TYKO_COMPONENT_CORE, inLevel)) return;
  const LoggerLock lock;
  TYKO_Client_PL_logPrefix(inLevel, "%s", "");
  va_list arguments;
  va_start(arguments, inFormat);
  TYKO_Client_PL_logMsgV(inFormat, arguments);
  va_end(arguments);
}
