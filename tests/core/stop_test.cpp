// The stop, and all that other threads may do around it.
#include <future>
#include <list>

#include "fake_engine.h"
#include "tyko_core_account.h"
#include "tyko_utl_logger.h"

namespace tyko::test {
namespace {

constexpr int kLives = 25;

class StopTest : public FakeEngineTest {
 protected:
  void expectStoppedForGood() {
    EXPECT_EQ(termCount, 1);
    types.clear();
    EXPECT_EQ(TYKO_run(), TYKO_ERR_SHUTDOWN);
    EXPECT_EQ(requestClient(), TYKO_ERR_SHUTDOWN);
    EXPECT_EQ(TYKO_triggerPostponedEvent(
                  0, [](void*) {}, nullptr),
              nullptr);
    EXPECT_EQ(TYKO_start(), TYKO_ERR_SHUTDOWN);
    EXPECT_EQ(TYKO_run(), TYKO_ERR_SHUTDOWN);
    EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
    engine.destroy();
    EXPECT_EQ(types, Types{});
    EXPECT_EQ(termCount, 1);
  }
};

TEST_F(StopTest, WithoutAWakeUpObjectStopsOnTheCallingThread) {
  start();
  requestClient();
  EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  EXPECT_EQ(types, Types{});
  EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_STOPPED);
  expectStoppedForGood();
}

TEST_F(StopTest, EngineThatNeverRanNeedsNoHostThread) {
  start(&wakeUp);
  EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_DOWN);
  EXPECT_EQ(wakeUp.signalCount(), 0u);
  expectStoppedForGood();
}

TEST_F(StopTest, WaitsForTheRunningTriggerThenCancelsOnTheHostThread) {
  std::promise<void> isInside;
  std::thread::id cancelThread;
  onTrigger = [&](const TRG_Data& inTrigger) {
    cancelThread = std::this_thread::get_id();
    if (inTrigger.type != HUX_TRG_INIT_DM_CLIENT) return;
    wakeUp.wait();  // the requests'
    isInside.set_value();
    wakeUp.wait();  // the stop's
  };
  start(&wakeUp);
  requestClient();
  requestServer();
  std::thread host([] { EXPECT_EQ(TYKO_run(), TYKO_ERR_SHUTDOWN); });
  isInside.get_future().wait();
  EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  EXPECT_EQ(types, (Types{HUX_TRG_INIT_DM_CLIENT, HUX_TRG_CMD_CANCEL}));
  EXPECT_EQ(cancelThread, host.get_id());
  EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_STOPPED);
  host.join();
  expectStoppedForGood();
}

struct EndingCall {
  const char* name;
  TYKO_Error (*call)();
};
const EndingCall* callInObserver = nullptr;
std::promise<TYKO_Error>* resultInObserver = nullptr;

void endAtStart(TYKO_SessionType, TYKO_SessionState inState, TYKO_Error, uint32_t, TYKO_SessionContext**) {
  if (inState == TYKO_SESSION_STATE_STARTED) resultInObserver->set_value(callInObserver->call());
}

// Inside a run turn a stop would wait for that turn, or end the engine under the trigger that is running; a destroy
// would also free it there.
TEST_F(StopTest, AStopOrDestroyFromAnObserverIsRefusedAndALaterStopEndsTheEngine) {
  onTrigger = [](const TRG_Data& inTrigger) {
    if (inTrigger.type == HUX_TRG_INIT_DM_CLIENT) begin(kDm);
  };
  constexpr EndingCall kCalls[] = {{"TYKO_stop", TYKO_stop}, {"TYKO_destroy", TYKO_destroy}};
  for (const EndingCall& ending : kCalls) {
    for (const bool hasHostThread : {true, false}) {
      SCOPED_TRACE(std::string(ending.name) + (hasHostThread ? ", threaded host" : ", host without a wake-up object"));
      types.clear();
      termCount = 0;
      clearLog();
      std::promise<TYKO_Error> fromObserver;
      callInObserver = &ending;
      resultInObserver = &fromObserver;
      start(hasHostThread ? &wakeUp : nullptr);
      ASSERT_EQ(TYKO_registerSessionStateObserver(endAtStart), TYKO_ERR_OK);
      requestClient();
      if (hasHostThread) {
        const HostThread host(wakeUp);
        EXPECT_EQ(fromObserver.get_future().get(), TYKO_ERR_INVALID_STATE);
        EXPECT_EQ(termCount, 0);
        EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_RUNNING);
        EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
        EXPECT_EQ(types, (Types{HUX_TRG_INIT_DM_CLIENT, HUX_TRG_CMD_CANCEL}));
      } else {
        EXPECT_EQ(run(), Types{HUX_TRG_INIT_DM_CLIENT});
        EXPECT_EQ(fromObserver.get_future().get(), TYKO_ERR_INVALID_STATE);
        EXPECT_EQ(termCount, 0);
        EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_RUNNING);
        EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
      }
      EXPECT_THAT(logText(), ::testing::HasSubstr(std::string(ending.name) + ": refused (0x6500) inside a run turn"));
      EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_STOPPED);
      expectStoppedForGood();
    }
  }
}

