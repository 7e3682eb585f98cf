/*
 * Runs downloads over real sockets against an nginx server, once for each entry of a table of
 * modes. The constructor publishes the object and its descriptor, dieHalfway leaves a partial
 * download behind, and the fetches after it must continue that object or end with its replacement
 * complete. Tests steer a download through writer and configure.
 */
#include <chrono>

#include "download_fixture.h"
#include "test_servers.h"
#include "tyko/platform_package.h"

namespace tyko::test {
namespace {

using namespace std::chrono_literals;

struct Mode {
  const char* name;
  void (*configure)();
  const char* path;
  const char* condition;
};

constexpr Mode kModes[] = {
    {"Standard", [] {}, "/package.dd", "If-Match"},
    {"IfRange", [] { TYKO_Config_setIfRangeInsteadOfIfMatch(1); }, "/package.dd", "If-Range"},
    {"Alternative", [] { TYKO_RUK_create(); }, "/package.bin", "If-Unmodified-Since"},
};

void PrintTo(const Mode& inMode, std::ostream* ioStream) { *ioStream << inMode.name; }

class NginxDownloadTest : public DownloadTest, public testing::WithParamInterface<Mode> {
 protected:
  static constexpr uint32_t kSize = 300000;

  NginxDownloadTest() {
    useRealSockets();
    configure = GetParam().configure;
    writeFile(nginx.folder() / "package.dd", descriptor(kSize, nginx.url("/package.bin"), nginx.url("/notify")));
    publish(first, -1h);
  }

  // nginx makes its validators of the file's time, in whole seconds.
  void publish(const std::string& inBytes, std::chrono::hours inFromNow) {
    const std::filesystem::path path = nginx.folder() / "package.bin";
    writeFile(path, inBytes);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + inFromNow);
  }

  // Leaves the storage as a process does that dies halfway, between storing a piece and recording it.
  void dieHalfway() {
    // Each piece is written, but the first one at offset 150000 or beyond reports failure, so the
    // storage then holds bytes of a piece that was not accepted.
    writer = [](const TYKO_DD*, uint32_t inOffset, const uint8_t* inData, uint32_t inLength, TYKO_SessionContext*) {
      TYKO_Client_PL_Dlpkg_writeChunk(nullptr, inOffset, inData, inLength);
      return inOffset < kSize / 2 ? TYKO_ERR_OK : TYKO_ERR_UNSPECIFIED;
    };
    ASSERT_EQ(fetch(), TYKO_ERR_UNSPECIFIED);
    writer = nullptr;
  }

  TYKO_Error fetch() { return download(nginx.url(GetParam().path)); }

  void expectResume() {
    dieHalfway();
    const size_t reportsBefore = progressReports().size();
    EXPECT_EQ(fetch(), TYKO_ERR_OK);
    EXPECT_TRUE(stored(first));
    EXPECT_FALSE(hasRecord());
    EXPECT_GT(progressReports().at(reportsBefore + 1).current, kSize / 2) << "it began again";
    EXPECT_TRUE(requestsTo(nginx.url("/package.bin")).back().field(GetParam().condition));
  }

  Nginx nginx{"location /notify { return 204; }"};
  const std::string first = packageBytes(kSize, 1), second = packageBytes(kSize, 2);
};

TEST_P(NginxDownloadTest, ResumesWhereItDied) { expectResume(); }

TEST_P(NginxDownloadTest, ResumesThroughAProxy) {
  const Tinyproxy proxy;
  // This replaces the function set by the constructor, so it has to call the mode's own one
  // itself.
  configure = [&] {
    GetParam().configure();
    TYKO_Config_setDLProxy(proxy.url().c_str());
    TYKO_Config_setDLProxyAuthentication(TYKO_HTTP_AUTH_BASIC, Tinyproxy::kUser, Tinyproxy::kPassword);
  };
  expectResume();
  EXPECT_EQ(sentRequests().back().proxy, proxy.url());
}

TEST_P(NginxDownloadTest, NeverMixesAnObjectWithItsReplacement) {
  // The first object is dated one hour back, so 1h makes the replacement newer and -2h makes it
  // older. By its date alone the older one would still satisfy If-Unmodified-Since.
  for (const auto timeOfReplacement : {1h, -2h}) {
    publish(first, -1h);
    dieHalfway();
    publish(second, timeOfReplacement);
    // If-Range makes a server answer with the whole new object instead of a 412. That fetch must
    // stop with nothing but old bytes stored; the next one brings the replacement.
    if (GetParam().condition == std::string_view("If-Range")) {
      EXPECT_EQ(fetch(), TYKO_ERR_DL_OBJECT_CHANGED);
      EXPECT_TRUE(first.starts_with(storedPackage()));
    }
    EXPECT_EQ(fetch(), TYKO_ERR_OK);
    EXPECT_TRUE(stored(second));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, NginxDownloadTest, testing::ValuesIn(kModes), testing::PrintToStringParamName());

}  // namespace
}  // namespace tyko::test
