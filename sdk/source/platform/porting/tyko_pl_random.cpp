#include "tyko_pl_random.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool TYKO_PL_getRandomBytes(void* outBytes, size_t inLength) {
  // The device file, because older handsets have no getrandom().
  const int source = TEMP_FAILURE_RETRY(open("/dev/urandom", O_RDONLY | O_CLOEXEC));
  if (source < 0) return false;
  const ssize_t count = TEMP_FAILURE_RETRY(read(source, outBytes, inLength));
  close(source);
  return count == static_cast<ssize_t>(inLength);
}
