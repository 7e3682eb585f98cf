#include "tyko_mq_scheduler.h"

#include <algorithm>
#include <atomic>

#include "hux_context.h"
#include "tyko/config.h"
#include "tyko/platform_wakeup.h"
#include "tyko_core_cancel.h"
#include "tyko_core_context.h"
#include "tyko_core_huxadapter.h"
#include "tyko_core_mutex.h"
#include "tyko_core_session.h"
#include "tyko_pl_condition.h"
#include "tyko_pl_thread.h"
#include "tyko_pl_time.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

struct TYKO_MQ_Scheduler {
  void* wakeUp;
  OwnedBy<TYKO_UTL_MsgQueue, TYKO_MQ_TrgQueue_destroy> triggers = nullptr;
  OwnedBy<TYKO_UTL_MsgQueue, TYKO_MQ_TEventQueue_destroy> timedEvents = nullptr;
  OwnedMutex dispatchMutex = nullptr;  // held for a whole run turn, and for the shutdown

  OwnedMutex stateMutex = nullptr;
  E_SchedState state = E_SchedState_Down;

  // Nothing is queued or run any more. A producer that was admitted just before may still add its item after the
  // shutdown's purge; that one goes with the queue.
  std::atomic<bool> isClosed{false};
  std::atomic<bool> isEngineLost{false};  // a failed start took its contexts with it
  std::atomic<bool> isStopCalled{false};
  std::atomic<bool> isShutdownTaken{false};       // the host thread has got to the request
  std::atomic<uint32_t> turnThread{kNoThreadId};  // the thread inside a run turn
  TYKO_MQ_TimedEvent shutdownEvent{};

  uint32_t sessionCounts[kSessionTypeCount] = {};  // under the engine mutex
  uint32_t sessionStarts[kSessionTypeCount] = {};  // all ever reported, under the engine mutex
  std::atomic<uint32_t> internalThreshold{0};
  std::atomic<TYKO_SessionEnableMode> enableMode{TYKO_SESSION_ENABLE_ALL};
};

