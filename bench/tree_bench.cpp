// Loading and saving large trees.
#include "bench_table.h"
#include "test_engine.h"
#include "test_storage.h"
#include "tree.h"

namespace tyko::bench {
namespace {

constexpr int kChildrenPerParent = 100;
constexpr int kLarge = 100000;
constexpr int kSmall = kLarge / 10;

// The markup of a node among `inCount`, numbered level by level from the root's 0.
std::string nodeMarkup(int inNumber, int inCount) {
  const int firstChild = inNumber * kChildrenPerParent + 1;
  const std::string name = inNumber == 0 ? "." : "Node" + std::to_string(inNumber);
  if (firstChild >= inCount) return test::leafNode(name, "value " + std::to_string(inNumber));
  std::string children;
  for (int child = firstChild; child < std::min(firstChild + kChildrenPerParent, inCount); ++child) {
    children += nodeMarkup(child, inCount);
  }
  return test::interiorNode(name, children);
}

// As the engine itself writes it. Empty when it cannot.
std::string savedTree(int inNodeCount) {
  test::TestEngine engine;
  const std::string file = "<huxtree><version>1.02</version>" + nodeMarkup(0, inNodeCount) + "</huxtree>";
  if (engine.start(file) != TYKO_ERR_OK || TREE_write() != TYKO_ERR_OK) return "";
  return *test::storedItem(TYKO_STORAGE_TYPE_TREE);
}

// Each load first frees the last one's tree, as the reference frees its document.
Timed repeating(TYKO_Error (*inOperation)(), int inNodeCount) {
  return [inOperation, file = savedTree(inNodeCount)](benchmark::State& ioState) {
    test::TestEngine engine;
    if (engine.start(file) != TYKO_ERR_OK) ioState.SkipWithError("the engine did not start");
    for (auto _ : ioState) {
      if (inOperation() != TYKO_ERR_OK) ioState.SkipWithError("the tree's operation failed");
    }
  };
}

Figure growth(TYKO_Error (*inOperation)()) {
  return timeRatio(repeating(inOperation, kLarge), repeating(inOperation, kSmall));
}

const Row kLoad{"Load a tree of 100,000 nodes, against libxml2", 1.0, "x",
                [] { return timeRatio(repeating(TREE_read, kLarge), libxml2Reading(savedTree(kLarge))); }};
const Row kLoadGrowth{"Load a tree of ten times the nodes", 15.0, "x", [] { return growth(TREE_read); }};
const Row kSaveGrowth{"Save a tree of ten times the nodes", 15.0, "x", [] { return growth(TREE_write); }};

}  // namespace
}  // namespace tyko::bench
