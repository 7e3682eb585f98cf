/*
 * Collects the table's rows in one shared list, then measures and prints them one at a time. Rows
 * add themselves while static objects are initialised; main then narrows the list by name, and
 * printRow runs each remaining measurement and holds it against its limit. Rows that compare times
 * can use timeRatio, which runs two functions in turn under Google Benchmark and gathers their
 * times in a BestTime for each. The exit status is 0 when all targets are met, 1 when one is
 * missed and 2 when no name matches.
 */
#include "bench_table.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "test_platform.h"

namespace tyko::bench {
namespace {

constexpr int kRounds = 5;
// Google Benchmark raises the iterations until a run measures at least this long, so a function
// that takes longer by itself runs once per round.
constexpr double kSecondsPerRound = 0.1;

struct Entry {
  std::string name;
  double atMost;
  std::string unit;
  // Called from printRow, not at registration, so a row that main filters out costs nothing.
  std::function<Figure()> measure;
};

std::vector<Entry>& entries() {
  // Built on first use, because the order in which source files initialise their rows is
  // unspecified. The order of rows from different files is therefore not fixed either.
  static std::vector<Entry> all;
  return all;
}

// Prints nothing, and keeps the best time that it is told.
struct BestTime : benchmark::BenchmarkReporter {
  explicit BestTime(Clock inClock) : clock(inClock) {}

  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& inRuns) override {
    for (const Run& run : inRuns) {
      if (run.error_occurred) error = run.error_message;
      const double total = clock == Clock::kCpu ? run.cpu_accumulated_time : run.real_accumulated_time;
      // The times are totals over the run: 0.12 s for 40 iterations counts as 0.003 s.
      seconds = std::min(seconds, total / static_cast<double>(run.iterations));
    }
  }

  Clock clock;
  double seconds = std::numeric_limits<double>::infinity();
  std::optional<std::string> error;
};

void runRound(const Timed& inTimed, BestTime& ioBest) {
  auto* registered = benchmark::RegisterBenchmark("round", inTimed)->MinTime(kSecondsPerRound);
  if (ioBest.clock == Clock::kManual) registered->UseManualTime();
  test::setHeapMetered(false);
  benchmark::RunSpecifiedBenchmarks(&ioBest, ".");
  test::setHeapMetered(true);
  // The filter "." matches any registered name, so without this the next round would run this
  // function again and mix its time into the other BestTime.
  benchmark::ClearRegisteredBenchmarks();
}

std::string timeText(double inSeconds) {
  char text[32];
  // 0.0004 s becomes "400.0 us", while exactly 0.001 s becomes "1.0 ms".
  const bool isShort = inSeconds < 1e-3;
  std::snprintf(text, sizeof text, "%.1f %s", inSeconds * (isShort ? 1e6 : 1e3), isShort ? "us" : "ms");
  return text;
}

// Whether the target is met.
bool printRow(const Entry& inEntry, int inNameWidth) {
  test::resetPlatform();
  const Figure figure = inEntry.measure();
  // A value equal to the limit passes; a missing one or a NaN does not.
  const bool met = figure.value && *figure.value <= inEntry.atMost;
  const char* unit = inEntry.unit.c_str();
  std::printf("%-*s ", inNameWidth, inEntry.name.c_str());
  if (figure.value) {
    std::printf("%8.2f %-3s", *figure.value, unit);
  } else {
    std::printf("%12s", "failed");
  }
  std::printf(" %8g %-3s  %-6s  %s\n", inEntry.atMost, unit, met ? "ok" : "MISSED", figure.detail.c_str());
  std::fflush(stdout);
  return met;
}

}  // namespace

Row::Row(std::string inName, double inAtMost, std::string inUnit, std::function<Figure()> inMeasure) {
  entries().push_back({std::move(inName), inAtMost, std::move(inUnit), std::move(inMeasure)});
}

Figure timeRatio(const Timed& inOurs, const Timed& inReference, Clock inClock) {
  BestTime ours(inClock);
  BestTime reference(inClock);
  for (int round = 0; round < kRounds; ++round) {
    runRound(inOurs, ours);
    runRound(inReference, reference);
    if (const auto& error = ours.error ? ours.error : reference.error) return {std::nullopt, *error};
  }
  // Best times of 1.8 ms and 2.0 ms give 0.90: below 1, `inOurs` is the faster.
  return {ours.seconds / reference.seconds, timeText(ours.seconds) + " / " + timeText(reference.seconds)};
}

Timed libxml2Reading(std::string inXml) {
  // The function owns the text, so it can run after the caller's string is gone.
  return [xml = std::move(inXml)](benchmark::State& ioState) {
    for (auto _ : ioState) {
      xmlDoc* document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NOWARNING);
      if (document == nullptr) return ioState.SkipWithError("libxml2 refused the text");
      xmlFreeDoc(document);
    }
  };
}

}  // namespace tyko::bench

// With an argument, measures only the rows whose names hold it; when none does, names them all and fails.
int main(int inCount, char** inArguments) {
  auto& rows = tyko::bench::entries();
  if (inCount > 1) {
    const std::string_view word = inArguments[1];
    const auto lacksWord = [&](const auto& inRow) { return inRow.name.find(word) == std::string::npos; };
    if (std::all_of(rows.begin(), rows.end(), lacksWord)) {
      std::fprintf(stderr, "No figure's name holds \"%s\". The figures:\n", inArguments[1]);
      for (const auto& row : rows) std::fprintf(stderr, "  %s\n", row.name.c_str());
      return 2;
    }
    std::erase_if(rows, lacksWord);
  }
  int nameWidth = 0;
  for (const auto& row : rows) nameWidth = std::max(nameWidth, static_cast<int>(row.name.size()));

  std::printf("%-*s %12s %12s\n", nameWidth, "Figure", "Measured", "At most");
  bool allMet = !rows.empty();
  // With && in place of &=, the rows after a miss would not be measured.
  for (const auto& row : rows) allMet &= tyko::bench::printRow(row, nameWidth);
  return allMet ? 0 : 1;
}