namespace {

using Scheduler = TYKO_MQ_Scheduler;

constexpr uint32_t kShutdownTime = 0;
constexpr uint32_t kLatestDueTime = TYKO_NO_EVENT_TIME - 1;

// ---- State and thresholds ----

void TYKO_Dbg_switchState(E_SchedState inOld, E_SchedState inNew) {
  static constexpr const char* kNames[] = {"E_SchedState_Down", "E_SchedState_Idle", "E_SchedState_Busy",
                                           "E_SchedState_ShuttingDown", "E_SchedState_Stopped"};
  TYKO_LOG(CORE, VERBOSE, "Switch state: %s => %s\n", kNames[inOld], kNames[inNew]);
}

void switchState(Scheduler& ioScheduler, E_SchedState inState) {
  const LockGuard guard(ioScheduler.stateMutex);
  TYKO_Dbg_switchState(ioScheduler.state, inState);
  ioScheduler.state = inState;
}

// Whether a producer may queue something.
TYKO_Error admit(Scheduler& ioScheduler) {
  const LockGuard guard(ioScheduler.stateMutex);
  if (ioScheduler.isClosed) return TYKO_ERR_SHUTDOWN;
  if (ioScheduler.state == E_SchedState_Down) switchState(ioScheduler, E_SchedState_Idle);
  return TYKO_ERR_OK;
}

uint8_t runningSessions(const Scheduler& inScheduler) {
  uint8_t bits = 0;
  for (const TYKO_SessionType type : {TYKO_SESSION_TYPE_BOOTSTRAP, TYKO_SESSION_TYPE_DM, TYKO_SESSION_TYPE_DOWNLOAD}) {
    if (inScheduler.sessionCounts[type] > 0) bits |= sessionBit(type);
  }
  return bits;
}

uint32_t thresholdBeside(uint8_t inRunningSessions) {
  if (inRunningSessions == 0) return kPriorityAll;
  return inRunningSessions == sessionBit(TYKO_SESSION_TYPE_DM) ? kPriorityBesideDmSession : kPriorityLastSteering;
}

void TYKO_MQ_Scheduler_setThreshold(Scheduler& ioScheduler, uint32_t inThreshold) {
  const uint32_t old = ioScheduler.internalThreshold.exchange(inThreshold);
  if (old != inThreshold) TYKO_LOG(CORE, INFO, "TYKO_MQ_Scheduler_setThreshold: from(%u) to (%u)\n", old, inThreshold);
}

uint32_t TYKO_MQ_Scheduler_calcWeightedThreshold(const Scheduler& inScheduler) {
  const TYKO_SessionEnableMode mode = inScheduler.enableMode;
  uint32_t ofMode = kPriorityAll;
  if (mode == TYKO_SESSION_ENABLE_NO_SERVER_INITIATED) ofMode = kPriorityRequest;
  if (mode == TYKO_SESSION_ENABLE_NONE) ofMode = kPriorityLastSteering;
  const uint32_t internal = inScheduler.internalThreshold;
  const uint32_t weighted = std::min(internal, ofMode);
  TYKO_LOG(CORE, DEBUG, "=> WEIGHTED THRESHOLD=%u (app mode=%u(%u) internal=(%u))\n", weighted, mode, ofMode, internal);
  return weighted;
}

// The type decides. Which session a connection event is for only the state machines know, and they ignore the events of
// a connection that is gone.
void purgeAfterAbort(Scheduler& ioScheduler) {
  TYKO_LOG(CORE, INFO, "SSC: session aborted - queue cleanup (removing aborted session's items)\n");
  for (const TYKO_MQ_TriggerKind& kind : TYKO_MQ_triggerKinds()) {
    if (kind.priority > kPriorityLastSteering || (kind.waiters & runningSessions(ioScheduler)) != 0) continue;
    TYKO_MQ_TrgQueue_removeByKind(ioScheduler.triggers.get(), kind);
  }
}

// ---- Producers ----

// Nothing for an unknown type.
std::optional<uint32_t> TYKO_MQ_Scheduler_getPriority(HUX_TRG_Type inType) {
  // Despite the setting's name, this is what lets a download start while a DM session runs.
  if (inType == HUX_TRG_INIT_DL && TYKO_Config_isSimultaneousSessionsDisabled() != 0) return kPriorityBesideDmSession;
  if (const TYKO_MQ_TriggerKind* kind = TYKO_MQ_findTriggerKind(inType)) return kind->priority;
  TYKO_LOG(CORE, ERROR, "ERROR: Invalid trigger type\n");
  return std::nullopt;
}

TYKO_Error TYKO_MQ_Scheduler_enqueueTrigger(Scheduler& ioScheduler, const TRG_Data& inTrigger,
                                            const TYKO_MQ_TriggerExtra& inExtra) {
  TYKO_TRY(admit(ioScheduler));
  if (ioScheduler.isEngineLost) return TYKO_ERR_INVALID_CALL;
  const std::optional<uint32_t> priority = TYKO_MQ_Scheduler_getPriority(inTrigger.type);
  if (!priority) return TYKO_ERR_INVALID_INPUT;
  const TYKO_Error result = TYKO_MQ_TrgQueue_enqueue(ioScheduler.triggers.get(), inTrigger, inExtra, *priority);
  TYKO_LOG(CORE, INFO, "Tyko Enqueue (%s)\t<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n",
           TYKO_DbgTriggerTypeAsString(inTrigger.type));
  return result;
}

TYKO_Error createTimedEvent(Scheduler& ioScheduler, uint32_t inDelaySeconds, TYKO_TimedEventCallback inCallback,
                            void* inArgument, TYKO_MQ_TimedEvent** outEvent) {
  TYKO_TRY(admit(ioScheduler));
  uint32_t now = 0;
  if (TYKO_PL_getCurrentTime(&now) != 0) return TYKO_ERR_UNSPECIFIED;
  const auto dueTime = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{now} + inDelaySeconds, kLatestDueTime));
  auto event = make<TYKO_MQ_TimedEvent>(dueTime, inCallback, inArgument);
  if (!event) return TYKO_ERR_NO_MEMORY;
  TYKO_TRY(TYKO_MQ_TEventQueue_enqueue(ioScheduler.timedEvents.get(), event.get()));
  *outEvent = event.release();
  return TYKO_ERR_OK;
}

