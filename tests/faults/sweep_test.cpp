// Whole runs, from the engine's creation to its destruction, with the n-th call of the platform failing, for every n.
#include "engine_fixture.h"
#include "test_dm_server.h"
#include "test_download.h"
#include "test_provisioning.h"
#include "test_provisioning_host.h"
#include "tyko_utl_error.h"

namespace tyko::test {
namespace {

// One whole run to be swept. The type is what the session reports are expected to carry, and
// isWbxml reaches the engine's configuration in SweepTest::start. A scenario with no check has its
// stored tree compared with the trees before and after an undisturbed run.
struct Scenario {
  TYKO_SessionType type;
  std::function<void(DmServer&)> request;                 // on a started engine
  std::function<void(const DmServer&, bool)> check = {};  // on the stored tree; without one it must be all or nothing
  bool isWbxml = false;
};

// The first answer is a 401 with a fresh nonce, so the commands come only after the client has
// been challenged. Their order, replace, add, get, is the order in which checkChanges reads the
// status codes.
void scriptChanges(DmServer& ioServer) {
  ioServer.auth = ServerAuth::kHmac;
  ioServer.script({{.headerStatus = 401, .challenge = dm::challenge("syncml:auth-MAC", "fresh")},
                   {dm::replace("./Settings/Mode", "2") + dm::add("./Settings/New", "x") + dm::get("./DevInfo/Man")}});
}

// Each command is stored wholly or not at all, and after a completed session just as the server was told.
void checkChanges(const DmServer& inServer, bool inIsCompleted) {
  auto settings = leavesBelow("./Settings");
  const bool isReplaced = settings["Mode"] == "2";
  const bool isAdded = settings.contains("New");
  EXPECT_TRUE(isReplaced || settings["Mode"] == "1");
  EXPECT_TRUE(!isAdded || settings["New"] == "x");
  EXPECT_EQ(leavesBelow("./DevInfo")["DevId"], kDeviceId);
  // An interrupted session may have ended before its statuses reached the server, so only the
  // whole-or-nothing rule above applies to it.
  if (!inIsCompleted) return;
  const std::vector<int> codes = inServer.codes();
  ASSERT_GE(codes.size(), 3u);
  // A command can fail inside a session that still completes. If the add fails, New must be absent
  // and codes[1] must differ from 200, while the replace may still stand with codes[0] at 200.
  EXPECT_EQ(isReplaced, codes[0] == 200);
  EXPECT_EQ(isAdded, codes[1] == 200);
  EXPECT_EQ(inServer.results().size(), codes[2] == 200 ? 1u : 0u);
}

// The trigger's result is ignored because the injected fault may hit that very call; the run is
// entered either way.
Scenario session(bool inIsWbxml) {
  const auto request = [](DmServer& ioServer) {
    scriptChanges(ioServer);
    TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr);
    TYKO_run();
  };
  return {TYKO_SESSION_TYPE_DM, request, checkChanges, inIsWbxml};
}

Scenario notification() {
  // The message is encoded when the scenario is made, before a fault plan is armed, so its own
  // allocations are not among the calls counted.
  const auto request = [message = Notification{kServerId, kServerSecret, kServerNonce}.encode()](DmServer& ioServer) {
    scriptChanges(ioServer);
    // The go-ahead is given only for a notification that was delivered. If it fails, the engine is
    // stopped before the run is entered.
    if (deliverNotification(message) && TYKO_notifyNIASessionProceed() != TYKO_ERR_OK) TYKO_stop();
    TYKO_run();
  };
  return {TYKO_SESSION_TYPE_DM, request, checkChanges};
}

// The MAC is computed once, in the capture, for the same PIN that the request passes on. There is
// no check, so a fault must leave the tree either untouched or fully bootstrapped.
Scenario bootstrap(HUX_BootProfile inProfile, const std::string& inMessage) {
  return {TYKO_SESSION_TYPE_BOOTSTRAP, [=, mac = bootstrapMac("1234", inMessage)](DmServer&) {
            BootHost().run(inProfile, inMessage, TRG_SEC_USERPIN, mac.c_str());
          }};
}

// Both lambdas hold their own copy of the package, as they outlive this call. It is served inside
// the request because each run resets the platform first.
Scenario download() {
  const std::string object = packageBytes(10000);
  const auto request = [=](DmServer&) {
    servePackage(object);
    TYKO_triggerDLSession(kUrlNode, nullptr, nullptr, nullptr);
    TYKO_run();
  };
  const auto check = [=](const DmServer&, bool inIsCompleted) {
    // Only a completed download promises the package. The descriptor's address must survive in the
    // tree in either case.
    EXPECT_TRUE(!inIsCompleted || storedPackage() == object);
    EXPECT_EQ(leavesBelow(".")["PackageUrl"], kDescriptorUrl);
  };
  return {TYKO_SESSION_TYPE_DOWNLOAD, request, check};
}

// A row holds a function and not a Scenario, so that messages are encoded when the test's fixture
// is built and not during static initialization.
struct Row {
  const char* name;
  Scenario (*make)();
};

const Row kRows[] = {
    {"XmlSession", [] { return session(false); }},
    {"WbxmlSession", [] { return session(true); }},
    {"Notification", notification},
    {"Dm12Bootstrap",
     [] { return bootstrap(HUX_BOOT_PROFILE_PLAIN, PlainBootstrap{dm12AccountItems("./DMAcc/new")}.encode()); }},
    {"Dm112Bootstrap",
     [] {
       return bootstrap(HUX_BOOT_PROFILE_PLAIN, PlainBootstrap{dm112AccountItems("./SyncML/DMAcc/new"), true}.encode());
     }},
    {"WapBootstrap", [] { return bootstrap(HUX_BOOT_PROFILE_WAP, provisioningWbxml({w7Application()})); }},
    {"Download", download},
};

// The plan is a function that returns a shared object, which two rows below use with different
// settings. With andLater, the calls after the n-th fail too.
struct Fault {
  const char* name;
  FaultPlan& (*plan)();
  bool andLater = false;
};

const Fault kFaults[] = {{"Allocation", allocationFaults},
                         {"AllLaterAllocations", allocationFaults, true},
                         {"Storage", storageFaults},
                         {"Connection", connectionFaults}};

class SweepTest : public ::testing::TestWithParam<std::tuple<Row, Fault>> {
 protected:
  // hasFired tells the sweep whether the n-th call was reached at all. storedTree stays empty if
  // the tree cannot be loaded again.
  struct Outcome {
    bool hasFired = false;
    bool isCompleted = false;
    std::string storedTree;
  };

