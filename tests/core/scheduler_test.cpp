#include "fake_engine.h"
#include "tyko_mq_scheduler.h"
#include "tyko_nia.h"

namespace tyko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr HUX_TRG_Type kBoot = HUX_TRG_BOOTSTRAP;
constexpr HUX_TRG_Type kServer = HUX_TRG_INIT_DM_SERVER;
constexpr HUX_TRG_Type kClient = HUX_TRG_INIT_DM_CLIENT;
constexpr HUX_TRG_Type kGet = HUX_TRG_INIT_DL;

class SchedulerTest : public FakeEngineTest {
 protected:
  static void requestOneOfEach() {
    requestServer();
    requestClient();
    requestBootstrap();
    requestDownload();
  }

  static void queueEverySteeringTrigger() {
    TYKO_notifyUserPinSet("1", true);
    TYKO_notifyMMIEvent();
    TYKO_notifyNIASessionProceed();
    TYKO_notifyCommOpened(nullptr, 1);
    TYKO_notifyCommTransport(nullptr, 1);
    TYKO_notifyDLSessionProceed();
    TYKO_notifyCommBroken(nullptr, 2, false);
    TYKO_cancelSession();
  }

  static std::string notification(uint8_t inSessionId, const std::string& inTail) {
    return std::string(22, '\0') + static_cast<char>(inSessionId) + inTail;
  }
};

TEST_F(SchedulerTest, RunsTriggersByPriority) {
  start();
  requestServer();
  requestClient();
  TYKO_notifyCommTransport(nullptr, 7);
  TYKO_notifyCommBroken(nullptr, 8, false);
  TYKO_cancelSession();
  EXPECT_FALSE(TYKO_isIdle());
  EXPECT_EQ(TYKO_NIADMSessionCount(), 1u);
  EXPECT_EQ(run(), (Types{203, 103, 102, 3, 2}));
  EXPECT_TRUE(TYKO_isIdle());
  EXPECT_EQ(TYKO_NIADMSessionCount(), 0u);

  queueEverySteeringTrigger();
  for (const HUX_TRG_Type type : {202, 201, 5002}) EXPECT_EQ(TYKO_enqueueTrigger(triggerOf(type)), TYKO_ERR_OK);
  for (const HUX_TRG_Type type : {0, 4, 6, 0x10001})
    EXPECT_EQ(TYKO_enqueueTrigger(triggerOf(type)), TYKO_ERR_INVALID_INPUT);
  EXPECT_EQ(run(), (Types{5002, 202, 201, 203, 103, 304, 101, 102, 303, 302, 301}));
}

TEST_F(SchedulerTest, CountsTheNotificationsAmongTheWaitingTriggers) {
  start();
  for (uint32_t count = 0; count < 6; ++count) {
    EXPECT_EQ(TYKO_NIADMSessionCount(), count);
    requestServer();
    if (count % 2 == 1) requestClient();
    if (count == 3) queueEverySteeringTrigger();
  }
}

TEST_F(SchedulerTest, BrokenConnectionDropsOnlyItsOwnEvents) {
  start();
  std::vector<int32_t> connections;
  onTrigger = [&](const TRG_Data& inTrigger) { connections.push_back(inTrigger.connId); };
  TYKO_notifyCommOpened(nullptr, 7);
  TYKO_notifyCommTransport(nullptr, 8);
  TYKO_notifyCommTransport(nullptr, 7);
  TYKO_notifyCommBroken(nullptr, 7, true);
  EXPECT_EQ(run(), (Types{103, 102}));
  EXPECT_EQ(connections, (std::vector<int32_t>{7, 8}));
}

