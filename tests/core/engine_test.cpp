// The life cycle with the built-in engine, and how that routes triggers.
#include "engine_fixture.h"
#include "hux_context.h"
#include "hux_engine.h"
#include "sess_context.h"
#include "tree.h"
#include "tyko/download.h"
#include "tyko/log.h"
#include "tyko_core_debugflags.h"
#include "tyko_mq_trigger.h"

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(LifeCycleTest, CallsWithoutAnEngineAreHarmless) {
  EXPECT_EQ(TYKO_start(), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_run(), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_cancelSession(), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_triggerDLSession("./Url", nullptr, nullptr, nullptr), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_unregisterSessionStateObserver(nullptr), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_addSessionAction(1, 1), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_setSessionEnableMode(TYKO_SESSION_ENABLE_ALL), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_getSessionEnableMode(), TYKO_SESSION_ENABLE_NONE);
  EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_STOPPED);
  EXPECT_EQ(TYKO_getNextPostponedEventTime(), TYKO_NO_EVENT_TIME);
  EXPECT_EQ(TYKO_getCurrentAccount(), nullptr);
  EXPECT_TRUE(TYKO_isIdle());
  EXPECT_FALSE(TYKO_lockMutex());
  TYKO_registerCPObserver(nullptr);
  TYKO_DbgDump();
  EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  TYKO_destroy();
}

TEST(LifeCycleTest, AnyFailureOfCreateOrStartIsReportedAndLeavesNothingBehind) {
  const std::string tree = treeFile(leafNode("Mode", "1"));
  for (FaultPlan* plan : {&allocationFaults(), &storageFaults()}) {
    forEachFault(*plan, [&] {
      WakeUp nobodyListens;
      TestEngine engine;
      TYKO_Error result = engine.create(&nobodyListens);
      if (result == TYKO_ERR_OK) result = engine.start(tree);
      if (plan == &allocationFaults()) {
        EXPECT_EQ(result, plan->fired() ? TYKO_ERR_NO_MEMORY : TYKO_ERR_OK);
      }
      engine.destroy();
      EXPECT_EQ(heapUse().blocks, 0);
      EXPECT_EQ(openItemCount(), 0);
      EXPECT_EQ(storedItem(TYKO_STORAGE_TYPE_TREE).value_or(tree), tree);
    });
  }
}

TEST_F(EngineTest, GoesThroughItsStatesAndRefusesToBeMadeOrStartedTwice) {
  EXPECT_THAT(logText(), HasSubstr("TYKO_create: Tyko version is 4.06.00.20\n"));
  start();
  EXPECT_EQ(TYKO_create(nullptr), TYKO_ERR_INVALID_CALL);
  EXPECT_THAT(logText(), HasSubstr("ERROR: Attempt to create a second instance of Tyko singleton!\n"));
  EXPECT_EQ(TYKO_start(), TYKO_ERR_INVALID_CALL);
  EXPECT_TRUE(isUserInteractionOn());
  EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_DOWN);
  EXPECT_EQ(TYKO_cancelSession(), TYKO_ERR_OK);
  run();
  EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_RUNNING);

  EXPECT_TRUE(TYKO_lockMutex() && TYKO_lockMutex() && TYKO_releaseMutex() && TYKO_releaseMutex());
  EXPECT_FALSE(TYKO_releaseMutex());

  TYKO_stop();
  EXPECT_EQ(TYKO_getEngineState(), TYKO_ENGINE_STATE_STOPPED);
  EXPECT_FALSE(isUserInteractionOn());
  EXPECT_EQ(commitCount(TYKO_STORAGE_TYPE_TREE), 0u);
  restart();
}

