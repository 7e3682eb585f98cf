// The scheduler: takes triggers and timed events from any thread, and hands them to the engine one at a time inside a
// run turn. Which trigger may run follows from the running sessions and the host's enable mode; while the engine is
// suspended, only a suspend or a resume. The lock order is in tyko_core_mutex.h.
#pragma once

#include "tyko_mq_queues.h"

struct TYKO_MQ_Scheduler;

enum E_SchedState {
  E_SchedState_Down,  // nothing was ever queued or run
  E_SchedState_Idle,
  E_SchedState_Busy,  // inside a run turn
  E_SchedState_ShuttingDown,
  E_SchedState_Stopped,
};

// Makes the core's scheduler, and with it the engine adapter. TYKO_ERR_NO_MEMORY leaves neither.
TYKO_Error TYKO_MQ_init(void* inWakeUp);

// Stops it first if need be. No other thread may use it any more.
void TYKO_MQ_term();

// Queues a copy of the trigger, from any thread; only after success is the session context taken over.
// TYKO_ERR_INVALID_INPUT for an unknown type, and the codes of tyko/session.h.
TYKO_Error TYKO_enqueueTrigger(const TRG_Data& inTrigger, const TYKO_MQ_TriggerExtra& inExtra = {});

// The bodies of TYKO_start, TYKO_run and TYKO_stop.
TYKO_Error TYKO_MQ_Scheduler_start(TYKO_MQ_Scheduler& ioScheduler);
TYKO_Error TYKO_MQ_Scheduler_dispatch(TYKO_MQ_Scheduler& ioScheduler);
// TYKO_ERR_INVALID_STATE on the thread inside a run turn (from a callback), which the stop would wait for, or under
// whose trigger it would end the engine; the engine goes on as before.
TYKO_Error TYKO_MQ_Scheduler_stop(TYKO_MQ_Scheduler& ioScheduler);
// TYKO_ERR_INVALID_STATE, with an error record that names `inCall`, on the thread inside a run turn; else
// TYKO_ERR_OK.
TYKO_Error TYKO_MQ_Scheduler_refuseInsideTurn(const TYKO_MQ_Scheduler& inScheduler, const char* inCall);

// Null after a stop, without a clock, or when memory is short.
TYKO_MQ_TimedEvent* TYKO_MQ_Scheduler_enqueueTimedEvent(TYKO_MQ_Scheduler& ioScheduler, uint32_t inDelaySeconds,
                                                        TYKO_TimedEventCallback inCallback, void* inArgument);
void TYKO_MQ_Scheduler_removeTimedEvent(TYKO_MQ_Scheduler& ioScheduler, TYKO_MQ_TimedEvent* inEvent);
uint32_t TYKO_MQ_Scheduler_getNextTimedEventTime(const TYKO_MQ_Scheduler& inScheduler);

// Follows a session's start or end, with the engine mutex held. An abort drops the queued events, commands and answers
// that no other running session could be waiting for.
void TYKO_MQ_Scheduler_sessionStateNotify(TYKO_MQ_Scheduler& ioScheduler, TYKO_SessionType inType,
                                          TYKO_SessionState inState);

void TYKO_MQ_Scheduler_setSessionEnableMode(TYKO_MQ_Scheduler& ioScheduler, TYKO_SessionEnableMode inMode);
TYKO_SessionEnableMode TYKO_MQ_Scheduler_getSessionEnableMode(const TYKO_MQ_Scheduler& inScheduler);

bool TYKO_MQ_Scheduler_isIdle(const TYKO_MQ_Scheduler& inScheduler);
E_SchedState TYKO_MQ_Scheduler_getState(const TYKO_MQ_Scheduler& inScheduler);
uint32_t TYKO_MQ_Scheduler_notificationCount(const TYKO_MQ_Scheduler& inScheduler);
void TYKO_MQ_Scheduler_DbgDump(const TYKO_MQ_Scheduler& inScheduler);

// The queued triggers in the order they would run; null from the count on. The caller keeps the queue from changing.
uint32_t TYKO_MQ_Scheduler_TriggerCount(const TYKO_MQ_Scheduler& inScheduler);
const TRG_Data* TYKO_MQ_Scheduler_TriggerItem(const TYKO_MQ_Scheduler& inScheduler, uint32_t inIndex);
