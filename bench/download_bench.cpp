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

// Fetches the object into `inCopy`, and gives the seconds that it took; none when it failed.
using Fetch = std::optional<double> (*)(const Nginx& inServer, const std::filesystem::path& inCopy);

std::optional<double> wallTime(const std::function<bool()>& inWork) {
  const auto start = std::chrono::steady_clock::now();
  if (!inWork()) return std::nullopt;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool succeeds(const std::vector<std::string>& inCommand) {
  int status = -1;
  waitpid(startProgram(inCommand, "/dev/null"), &status, 0);
  return status == 0;
}

std::optional<double> withCurl(const Nginx& inServer, const std::filesystem::path& inCopy) {
  return wallTime([&] {
    return succeeds({"curl", "-sf", "--noproxy", "*", "-o", inCopy, inServer.url("/package.bin")});
  });
}

std::optional<double> natively(const Nginx& inServer, const std::filesystem::path& inCopy) {
  return wallTime([&] {
    resetPlatform();
    useRealSockets();
    gOutput = open(inCopy.c_str(), O_WRONLY | O_CREAT, 0600);
    const bool fetched = completesDownload(inServer.url("/package.dd"), writeToFile);
    return close(gOutput) == 0 && fetched;
  });
}

// Each time in a new JVM with default options, so the compiler's warm-up counts. The JVM's start does not.
std::optional<double> throughJava(const Nginx& inServer, const std::filesystem::path& inCopy) {
  const std::filesystem::path seconds = inServer.folder() / "seconds";
  if (!succeeds({JAVA_PROGRAM, "-Djava.library.path=" JAVA_LIBRARY_PATH, "-cp", JAVA_CLASS_PATH, "TimedDownload",
                 inServer.folder() / "device", inServer.url("/package.dd"), inCopy, seconds})) {
    return std::nullopt;
  }
  return std::stod(readFile(seconds));
}

Timed fetching(const Nginx& inServer, Fetch inFetch) {
  return [&inServer, inFetch](benchmark::State& ioState) {
    const std::filesystem::path copy = inServer.folder() / "copy";
    for (auto _ : ioState) {
      std::filesystem::remove(copy);
      const std::optional<double> seconds = inFetch(inServer, copy);
      if (!seconds || std::filesystem::file_size(copy) != kLargeSize) return ioState.SkipWithError("a fetch failed");
      ioState.SetIterationTime(*seconds);
    }
  };
}

Figure timeAgainstCurl(Fetch inFetch) {
  const Nginx nginx("location /notify { return 204; }");
  writeFile(nginx.folder() / "package.bin", packageBytes(kLargeSize));
  writeFile(nginx.folder() / "package.dd", descriptor(kLargeSize, nginx.url("/package.bin"), nginx.url("/notify")));
  return timeRatio(fetching(nginx, inFetch), fetching(nginx, withCurl), Clock::kManual);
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

const Row kTime{"Download 256 MiB natively, against curl", 1.5, "x", [] { return timeAgainstCurl(natively); }};
const Row kJavaTime{"Download 256 MiB through Java, against curl", 3, "x", [] { return timeAgainstCurl(throughJava); }};
const Row kHeap{"Download heap, 256 MiB less 1 MiB", 0, "B", [] { return heapGrowth(false); }};
const Row kChunkHeap{"Download heap, the same in one chunk", 0, "B", [] { return heapGrowth(true); }};

}  // namespace
}  // namespace tyko::bench