TEST_F(EngineTest, AfterAFailedStartNothingReachesTheEngine) {
  EXPECT_EQ(TYKO_triggerDMSession("./DMAcc/A", nullptr, nullptr, 0, nullptr), TYKO_ERR_OK);
  EXPECT_EQ(engine.start(), TYKO_ERR_STORAGE_OPEN_FAILED);
  EXPECT_EQ(engine.start(treeFile()), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_cancelSession(), TYKO_ERR_INVALID_CALL);
  run();
  EXPECT_THAT(logText(), HasSubstr("The request of type 3 is refused: the engine has not started"));
  EXPECT_THAT(sessionReports(), ElementsAre(aborted(TYKO_SESSION_TYPE_DM, TYKO_ERR_INVALID_CALL)));
  TYKO_registerCPObserver(nullptr);

  refuseUserInteraction();
  EXPECT_EQ(engine.restart(), TYKO_ERR_UNSPECIFIED);
}

TEST_F(EngineTest, TriggerBeforeTheStartCannotTouchTheStoredTree) {
  setStoredItem(TYKO_STORAGE_TYPE_TREE, "not read yet");
  TYKO_triggerDMSession("./DMAcc/A", nullptr, nullptr, 0, nullptr);
  run();
  EXPECT_THAT(sessionReports(), ElementsAre(aborted(TYKO_SESSION_TYPE_DM, TYKO_ERR_INVALID_CALL)));
  EXPECT_EQ(storedTree(), "not read yet");
}

// A host waits for the end of what it asked for. A request that cannot start ends as every session of its kind does,
// aborted with its reason's code, and the log says what was missing.
TEST_F(EngineTest, ARequestThatCannotStartEndsAbortedAndSaysWhy) {
  const std::string noAccount =
      treeFile(interiorNode("DMAcc", interiorNode("any", leafNode("Name", "n"))) + leafNode("Url", "http://dl/"));
  const std::string oneAccount = treeFile(interiorNode("DMAcc", interiorNode("a", leafNode("ServerID", "srv"))));
  static const std::string tooLong = "./DMAcc/" + std::string(250, 'a');
  static constexpr uint8_t kNotification[32] = {};
  constexpr char kNoAccount[] = "it names no account, and no child of the accounts' root has its own server id";
  constexpr TYKO_SessionType kDm = TYKO_SESSION_TYPE_DM, kDownload = TYKO_SESSION_TYPE_DOWNLOAD;
  const struct Case {
    const char* name;
    const std::string& tree;
    TYKO_Error (*request)();
    SessionReport end;
    const char* line;
  } cases[] = {
      {"DM session", noAccount, [] { return TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr); },
       aborted(kDm, TYKO_ERR_NODE_MISSING), kNoAccount},
      {"report", noAccount, [] { return TYKO_triggerReportSession("./Run", 200, nullptr, "t", "c", nullptr); },
       aborted(kDm, TYKO_ERR_NODE_MISSING), kNoAccount},
      {"generic alerts", noAccount,
       [] {
         return TYKO_triggerMultipleGenericAlertsSession(
             nullptr, [](TYKO_SessionContext*) -> TYKO_GenericAlert* { return nullptr; }, nullptr);
       },
       aborted(kDm, TYKO_ERR_NODE_MISSING), kNoAccount},
      {"notification", noAccount,
       [] { return TYKO_triggerNIADMSession(kNotification, sizeof kNotification, nullptr, nullptr); },
       aborted(kDm, TYKO_ERR_NODE_MISSING), kNoAccount},
      {"download", noAccount, [] { return TYKO_triggerDLSession("./Url", nullptr, nullptr, nullptr); },
       aborted(kDownload, TYKO_ERR_NODE_MISSING), kNoAccount},
      {"download from a missing node", oneAccount,
       [] { return TYKO_triggerDLSession("./None", nullptr, nullptr, nullptr); },
       aborted(kDownload, TYKO_ERR_NODE_MISSING), "The request of type 5 is refused: its URL node cannot be read"},
      {"account path too long", oneAccount,
       [] { return TYKO_triggerDMSession((tooLong + "a").c_str(), nullptr, nullptr, 0, nullptr); },
       aborted(kDm, TYKO_ERR_BUFFER_OVERFLOW), "its account path is too long"},
  };
  for (const Case& c : cases) {
    engine.destroy();
    engine.create();
    start(c.tree);
    takeSessionReports();
    clearLog();
    ASSERT_EQ(c.request(), TYKO_ERR_OK) << c.name;
    run();
    EXPECT_THAT(takeSessionReports(), ElementsAre(c.end)) << c.name;
    EXPECT_THAT(errorLines(), ElementsAre(HasSubstr(c.line))) << c.name;
  }
}

