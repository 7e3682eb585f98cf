// Threads as the platform knows them. The engine makes none of its own.
#pragma once

#include "tyko/base.h"

// Never names a thread.
constexpr uint32_t kNoThreadId = 0xFFFFFFFF;

// An id that no other live thread of the process has.
uint32_t TYKO_PL_getCurrentThreadId();

constexpr size_t kThreadNameSize = 16;

// The calling thread's name, terminated; empty when it has none.
void TYKO_PL_getCurrentThreadName(char (&outName)[kThreadNameSize]);

// Called by the scheduler after each trigger, for a platform that has to give other threads a turn. This one need not.
inline void TYKO_PL_Async_yield(void* /*inWakeUp*/) {}
