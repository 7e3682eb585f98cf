// A session's use of memory, and what becomes of it when the platform fails.
#include "session_fixture.h"
#include "tyko/tree.h"

namespace tyko::test {
namespace {

using ::testing::Each;

class ResourcesTest : public DialectTest {
 protected:
  // A challenge, an HMAC from the server, changes, and a value that goes out in chunks.
  std::vector<ServerMessage> busyScript() {
    server.auth = ServerAuth::kHmac;
    server.nonce = valueOf(account.serverNonce);
    return {{.headerStatus = 401, .challenge = dm::challenge("syncml:auth-MAC", "fresh")},
            {dm::replace("./Settings/Mode", "2") + dm::add("./New/Leaf", "x") + dm::get("./Big")}};
  }

  // Runs one session on a new engine with the plan's n-th call failing, for every n.
  void sweep(FaultPlan& ioPlan, const std::function<std::vector<ServerMessage>()>& inScript,
             const std::function<void(TYKO_Error)>& inCheck) {
    startDevice();
    for (uint64_t nth = 1, fired = true; fired && !HasFailure(); ++nth) {
      SCOPED_TRACE(nth);
      setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
      restartDevice();
      server.script(inScript());
      ASSERT_EQ(TYKO_triggerReportSession("./Run", 200, nullptr, "type", "job", nullptr), TYKO_ERR_OK);
      ioPlan.failNth(nth);
      run();
      fired = ioPlan.fired();
      ioPlan.disarm();
      inCheck(finishSession());
    }
  }

  void sweepBusySession(FaultPlan& ioPlan) {
    tree.leaf("./Big", std::string(3500, 'x'));
    const auto check = [this](TYKO_Error inResult) {
      const std::vector<int> codes = server.codes();
      restartDevice();
      if (inResult != TYKO_ERR_OK) return;
      // What the server was told is what the device has stored.
      ASSERT_GE(codes.size(), 3u);
      EXPECT_EQ(valueOf("./Settings/Mode"), codes[0] == 200 ? "2" : "1");
      EXPECT_EQ(valueOf("./New/Leaf"), codes[1] == 200 ? "x" : "(missing)");
      EXPECT_EQ(valueOf(account.serverNonce), server.nonce);
      size_t received = 0;
      for (const Element& chunk : server.results()) received += chunk["Data"].text.size();
      EXPECT_EQ(received, codes[2] == 200 ? 3500u : 0u);
    };
    sweep(
        ioPlan, [this] { return busyScript(); }, check);
  }
};
TYKO_TEST_IN_DIALECTS(ResourcesTest, kBothVersions);

TEST_P(ResourcesTest, AnyAllocationMayFail) { sweepBusySession(allocationFaults()); }

TEST_P(ResourcesTest, AnyStorageCallMayFail) { sweepBusySession(storageFaults()); }

TEST_P(ResourcesTest, AnyConnectionCallMayFail) { sweepBusySession(connectionFaults()); }

TEST_P(ResourcesTest, ALackOfMemoryNeverLetsAWeakerServerIn) {
  const bool isDm112 = dialect.version == DmVersion::k112;
  tree.leaf(isDm112 ? "./Ext/MinServerAuth" : account.account + "/AppAuth/APPSRV/AAuthType", "DIGEST");
  const auto script = [] { return std::vector<ServerMessage>(2, {dm::remove("./Settings")}); };
  sweep(allocationFaults(), script, [](TYKO_Error inResult) {
    EXPECT_NE(inResult, TYKO_ERR_OK);
    EXPECT_TRUE(TYKO_Tree_nodeExists("./Settings"));
  });
}

TEST_P(ResourcesTest, NeedsAtMost64KiBBesidesTheTree) {
  tree.leaf("./Big", std::string(10000, 'x'));
  for (int i = 0; i < 5; ++i) tree.leaf("./DevInfo/Ext/Leaf" + std::to_string(i), "value");
  startDevice();
  const int64_t idle = heapUse().bytes;

  // A message that is full of commands makes the most records.
  std::vector<ServerMessage> script = busyScript();
  std::string& gets = script.emplace_back().commands;
  for (int i = 0; i < (dialect.isWbxml ? 80 : 22); ++i) gets += dm::get("./DevInfo/Man");
  resetHeapPeak();
  ASSERT_EQ(runSession(script), TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), Each(200));
  RecordProperty("peakBytes", static_cast<int>(heapUse().peakBytes - idle));
  EXPECT_LE(heapUse().peakBytes - idle, 64 * 1024);
}

}  // namespace
}  // namespace tyko::test
