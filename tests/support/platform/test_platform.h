// The test platform's heap, clock, log and wake-up, and what its other services share. All of it may be used from
// any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tyko::test {

// Puts every service back as it was at the start of the process. The test runner calls it before each test.
void resetPlatform();

// A service keeps one of these at namespace scope to take part in resetPlatform().
struct OnPlatformReset {
  explicit OnPlatformReset(void (*inReset)());
};

// A service's state behind its own mutex: gState.lock()->field.
template <typename T>
class Guarded {
 public:
  struct Locked {
    std::unique_lock<std::mutex> lock;
    T* value;

    T* operator->() const { return value; }
    T& operator*() const { return *value; }
  };

  Locked lock() { return {std::unique_lock(mutex_), &value_}; }

 private:
  std::mutex mutex_;
  T value_{};
};

// Counts the calls of one kind and fails a chosen one.
class FaultPlan {
 public:
  // The n-th call from now fails, counting from 1; with `inAndLater` so does every call after it.
  void failNth(uint64_t inNth, bool inAndLater = false);
  void disarm() { failNth(0); }

  // Whether the chosen call has come.
  bool fired() const { return nth_ != 0 && calls_ >= nth_; }
  uint64_t calls() const { return calls_; }

  // For the service: counts a call and says whether it must fail.
  bool nextCallFails();

 private:
  std::atomic<uint64_t> calls_{0};
  std::atomic<uint64_t> nth_{0};
  std::atomic<bool> andLater_{false};
};

FaultPlan& allocationFaults();
FaultPlan& storageFaults();
FaultPlan& connectionFaults();

// Calls `inRun` with the plan's first call failing, then its second, and so on until a run gets through untouched.
template <typename Run>
void forEachFault(FaultPlan& ioPlan, Run inRun) {
  for (uint64_t nth = 1, more = true; more; ++nth) {
    ioPlan.failNth(nth);
    inRun();
    more = ioPlan.fired();
  }
  ioPlan.disarm();
}

// What the engine holds of TYKO_PL_malloc, in bytes as it asked for them.
struct HeapUse {
  int64_t blocks;
  int64_t bytes;
  int64_t peakBytes;
};

HeapUse heapUse();
void resetHeapPeak();

// While the heap is not metered, new blocks are neither counted nor failed. For timing: counting costs more than
// malloc.
void setHeapMetered(bool inMetered);

// Stops the engine's clock at that time; with nothing, it follows the real one again.
void setClock(std::optional<uint32_t> inSeconds);

// Reading the clock fails until it is set again.
void breakClock();

struct LogRecord {
  int priority;
  std::string tag;
  std::string text;
};

// The records since the last reset or clear. With TYKO_TEST_LOG set in the environment they are printed as well.
std::vector<LogRecord> logRecords();
std::string logText();
// The texts of the error records among them.
std::vector<std::string> errorLines();
void clearLog();

// The wake-up object for TYKO_create.
class WakeUp {
 public:
  void signal();
  uint64_t signalCount() const;

  // Blocks until a signal has come since the last wait.
  void wait();

 private:
  mutable std::mutex mutex_;
  std::condition_variable signalled_;
  uint64_t count_ = 0;
  uint64_t seen_ = 0;
};

}  // namespace tyko::test