// ---- Shutdown ----

// The caller holds the dispatch mutex.
void TYKO_MQ_Scheduler_enterShutdown(Scheduler& ioScheduler) {
  const bool wasBusy = TYKO_MQ_Scheduler_getState(ioScheduler) == E_SchedState_Busy;
  ioScheduler.isClosed = true;
  switchState(ioScheduler, E_SchedState_ShuttingDown);
  if (wasBusy) {
    const LockGuard engine(TYKO_CORE_Mutex_get());
    TRG_Data cancel = triggerOf(HUX_TRG_CMD_CANCEL);
    cancel.errCode = TYKO_ERR_SESSION_STOPPED;
    TYKO_CORE_HUXAdapater_run(cancel);
  }
  TYKO_MQ_TEventQueue_purge(ioScheduler.timedEvents.get());
  TYKO_MQ_TrgQueue_purge(ioScheduler.triggers.get());
  TYKO_LOG(CORE, VERBOSE, "enterShutdown: queues are now empty\n");
  TYKO_CORE_HUXAdapater_term();
  switchState(ioScheduler, E_SchedState_Stopped);
  TYKO_LOG(CORE, VERBOSE, "enterShutdown: Engine stopped\n");
}

// While the state is Down no turn is under way, and the host thread has never been asked for one.
bool closeIfDown(Scheduler& ioScheduler) {
  const LockGuard guard(ioScheduler.stateMutex);
  if (ioScheduler.state == E_SchedState_Down) ioScheduler.isClosed = true;
  return ioScheduler.isClosed;
}

void requestShutdownCB(void* ioScheduler) {
  static_cast<Scheduler*>(ioScheduler)->isShutdownTaken = true;
  TYKO_PL_Condition_notifyAll();
}

// Has the host thread shut down and waits for the end of that turn. False when the request cannot be queued.
bool TYKO_MQ_Scheduler_requestShutdown(Scheduler& ioScheduler) {
  if (closeIfDown(ioScheduler)) {
    TYKO_CORE_HUXAdapater_term();
    return true;
  }
  ioScheduler.shutdownEvent = {kShutdownTime, requestShutdownCB, &ioScheduler};
  if (TYKO_MQ_TEventQueue_enqueue(ioScheduler.timedEvents.get(), &ioScheduler.shutdownEvent) != TYKO_ERR_OK)
    return false;
  const auto isTaken = [](void* inScheduler) { return static_cast<Scheduler*>(inScheduler)->isShutdownTaken.load(); };
  TYKO_PL_Condition_waitUntil(isTaken, &ioScheduler);
  const LockGuard endOfTurn(ioScheduler.dispatchMutex);
  return true;
}

// ---- A run turn ----

TYKO_Error runDueEvents(Scheduler& ioScheduler) {
  while (true) {
    // Without a clock only the shutdown request is due.
    uint32_t now = kShutdownTime;
    const int clockResult = TYKO_PL_getCurrentTime(&now);
    if (clockResult != 0) TYKO_LOG(CORE, ERROR, "TYKO_PL_getCurrentTime failed: error 0x%x\n", clockResult);

    TYKO_MQ_TimedEvent* event = TYKO_MQ_TEventQueue_dequeue(ioScheduler.timedEvents.get(), now);
    if (event == nullptr) return clockResult == 0 ? TYKO_ERR_OK : TYKO_ERR_UNSPECIFIED;
    TYKO_LOG(CORE, VERBOSE, "dispatch event with time %u \n", event->dueTime);
    event->callback(event->argument);
    if (event == &ioScheduler.shutdownEvent) {
      TYKO_MQ_Scheduler_enterShutdown(ioScheduler);
      return TYKO_ERR_SHUTDOWN;
    }
    destroy(event);
    if (ioScheduler.isClosed) return TYKO_ERR_SHUTDOWN;
  }
}

