// A priority queue: the smallest value leaves first, and among equals the oldest. It takes no lock and never frees an
// item's data. A null queue or out-pointer gives TYKO_ERR_INVALID_CALL wherever a code is returned.
#pragma once

#include "tyko/error.h"

struct TYKO_UTL_PriQueue;

// Returns true to remove the item.
using TYKO_UTL_PriQueueCondFunc = bool (*)(void* inData, void* inContext);

// May store a heap text in `outText`, which the dump writes and frees.
using TYKO_UTL_PriQueueDescribeFunc = void (*)(void* inData, char** outText);

// Null when memory is short.
TYKO_UTL_PriQueue* TYKO_UTL_PriQueue_create();

// Frees the queue and clears the pointer; warns of items that are still queued.
TYKO_Error TYKO_UTL_PriQueue_destroy(TYKO_UTL_PriQueue** ioQueue);

TYKO_Error TYKO_UTL_PriQueue_enqueue(TYKO_UTL_PriQueue* ioQueue, void* inData, uint32_t inPriority);

// Takes the next item when its priority is at or under the threshold; otherwise `outData` is left as it is.
TYKO_Error TYKO_UTL_PriQueue_dequeue(TYKO_UTL_PriQueue* ioQueue, uint32_t inThreshold, void** outData);

// Shows what a dequeue would take, or null.
TYKO_Error TYKO_UTL_PriQueue_peek(const TYKO_UTL_PriQueue* inQueue, uint32_t inThreshold, void** outData);

// Offers each item of exactly that priority to the predicate, in the order they would leave.
TYKO_Error TYKO_UTL_PriQueue_condRemove(TYKO_UTL_PriQueue* ioQueue, uint32_t inPriority,
                                        TYKO_UTL_PriQueueCondFunc inPredicate, void* inContext);

uint32_t TYKO_UTL_PriQueue_count(const TYKO_UTL_PriQueue* inQueue);

// Index 0 is the next to leave. Null from the count on.
void* TYKO_UTL_PriQueue_item(const TYKO_UTL_PriQueue* inQueue, uint32_t inIndex);

TYKO_Error TYKO_UTL_PriQueue_isQueueEmpty(const TYKO_UTL_PriQueue* inQueue, bool* outEmpty);

void TYKO_UTL_PriQueue_dbgDump(const TYKO_UTL_PriQueue* inQueue, TYKO_UTL_PriQueueDescribeFunc inDescribe);