  SweepTest() {
    TreeFile tree = deviceTree(DmVersion::k12);
    addAccount(tree, DmVersion::k112);
    treeText = tree.leaf(kUrlNode, kDescriptorUrl).text();
  }

  TYKO_Error start(TestEngine& ioEngine) const {
    TYKO_TRY(ioEngine.create());
    TYKO_Config_setDMVersion(TYKO_DM_VERSION_12);
    TYKO_TRY(TYKO_Config_setEncodeWBXMLMsg(scenario.isWbxml));
    return ioEngine.start(treeText);
  }

  // With 0, nothing fails.
  Outcome runFailing(uint64_t inNth) const {
    // The tree is put straight into storage and the server and engine objects exist before the
    // heap is counted, so the balance below covers only what the engine does from its creation to
    // its destruction.
    resetPlatform();
    setStoredItem(TYKO_STORAGE_TYPE_TREE, treeText);
    DmServer server;
    TestEngine engine;
    const int64_t blocks = heapUse().blocks;
    // Armed only now, so that call 1 is the first one made by the engine's creation and not one of
    // the setup's.
    fault.plan().failNth(inNth, fault.andLater);
    if (start(engine) == TYKO_ERR_OK) scenario.request(server);
    // Kept from before the destruction, to show below that destroying the engine adds no report of
    // its own.
    const std::vector<SessionReport> reports = sessionReports();
    engine.destroy();
    Outcome outcome{fault.plan().fired(), !reports.empty() && reports.back() == completed(scenario.type), {}};
    // Disarmed after fired() is read and before the reload, which must succeed for the tree to be
    // judged.
    fault.plan().disarm();

    EXPECT_EQ(heapUse().blocks, blocks);
    EXPECT_EQ(openItemCount(), 0);
    EXPECT_EQ(openConnections(), 0);
    EXPECT_EQ(sessionReports(), reports) << "only the engine's end has ended the session";
    // Three histories are allowed: no report, a lone abort, or a start followed by one end whose
    // error matches its state.
    if (!reports.empty() && !(reports.size() == 1 && reports[0].state == TYKO_SESSION_STATE_ABORTED)) {
      const TYKO_Error error = reports.back().error;
      EXPECT_THAT(reports,
                  ::testing::ElementsAre(started(scenario.type), error == TYKO_ERR_OK ? completed(scenario.type)
                                                                                      : aborted(scenario.type, error)));
    }
    // Started without a text, the engine loads what the run left in storage.
    if (engine.start() != TYKO_ERR_OK) {
      ADD_FAILURE() << "the stored tree does not load";
      return outcome;
    }
    outcome.storedTree = describeTree();
    if (scenario.check) scenario.check(server, outcome.isCompleted);
    return outcome;
  }

  // Describes the tree through a loaded engine, as runFailing does, so that the two strings can be
  // compared.
  std::string initialTree() const {
    TestEngine engine;
    EXPECT_EQ(start(engine), TYKO_ERR_OK);
    return describeTree();
  }

  const Scenario scenario = std::get<Row>(GetParam()).make();
  const Fault fault = std::get<Fault>(GetParam());
  std::string treeText;
};

// Seven rows by four faults make 28 tests, with names such as XmlSessionAllocation.
INSTANTIATE_TEST_SUITE_P(, SweepTest, ::testing::Combine(::testing::ValuesIn(kRows), ::testing::ValuesIn(kFaults)),
                         [](const auto& inInfo) {
                           return std::string(std::get<0>(inInfo.param).name) + std::get<1>(inInfo.param).name;
                         });

TEST_P(SweepTest, EndsCleanlyWhicheverCallFails) {
  const std::string before = initialTree();
  const Outcome untouched = runFailing(0);
  ASSERT_TRUE(untouched.isCompleted);
  // If an undisturbed run left the tree as it was, the all-or-nothing comparison below would hold
  // whatever happened.
  ASSERT_TRUE(scenario.check || untouched.storedTree != before);

  int runs = 0;
  // The sweep needs no count of calls beforehand. If a run makes three, runs 1 to 3 fire and run 4
  // does not, which ends the loop with runs at 4. A failure ends it early, so the trace names the
  // first bad call.
  for (bool more = true; more && !HasFailure();) {
    SCOPED_TRACE(++runs);
    const Outcome outcome = runFailing(static_cast<uint64_t>(runs));
    more = outcome.hasFired;
    if (!scenario.check) {
      // A run may complete in spite of its fault, and then it must store exactly what the
      // undisturbed run stored.
      EXPECT_EQ(outcome.storedTree, outcome.isCompleted ? untouched.storedTree : before);
    }
  }
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace tyko::test
