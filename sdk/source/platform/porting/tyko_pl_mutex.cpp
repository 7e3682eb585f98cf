#include "tyko_pl_mutex.h"

#include <pthread.h>

#include "tyko/base.h"

struct TYKO_PL_Mutex {
  pthread_mutex_t handle;
};

TYKO_PL_Mutex* TYKO_PL_Mutex_create() {
  auto* mutex = static_cast<TYKO_PL_Mutex*>(TYKO_PL_malloc(sizeof(TYKO_PL_Mutex)));
  if (mutex != nullptr && pthread_mutex_init(&mutex->handle, nullptr) != 0) {
    TYKO_PL_free(mutex);
    return nullptr;
  }
  return mutex;
}

int TYKO_PL_Mutex_lock(TYKO_PL_Mutex* inMutex) { return pthread_mutex_lock(&inMutex->handle); }

void TYKO_PL_Mutex_unlock(TYKO_PL_Mutex* inMutex) {
  if (inMutex != nullptr) pthread_mutex_unlock(&inMutex->handle);
}

void TYKO_PL_Mutex_close(TYKO_PL_Mutex* inMutex) {
  pthread_mutex_destroy(&inMutex->handle);
  TYKO_PL_free(inMutex);
}