TEST_F(SchedulerTest, SessionsAndModesHoldBackRequests) {
  const struct {
    const char* name;
    std::vector<TYKO_SessionType> running;
    TYKO_SessionEnableMode mode;
    bool isDownloadAhead;
    Types runs;
  } cases[] = {
      {"nothing", {}, 0, false, {kClient, kBoot, kGet, kServer}},
      {"an unknown mode", {}, 7, false, {kClient, kBoot, kGet, kServer}},
      {"no server sessions", {}, 1, false, {kClient, kBoot, kGet}},
      {"no sessions", {}, 2, true, {}},
      {"downloads ahead", {}, 0, true, {kGet, kClient, kBoot, kServer}},
      {"a DM session", {kDm}, 0, false, {}},
      {"a DM session, downloads ahead", {kDm}, 0, true, {kGet}},
      {"a DM session and no new ones", {kDm}, 2, true, {}},
      {"a download", {kDownload}, 0, true, {}},
      {"a bootstrap", {kBootstrap}, 0, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    for (const TYKO_SessionType type : c.running) begin(type);
    TYKO_setSessionEnableMode(c.mode);
    if (c.isDownloadAhead) TYKO_Config_disableSimultaneousSessions();
    requestOneOfEach();
    EXPECT_EQ(run(), c.runs);
    queueEverySteeringTrigger();
    EXPECT_EQ(run().size(), 8u);

    for (const TYKO_SessionType type : c.running) complete(type);
    TYKO_setSessionEnableMode(TYKO_SESSION_ENABLE_ALL);
    EXPECT_EQ(run().size(), 4 - c.runs.size());
    engine.destroy();
  }
}

TEST_F(SchedulerTest, RequestsWaitForTheLastOfTwoSessions) {
  start();
  for (const auto& [first, second] : {std::pair(kDm, kDownload), std::pair(kDownload, kDm)}) {
    begin(kDm);
    begin(kDownload);
    requestClient();
    complete(first);
    EXPECT_THAT(run(), IsEmpty());
    complete(second);
    EXPECT_EQ(run(), Types{kClient});
  }
}

TEST_F(SchedulerTest, WakesTheHostForEachEnqueueAndForALowerMode) {
  start(&wakeUp);
  TYKO_setSessionEnableMode(TYKO_SESSION_ENABLE_NONE);
  TYKO_setSessionEnableMode(TYKO_SESSION_ENABLE_NONE);
  EXPECT_EQ(TYKO_getSessionEnableMode(), TYKO_SESSION_ENABLE_NONE);
  EXPECT_FALSE(TYKO_isIdle());
  EXPECT_EQ(wakeUp.signalCount(), 0u);

  requestClient();
  TYKO_triggerPostponedEvent(
      100, [](void*) {}, nullptr);
  EXPECT_THAT(run(), IsEmpty());
  EXPECT_EQ(wakeUp.signalCount(), 2u);

  TYKO_setSessionEnableMode(TYKO_SESSION_ENABLE_ALL);
  EXPECT_EQ(run(), Types{kClient});
  EXPECT_EQ(wakeUp.signalCount(), 3u);
  stopWithHost();
}

TEST_F(SchedulerTest, AbortKeepsRequestsAndWhatAnotherSessionWaitsFor) {
  const struct {
    TYKO_SessionType aborted;
    std::optional<TYKO_SessionType> other;
    Types survivors;
  } cases[] = {
      {kDm, std::nullopt, {}},
      {kBootstrap, std::nullopt, {}},
      {kDm, kDownload, {203, 103, 304, 101, 102}},
      {kDownload, kDm, {203, 103, 101, 102, 302, 301}},
  };
  start();
  for (const auto& c : cases) {
    begin(c.aborted);
    if (c.other) begin(*c.other);
    queueEverySteeringTrigger();
    requestClient();
    abort(c.aborted);
    if (c.other) complete(*c.other);
    Types expected = c.survivors;
    expected.push_back(kClient);
    EXPECT_EQ(run(), expected);
  }
}

TEST_F(SchedulerTest, FoldsRepeatedNotificationsIntoTheFirstRequest) {
  static Texts handled;
  Texts messages;
  handled.clear();
  onTrigger = [&](const TRG_Data& inTrigger) {
    messages.emplace_back(reinterpret_cast<const char*>(inTrigger.msg), inTrigger.msgLen);
    HUX_TRG_setNotificationData({});
  };
  const TYKO_NIAHandler handler = [](TRG_UiMode, uint16_t, const uint8_t*, uint16_t, TYKO_SessionContext* inContext) {
    handled.push_back(inContext->initiatorId);
    return TYKO_ERR_OK;
  };
  const std::string tooShort(22, '\0');
  start();
  requestServer(notification(1, "a"), context("first"), handler);
  requestServer(notification(1, ""), context("second"));
  requestServer(notification(1, "c"), context("third"));
  requestServer(notification(2, "d"));
  requestServer(notification(1, "e"));
  requestServer(tooShort);
  requestServer(tooShort);
  run();
  EXPECT_EQ(messages, (Texts{notification(1, "c"), notification(2, "d"), notification(1, "e"), tooShort, tooShort}));
  EXPECT_EQ(handled, Texts{"first"});
  EXPECT_EQ(takeReleased(), (Texts{"second", "third", "first"}));
}

TEST_F(SchedulerTest, ReleasesTheContextOfARequestThatIsNeverReported) {
  start();
  requestClient(context("client"));
  requestBootstrap(context("bootstrap"));
  requestDownload(context("download"));
  TYKO_triggerMultipleGenericAlertsSession(nullptr, nullptr, context("alerts"));
  run();
  EXPECT_EQ(takeReleased(), (Texts{"client", "bootstrap", "download", "alerts"}));

  onTrigger = [](const TRG_Data&) { begin(kDm); };
  requestClient(context("running"));
  requestServer("short", context("waiting"));
  run();
  EXPECT_THAT(takeReleased(), IsEmpty());
  TYKO_stop();
  EXPECT_EQ(takeReleased(), Texts{"waiting"});
  engine.destroy();
  EXPECT_EQ(takeReleased(), Texts{"running"});
}

TEST_F(SchedulerTest, RequestThatFailsLeavesItsContextWithTheCaller) {
  start();
  TYKO_SessionContext* kept = context("kept");
  forEachFault(allocationFaults(), [&] {
    const TYKO_Error result = requestBootstrap(kept);
    EXPECT_EQ(result, allocationFaults().fired() ? TYKO_ERR_NO_MEMORY : TYKO_ERR_OK);
    EXPECT_THAT(takeReleased(), IsEmpty());
  });
  EXPECT_EQ(run(), Types{kBoot});
  EXPECT_EQ(takeReleased(), Texts{"kept"});

  const TYKO_BootCallbacks callbacks = {};
  EXPECT_EQ(TYKO_triggerBootstrapSession(nullptr, 0, 0, nullptr, bytesOf("m"), 0, &callbacks, nullptr, nullptr),
            TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_triggerBootstrapSession(nullptr, 0, 0, nullptr, bytesOf("m"), 1, nullptr, nullptr, nullptr),
            TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_triggerDLSession(nullptr, nullptr, nullptr, nullptr), TYKO_ERR_INVALID_INPUT);
  EXPECT_TRUE(TYKO_isIdle());
}

TEST_F(SchedulerTest, EngineGetsItsOwnCopyOfWhatEachCallWasGiven) {
  Texts seen;
  onTrigger = [&](const TRG_Data& t) {
    std::ostringstream line;
    line << t.type;
    if (t.msg != nullptr) line << " msg=" << std::string(reinterpret_cast<const char*>(t.msg), t.msgLen);
    const std::pair<const char*, const char*> texts[] = {
        {"mac", t.mac}, {"account", t.account}, {"uri", t.uri}, {"alert", t.alertType}, {"correlator", t.correlator}};
    for (const auto& [name, text] : texts) {
      if (text != nullptr) line << ' ' << name << '=' << text;
    }
    if (t.type == kBoot) line << " profile=" << t.profile << " security=" << t.security;
    if (t.errCode != 0) line << " code=" << std::hex << t.errCode;
    seen.push_back(line.str());
  };
  const auto temporary = [](const char* inText) { return std::make_unique<std::string>(inText); };
  start();
  TYKO_triggerReportSession(temporary("./Pkg")->c_str(), 0x200, temporary("./A")->c_str(), "", "c1", nullptr);
  TYKO_triggerDMSession("./B", "type", bytesOf(*temporary("unused")), 6, nullptr);
  requestBootstrap();
  requestDownload();
  TYKO_notifyUserPinSet(temporary("1234")->c_str(), true);
  TYKO_notifyUserPinSet("", true);
  TYKO_notifyUserPinSet("1234", false);
  TYKO_notifyUserPinSet(nullptr, true);
  TYKO_notifyCommBroken(nullptr, 1, true);
  TYKO_notifyCommBroken(nullptr, 1, false);
  TYKO_notifyCommBrokenEx(nullptr, 1, TYKO_ERR_SHUTDOWN);
  run();
  EXPECT_EQ(seen, (Texts{"203", "203", "103 code=6302", "103 code=6303", "103 code=ffff8002", "303 msg=1234", "303",
                         "3 account=./A uri=./Pkg alert= correlator=c1 code=200", "3 msg=unused account=./B alert=type",
                         "1 msg=boot mac=mac profile=1 security=1", "5 uri=./Url"}));
  EXPECT_STREQ(TYKO_getCurrentAccount(), "./B");
  EXPECT_THAT(logText(), HasSubstr("Warning: inMessage param of TYKO_triggerDMSession is ignored."));
  requestClient();
  run();
  EXPECT_EQ(TYKO_getCurrentAccount(), nullptr);
}

TEST_F(SchedulerTest, RunFromInsideACallbackLeavesTheWorkToTheOuterTurn) {
  start();
  onTrigger = [&](const TRG_Data& inTrigger) {
    if (inTrigger.type != kClient) return;
    EXPECT_EQ(TYKO_run(), TYKO_ERR_OK);
    EXPECT_EQ(types, Types{kClient});
  };
  requestClient();
  requestServer();
  EXPECT_EQ(run(), (Types{kClient, kServer}));
}

class TimedEventTest : public FakeEngineTest {
 protected:
  TimedEventTest() { fired.clear(); }

  static TYKO_MQ_TimedEvent* after(uint32_t inSeconds, const char* inName) {
    return TYKO_triggerPostponedEvent(
        inSeconds, [](void* inText) { fired += static_cast<char*>(inText); }, const_cast<char*>(inName));
  }

  std::string firedBy(uint32_t inTime) {
    setClock(inTime);
    run();
    return fired;
  }

  static inline std::string fired;
};

TEST_F(TimedEventTest, FiresInOrderWhenDueUnlessCancelled) {
  start();
  setClock(1000);
  EXPECT_EQ(TYKO_getNextPostponedEventTime(), TYKO_NO_EVENT_TIME);
  EXPECT_EQ(TYKO_triggerPostponedEvent(0, nullptr, nullptr), nullptr);
  after(20, "d");
  TYKO_MQ_TimedEvent* cancelled = after(10, "x");
  TYKO_MQ_TimedEvent* stale = after(10, "b");
  after(10, "c");
  after(0, "a");
  after(99, "left for the stop");
  TYKO_cancelPostponedEvent(&cancelled);
  EXPECT_EQ(cancelled, nullptr);
  TYKO_cancelPostponedEvent(&cancelled);

  EXPECT_EQ(firedBy(1009), "a");
  EXPECT_EQ(TYKO_getNextPostponedEventTime(), 1010u);
  EXPECT_EQ(firedBy(1010), "abc");
  TYKO_cancelPostponedEvent(&stale);
  EXPECT_EQ(firedBy(1025), "abcd");
}

TEST_F(TimedEventTest, DumpShowsEachEventsTime) {
  start();
  const OwnedBy<TYKO_UTL_MsgQueue, TYKO_MQ_TEventQueue_destroy> queue(TYKO_MQ_TEventQueue_create(nullptr));
  TYKO_MQ_TEventQueue_enqueue(queue.get(), make<TYKO_MQ_TimedEvent>(1234u).release());
  TYKO_MQ_TEventQueue_DbgDumpEvent(queue.get());
  EXPECT_THAT(logText(), HasSubstr("[0 : P=(1234)]\t[ time=1234, cb="));
}

TEST_F(TimedEventTest, DueTimeNeitherWrapsNorMeansShutdown) {
  start();
  setClock(0);
  after(0, "a");
  setClock(1000);
  after(0xFFFFFFFF - 999, "sum is 0");
  after(0xFFFFFFFF, "sum is 999");
  EXPECT_EQ(firedBy(1000), "a");
  EXPECT_EQ(TYKO_getNextPostponedEventTime(), 0xFFFFFFFEu);
  EXPECT_EQ(termCount, 0);
}

TEST_F(TimedEventTest, WithoutAClockEventsWaitButTriggersRunAndStopWorks) {
  start(&wakeUp);
  after(0, "a");
  breakClock();
  EXPECT_EQ(after(0, "b"), nullptr);
  requestClient();
  EXPECT_EQ(run(), Types{kClient});
  stopWithHost();
  EXPECT_EQ(termCount, 1);
  EXPECT_EQ(fired, "");
}

}  // namespace
}  // namespace tyko::test
