// The engine as tests, fuzz targets and benchmarks drive it: without a host thread, so all work happens inside
// TYKO_run and TYKO_stop on the calling thread.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tyko/engine.h"
#include "tyko/session.h"

namespace tyko::test {

// One call of the session-state observer.
struct SessionReport {
  TYKO_SessionType type;
  TYKO_SessionState state;
  TYKO_Error error = TYKO_ERR_OK;

  bool operator==(const SessionReport&) const = default;
};

std::ostream& operator<<(std::ostream& ioStream, const SessionReport& inReport);

constexpr SessionReport started(TYKO_SessionType inType) { return {inType, TYKO_SESSION_STATE_STARTED}; }
constexpr SessionReport completed(TYKO_SessionType inType) { return {inType, TYKO_SESSION_STATE_COMPLETED}; }
constexpr SessionReport aborted(TYKO_SessionType inType, TYKO_Error inError) {
  return {inType, TYKO_SESSION_STATE_ABORTED, inError};
}

// The reports of every TestEngine since the last reset or take.
std::vector<SessionReport> sessionReports();
std::vector<SessionReport> takeSessionReports();

// A tree file whose root, which grants everything to everybody, has these children in the file's own markup.
std::string treeFile(const std::string& inChildren = "");

// Such markup for a node with all access types. Name and value go in as they are.
std::string interiorNode(const std::string& inName, const std::string& inChildren = "");
std::string leafNode(const std::string& inName, const std::string& inValue, const std::string& inFormat = "chr");

// Destroys the engine at the end of its scope. Nothing here insists on success, so it also serves under injected
// faults.
class TestEngine {
 public:
  TestEngine() = default;
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;
  ~TestEngine() { destroy(); }

  // Creates the engine, unless this has done so already, and has its session reports recorded. Settings come next.
  TYKO_Error create(void* inWakeUp = nullptr);

  // Creates it if need be, and starts it on that tree file, or on the stored one.
  TYKO_Error start(const std::string& inTreeFile);
  TYKO_Error start();

  // A new engine, with default settings, on what the old one left in storage.
  TYKO_Error restart();

  void destroy();

 private:
  bool exists_ = false;
};

}  // namespace tyko::test
