// The platform's plain mutex, which is not recursive. The engine locks through TYKO_UTL_Mutex, which is built on it.
#pragma once

struct TYKO_PL_Mutex;

// Null when the mutex cannot be made.
TYKO_PL_Mutex* TYKO_PL_Mutex_create();

// Blocks until the mutex is held. Returns the platform's result, 0 on success.
int TYKO_PL_Mutex_lock(TYKO_PL_Mutex* inMutex);

// Ignores null.
void TYKO_PL_Mutex_unlock(TYKO_PL_Mutex* inMutex);

// Frees a mutex that nobody holds.
void TYKO_PL_Mutex_close(TYKO_PL_Mutex* inMutex);
