#include "tyko_mq_queues.h"

#include "tyko_utl_buffer.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

TYKO_MQ_QueuedTrigger* asTrigger(void* inData) { return static_cast<TYKO_MQ_QueuedTrigger*>(inData); }

// Frees the trigger when its field has that value.
template <auto kField, typename Value>
bool MQ_TrgQueue_condDestroy(void* inData, void* inValue) {
  const bool isMatch = (*asTrigger(inData)->record).*kField == *static_cast<Value*>(inValue);
  if (isMatch) destroy(asTrigger(inData));
  return isMatch;
}

bool MQ_TEventQueue_condDestroyEvent(void* inData, void* ioHandle) {
  TYKO_MQ_TimedEvent*& handle = *static_cast<TYKO_MQ_TimedEvent**>(ioHandle);
  if (inData != handle) return false;
  destroy(std::exchange(handle, nullptr));
  return true;
}

void MQ_dbgDumpTrigger(void* inData, char** outText) {
  *outText = TYKO_UTL_strdup(TYKO_DbgTriggerTypeAsString(asTrigger(inData)->record->type));
}

void MQ_dbgDumpEvent(void* inData, char** outText) {
  const auto& event = *static_cast<const TYKO_MQ_TimedEvent*>(inData);
  ByteBuffer text;
  if (text.appendFormat("time=%u, cb=%p", event.dueTime, reinterpret_cast<void*>(event.callback))) {
    *outText = text.release().release();
  }
}

void destroyQueue(TYKO_UTL_MsgQueue* inQueue, const char* inName, void (*inPurge)(TYKO_UTL_MsgQueue*)) {
  TYKO_LOG(CORE, VERBOSE, "+%s_destroy\n", inName);
  TYKO_LOG(CORE, VERBOSE, "\t purging items...\n");
  inPurge(inQueue);
  TYKO_LOG(CORE, VERBOSE, "\t items purged\n");
  TYKO_UTL_MsgQueue_destroy(inQueue);
  TYKO_LOG(CORE, VERBOSE, "-%s_destroy\n", inName);
}

}  // namespace

TYKO_UTL_MsgQueue* TYKO_MQ_TrgQueue_create(void* inWakeUp) {
  TYKO_LOG(CORE, VERBOSE, "+TrgQueue_Create\n");
  TYKO_UTL_MsgQueue* queue = TYKO_UTL_MsgQueue_create(inWakeUp);
  TYKO_LOG(CORE, VERBOSE, "-TrgQueue_Create (%p)\n", static_cast<void*>(queue));
  return queue;
}

void TYKO_MQ_TrgQueue_destroy(TYKO_UTL_MsgQueue* inQueue) { destroyQueue(inQueue, "TrgQueue", TYKO_MQ_TrgQueue_purge); }

TYKO_Error TYKO_MQ_TrgQueue_enqueue(TYKO_UTL_MsgQueue* ioQueue, const TRG_Data& inTrigger,
                                    const TYKO_MQ_TriggerExtra& inExtra, uint32_t inPriority) {
  OwnedTrgData record(TYKO_MQ_cloneTrgData(inTrigger));
  if (!record) {
    TYKO_LOG(CORE, ERROR, "Error: TrgQueue_enqueue: couldn't clone TRG_Data\n");
    return TYKO_ERR_NO_MEMORY;
  }
  auto item = make<TYKO_MQ_QueuedTrigger>(std::move(record), inExtra);
  if (!item) return TYKO_ERR_NO_MEMORY;
  const TYKO_Error result = TYKO_UTL_MsgQueue_enqueue(ioQueue, item.get(), inPriority);
  if (result == TYKO_ERR_OK) {
    item.release();
  } else {
    item->extra.sessionContext = nullptr;
  }
  return result;
}

Owned<TYKO_MQ_QueuedTrigger> TYKO_MQ_TrgQueue_dequeue(TYKO_UTL_MsgQueue* ioQueue, uint32_t inThreshold) {
  return Owned<TYKO_MQ_QueuedTrigger>(asTrigger(TYKO_UTL_MsgQueue_dequeue(ioQueue, inThreshold)));
}

const TYKO_MQ_QueuedTrigger* TYKO_MQ_TrgQueue_peek(const TYKO_UTL_MsgQueue* inQueue, uint32_t inThreshold) {
  return asTrigger(TYKO_UTL_MsgQueue_peek(inQueue, inThreshold));
}

