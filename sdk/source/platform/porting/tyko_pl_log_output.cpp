#include "tyko_client_pl_log.h"

#ifdef __ANDROID__

#include <android/log.h>

void TYKO_PL_writeLog(int inPriority, const char* inTag, const char* inRecord) {
  __android_log_print(inPriority, inTag, "%s", inRecord);
}

#else

#include <cstdio>
#include <string_view>

void TYKO_PL_writeLog(int inPriority, const char* inTag, const char* inRecord) {
  const char* lineEnd = std::string_view(inRecord).ends_with('\n') ? "" : "\n";
  std::fprintf(stderr, "<%d> %s: %s%s", inPriority, inTag, inRecord, lineEnd);
}

#endif
