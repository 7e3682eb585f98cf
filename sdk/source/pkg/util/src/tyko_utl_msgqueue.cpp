/*
 * Puts one mutex around a priority queue and signals the host's wake-up object once an item is in.
 * The calls that add, take or test items hold the mutex while the inner queue does the work. Count
 * and item leave locking to the caller, who gets the mutex from getMutex; as it is recursive, that
 * caller can use the locking calls during a walk too.
 */
#include "tyko_utl_msgqueue.h"

#include "tyko/platform_wakeup.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

struct TYKO_UTL_MsgQueue {
  TYKO_UTL_PriQueue* queue = nullptr;
  tyko::OwnedMutex mutex;
  void* wakeUp = nullptr;

  // Also runs for a half-made object, whose null queue the inner destroy turns away. The mutex
  // goes after this body, and the wake-up object is not freed.
  ~TYKO_UTL_MsgQueue() { TYKO_UTL_PriQueue_destroy(&queue); }
};

TYKO_UTL_MsgQueue* TYKO_UTL_MsgQueue_create(void* inWakeUp) {
  TYKO_LOG(UTIL, VERBOSE, "+MsgQueue_create\n");
  auto made = tyko::make<TYKO_UTL_MsgQueue>();
  if (made) {
    made->queue = TYKO_UTL_PriQueue_create();
    made->mutex.reset(TYKO_UTL_Mutex_create());
    made->wakeUp = inWakeUp;
    if (made->queue == nullptr || !made->mutex) made.reset();
  }
  TYKO_LOG(UTIL, VERBOSE, "-MsgQueue_create\n");
  return made.release();
}

void TYKO_UTL_MsgQueue_destroy(TYKO_UTL_MsgQueue* inQueue) {
  TYKO_LOG(UTIL, VERBOSE, "+MsgQueue_destroy\n");
  tyko::destroy(inQueue);
  TYKO_LOG(UTIL, VERBOSE, "-MsgQueue_destroy\n");
}

TYKO_Error TYKO_UTL_MsgQueue_enqueue(TYKO_UTL_MsgQueue* ioQueue, void* inData, uint32_t inPriority) {
  {
    const tyko::LockGuard guard(ioQueue->mutex);
    TYKO_TRY(TYKO_UTL_PriQueue_enqueue(ioQueue->queue, inData, inPriority));
  }
  // The pointer is set only in create, so it can be read without the mutex. The queue itself must
  // still exist at this point, after the lock is gone.
  if (ioQueue->wakeUp != nullptr) {
    TYKO_LOG(UTIL, VERBOSE, "MsgQueue_enqueue- Calling SignalEvent...\n");
    TYKO_PL_Async_signal(ioQueue->wakeUp);
  }
  return TYKO_ERR_OK;
}

void* TYKO_UTL_MsgQueue_dequeue(TYKO_UTL_MsgQueue* ioQueue, uint32_t inThreshold) {
  if (ioQueue == nullptr) return nullptr;
  const tyko::LockGuard guard(ioQueue->mutex);
  // Must start as null, because the inner dequeue writes nothing when no item qualifies.
  void* data = nullptr;
  TYKO_UTL_PriQueue_dequeue(ioQueue->queue, inThreshold, &data);
  return data;
}

void* TYKO_UTL_MsgQueue_peek(const TYKO_UTL_MsgQueue* inQueue, uint32_t inThreshold) {
  if (inQueue == nullptr) return nullptr;
  // Once the guard ends, another thread may take the item. To peek and then dequeue as one step,
  // hold the mutex from getMutex around both.
  const tyko::LockGuard guard(inQueue->mutex);
  void* data = nullptr;
  TYKO_UTL_PriQueue_peek(inQueue->queue, inThreshold, &data);
  return data;
}

void TYKO_UTL_MsgQueue_condRemove(TYKO_UTL_MsgQueue* ioQueue, uint32_t inPriority,
                                  TYKO_UTL_PriQueueCondFunc inPredicate, void* inContext) {
  const tyko::LockGuard guard(ioQueue->mutex);
  TYKO_UTL_PriQueue_condRemove(ioQueue->queue, inPriority, inPredicate, inContext);
}

bool TYKO_UTL_MsgQueue_isQueueEmpty(const TYKO_UTL_MsgQueue* inQueue) {
  if (inQueue == nullptr) return true;
  const tyko::LockGuard guard(inQueue->mutex);
  return TYKO_UTL_PriQueue_count(inQueue->queue) == 0;
}

void TYKO_UTL_MsgQueue_DbgDump(const TYKO_UTL_MsgQueue* inQueue, TYKO_UTL_PriQueueDescribeFunc inDescribe) {
  const tyko::LockGuard guard(inQueue->mutex);
  TYKO_UTL_PriQueue_dbgDump(inQueue->queue, inDescribe);
}

uint32_t TYKO_UTL_MsgQueue_count(const TYKO_UTL_MsgQueue* inQueue) { return TYKO_UTL_PriQueue_count(inQueue->queue); }

void* TYKO_UTL_MsgQueue_item(const TYKO_UTL_MsgQueue* inQueue, uint32_t inIndex) {
  return TYKO_UTL_PriQueue_item(inQueue->queue, inIndex);
}

TYKO_UTL_Mutex* TYKO_UTL_MsgQueue_getMutex(const TYKO_UTL_MsgQueue* inQueue) {
  return inQueue != nullptr ? inQueue->mutex.get() : nullptr;
}
