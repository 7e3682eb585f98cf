#include <gmock/gmock.h>

#include "test_platform.h"

namespace {

// Gives every test a fresh platform, and fails a test that leaves blocks on the engine's heap.
class PlatformListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    tyko::test::resetPlatform();
    blocksBefore_ = tyko::test::heapUse().blocks;
  }

  void OnTestEnd(const testing::TestInfo&) override {
    EXPECT_EQ(tyko::test::heapUse().blocks - blocksBefore_, 0) << "blocks leaked";
  }

  int64_t blocksBefore_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new PlatformListener);
  return RUN_ALL_TESTS();
}
