// A host with many threads. The thread sanitizer is the main judge.
#include <thread>

#include "engine_fixture.h"
#include "test_dm_server.h"
#include "tyko/tree.h"

namespace tyko::test {
namespace {

// The result is ignored, since a request may well come while another session is under way.
void request() { TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr); }

void answer() { user().notifyConfirmationResult(true); }

// Results are ignored because two threads run this at once and may add or delete the same scratch
// node under each other.
void useTree() {
  uint32_t value = 0;
  TYKO_Tree_replaceStringValue("./Settings/Mode", "3");
  TYKO_Tree_getUintValue("./Settings/Mode", &value);
  TYKO_Tree_addInteriorNode("./Scratch", nullptr);
  TYKO_Tree_writeToPersistentStorage();
  TYKO_Tree_deleteNode("./Scratch");
}

TEST(ThreadsTest, RequestsTreeCallsAndAnswersMeetSessionsAndAStop) {
  // Stopping at the first to the fifth screen makes the stop meet the sessions at different
  // points.
  for (int screensBeforeStop = 1; screensBeforeStop <= 5; ++screensBeforeStop) {
    resetPlatform();
    // The callers are paced by the sessions: in a free loop they would starve the host thread of the engine mutex.
    WakeUp work, enoughShown, asked, turns[4];
    const auto wakeCallers = [&] {
      for (WakeUp& turn : turns) turn.signal();
    };
    DmServer server;
    serve(kServerOrigin, [&](const Request& inRequest) {
      // A request without a Status opens a session, so each session gets the question and the
      // replace anew.
      if (!parseXml(inRequest.body()).has("SyncBody/Status")) {
        server.script({{dm::alert(1101, {"", "Go on?"}) + dm::replace("./Settings/Mode", "2")}});
      }
      wakeCallers();
      return server.answer(inRequest);
    });
    std::atomic<int> shown = 0;
    std::atomic<bool> isOver = false;
    onScreen([&](const Screen&) {
      asked.signal();
      wakeCallers();
      // Compared with == so that the signal is given once, however many screens follow.
      if (++shown == screensBeforeStop) enoughShown.signal();
      return TYKO_MMI_OK;
    });

    TestEngine engine;
    ASSERT_EQ(engine.create(&work), TYKO_ERR_OK);
    ASSERT_EQ(TYKO_Config_setEncodeWBXMLMsg(false), TYKO_ERR_OK);
    TYKO_Config_setDMVersion(TYKO_DM_VERSION_12);
    ASSERT_EQ(engine.start(deviceTree(DmVersion::k12).text()), TYKO_ERR_OK);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      // Runs the engine at each wake-up until TYKO_run returns something other than OK, as it must
      // after the stop for the join to end.
      do work.wait();
      while (TYKO_run() == TYKO_ERR_OK);
    });
    const auto addCaller = [&](WakeUp& ioTurn, void (*inCalls)()) {
      threads.emplace_back([&isOver, &ioTurn, inCalls] {
        while (!isOver) {
          ioTurn.wait();
          inCalls();
        }
      });
    };
    addCaller(asked, answer);
    // Turns 0 and 2 request sessions, 1 and 3 use the tree.
    for (size_t i = 0; i < std::size(turns); ++i) addCaller(turns[i], i % 2 == 0 ? request : useTree);
    wakeCallers();
    enoughShown.wait();
    TYKO_stop();
    // Set before the last signals. A caller woken earlier could still read false, wait again and
    // never be joined.
    isOver = true;
    work.signal();
    asked.signal();
    wakeCallers();
    for (std::thread& thread : threads) thread.join();

    const std::vector<SessionReport> reports = sessionReports();
    // Starts at even places and ends at odd ones mean that sessions never overlap and that the
    // stop has also ended the last one.
    EXPECT_EQ(reports.size() % 2, 0u);
    for (size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i].state == TYKO_SESSION_STATE_STARTED, i % 2 == 0);
    EXPECT_EQ(openConnections(), 0);
    EXPECT_EQ(engine.restart(), TYKO_ERR_OK);
  }
}

}  // namespace
}  // namespace tyko::test