TYKO_Error TYKO_MQ_Scheduler_dispatchTimedEvents(Scheduler& ioScheduler) {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_MQ_Scheduler_dispatchTimedEvents\n");
  const TYKO_Error result = runDueEvents(ioScheduler);
  TYKO_LOG(CORE, VERBOSE, "-TYKO_MQ_Scheduler_dispatchTimedEvents (0x%hx)\n", result);
  return result;
}

// Nothing for any other trigger, or a message too short to hold one.
std::optional<uint16_t> notificationSessionId(const TRG_Data& inTrigger) {
  constexpr size_t kSessionIdOffset = 21;
  if (inTrigger.type != HUX_TRG_INIT_DM_SERVER) return std::nullopt;
  ByteReader reader(Bytes(inTrigger.msg, inTrigger.msgLen));
  uint16_t id = 0;
  if (!reader.skip(kSessionIdOffset) || !reader.takeU16BigEndian(&id)) return std::nullopt;
  return id;
}

bool TYKO_MQ_Scheduler_doHaveSameSessionId(const TRG_Data& inFirst, const TRG_Data& inSecond) {
  const std::optional<uint16_t> id = notificationSessionId(inFirst);
  return id && id == notificationSessionId(inSecond);
}

Owned<TYKO_MQ_QueuedTrigger> takeRepeatOf(TYKO_UTL_MsgQueue* ioQueue, const TRG_Data& inNotification) {
  const LockGuard guard(TYKO_UTL_MsgQueue_getMutex(ioQueue));
  const TYKO_MQ_QueuedTrigger* head = TYKO_MQ_TrgQueue_peek(ioQueue, kPriorityServerRequest);
  if (head == nullptr || !TYKO_MQ_Scheduler_doHaveSameSessionId(inNotification, *head->record)) return nullptr;
  return TYKO_MQ_TrgQueue_dequeue(ioQueue, kPriorityServerRequest);
}

// A server that repeats its notification gets one session: with the last message, for the first requester.
void foldNotifications(TYKO_UTL_MsgQueue* ioQueue, TYKO_MQ_QueuedTrigger& ioFirst) {
  while (const auto repeat = takeRepeatOf(ioQueue, *ioFirst.record)) ioFirst.record = std::move(repeat->record);
}

// A suspended engine would refuse the rest, and a session would then wait for ever for an event that it has lost. So
// they wait in the queue for the resume, and then run in the order in which they would have run.
uint32_t thresholdForEngine(const Scheduler& inScheduler) {
  const uint32_t weighted = TYKO_MQ_Scheduler_calcWeightedThreshold(inScheduler);
  const LockGuard engine(TYKO_CORE_Mutex_get());
  if (!HUX_Context_isEngineSuspended()) return weighted;
  TYKO_LOG(CORE, DEBUG, "=> engine suspended: only suspend and resume are taken\n");
  return std::min(weighted, kPrioritySuspend);
}

Owned<TYKO_MQ_QueuedTrigger> TYKO_MQ_Scheduler_dequeueTrigger(Scheduler& ioScheduler) {
  TYKO_LOG(CORE, VERBOSE, "+Scheduler_dequeueTrigger\n");
  TYKO_UTL_MsgQueue* queue = ioScheduler.triggers.get();
  auto item = TYKO_MQ_TrgQueue_dequeue(queue, thresholdForEngine(ioScheduler));
  if (item && item->record->type == HUX_TRG_INIT_DM_SERVER) foldNotifications(queue, *item);
  if (item && item->record->type == HUX_TRG_COMM_BROKEN) {
    TYKO_MQ_TrgQueue_removeByConnId(queue, kPriorityCommEvent, item->record->connId);
  }
  TYKO_LOG(CORE, VERBOSE, "-Scheduler_dequeueTrigger\n");
  return item;
}

