// What the tests of the server's commands share.
#pragma once

#include "session_fixture.h"
#include "tyko/inbox.h"
#include "tyko/log.h"
#include "tyko/tree.h"

namespace tyko::test {

inline constexpr char kMode[] = "./Settings/Mode";
inline constexpr char kMissing[] = "(missing)";

// A device with room for long messages, and with a node "./Run" that can be executed.
class CommandTest : public DialectTest {
 protected:
  struct Case {
    const char* name;
    std::string commands;
    std::vector<int> codes;
  };

  static constexpr char kRun[] = "./Run";

  CommandTest() {
    tree.leaf(kRun, "");
    allowLongMessages();
  }

  // A session for each case, in order.
  void expectCodes(const std::vector<Case>& inCases) {
    for (const Case& c : inCases) EXPECT_EQ(codesOf(c.commands), c.codes) << c.name;
  }

  // Starts the device. An Exec of kRun then goes into `executed` and returns `execResult`.
  void handleExec() {
    startDevice();
    const auto handler = [](void* inTest, const void* inData, uint32_t inSize, const char* inCorrelator) {
      auto& test = *static_cast<CommandTest*>(inTest);
      test.executed.emplace_back(inSize != 0 ? static_cast<const char*>(inData) : "", inSize);
      if (inCorrelator != nullptr) test.executed.back().append(" for ").append(inCorrelator);
      return test.execResult;
    };
    ASSERT_EQ(TYKO_Tree_registerExecute(kRun, handler, this), TYKO_ERR_OK);
  }

  // For the next session, objects whose Type begins with "urn:mo" belong at "./Apps/New".
  void provideInbox() {
    startDevice();
    ASSERT_EQ(HUX_TRG_registerMO("urn:mo", [](const char*) { return "./Apps/New"; }), TYKO_ERR_OK);
  }

  static std::string propertyOf(const char* inPath, const char* inName) {
    char text[200];
    uint32_t length = sizeof text;
    return TYKO_Tree_getProperty(inPath, inName, text, &length) == TYKO_ERR_OK ? std::string(text, length) : kMissing;
  }

  // The stored tree without the id of the last session, which every session changes.
  static std::string storedNodes() {
    std::string file = storedTree();
    const size_t leaf = file.find("<name>LastSessionID</name>");
    const size_t start = file.find("<value>", leaf);
    if (leaf != std::string::npos && start != std::string::npos)
      file.erase(start, file.find("</value>", start) - start);
    return file;
  }

  // Runs the script on a new device for every allocation of the session, with that one failing. `inCheck` gets the
  // codes that the server saw, filled up with 0 to the length of `inCodes`, which an untouched run must give.
  void sweepAllocations(const std::vector<ServerMessage>& inScript, const std::vector<int>& inCodes,
                        const std::function<void(const std::vector<int>&)>& inCheck) {
    startDevice();
    bool hasFired = true;
    for (uint64_t nth = 1; hasFired && !HasFailure(); ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      renewDevice();
      server.script(inScript);
      ASSERT_EQ(TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr), TYKO_ERR_OK);
      allocationFaults().failNth(nth);
      TYKO_run();
      hasFired = allocationFaults().fired();
      allocationFaults().disarm();

      // An answer that could not be queued leaves the session waiting for the user, who gives up.
      TYKO_cancelSession();
      run();
      std::vector<int> codes = server.codes();
      EXPECT_TRUE(hasFired || codes == inCodes) << ::testing::PrintToString(codes);
      codes.resize(inCodes.size());
      inCheck(codes);
    }
  }

  std::vector<std::string> executed;
  TYKO_Error execResult = TYKO_ERR_OK;

 private:
  static void allowLongMessages() { EXPECT_EQ(TYKO_Config_setMaxMsgSize(20000), TYKO_ERR_OK); }

  void renewDevice() {
    engine.destroy();
    setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
    takeSessionReports();
    executed.clear();
    clearLog();
    restartDevice();
    TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_ERROR);
    handleExec();
    provideInbox();
  }
};

inline std::string sequence(const std::string& inCommands) { return dm::command("Sequence", inCommands); }
inline std::string atomic(const std::string& inCommands) { return dm::command("Atomic", inCommands); }

}  // namespace tyko::test
