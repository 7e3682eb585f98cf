#include "tyko_pl_thread.h"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

uint32_t TYKO_PL_getCurrentThreadId() {
  // The kernel's id fits 32 bits everywhere; a pthread_t cut to 32 bits can name two threads.
  thread_local uint32_t id = kNoThreadId;
  if (id == kNoThreadId) id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

void TYKO_PL_getCurrentThreadName(char (&outName)[kThreadNameSize]) {
  if (prctl(PR_GET_NAME, outName, 0, 0, 0) != 0) outName[0] = '\0';
}
