// The recursive mutex behind every lock of the engine. It never logs, because the logger is built on it.
#pragma once

#include "tyko_utl_owned.h"

struct TYKO_UTL_Mutex;

// Null when it cannot be made.
TYKO_UTL_Mutex* TYKO_UTL_Mutex_create();

// Returns the new depth, or -1 for null. The depth must stay below 32768.
int16_t TYKO_UTL_Mutex_lock(TYKO_UTL_Mutex* inMutex);

// Returns the depth that is left, or -1 for null or a mutex that the caller does not hold.
int16_t TYKO_UTL_Mutex_unlock(TYKO_UTL_Mutex* inMutex);

// Frees a mutex that nobody holds. Ignores null.
void TYKO_UTL_Mutex_close(TYKO_UTL_Mutex* inMutex);

namespace tyko {

using OwnedMutex = OwnedBy<TYKO_UTL_Mutex, TYKO_UTL_Mutex_close>;

// Holds a mutex for a scope; does nothing for null.
class [[nodiscard]] LockGuard {
 public:
  explicit LockGuard(TYKO_UTL_Mutex* inMutex) : mutex_(inMutex) { TYKO_UTL_Mutex_lock(mutex_); }
  explicit LockGuard(const OwnedMutex& inMutex) : LockGuard(inMutex.get()) {}
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  ~LockGuard() { TYKO_UTL_Mutex_unlock(mutex_); }

 private:
  TYKO_UTL_Mutex* mutex_;
};

}  // namespace tyko
