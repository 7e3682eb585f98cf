/*
 * Makes a recursive mutex from a plain one, the holder's thread id and a depth. A thread's first
 * lock takes the plain mutex and further ones only count: two locks return 1 and 2, and the
 * unlocks then return 1 and 0.
 */
#include "tyko_utl_mutex.h"

#include <atomic>

#include "tyko_pl_mutex.h"
#include "tyko_pl_thread.h"

struct TYKO_UTL_Mutex {
  tyko::OwnedBy<TYKO_PL_Mutex, TYKO_PL_Mutex_close> plain;
  // Read without the plain mutex. Relaxed order is enough: a thread can only find its own id here if it wrote it.
  std::atomic<uint32_t> owner{kNoThreadId};
  int16_t depth = 0;
};

TYKO_UTL_Mutex* TYKO_UTL_Mutex_create() {
  auto mutex = tyko::make<TYKO_UTL_Mutex>();
  if (!mutex) return nullptr;
  mutex->plain.reset(TYKO_PL_Mutex_create());
  return mutex->plain ? mutex.release() : nullptr;
}

int16_t TYKO_UTL_Mutex_lock(TYKO_UTL_Mutex* inMutex) {
  if (inMutex == nullptr) return -1;
  const uint32_t self = TYKO_PL_getCurrentThreadId();
  // This id marks a free mutex, so a thread bearing it would pass for the holder below. It gets 0
  // and takes nothing.
  if (self == kNoThreadId) return 0;
  if (inMutex->owner.load(std::memory_order_relaxed) != self) {
    TYKO_PL_Mutex_lock(inMutex->plain.get());
    inMutex->owner.store(self, std::memory_order_relaxed);
  }
  return ++inMutex->depth;
}

int16_t TYKO_UTL_Mutex_unlock(TYKO_UTL_Mutex* inMutex) {
  if (inMutex == nullptr) return -1;
  const uint32_t self = TYKO_PL_getCurrentThreadId();
  if (self == kNoThreadId) return 0;
  if (inMutex->owner.load(std::memory_order_relaxed) != self) return -1;
  if (--inMutex->depth > 0) return inMutex->depth;
  // Cleared while the plain mutex is still held; any later, it could wipe out the next holder's
  // id.
  inMutex->owner.store(kNoThreadId, std::memory_order_relaxed);
  TYKO_PL_Mutex_unlock(inMutex->plain.get());
  return 0;
}

void TYKO_UTL_Mutex_close(TYKO_UTL_Mutex* inMutex) { tyko::destroy(inMutex); }
