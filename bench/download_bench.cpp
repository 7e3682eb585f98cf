// Downloads: time against curl, and the heap.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <sstream>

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
// What one fetch of the large object may take, although it takes a few seconds.
constexpr std::chrono::seconds kFetchLimit{300};

int gOutput = -1;

TYKO_Error writeToFile(const TYKO_DD*, uint32_t inOffset, const uint8_t* inData, uint32_t inLength,
                       TYKO_SessionContext*) {
  return pwrite(gOutput, inData, inLength, inOffset) == static_cast<ssize_t>(inLength) ? TYKO_ERR_OK
                                                                                       : TYKO_ERR_UNSPECIFIED;
}

TYKO_Error discard(const TYKO_DD*, uint32_t, const uint8_t*, uint32_t, TYKO_SessionContext*) { return TYKO_ERR_OK; }

// Empty when the download completed, else how it ended.
std::string downloadFailure(const std::string& inUrl, TYKO_DLWriterFunc inWriter) {
  TestEngine engine;
  engine.create();
  TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_ERROR);
  runDownload(engine, inUrl, nullptr, inWriter);
  const std::vector<SessionReport> reports = takeSessionReports();
  if (reports == std::vector{started(TYKO_SESSION_TYPE_DOWNLOAD), completed(TYKO_SESSION_TYPE_DOWNLOAD)}) return {};
  std::ostringstream failure;
  failure << "the native download ended ";
  if (reports.empty()) failure << "unheard";
  if (!reports.empty()) failure << reports.back();
  return failure.str();
}

// The seconds that a fetch took, or what went wrong.
struct Fetched {
  double seconds = 0;
  std::string failure;
};

// Fetches the object into `inCopy`.
using Fetch = Fetched (*)(const Nginx& inServer, const std::filesystem::path& inCopy);

// `inWork` gives what went wrong, or an empty text.
Fetched wallTime(const std::function<std::string()>& inWork) {
  const auto start = std::chrono::steady_clock::now();
  std::string failure = inWork();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), std::move(failure)};
}

// Runs the program to its end, or kills it at the limit. Gives what went wrong, with what the program said last, or
// an empty text.
std::string runToItsEnd(const std::vector<std::string>& inCommand, const std::filesystem::path& inOutput) {
  std::filesystem::remove(inOutput);
  const pid_t child = startProgram(inCommand, inOutput);
  const int exit = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd exited{.fd = exit, .events = POLLIN};
  const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kFetchLimit);
  const bool hasEnded = exit >= 0 && poll(&exited, 1, static_cast<int>(limit.count())) == 1;
  if (!hasEnded) kill(child, SIGKILL);
  int status = -1;
  waitpid(child, &status, 0);
  if (exit >= 0) close(exit);
  const std::string name = std::filesystem::path(inCommand[0]).filename();
  if (!hasEnded) return name + " did not end within " + std::to_string(kFetchLimit.count()) + " s, and was killed";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  // Its last words, past any stack trace.
  std::string said;
  std::istringstream lines(readFile(inOutput));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '\t') said = line;
  }
  return name + " failed: " + said;
}

Fetched withCurl(const Nginx& inServer, const std::filesystem::path& inCopy) {
  return wallTime([&] {
    return runToItsEnd({"curl", "-sSf", "--noproxy", "*", "-o", inCopy, inServer.url("/package.bin")},
                       inServer.folder() / "curl.out");
  });
}

Fetched natively(const Nginx& inServer, const std::filesystem::path& inCopy) {
  return wallTime([&] {
    resetPlatform();
    useRealSockets();
    gOutput = open(inCopy.c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string failure = downloadFailure(inServer.url("/package.dd"), writeToFile);
    const bool isWritten = close(gOutput) == 0;
    return isWritten || !failure.empty() ? failure : std::string("the copy was not written");
  });
}

// Each time in a new JVM with default options, so the compiler's warm-up counts. The JVM's start does not. Each time
// on a new device too, which has yet to be given its account.
Fetched throughJava(const Nginx& inServer, const std::filesystem::path& inCopy) {
  static int devices = 0;
  const std::filesystem::path seconds = inServer.folder() / "seconds";
  const std::string limit = std::to_string(kFetchLimit.count() - kFetchLimit.count() / 10);
  std::string failure = runToItsEnd(
      {JAVA_PROGRAM, "-Djava.library.path=" JAVA_LIBRARY_PATH, "-cp", JAVA_CLASS_PATH, "TimedDownload",
       inServer.folder() / ("device" + std::to_string(++devices)), inServer.url("/package.dd"), inCopy, seconds, limit},
      inServer.folder() / "java.out");
  if (!failure.empty()) return {0, std::move(failure)};
  return {std::stod(readFile(seconds)), {}};
}

Timed fetching(const Nginx& inServer, Fetch inFetch) {
  return [&inServer, inFetch](benchmark::State& ioState) {
    const std::filesystem::path copy = inServer.folder() / "copy";
    for (auto _ : ioState) {
      std::filesystem::remove(copy);
      const Fetched fetched = inFetch(inServer, copy);
      if (!fetched.failure.empty()) return ioState.SkipWithError(fetched.failure.c_str());
      if (std::filesystem::file_size(copy) != kLargeSize) return ioState.SkipWithError("the copy has the wrong size");
      ioState.SetIterationTime(fetched.seconds);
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
  return downloadFailure(kDescriptorUrl, discard).empty() ? std::optional(heapUse().peakBytes) : std::nullopt;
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
