// The table that scripts/bench prints. A source file in this folder adds its rows at namespace scope:
//
//   const Row kLoad{"Load a tree, against libxml2", 1.0, "x", [] { return timeRatio(loadTree, readWithLibxml2); }};
//   const Row kSize{"Stripped library", 512, "KiB", [] { return Figure{libraryBytes() / 1024.0}; }};
//
// Each row starts on a reset test platform.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>

namespace tyko::bench {

struct Figure {
  std::optional<double> value;  // none when it could not be measured, which misses the target
  std::string detail;           // what it was computed from, or what went wrong
};

struct Row {
  Row(std::string inName, double inAtMost, std::string inUnit, std::function<Figure()> inMeasure);
};

// A Google Benchmark function. It reports a wrong result with SkipWithError.
using Timed = std::function<void(benchmark::State&)>;

enum class Clock {
  kCpu,     // of the calling thread, which other load on the machine disturbs least
  kManual,  // what the function gives to SetIterationTime: for work in other threads or programs
};

// The time that one iteration of `inOurs` takes over that of `inReference`. The two take turns, and the best round of
// each counts.
Figure timeRatio(const Timed& inOurs, const Timed& inReference, Clock inClock = Clock::kCpu);

// The reference for parsing: libxml2 reads the text into a document and frees that.
Timed libxml2Reading(std::string inXml);

}  // namespace tyko::bench