void TYKO_MQ_Scheduler_dispatchTrigger(Scheduler& ioScheduler, TYKO_MQ_QueuedTrigger& ioItem) {
  const LockGuard engine(TYKO_CORE_Mutex_get());
  const std::optional<TYKO_SessionType> requested = TYKO_CORE_Session_takeRequest(ioItem);
  const char* name = TYKO_DbgTriggerTypeAsString(ioItem.record->type);
  TYKO_LOG(CORE, INFO, "Tyko Dispatch (=%s)\t >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n", name);
  const uint32_t startsBefore = requested ? ioScheduler.sessionStarts[*requested] : 0;
  const uint32_t errorsBefore = TYKO_UTL_Logger_errorsOfThisThread();
  const TYKO_Error result = TYKO_CORE_HUXAdapater_run(*ioItem.record);
  // A failure whose own error line names what failed and where gets no second one that names only its code.
  const bool isLogged = TYKO_UTL_Logger_errorsOfThisThread() != errorsBefore;
  const TYKO_LogLevel level = result == TYKO_ERR_OK ? TYKO_LOG_VERBOSE : isLogged ? TYKO_LOG_DEBUG : TYKO_LOG_ERROR;
  if (result != TYKO_ERR_NO_MEMORY) {
    logRecord(TYKO_COMPONENT_CORE, level, TYKO_FILE_TAIL, __LINE__,
              "TRG_HUX_run for (%s) returned (0x%hx) >>==========>>\n", name, result);
  }
  // A request that started no session ends as one that aborted, so that a host that waits for its end hears of it. A
  // session that started reports its own end, however soon.
  if (requested && ioScheduler.sessionStarts[*requested] == startsBefore &&
      ioScheduler.sessionCounts[*requested] == 0) {
    TYKO_CORE_Session_refuseRequest(*requested, result);
  }
}

TYKO_Error runTurn(Scheduler& ioScheduler) {
  {
    const LockGuard guard(ioScheduler.stateMutex);
    if (ioScheduler.isClosed) return TYKO_ERR_SHUTDOWN;
    // This thread is inside a callback of its own turn, which will go on with the work.
    if (ioScheduler.state == E_SchedState_Busy) return TYKO_ERR_OK;
    switchState(ioScheduler, E_SchedState_Busy);
  }
  while (!ioScheduler.isClosed) {
    TYKO_MQ_Scheduler_DbgDump(ioScheduler);
    if (TYKO_MQ_Scheduler_dispatchTimedEvents(ioScheduler) == TYKO_ERR_SHUTDOWN) break;
    const auto item = TYKO_MQ_Scheduler_dequeueTrigger(ioScheduler);
    if (!item) {
      switchState(ioScheduler, E_SchedState_Idle);
      return TYKO_ERR_OK;
    }
    TYKO_MQ_Scheduler_dispatchTrigger(ioScheduler, *item);
    TYKO_PL_Async_yield(ioScheduler.wakeUp);
  }
  return TYKO_ERR_SHUTDOWN;
}

// ---- Life ----

// Also serves one that is only partly built.
void TYKO_MQ_Scheduler_destroy(Scheduler* inScheduler) {
  if (inScheduler != nullptr) TYKO_MQ_Scheduler_stop(*inScheduler);
  destroy(inScheduler);
}

