// A priority queue under its own mutex, filled by any thread, that wakes the host after each enqueue.
// Predicates and describers run with the mutex held.
#pragma once

#include "tyko_utl_mutex.h"
#include "tyko_utl_priqueue.h"

struct TYKO_UTL_MsgQueue;

// A queue without a wake-up object wakes nobody. Null when memory is short.
TYKO_UTL_MsgQueue* TYKO_UTL_MsgQueue_create(void* inWakeUp);

// No other thread may use the queue any more.
void TYKO_UTL_MsgQueue_destroy(TYKO_UTL_MsgQueue* inQueue);

// After success the host is woken, on this thread and with the mutex released.
TYKO_Error TYKO_UTL_MsgQueue_enqueue(TYKO_UTL_MsgQueue* ioQueue, void* inData, uint32_t inPriority);

// Null when nothing is at or under the threshold, or the queue is null.
void* TYKO_UTL_MsgQueue_dequeue(TYKO_UTL_MsgQueue* ioQueue, uint32_t inThreshold);
void* TYKO_UTL_MsgQueue_peek(const TYKO_UTL_MsgQueue* inQueue, uint32_t inThreshold);

void TYKO_UTL_MsgQueue_condRemove(TYKO_UTL_MsgQueue* ioQueue, uint32_t inPriority,
                                  TYKO_UTL_PriQueueCondFunc inPredicate, void* inContext);
bool TYKO_UTL_MsgQueue_isQueueEmpty(const TYKO_UTL_MsgQueue* inQueue);
void TYKO_UTL_MsgQueue_DbgDump(const TYKO_UTL_MsgQueue* inQueue, TYKO_UTL_PriQueueDescribeFunc inDescribe);

// These two take no lock: a caller that walks the queue holds its mutex for the whole walk.
uint32_t TYKO_UTL_MsgQueue_count(const TYKO_UTL_MsgQueue* inQueue);
void* TYKO_UTL_MsgQueue_item(const TYKO_UTL_MsgQueue* inQueue, uint32_t inIndex);

// Null for a null queue.
TYKO_UTL_Mutex* TYKO_UTL_MsgQueue_getMutex(const TYKO_UTL_MsgQueue* inQueue);