// The shutdown request is one event of the scheduler's own: queued twice, it would be run once and then freed.
TEST_F(StopTest, ASecondStopWhileTheFirstWaitsForTheHostDoesNothing) {
  start(&wakeUp);
  requestClient();
  wakeUp.wait();  // the request's
  std::thread first([] { EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK); });
  wakeUp.wait();  // the first stop's
  std::thread host([this] {
    wakeUp.wait();
    EXPECT_EQ(TYKO_run(), TYKO_ERR_SHUTDOWN);
  });
  EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  EXPECT_EQ(wakeUp.signalCount(), 2u);
  EXPECT_EQ(termCount, 0);
  wakeUp.signal();
  host.join();
  first.join();
  EXPECT_EQ(types, Types{HUX_TRG_CMD_CANCEL});
  expectStoppedForGood();
}

TEST_F(StopTest, TwoThreadsThatStopAtOnceShutDownOnce) {
  for (int life = 0; life < kLives; ++life) {
    types.clear();
    termCount = 0;
    start(&wakeUp);
    requestClient();
    {
      const HostThread host(wakeUp);
      std::atomic<bool> go{false};
      const auto stop = [&go] {
        while (!go) std::this_thread::yield();
        EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
      };
      std::thread one(stop), other(stop);
      go = true;
      one.join();
      other.join();
      EXPECT_EQ(termCount, 1);
      EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_STOPPED);
    }
    EXPECT_LE(std::count(types.begin(), types.end(), HUX_TRG_CMD_CANCEL), 1);
    engine.destroy();
    EXPECT_EQ(termCount, 1);
  }
}

TEST_F(StopTest, RequestThatCannotBeQueuedStopsOnTheCallingThread) {
  start(&wakeUp);
  requestClient();
  allocationFaults().failNth(1, true);
  EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  EXPECT_TRUE(allocationFaults().fired());
  EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_STOPPED);
  expectStoppedForGood();
}

TEST_F(StopTest, RequestThatCannotBeQueuedEndsTheTurnAfterItsCurrentTrigger) {
  start(&wakeUp);
  TYKO_UTL_Logger_setDefaultLevel(0);
  for (int i = 0; i < 3; ++i) TYKO_notifyCommTransport(nullptr, 1);
  std::promise<void> isInside;
  onTrigger = [&](const TRG_Data&) {
    if (types.size() > 1) return;
    allocationFaults().failNth(1, true);
    isInside.set_value();
    while (TYKO_cancelSession() != TYKO_ERR_SHUTDOWN) std::this_thread::yield();
  };
  std::thread host([] { EXPECT_EQ(TYKO_run(), TYKO_ERR_SHUTDOWN); });
  isInside.get_future().wait();
  EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  host.join();
  EXPECT_EQ(types, (Types{HUX_TRG_COMM_RECVD, HUX_TRG_CMD_CANCEL}));
  expectStoppedForGood();
}

