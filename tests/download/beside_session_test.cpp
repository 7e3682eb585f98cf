#include "session_fixture.h"
#include "test_download.h"

namespace tyko::test {
namespace {

using testing::ElementsAre;

constexpr TYKO_SessionType kDm = TYKO_SESSION_TYPE_DM, kDownload = TYKO_SESSION_TYPE_DOWNLOAD;

// A download starts while a DM session waits for the user, and waits for its own confirmation. That comes in the middle
// of the session's next exchange, so from then on both have connection events in the queue.
class DownloadBesideSessionTest : public SessionTest {
 protected:
  void runBoth(std::function<void(Reply&)> inEditThirdReply = {}) {
    tree.leaf(kUrlNode, kDescriptorUrl);
    // Despite its name, this is what lets a download request past a running session.
    TYKO_Config_disableSimultaneousSessions();
    beginSession({
        {.commands = dm::alert(1101, {"MINDT=1", "Go on?"})},
        {.commands = dm::get("./Settings/Mode"), .editReply = [](Reply&) { TYKO_notifyDLSessionProceed(); }},
        {.commands = dm::replace("./Settings/Mode", "2"), .editReply = inEditThirdReply},
    });
    TYKO_triggerDLSession(
        kUrlNode, [](const TYKO_DD*, TYKO_SessionContext*) { return false; }, nullptr, nullptr);
    run();
    ASSERT_THAT(takeSessionReports(), ElementsAre(started(kDm), started(kDownload)));
    user().notifyConfirmationResult(true);
    run();
    EXPECT_EQ(openConnections(), 0);
    EXPECT_TRUE(TYKO_isIdle());
  }

  DownloadBesideSessionTest() { servePackage(object); }

  const std::string object = packageBytes(100000);
};

TEST_F(DownloadBesideSessionTest, BothComplete) {
  runBoth();
  EXPECT_THAT(sessionReports(), ElementsAre(completed(kDm), completed(kDownload)));
  EXPECT_EQ(valueOf("./Settings/Mode"), "2");
  EXPECT_TRUE(storedPackage() == object);
}

TEST_F(DownloadBesideSessionTest, TheDownloadOutlivesAnAbortedSession) {
  runBoth([](Reply& outReply) { outReply = httpReply("no", "", 500); });
  EXPECT_THAT(sessionReports(), ElementsAre(aborted(kDm, TYKO_ERR_COMMS_HTTP_ERROR), completed(kDownload)));
  EXPECT_TRUE(storedPackage() == object);
}

TEST_F(DownloadBesideSessionTest, TheSessionOutlivesAnAbortedDownload) {
  serveInOrder(kObjectUrl, {httpReply("", "", 404)});
  runBoth();
  EXPECT_THAT(sessionReports(), ElementsAre(aborted(kDownload, TYKO_ERR_COMMS_HTTP_ERROR), completed(kDm)));
  EXPECT_EQ(valueOf("./Settings/Mode"), "2");
}

TEST_F(DownloadBesideSessionTest, OneCancelEndsBoth) {
  runBoth([](Reply&) { TYKO_cancelSession(); });
  EXPECT_THAT(sessionReports(), ElementsAre(aborted(kDm, TYKO_ERR_CANCELLED), aborted(kDownload, TYKO_ERR_CANCELLED)));
}

}  // namespace
}  // namespace tyko::test
