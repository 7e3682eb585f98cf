#include "tyko_pl_time.h"

#include <sys/time.h>

int TYKO_PL_getCurrentTime(uint32_t* outSeconds) {
  timeval now{};
  const int result = gettimeofday(&now, nullptr);
  if (result == 0) *outSeconds = static_cast<uint32_t>(now.tv_sec);
  return result;
}