TEST_F(StopTest, RequestsAndQueriesDoNotWaitForARunningTrigger) {
  start();
  onTrigger = [&](const TRG_Data& inTrigger) {
    if (inTrigger.type != HUX_TRG_INIT_DM_CLIENT) return;
    std::thread([] {
      EXPECT_EQ(requestDownload(), TYKO_ERR_OK);
      EXPECT_EQ(TYKO_addSessionAction(1, 1), TYKO_ERR_OK);
      EXPECT_STREQ(TYKO_CORE_copyCurrentAccount().get(), "./A");
      EXPECT_FALSE(TYKO_isIdle());
      EXPECT_FALSE(TYKO_releaseMutex());
    }).join();
  };
  TYKO_triggerDMSession("./A", nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(run(), (Types{HUX_TRG_INIT_DM_CLIENT, HUX_TRG_INIT_DL}));
}

// Threads that keep making every call that any thread may make, through the stop and the destroy.
class Crowd {
 public:
  explicit Crowd(void (*inMore)() = [] {}) {
    for (int i = 0; i < 3; ++i) {
      threads_.emplace_back([this, inMore] {
        while (!isDone_) {
          makeCalls();
          inMore();
          ++rounds_;
          std::this_thread::yield();
        }
      });
    }
  }

  ~Crowd() {
    isDone_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

  void waitForRounds(int inCount) {
    for (const int goal = rounds_ + inCount; rounds_ < goal;) std::this_thread::yield();
  }

 private:
  static void observe(TYKO_SessionType, TYKO_SessionState, TYKO_Error, uint32_t, TYKO_SessionContext**) {}

  static void makeCalls() {
    TYKO_SessionContext* context = TYKO_createSessionContext("crowd", nullptr);
    const TYKO_Error result = TYKO_triggerDMSession("./DMAcc/A", nullptr, nullptr, 0, context);
    EXPECT_THAT(result, ::testing::AnyOf(TYKO_ERR_OK, TYKO_ERR_SHUTDOWN, TYKO_ERR_INVALID_CALL));
    if (result != TYKO_ERR_OK) TYKO_destroySessionContext(&context);
    TYKO_triggerDLSession("./Url", nullptr, nullptr, nullptr);
    TYKO_triggerNIADMSession(bytesOf(std::string(30, 'n')), 30, nullptr, nullptr);
    TYKO_triggerPostponedEvent(
        0, [](void*) {}, nullptr);
    TYKO_registerSessionStateObserver(observe);
    TYKO_addSessionAction(1, TYKO_querySessionActions(2));
    TYKO_CORE_copyCurrentAccount();
    TYKO_getNextPostponedEventTime();
    TYKO_setSessionEnableMode(TYKO_isIdle() + TYKO_NIADMSessionCount() % 2);
    TYKO_getEngineState();
    TYKO_unregisterSessionStateObserver(observe);
  }

  std::atomic<bool> isDone_{false};
  std::atomic<int> rounds_{0};
  std::list<std::thread> threads_;
};

TEST_F(StopTest, StopAndDestroyMeetThreadsThatStillMakeRequests) {
  onTrigger = [](const TRG_Data& inTrigger) {
    if (inTrigger.type != HUX_TRG_INIT_DM_CLIENT) return;
    begin(kDm);
    abort(kDm);
  };
  for (int life = 0; life < kLives; ++life) {
    types.clear();
    termCount = 0;
    start(&wakeUp);
    TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_WARNING);
    const HostThread host(wakeUp);
    Crowd crowd([] { TYKO_LOG(CORE, VERBOSE, "a binding's trace, above every threshold\n"); });
    crowd.waitForRounds(1 + life);
    if (life % 2 == 0) {
      EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
      EXPECT_EQ(termCount, 1);
    }
    engine.destroy();
    crowd.waitForRounds(3);
    EXPECT_EQ(std::count(types.begin(), types.end(), HUX_TRG_CMD_CANCEL), 1);
    EXPECT_EQ(types.back(), HUX_TRG_CMD_CANCEL);
    EXPECT_EQ(termCount, 1);
  }
}

TEST_F(StopTest, BuiltInEngineStopsWhileTheUserAnswersAndSettingsChange) {
  for (int life = 0; life < kLives; ++life) {
    ASSERT_EQ(engine.create(&wakeUp), TYKO_ERR_OK);
    TYKO_UTL_Logger_setDefaultLevel(0);
    TYKO_UTL_Logger_setComponentLevel(TYKO_COMPONENT_SESSION, TYKO_LOG_VERBOSE);
    ASSERT_EQ(engine.start(treeFile()), TYKO_ERR_OK);
    const HostThread host(wakeUp);
    Crowd crowd([] { user().notifyInputQueryResult("late"); });
    {
      Crowd setters([] {
        TYKO_Config_setMaxNetRetries(1);
        TYKO_Config_setDMProxy("proxy");
        TYKO_registerCPObserver(nullptr);
      });
      setters.waitForRounds(1 + life);
      EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
    }
    engine.destroy();
  }
}

}  // namespace
}  // namespace tyko::test
