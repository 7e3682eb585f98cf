// Whatever tree file loads must be saved in a form that loads again and is saved the same, and nothing may leak.
#include <cstdlib>
#include <string>

#include "test_engine.h"
#include "test_platform.h"
#include "test_storage.h"
#include "tree.h"

using namespace tyko::test;

namespace {

void require(bool inHolds) {
  if (!inHolds) std::abort();
}

std::string save() {
  require(TREE_write() == TYKO_ERR_OK);
  return *storedItem(TYKO_STORAGE_TYPE_TREE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  resetPlatform();
  const int64_t blocksBefore = heapUse().blocks;
  TestEngine engine;
  require(engine.create() == TYKO_ERR_OK);
  setStoredItem(TYKO_STORAGE_TYPE_TREE, std::string(inData, inData + inSize));
  if (TREE_read() == TYKO_ERR_OK) {
    const std::string first = save();
    require(TREE_read() == TYKO_ERR_OK);
    require(save() == first);
  }
  engine.destroy();
  require(heapUse().blocks == blocksBefore && openItemCount() == 0);
  return 0;
}
