#pragma once

#include "engine_fixture.h"
#include "test_download.h"
#include "tyko_downloader.h"

namespace tyko::test {

constexpr TYKO_SessionType kDownload = TYKO_SESSION_TYPE_DOWNLOAD;

// The scripted servers offer `object` until a test says otherwise.
class DownloadTest : public EngineTest {
 protected:
  // What download() gives while the download is live.
  static constexpr TYKO_Error kNotEnded = -1;

  DownloadTest() { servePackage(object); }
  ~DownloadTest() override { EXPECT_EQ(openConnections(), 0); }

  // Runs a download on a new engine, as far as it goes. The storage stays as the last one left it.
  TYKO_Error download(const std::string& inUrl = kDescriptorUrl) {
    engine.destroy();
    takeSessionReports();
    EXPECT_EQ(engine.create(), TYKO_ERR_OK);
    configure();
    EXPECT_EQ(runDownload(engine, inUrl, prompt, writer), TYKO_ERR_OK);
    return result();
  }

  static TYKO_Error result() {
    const std::vector<SessionReport> reports = sessionReports();
    if (reports == std::vector{started(kDownload)}) return kNotEnded;
    const TYKO_Error error = reports.empty() ? kNotEnded : reports.back().error;
    // A request that is refused as it is taken ends without a start.
    if (reports == std::vector{aborted(kDownload, error)}) return error;
    EXPECT_THAT(reports, testing::ElementsAre(started(kDownload),
                                              error == TYKO_ERR_OK ? completed(kDownload) : aborted(kDownload, error)));
    return error;
  }

  // For the next case of a table.
  void startOver() {
    engine.destroy();
    resetPlatform();
    servePackage(object);
    configure = [] {};
    prompt = nullptr;
    writer = nullptr;
  }

  static void serveDescriptor(const std::string& inText) { serveAlways(kDescriptorUrl, descriptorReply(inText)); }
  static void serveAlways(const char* inUrl, const Reply& inReply) {
    serve(inUrl, [inReply](const Request&) { return inReply; });
  }

  static std::vector<Request> requestsTo(const std::string& inUrl) {
    std::vector<Request> requests = sentRequests();
    std::erase_if(requests, [&](const Request& inRequest) { return inRequest.url != inUrl; });
    return requests;
  }

  // The body of the last install notification, or the empty text.
  static std::string notified() {
    const std::vector<Request> posts = requestsTo(kNotifyUrl);
    return posts.empty() ? "" : posts.back().body();
  }

  // Leaves the storage as a download does that ended after these bytes.
  void storePart(const std::string& inBytes, const char* inValidator = " \"v1\"", const char* inUrl = kObjectUrl) {
    engine.create();
    setStoredPackage(inBytes);
    ASSERT_EQ(TYKO_Downloader_setResumeInfo(static_cast<uint32_t>(inBytes.size()), inValidator, inUrl), TYKO_ERR_OK);
  }

  static bool hasRecord() { return storedItem(TYKO_STORAGE_TYPE_RESUME).has_value(); }

  // Spares a failure the printing of both.
  static testing::AssertionResult stored(const std::string& inBytes) {
    const std::string package = storedPackage();
    return testing::AssertionResult(package == inBytes) << package.size() << " bytes stored of " << inBytes.size();
  }

  const std::string object = packageBytes(12000);
  std::function<void()> configure = [] {};
  TYKO_DLPromptFunc prompt = nullptr;
  TYKO_DLWriterFunc writer = nullptr;
};

}  // namespace tyko::test