bool TYKO_MQ_TrgQueue_isQueueEmpty(const TYKO_UTL_MsgQueue* inQueue) { return TYKO_UTL_MsgQueue_isQueueEmpty(inQueue); }

void TYKO_MQ_TrgQueue_purge(TYKO_UTL_MsgQueue* ioQueue) {
  while (TYKO_MQ_TrgQueue_dequeue(ioQueue, kPriorityAll)) {
  }
}

void TYKO_MQ_TrgQueue_removeByKind(TYKO_UTL_MsgQueue* ioQueue, const TYKO_MQ_TriggerKind& inKind) {
  HUX_TRG_Type type = inKind.type;
  TYKO_UTL_MsgQueue_condRemove(ioQueue, inKind.priority, MQ_TrgQueue_condDestroy<&TRG_Data::type, HUX_TRG_Type>, &type);
}

void TYKO_MQ_TrgQueue_removeByConnId(TYKO_UTL_MsgQueue* ioQueue, uint32_t inPriority, int32_t inConnId) {
  TYKO_UTL_MsgQueue_condRemove(ioQueue, inPriority, MQ_TrgQueue_condDestroy<&TRG_Data::connId, int32_t>, &inConnId);
}

void TYKO_MQ_TrgQueue_DbgDumpQueue(const TYKO_UTL_MsgQueue* inQueue) {
  TYKO_UTL_MsgQueue_DbgDump(inQueue, MQ_dbgDumpTrigger);
}

TYKO_UTL_MsgQueue* TYKO_MQ_TEventQueue_create(void* inWakeUp) { return TYKO_UTL_MsgQueue_create(inWakeUp); }

void TYKO_MQ_TEventQueue_destroy(TYKO_UTL_MsgQueue* inQueue) {
  destroyQueue(inQueue, "TEventQueue", TYKO_MQ_TEventQueue_purge);
}

TYKO_Error TYKO_MQ_TEventQueue_enqueue(TYKO_UTL_MsgQueue* ioQueue, TYKO_MQ_TimedEvent* inEvent) {
  return TYKO_UTL_MsgQueue_enqueue(ioQueue, inEvent, inEvent->dueTime);
}

TYKO_MQ_TimedEvent* TYKO_MQ_TEventQueue_dequeue(TYKO_UTL_MsgQueue* ioQueue, uint32_t inTime) {
  return static_cast<TYKO_MQ_TimedEvent*>(TYKO_UTL_MsgQueue_dequeue(ioQueue, inTime));
}

const TYKO_MQ_TimedEvent* TYKO_MQ_TEventQueue_peek(const TYKO_UTL_MsgQueue* inQueue, uint32_t inTime) {
  return static_cast<const TYKO_MQ_TimedEvent*>(TYKO_UTL_MsgQueue_peek(inQueue, inTime));
}

bool TYKO_MQ_TEventQueue_isEmpty(const TYKO_UTL_MsgQueue* inQueue) { return TYKO_UTL_MsgQueue_isQueueEmpty(inQueue); }

void TYKO_MQ_TEventQueue_purge(TYKO_UTL_MsgQueue* ioQueue) {
  while (!TYKO_MQ_TEventQueue_isEmpty(ioQueue)) destroy(TYKO_MQ_TEventQueue_dequeue(ioQueue, TYKO_NO_EVENT_TIME));
}

void TYKO_MQ_TEventQueue_removeEvent(TYKO_UTL_MsgQueue* ioQueue, TYKO_MQ_TimedEvent* inEvent) {
  const LockGuard guard(TYKO_UTL_MsgQueue_getMutex(ioQueue));
  for (uint32_t i = 0; i < TYKO_UTL_MsgQueue_count(ioQueue); ++i) {
    if (TYKO_UTL_MsgQueue_item(ioQueue, i) != inEvent) continue;
    TYKO_UTL_MsgQueue_condRemove(ioQueue, inEvent->dueTime, MQ_TEventQueue_condDestroyEvent, &inEvent);
    return;
  }
}

void TYKO_MQ_TEventQueue_DbgDumpEvent(const TYKO_UTL_MsgQueue* inQueue) {
  TYKO_UTL_MsgQueue_DbgDump(inQueue, MQ_dbgDumpEvent);
}