Scheduler* TYKO_MQ_Scheduler_create(void* inWakeUp) {
  OwnedBy<Scheduler, TYKO_MQ_Scheduler_destroy> scheduler(make<Scheduler>(inWakeUp).release());
  if (!scheduler) {
    TYKO_LOG(CORE, ERROR, "error - no memory to create scheduler\n");
    return nullptr;
  }
  TYKO_MQ_Scheduler_setThreshold(*scheduler, kPriorityAll);
  scheduler->triggers.reset(TYKO_MQ_TrgQueue_create(inWakeUp));
  scheduler->timedEvents.reset(TYKO_MQ_TEventQueue_create(inWakeUp));
  scheduler->dispatchMutex.reset(TYKO_UTL_Mutex_create());
  scheduler->stateMutex.reset(TYKO_UTL_Mutex_create());
  const bool isWhole =
      scheduler->triggers && scheduler->timedEvents && scheduler->dispatchMutex && scheduler->stateMutex;
  return isWhole && TYKO_CORE_HUXAdapater_init() == TYKO_ERR_OK ? scheduler.release() : nullptr;
}

}  // namespace

TYKO_Error TYKO_MQ_init(void* inWakeUp) {
  const Scheduler* scheduler = TYKO_CORE_Context_get()->scheduler = TYKO_MQ_Scheduler_create(inWakeUp);
  return orNoMemory(scheduler != nullptr);
}

void TYKO_MQ_term() {
  // The pointer goes last: a session that the stop ends is reported through it.
  TYKO_MQ_Scheduler_destroy(TYKO_CORE_Context_get()->scheduler);
  TYKO_CORE_Context_get()->scheduler = nullptr;
}

TYKO_Error TYKO_enqueueTrigger(const TRG_Data& inTrigger, const TYKO_MQ_TriggerExtra& inExtra) {
  const CoreCall core;
  if (!core) return TYKO_ERR_INVALID_CALL;
  TYKO_LOG(CORE, VERBOSE, "+Scheduler_enqueueTrigger\n");
  const TYKO_Error result = TYKO_MQ_Scheduler_enqueueTrigger(*core->scheduler, inTrigger, inExtra);
  TYKO_LOG(CORE, VERBOSE, "-Scheduler_enqueueTrigger\n");
  return result;
}

TYKO_Error TYKO_MQ_Scheduler_start(Scheduler& ioScheduler) {
  if (ioScheduler.isClosed) return TYKO_ERR_SHUTDOWN;
  const LockGuard engine(TYKO_CORE_Mutex_get());
  const TYKO_Error result = TYKO_CORE_HUXAdapater_start();
  ioScheduler.isEngineLost = result != TYKO_ERR_OK && HUX_Context_getEngineState() == nullptr;
  return result;
}

TYKO_Error TYKO_MQ_Scheduler_dispatch(Scheduler& ioScheduler) {
  const LockGuard guard(ioScheduler.dispatchMutex);
  // Given back on the way out: a callback of this turn may call for a turn of its own, on the same thread.
  const uint32_t outerThread = ioScheduler.turnThread.exchange(TYKO_PL_getCurrentThreadId());
  TYKO_LOG(CORE, VERBOSE, "+Scheduler_dispatch\n");
  const TYKO_Error result = runTurn(ioScheduler);
  TYKO_LOG(CORE, VERBOSE, "-Scheduler_dispatch (0x%hx)\n", result);
  ioScheduler.turnThread = outerThread;
  return result;
}

TYKO_Error TYKO_MQ_Scheduler_refuseInsideTurn(const Scheduler& inScheduler, const char* inCall) {
  const uint32_t caller = TYKO_PL_getCurrentThreadId();
  if (caller == kNoThreadId || inScheduler.turnThread != caller) return TYKO_ERR_OK;
  TYKO_LOG(CORE, ERROR, "%s: refused (0x%x) inside a run turn, which it would wait for; call it from another thread\n",
           inCall, TYKO_ERR_INVALID_STATE);
  return TYKO_ERR_INVALID_STATE;
}

