// One condition variable for the whole process. It needs no memory and outlives every engine, so it also serves the
// waits of the engine's teardown. What is waited for is atomic; whoever changes it calls the notify afterwards.
#pragma once

// Sleeps until the predicate holds. It runs under the condition's own mutex and takes no other.
void TYKO_PL_Condition_waitUntil(bool (*inPredicate)(void* inContext), void* inContext);

void TYKO_PL_Condition_notifyAll();
