// What the engine takes of a handset's memory and flash.
#include <filesystem>

#include "bench_table.h"
#include "test_dm_server.h"
#include "test_engine.h"
#include "test_platform.h"

namespace tyko::bench {
namespace {

constexpr double kKiB = 1024;

// The target leaves out the tree. This one is small, so it is simply counted too.
Figure sessionHeap() {
  constexpr size_t kRounds = 5;
  test::DmServer server;
  server.script(std::vector<test::ServerMessage>(
      kRounds, {test::dm::get("./DevInfo/DevId") + test::dm::replace("./Settings/Mode", "2")}));
  const std::string file = test::deviceTree(test::DmVersion::k12).text();
  test::TestEngine engine;
  if (engine.start(file) != TYKO_ERR_OK) return {{}, "the engine did not start"};
  test::resetHeapPeak();
  TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr);
  TYKO_run();
  if (server.results().size() != kRounds || test::sessionReports().back() != test::completed(TYKO_SESSION_TYPE_DM)) {
    return {{}, "the session failed"};
  }
  return {static_cast<double>(test::heapUse().peakBytes) / kKiB, "the whole engine, with a small tree"};
}

Figure librarySize() {
  const auto bytes = std::filesystem::file_size(STRIPPED_LIBRARY);
  return {static_cast<double>(bytes) / kKiB, std::to_string(bytes) + " bytes"};
}

const Row kHeap{"Peak heap in a DM session", 64, "KiB", sessionHeap};
const Row kSize{"Stripped libtyko.so", 512, "KiB", librarySize};

}  // namespace
}  // namespace tyko::bench