TEST_F(EngineTest, StartTakesTheDebugFlagsFromTheLogLevels) {
  const std::pair<int32_t, HUX_DebugFlags> cases[] = {{0, 0},      {5, 0x1},    {6, 0x4},   {7, 0x2},
                                                      {8, 0x200},  {9, 0x10},   {10, 0x40}, {11, 0x80},
                                                      {12, 0x100}, {13, 0x400}, {14, 0x800}};
  for (const auto& [component, flags] : cases) {
    engine.create();
    TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_DEBUG);
    TYKO_UTL_Logger_setComponentLevel(component, TYKO_LOG_VERBOSE);
    start();
    EXPECT_EQ(*TYKO_CORE_HUXContext_getDebugData(), flags) << component;
    engine.destroy();
  }
}

class RoutingTest : public EngineTest {
 protected:
  static TYKO_Error route(HUX_TRG_Type inType, const char* inAccount = nullptr) {
    TRG_Data trigger = triggerOf(inType);
    trigger.account = inAccount;
    return TRG_HUX_run(&trigger);
  }

  // The block that the machines would get, or nothing when the trigger is dropped.
  static std::optional<TrgInfo> infoFor(HUX_TRG_Type inType, const char* inAccount = nullptr) {
    static std::optional<TrgInfo> seen;
    static constexpr HUX_VTable kSpy = {TYKO_Config_getDMAccRoot, [](TrgInfo* ioInfo) {
                                          if (DmUpdateVersion(ioInfo) == TYKO_ERR_OK) seen = *ioInfo;
                                          return TYKO_ERR_NOT_ALLOWED;
                                        }};
    HUX_Context_setVTable(&kSpy);
    route(inType, inAccount);
    HUX_Context_setVTable(nullptr);
    return std::exchange(seen, std::nullopt);
  }

  static std::string accountFor(HUX_TRG_Type inType, const char* inAccount = nullptr) {
    const std::optional<TrgInfo> info = infoFor(inType, inAccount);
    return info ? info->account : "dropped";
  }

  const std::string bothLayouts =
      treeFile(interiorNode("DMAcc", interiorNode("New", leafNode("ServerID", "new"))) +
               interiorNode("SyncML", interiorNode("DMAcc", interiorNode("Old", leafNode("ServerId", "old")))));
};

TEST_F(RoutingTest, WithoutAnAccountOnlySessionsThatNeedOneAreDropped) {
  start();
  for (const HUX_TRG_Type type : {2, 3, 5}) EXPECT_EQ(route(type), TYKO_ERR_NODE_MISSING) << type;
  for (const HUX_TRG_Type type : {1, 101, 102, 103, 201, 202, 203, 301, 302, 303, 304})
    EXPECT_EQ(accountFor(type), "") << type;
}

TEST_F(RoutingTest, AnswersTriggersThatNoMachineOwns) {
  start();
  for (const HUX_TRG_Type type : {101, 102, 103, 203}) EXPECT_EQ(route(type), TYKO_ERR_OK) << type;
  for (const HUX_TRG_Type type : {301, 302, 303, 304}) EXPECT_EQ(route(type), TYKO_ERR_INVALID_STATE) << type;
  EXPECT_EQ(route(HUX_TRG_RESERVED), TYKO_ERR_UNKNOWN_TRIGGER);
  EXPECT_EQ(TRG_HUX_run(nullptr), TYKO_ERR_INVALID_CALL);

  EXPECT_EQ(route(HUX_TRG_CMD_SUSPEND), TYKO_ERR_OK);
  EXPECT_EQ(route(HUX_TRG_CMD_SUSPEND), TYKO_ERR_INVALID_STATE);
  EXPECT_EQ(route(HUX_TRG_CMD_CANCEL), TYKO_ERR_SUSPENDED);
  EXPECT_EQ(route(HUX_TRG_CMD_RESUME), TYKO_ERR_OK);
  EXPECT_EQ(route(HUX_TRG_CMD_RESUME), TYKO_ERR_INVALID_STATE);
  EXPECT_THAT(sessionReports(), ElementsAre());
}

