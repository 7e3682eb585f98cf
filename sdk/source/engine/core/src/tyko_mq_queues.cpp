#include "tyko_mq_queues.h"

#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

TYKO_MQ_QueuedTrigger* asTrigger(void* inData) { return static_cast<TYKO_MQ_QueuedTrigger*>(inData); }

template <typename Matches>
void removeTriggers(TYKO_UTL_MsgQueue* ioQueue, uint32_t inPriority, Matches inMatches) {
  const auto destroyIfMatching = [](void* inData, void* inContext) {
    const bool isMatch = (*static_cast<Matches*>(inContext))(*asTrigger(inData)->record);
    if (isMatch) destroy(asTrigger(inData));
    return isMatch;
  };
  TYKO_UTL_MsgQueue_condRemove(ioQueue, inPriority, destroyIfMatching, &inMatches);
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

uint32_t TYKO_MQ_TrgQueue_count(TYKO_UTL_MsgQueue* inQueue, const TYKO_MQ_TriggerKind& inKind) {
  // A removal that matches nothing is the queue's one walk in linear time.
  uint32_t count = 0;
  removeTriggers(inQueue, inKind.priority, [&](const TRG_Data& inRecord) {
    count += inRecord.type == inKind.type;
    return false;
  });
  return count;
}

void TYKO_MQ_TrgQueue_purge(TYKO_UTL_MsgQueue* ioQueue) {
  while (TYKO_MQ_TrgQueue_dequeue(ioQueue, kPriorityAll)) {
  }
}

void TYKO_MQ_TrgQueue_removeByKind(TYKO_UTL_MsgQueue* ioQueue, const TYKO_MQ_TriggerKind& inKind) {
  removeTriggers(ioQueue, inKind.priority, [&](const TRG_Data& inRecord) { return inRecord.type == inKind.type; });
}

void TYKO_MQ_TrgQueue_removeByConnId(TYKO_UTL_MsgQueue* ioQueue, uint32_t inPriority, int32_t inConnId) {
  removeTriggers(ioQueue, inPriority, [&](const TRG_Data& inRecord) { return inRecord.connId == inConnId; });
}

void TYKO_MQ_TrgQueue_DbgDumpQueue(const TYKO_UTL_MsgQueue* inQueue) {
  TYKO_UTL_MsgQueue_DbgDump(inQueue, [](void* inData, char** outText) {
    *outText = TYKO_UTL_strdup(TYKO_DbgTriggerTypeAsString(asTrigger(inData)->record->type));
  });
}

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

void TYKO_MQ_TEventQueue_purge(TYKO_UTL_MsgQueue* ioQueue) {
  while (TYKO_MQ_TimedEvent* event = TYKO_MQ_TEventQueue_dequeue(ioQueue, TYKO_NO_EVENT_TIME)) destroy(event);
}

void TYKO_MQ_TEventQueue_removeEvent(TYKO_UTL_MsgQueue* ioQueue, TYKO_MQ_TimedEvent* inEvent) {
  const LockGuard guard(TYKO_UTL_MsgQueue_getMutex(ioQueue));
  for (uint32_t i = 0; i < TYKO_UTL_MsgQueue_count(ioQueue); ++i) {
    if (TYKO_UTL_MsgQueue_item(ioQueue, i) != inEvent) continue;
    const auto isSame = [](void* inData, void* inSought) { return inData == inSought; };
    TYKO_UTL_MsgQueue_condRemove(ioQueue, inEvent->dueTime, isSame, inEvent);
    destroy(inEvent);
    return;
  }
}