TYKO_Error TYKO_MQ_Scheduler_stop(Scheduler& ioScheduler) {
  TYKO_TRY(TYKO_MQ_Scheduler_refuseInsideTurn(ioScheduler, "TYKO_stop"));
  if (ioScheduler.isStopCalled.exchange(true)) return TYKO_ERR_OK;
  const bool hasHostThread = ioScheduler.wakeUp != nullptr && TYKO_PL_getCurrentThreadId() != kNoThreadId;
  if (hasHostThread && TYKO_MQ_Scheduler_requestShutdown(ioScheduler)) return TYKO_ERR_OK;

  // Closing first makes a turn that is under way give up the dispatch mutex after its current trigger.
  ioScheduler.isClosed = true;
  const LockGuard guard(ioScheduler.dispatchMutex);
  TYKO_MQ_Scheduler_enterShutdown(ioScheduler);
  return TYKO_ERR_OK;
}

TYKO_MQ_TimedEvent* TYKO_MQ_Scheduler_enqueueTimedEvent(Scheduler& ioScheduler, uint32_t inDelaySeconds,
                                                        TYKO_TimedEventCallback inCallback, void* inArgument) {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_MQ_Scheduler_enqueueTimedEvent\n");
  TYKO_MQ_TimedEvent* event = nullptr;
  const TYKO_Error result = createTimedEvent(ioScheduler, inDelaySeconds, inCallback, inArgument, &event);
  TYKO_LOG(CORE, VERBOSE, "-TYKO_MQ_Scheduler_enqueueTimedEvent (0x%hx)\n", result);
  return event;
}

void TYKO_MQ_Scheduler_removeTimedEvent(Scheduler& ioScheduler, TYKO_MQ_TimedEvent* inEvent) {
  TYKO_MQ_TEventQueue_removeEvent(ioScheduler.timedEvents.get(), inEvent);
}

uint32_t TYKO_MQ_Scheduler_getNextTimedEventTime(const Scheduler& inScheduler) {
  const LockGuard guard(TYKO_UTL_MsgQueue_getMutex(inScheduler.timedEvents.get()));
  const TYKO_MQ_TimedEvent* event = TYKO_MQ_TEventQueue_peek(inScheduler.timedEvents.get(), TYKO_NO_EVENT_TIME);
  return event != nullptr && event != &inScheduler.shutdownEvent ? event->dueTime : TYKO_NO_EVENT_TIME;
}

void TYKO_MQ_Scheduler_sessionStateNotify(Scheduler& ioScheduler, TYKO_SessionType inType, TYKO_SessionState inState) {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_MQ_Scheduler_sessionStateNotify\n");
  uint32_t& count = ioScheduler.sessionCounts[inType];
  if (inState == TYKO_SESSION_STATE_STARTED) {
    ++count;
    ++ioScheduler.sessionStarts[inType];
  } else if (count > 0) {
    --count;
  }
  if (inState == TYKO_SESSION_STATE_ABORTED) purgeAfterAbort(ioScheduler);
  TYKO_MQ_Scheduler_setThreshold(ioScheduler, thresholdBeside(runningSessions(ioScheduler)));
  TYKO_LOG(CORE, VERBOSE, "-TYKO_MQ_Scheduler_sessionStateNotify\n");
}

void TYKO_MQ_Scheduler_setSessionEnableMode(Scheduler& ioScheduler, TYKO_SessionEnableMode inMode) {
  const TYKO_SessionEnableMode old = ioScheduler.enableMode.exchange(inMode);
  TYKO_LOG(CORE, VERBOSE, "+Scheduler_setSessionEnableMode (from %u,  to %u)\n", old, inMode);
  if (inMode < old) {
    TYKO_LOG(CORE, DEBUG, "\t====> Threshold lowered - Signal event <==== \n");
    if (ioScheduler.wakeUp != nullptr) TYKO_PL_Async_signal(ioScheduler.wakeUp);
  }
  TYKO_MQ_Scheduler_calcWeightedThreshold(ioScheduler);  // for its log line
  TYKO_LOG(CORE, VERBOSE, "-Scheduler_setSessionEnableMode\n");
}