TEST_F(RoutingTest, FindsTheDefaultAccountOfTheVersionInForce) {
  start(bothLayouts);
  EXPECT_EQ(accountFor(HUX_TRG_INIT_DM_CLIENT), "./DMAcc/New");
  TYKO_Config_setDMVersion(TYKO_DM_VERSION_112);
  EXPECT_EQ(accountFor(HUX_TRG_INIT_DM_CLIENT), "./SyncML/DMAcc/Old");
  TYKO_Config_setDMVersion(5);  // not taken: the version in force stays
  EXPECT_EQ(accountFor(HUX_TRG_INIT_DM_CLIENT), "./SyncML/DMAcc/Old");

  engine.destroy();
  engine.create();
  TYKO_Config_setDMAccSingle(1);
  TYKO_Config_setDMAccRoot("./Only");
  start();
  EXPECT_EQ(accountFor(HUX_TRG_INIT_DM_CLIENT), "./Only");
}

// Whoever may write below a root can put anything beside the accounts; only a child with its own server id leaf is one.
TEST_F(RoutingTest, TheDefaultAccountIsTheFirstChildThatIsAnAccount) {
  const std::string account = leafNode("ServerID", "srv") + leafNode("ServerId", "srv");
  const auto noAccounts = [&](const std::string& inSuffix) {
    return leafNode("Note" + inSuffix, "1") + interiorNode("Empty" + inSuffix) +
           interiorNode("Deeper" + inSuffix, interiorNode("Ext", account)) +
           interiorNode("Interior" + inSuffix, interiorNode("ServerID") + interiorNode("ServerId"));
  };
  start(treeFile(interiorNode("DMAcc", leafNode("ServerID", "srv") + noAccounts("1") + interiorNode("First", account) +
                                           noAccounts("2") + interiorNode("Second", account) + noAccounts("3")) +
                 interiorNode("SyncML", interiorNode("DMAcc", leafNode("ServerId", "srv") + noAccounts("1") +
                                                                  interiorNode("Old", account) + noAccounts("2")))));
  std::string firstInOrder;
  for (const TREE_Node* node = TREE_findNode("./DMAcc")->firstChild; firstInOrder.empty(); node = node->nextSibling) {
    const std::string_view name = node->name.get();
    if (name == "First" || name == "Second") firstInOrder = name;
  }
  EXPECT_EQ(accountFor(HUX_TRG_INIT_DM_CLIENT), "./DMAcc/" + firstInOrder);
  TYKO_Config_setDMVersion(TYKO_DM_VERSION_112);
  EXPECT_EQ(accountFor(HUX_TRG_INIT_DM_CLIENT), "./SyncML/DMAcc/Old");

  engine.destroy();
  engine.create();
  start(treeFile(interiorNode("DMAcc", leafNode("ServerID", "srv") + noAccounts(""))));
  for (const HUX_TRG_Type type : {2, 3, 5}) EXPECT_EQ(route(type), TYKO_ERR_NODE_MISSING) << type;
  EXPECT_EQ(accountFor(HUX_TRG_BOOTSTRAP), "");
}

