/*
 * Puts controllable services between the engine and the real heap, clock and log. With the
 * linker's --wrap option, calls reach the __wrap_ functions, which count, fail or record them and
 * use the __real_ ones for the actual work. Their settings and counters are globals that
 * resetPlatform() restores before it runs the callbacks other services have registered.
 */
#include "test_platform.h"

#include <cstddef>
#include <cstdlib>

#include "tyko/platform_wakeup.h"

extern "C" {
void* __real_TYKO_PL_malloc(size_t inSize);
void __real_TYKO_PL_free(void* inBlock);
int __real_TYKO_PL_getCurrentTime(uint32_t* outSeconds);
void __real_TYKO_PL_writeLog(int inPriority, const char* inTag, const char* inRecord);
}

namespace tyko::test {
namespace {

// Stands before each block, to tell its size when it is freed.
struct alignas(std::max_align_t) BlockHeader {
  size_t size;
  // Kept for each block, because metering may be switched while it lives: freeing it must undo
  // exactly what allocating it counted.
  bool metered;
};

// Both marks are negative, so no time from a uint32_t can equal them.
constexpr int64_t kRealClock = -1;
constexpr int64_t kBrokenClock = -2;

// The counters are relaxed so that they hide no data race from the thread sanitizer.
constexpr auto kRelaxed = std::memory_order_relaxed;

FaultPlan gAllocationFaults, gStorageFaults, gConnectionFaults;
std::atomic<int64_t> gBlocks, gBytes, gPeakBytes;
std::atomic<bool> gHeapMetered{true};
std::atomic<int64_t> gClock{kRealClock};
std::mutex gLogMutex;
std::vector<LogRecord> gLog;

// Created at first use, because OnPlatformReset objects in other files may register before this
// file's globals are initialised.
std::vector<void (*)()>& resets() {
  static std::vector<void (*)()> all;
  return all;
}

void countBlock(int64_t inBlocks, int64_t inBytes) {
  gBlocks.fetch_add(inBlocks, kRelaxed);
  const int64_t bytes = gBytes.fetch_add(inBytes, kRelaxed) + inBytes;
  int64_t peak = gPeakBytes.load(kRelaxed);
  // A failed exchange loads the current peak into `peak`. If this thread has 120 and another has
  // just stored 130, the loop ends and 130 stays.
  while (bytes > peak && !gPeakBytes.compare_exchange_weak(peak, bytes, kRelaxed)) {
  }
}

}  // namespace

OnPlatformReset::OnPlatformReset(void (*inReset)()) { resets().push_back(inReset); }

void resetPlatform() {
  for (FaultPlan* plan : {&gAllocationFaults, &gStorageFaults, &gConnectionFaults}) plan->disarm();
  setHeapMetered(true);
  resetHeapPeak();
  setClock(std::nullopt);
  clearLog();
  for (const auto reset : resets()) reset();
}

void FaultPlan::failNth(uint64_t inNth, bool inAndLater) {
  calls_ = 0;
  andLater_ = inAndLater;
  nth_ = inNth;
}

bool FaultPlan::nextCallFails() {
  // Each call draws its own number, even across threads, so after failNth(3) calls 1 and 2 pass
  // and 3 fails. Call 4 passes unless later ones are to fail too. With nth at 0 calls are counted
  // but none fails.
  const uint64_t call = calls_.fetch_add(1, kRelaxed) + 1;
  const uint64_t nth = nth_.load(kRelaxed);
  return nth != 0 && (call == nth || (call > nth && andLater_.load(kRelaxed)));
}

FaultPlan& allocationFaults() { return gAllocationFaults; }
FaultPlan& storageFaults() { return gStorageFaults; }
FaultPlan& connectionFaults() { return gConnectionFaults; }

HeapUse heapUse() { return {gBlocks, gBytes, gPeakBytes}; }

// The new peak starts at what is still held, not at zero.
void resetHeapPeak() { gPeakBytes = gBytes.load(); }

void setHeapMetered(bool inMetered) { gHeapMetered = inMetered; }

void setClock(std::optional<uint32_t> inSeconds) { gClock = inSeconds ? int64_t{*inSeconds} : kRealClock; }

void breakClock() { gClock = kBrokenClock; }

std::vector<LogRecord> logRecords() {
  const std::lock_guard lock(gLogMutex);
  return gLog;
}

std::vector<std::string> errorLines() {
  constexpr int kErrorPriority = 6;  // as the log sink numbers an error
  std::vector<std::string> lines;
  for (const LogRecord& record : logRecords()) {
    if (record.priority == kErrorPriority) lines.push_back(record.text);
  }
  return lines;
}

std::string logText() {
  std::string text;
  for (const LogRecord& record : logRecords()) text += record.text;
  return text;
}

void clearLog() {
  const std::lock_guard lock(gLogMutex);
  gLog.clear();
}

void WakeUp::signal() {
  const std::lock_guard lock(mutex_);
  ++count_;
  signalled_.notify_all();
}

uint64_t WakeUp::signalCount() const {
  const std::lock_guard lock(mutex_);
  return count_;
}

void WakeUp::wait() {
  std::unique_lock lock(mutex_);
  // Comparing counts keeps a signal that came before the wait. Three signals in advance let one
  // wait through, and the next one blocks.
  signalled_.wait(lock, [this] { return count_ != seen_; });
  seen_ = count_;
}

extern "C" void* __wrap_TYKO_PL_malloc(size_t inSize) {
  const bool metered = gHeapMetered.load(kRelaxed);
  // An unmetered call does not advance the fault plan. The size check keeps the sum below from
  // wrapping to a block that is too small.
  if ((metered && gAllocationFaults.nextCallFails()) || inSize > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto* header = static_cast<BlockHeader*>(__real_TYKO_PL_malloc(sizeof(BlockHeader) + inSize));
  if (header == nullptr) return nullptr;
  *header = {inSize, metered};
  if (metered) countBlock(1, static_cast<int64_t>(inSize));
  // The header's size is a multiple of the strictest standard alignment, so the block behind it is
  // aligned as well.
  return header + 1;
}

extern "C" void __wrap_TYKO_PL_free(void* inBlock) {
  if (inBlock == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(inBlock) - 1;
  if (header->metered) countBlock(-1, -static_cast<int64_t>(header->size));
  __real_TYKO_PL_free(header);
}

extern "C" int __wrap_TYKO_PL_getCurrentTime(uint32_t* outSeconds) {
  const int64_t clock = gClock.load(kRelaxed);
  if (clock == kRealClock) return __real_TYKO_PL_getCurrentTime(outSeconds);
  if (clock == kBrokenClock) return -1;
  *outSeconds = static_cast<uint32_t>(clock);
  return 0;
}

extern "C" void __wrap_TYKO_PL_writeLog(int inPriority, const char* inTag, const char* inRecord) {
  if (std::getenv("TYKO_TEST_LOG") != nullptr) __real_TYKO_PL_writeLog(inPriority, inTag, inRecord);
  const std::lock_guard lock(gLogMutex);
  gLog.push_back({inPriority, inTag, inRecord});
}

}  // namespace tyko::test

bool TYKO_PL_Async_signal(void* inWakeUp) {
  // A null wake-up is allowed, as TestEngine::create() passes one by default, and the signal still
  // succeeds.
  if (inWakeUp != nullptr) static_cast<tyko::test::WakeUp*>(inWakeUp)->signal();
  return true;
}