TYKO_SessionEnableMode TYKO_MQ_Scheduler_getSessionEnableMode(const Scheduler& inScheduler) {
  return inScheduler.enableMode;
}

bool TYKO_MQ_Scheduler_isIdle(const Scheduler& inScheduler) {
  return TYKO_MQ_Scheduler_calcWeightedThreshold(inScheduler) == kPriorityAll &&
         TYKO_MQ_TrgQueue_isQueueEmpty(inScheduler.triggers.get());
}

E_SchedState TYKO_MQ_Scheduler_getState(const Scheduler& inScheduler) {
  const LockGuard guard(inScheduler.stateMutex);
  return inScheduler.state;
}

uint32_t TYKO_MQ_Scheduler_TriggerCount(const Scheduler& inScheduler) {
  return TYKO_UTL_MsgQueue_count(inScheduler.triggers.get());
}

const TRG_Data* TYKO_MQ_Scheduler_TriggerItem(const Scheduler& inScheduler, uint32_t inIndex) {
  const auto* item = static_cast<TYKO_MQ_QueuedTrigger*>(TYKO_UTL_MsgQueue_item(inScheduler.triggers.get(), inIndex));
  return item != nullptr ? item->record.get() : nullptr;
}

bool HUX_TRG_isCancelQueued() {
  const TYKO_CORE_Context* core = TYKO_CORE_Context_get();
  if (core == nullptr || core->scheduler == nullptr) return false;
  const Scheduler& scheduler = *core->scheduler;
  const LockGuard guard(TYKO_UTL_MsgQueue_getMutex(scheduler.triggers.get()));
  // They stand in the order in which they run, so only a few are looked at: strangers choose how many there are.
  for (uint32_t index = 0; const TRG_Data* trigger = TYKO_MQ_Scheduler_TriggerItem(scheduler, index); ++index) {
    if (trigger->type == HUX_TRG_CMD_CANCEL) return true;
    const TYKO_MQ_TriggerKind* kind = TYKO_MQ_findTriggerKind(trigger->type);
    if (kind == nullptr || kind->priority > kPriorityCancel) return false;
  }
  return false;
}

uint32_t TYKO_MQ_Scheduler_notificationCount(const Scheduler& inScheduler) {
  // They leave last, so the first of them is found by halving: strangers choose how many there are.
  const LockGuard guard(TYKO_UTL_MsgQueue_getMutex(inScheduler.triggers.get()));
  const uint32_t count = TYKO_MQ_Scheduler_TriggerCount(inScheduler);
  uint32_t first = 0;
  for (uint32_t end = count; first < end;) {
    const uint32_t middle = first + (end - first) / 2;
    if (TYKO_MQ_Scheduler_TriggerItem(inScheduler, middle)->type == HUX_TRG_INIT_DM_SERVER) {
      end = middle;
    } else {
      first = middle + 1;
    }
  }
  return count - first;
}

void TYKO_MQ_Scheduler_DbgDump(const Scheduler& inScheduler) {
  TYKO_LOG(CORE, INFO, "~~~~~~~~~~~~~~~~~~++ TYKO DEBUG: DUMP ++~~~~~~~~~~~~~~~~~~~~\n");
  TYKO_MQ_Scheduler_calcWeightedThreshold(inScheduler);  // for its log line
  // This runs before every trigger, and describing the queue costs a block for each.
  if (TYKO_UTL_Logger_isAboveThreshold(TYKO_COMPONENT_UTIL, TYKO_LOG_INFO)) {
    TYKO_MQ_TrgQueue_DbgDumpQueue(inScheduler.triggers.get());
  }
  TYKO_LOG(CORE, INFO, "~~~~~~~~~~~~~~~~~~-- TYKO DEBUG: DUMP --~~~~~~~~~~~~~~~~~~~~\n");
}