TEST_F(RoutingTest, RefusesAnAccountPathThatDoesNotFit) {
  start(treeFile(interiorNode("DMAcc", interiorNode(std::string(248, 'a'), leafNode("ServerID", "srv")))));
  const std::string longest(255, 'a');
  EXPECT_EQ(accountFor(HUX_TRG_INIT_DM_CLIENT, longest.c_str()), longest);
  EXPECT_EQ(route(HUX_TRG_INIT_DM_CLIENT, (longest + "a").c_str()), TYKO_ERR_BUFFER_OVERFLOW);
  EXPECT_EQ(route(HUX_TRG_INIT_DM_CLIENT), TYKO_ERR_BUFFER_OVERFLOW);
  EXPECT_EQ(accountFor(HUX_TRG_CMD_CANCEL), "");
}

TEST_F(RoutingTest, NamedAccountSwitchesTheVersionBeforeItsSessionStarts) {
  start(bothLayouts);
  EXPECT_EQ(infoFor(HUX_TRG_INIT_DM_CLIENT, "./SyncML/DMAcc/Old")->version, 11);
  EXPECT_STREQ(SESS_Context_getProtoPcdata(), "DM/1.1");
  EXPECT_STREQ(SESS_Context_getVersionPcdata(), "1.1");
  EXPECT_EQ(TYKO_Config_getDMVersion(), TYKO_DM_VERSION_112);

  EXPECT_EQ(infoFor(HUX_TRG_INIT_DM_CLIENT, "./DMAcc/New")->version, 12);
  EXPECT_STREQ(SESS_Context_getProtoPcdata(), "DM/1.2");
  EXPECT_EQ(TYKO_Config_getDMVersion(), TYKO_DM_VERSION_12);
}

TEST_F(RoutingTest, VersionStaysForSteeringTriggersAFirstBootstrapAndWhenExclusive) {
  start();
  TYKO_Config_setDMVersion(TYKO_DM_VERSION_112);
  EXPECT_EQ(infoFor(HUX_TRG_COMM_RECVD)->version, 11);
  EXPECT_EQ(infoFor(HUX_TRG_MMI_USER_SELECT, "./DMAcc/New")->version, 11);
  EXPECT_EQ(infoFor(HUX_TRG_BOOTSTRAP)->version, 11);
  EXPECT_EQ(TYKO_Config_getDMVersion(), TYKO_DM_VERSION_112);

  engine.destroy();
  engine.create();
  TYKO_Config_setDMAccountConfiguration(TYKO_DM_VERSION_12, nullptr, 1, 0);
  start();
  EXPECT_EQ(infoFor(HUX_TRG_INIT_DM_CLIENT, "./SyncML/DMAcc/Old")->version, 12);
}

TEST_F(RoutingTest, FirstBootstrapWaitsForItsPinAndEndsWithACancelOrTheStop) {
  const auto askForPin = [] {
    const TYKO_BootCallbacks callbacks = {[](uint32_t*, void*) { return TYKO_ERR_OK; }, nullptr, nullptr};
    const uint8_t message[] = {1};
    TYKO_triggerBootstrapSession(nullptr, HUX_BOOT_PROFILE_WAP, TRG_SEC_USERPIN, std::string(40, '0').c_str(), message,
                                 1, &callbacks, nullptr, nullptr);
    run();
    EXPECT_THAT(takeSessionReports(), ElementsAre(started(TYKO_SESSION_TYPE_BOOTSTRAP)));
  };
  start();
  askForPin();
  TYKO_notifyUserPinSet("1234", true);
  run();
  EXPECT_THAT(takeSessionReports(), ElementsAre(aborted(TYKO_SESSION_TYPE_BOOTSTRAP, TYKO_ERR_BOOT_AUTH_FAILED)));
  askForPin();
  TYKO_cancelSession();
  run();
  EXPECT_THAT(takeSessionReports(), ElementsAre(aborted(TYKO_SESSION_TYPE_BOOTSTRAP, TYKO_ERR_SESSION_STOPPED)));
  askForPin();
  TYKO_stop();
  EXPECT_THAT(takeSessionReports(), ElementsAre(aborted(TYKO_SESSION_TYPE_BOOTSTRAP, TYKO_ERR_SESSION_STOPPED)));
}

}  // namespace
}  // namespace tyko::test
