#include "tyko_pl_condition.h"

#include <pthread.h>

namespace {

pthread_mutex_t gMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gChanged = PTHREAD_COND_INITIALIZER;

}  // namespace

void TYKO_PL_Condition_waitUntil(bool (*inPredicate)(void* inContext), void* inContext) {
  pthread_mutex_lock(&gMutex);
  while (!inPredicate(inContext)) pthread_cond_wait(&gChanged, &gMutex);
  pthread_mutex_unlock(&gMutex);
}

void TYKO_PL_Condition_notifyAll() {
  pthread_mutex_lock(&gMutex);
  pthread_cond_broadcast(&gChanged);
  pthread_mutex_unlock(&gMutex);
}
