// Downloads: time against curl, and the heap.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "bench_table.h"
#include "test_download.h"
#include "test_platform.h"
#include "test_servers.h"
#include "tyko/log.h"

namespace tyko::bench {
namespace {

using namespace test;

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kLargeSize = 256 * kMiB;

int gOutput = -1;

TYKO_Error writeToFile(const TYKO_DD*, uint32_t inOffset, const uint8_t* inData, uint32_t inLength,
                       TYKO_SessionContext*) {
  return pwrite(gOutput, inData, inLength, inOffset) == static_cast<ssize_t>(inLength) ? TYKO_ERR_OK
                                                                                       : TYKO_ERR_UNSPECIFIED;
}

TYKO_Error discard(const TYKO_DD*, uint32_t, const uint8_t*, uint32_t, TYKO_SessionContext*) { return TYKO_ERR_OK; }

bool completesDownload(const std::string& inUrl, TYKO_DLWriterFunc inWriter) {
  TestEngine engine;
  engine.create();
  TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_ERROR);
  runDownload(engine, inUrl, nullptr, inWriter);
  return takeSessionReports() ==
         std::vector{started(TYKO_SESSION_TYPE_DOWNLOAD), completed(TYKO_SESSION_TYPE_DOWNLOAD)};
}

// Times a fetch into a new file, by the clock on the wall.
Timed fetching(const std::filesystem::path& inCopy, std::function<bool()> inFetch) {
  return [=](benchmark::State& ioState) {
    for (auto _ : ioState) {
      std::filesystem::remove(inCopy);
      const auto start = std::chrono::steady_clock::now();
      const bool fetched = inFetch();
      ioState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (!fetched || std::filesystem::file_size(inCopy) != kLargeSize) return ioState.SkipWithError("a fetch failed");
    }
  };
}

Figure timeAgainstCurl() {
  const Nginx nginx("location /notify { return 204; }");
  const std::filesystem::path copy = nginx.folder() / "copy";
  writeFile(nginx.folder() / "package.bin", packageBytes(kLargeSize));
  writeFile(nginx.folder() / "package.dd", descriptor(kLargeSize, nginx.url("/package.bin"), nginx.url("/notify")));
  const auto withTyko = [&] {
    resetPlatform();
    useRealSockets();
    gOutput = open(copy.c_str(), O_WRONLY | O_CREAT, 0600);
    const bool fetched = completesDownload(nginx.url("/package.dd"), writeToFile);
    return close(gOutput) == 0 && fetched;
  };
  const auto withCurl = [&] {
    int status = -1;
    waitpid(startProgram({"curl", "-sf", "--noproxy", "*", "-o", copy, nginx.url("/package.bin")}, "/dev/null"),
            &status, 0);
    return status == 0;
  };
  return timeRatio(fetching(copy, withTyko), fetching(copy, withCurl), Clock::kManual);
}

// The engine's peak for an object that comes with its length, or as one chunk.
std::optional<int64_t> peakHeap(size_t inSize, bool inIsChunked) {
  resetPlatform();
  servePackage("");
  serve(kDescriptorUrl, [=](const Request&) { return descriptorReply(descriptor(inSize)); });
  char start[100];
  std::snprintf(start, sizeof start,
                inIsChunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n%zx\r\n"
                            : "HTTP/1.1 200 OK\r\nContent-Length: %zu\r\n\r\n",
                inSize);
  serve(kObjectUrl, [&](const Request&) {
    return Reply{.bytes = start, .more = [left = inSize / kMiB]() mutable {
                   return left-- > 0 ? std::string(kMiB, 'x') : "\r\n0\r\n\r\n";
                 }};
  });
  return completesDownload(kDescriptorUrl, discard) ? std::optional(heapUse().peakBytes) : std::nullopt;
}

Figure heapGrowth(bool inIsChunked) {
  const auto small = peakHeap(kMiB, inIsChunked), large = peakHeap(kLargeSize, inIsChunked);
  if (!small || !large) return {std::nullopt, "a download failed"};
  return {static_cast<double>(*large - *small), std::to_string(*large) + " B - " + std::to_string(*small) + " B"};
}

const Row kTime{"Download 256 MiB natively, against curl", 1.5, "x", timeAgainstCurl};
const Row kHeap{"Download heap, 256 MiB less 1 MiB", 0, "B", [] { return heapGrowth(false); }};
const Row kChunkHeap{"Download heap, the same in one chunk", 0, "B", [] { return heapGrowth(true); }};

}  // namespace
}  // namespace tyko::bench
