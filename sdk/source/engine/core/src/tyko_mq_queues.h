// The scheduler's two queues. Both are message queues, so any thread may use them and every enqueue wakes the host.
#pragma once

#include "tyko/download.h"
#include "tyko/engine.h"
#include "tyko_mq_trigger.h"
#include "tyko_utl_msgqueue.h"

// What a session request brings besides its record. A type uses only its own fields.
struct TYKO_MQ_TriggerExtra {
  TYKO_SessionContext* sessionContext;
  TYKO_NIAHandler notificationHandler;
  TYKO_GenericAlertsFunc genericAlerts;
  TYKO_DLWriterFunc downloadWriter;
  TYKO_BootCallbacks bootCallbacks;
  void* bootCallbackContext;
};

struct TYKO_MQ_QueuedTrigger {
  tyko::OwnedTrgData record;
  TYKO_MQ_TriggerExtra extra;

  // A session context that nobody has taken goes with the item. That calls the host, so no queue may be locked.
  ~TYKO_MQ_QueuedTrigger() { TYKO_destroySessionContext(&extra.sessionContext); }
};

// Null when memory is short. The destroy frees what is still queued, and ignores null.
TYKO_UTL_MsgQueue* TYKO_MQ_TrgQueue_create(void* inWakeUp);
void TYKO_MQ_TrgQueue_destroy(TYKO_UTL_MsgQueue* inQueue);

// Queues a copy of the record. After TYKO_ERR_NO_MEMORY the session context is still the caller's.
TYKO_Error TYKO_MQ_TrgQueue_enqueue(TYKO_UTL_MsgQueue* ioQueue, const TRG_Data& inTrigger,
                                    const TYKO_MQ_TriggerExtra& inExtra, uint32_t inPriority);

// The head, when its priority is at or under the threshold. Whoever peeks holds the queue's mutex.
tyko::Owned<TYKO_MQ_QueuedTrigger> TYKO_MQ_TrgQueue_dequeue(TYKO_UTL_MsgQueue* ioQueue, uint32_t inThreshold);
const TYKO_MQ_QueuedTrigger* TYKO_MQ_TrgQueue_peek(const TYKO_UTL_MsgQueue* inQueue, uint32_t inThreshold);

bool TYKO_MQ_TrgQueue_isQueueEmpty(const TYKO_UTL_MsgQueue* inQueue);
void TYKO_MQ_TrgQueue_purge(TYKO_UTL_MsgQueue* ioQueue);

// These two free under the queue's mutex, so they are not for session requests.
void TYKO_MQ_TrgQueue_removeByKind(TYKO_UTL_MsgQueue* ioQueue, const TYKO_MQ_TriggerKind& inKind);
void TYKO_MQ_TrgQueue_removeByConnId(TYKO_UTL_MsgQueue* ioQueue, uint32_t inPriority, int32_t inConnId);

void TYKO_MQ_TrgQueue_DbgDumpQueue(const TYKO_UTL_MsgQueue* inQueue);

// Its due time is its priority. All are heap blocks but the scheduler's shutdown request, which no purge ever meets.
struct TYKO_MQ_TimedEvent {
  uint32_t dueTime;
  TYKO_TimedEventCallback callback;
  void* argument;
};

// Null when memory is short. The destroy frees what is still queued, and ignores null.
TYKO_UTL_MsgQueue* TYKO_MQ_TEventQueue_create(void* inWakeUp);
void TYKO_MQ_TEventQueue_destroy(TYKO_UTL_MsgQueue* inQueue);

TYKO_Error TYKO_MQ_TEventQueue_enqueue(TYKO_UTL_MsgQueue* ioQueue, TYKO_MQ_TimedEvent* inEvent);

// The earliest event that is due at that time, or null. Whoever reads a peeked event holds the queue's mutex.
TYKO_MQ_TimedEvent* TYKO_MQ_TEventQueue_dequeue(TYKO_UTL_MsgQueue* ioQueue, uint32_t inTime);
const TYKO_MQ_TimedEvent* TYKO_MQ_TEventQueue_peek(const TYKO_UTL_MsgQueue* inQueue, uint32_t inTime);

bool TYKO_MQ_TEventQueue_isEmpty(const TYKO_UTL_MsgQueue* inQueue);
void TYKO_MQ_TEventQueue_purge(TYKO_UTL_MsgQueue* ioQueue);

// Frees the event if it is still queued. Only then is the handle read: its event may just have run on another thread.
void TYKO_MQ_TEventQueue_removeEvent(TYKO_UTL_MsgQueue* ioQueue, TYKO_MQ_TimedEvent* inEvent);

void TYKO_MQ_TEventQueue_DbgDumpEvent(const TYKO_UTL_MsgQueue* inQueue);
