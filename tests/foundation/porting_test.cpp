#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>

#include "tyko_pl_random.h"
#include "tyko_pl_thread.h"
#include "tyko_utl_error.h"
#include "tyko_utl_mutex.h"
#include "tyko_utl_str.h"

namespace tyko::test {
namespace {

TEST(PortingTest, ReadsNumbersUpToTheFirstBadCharacter) {
  const struct {
    const char* text;
    uint8_t base;
    uint32_t value;
    bool converted;
  } cases[] = {
      {"4294967295", 10, 4294967295, true},
      {"4294967296", 10, 429496729, false},
      {"", 10, 0, false},
      {"12a", 10, 12, false},
      {"-1", 10, 0, false},
      {"007", 10, 7, true},
      {"0x1A2b", 16, 0x1A2B, true},
      {"FFFFFFFF", 16, 0xFFFFFFFF, true},
      {"123456789", 16, 0x23456789, false},
      {"123456789ABC", 16, 0x3456789A, false},
      {"0x", 16, 0, false},
      {"10", 8, 0x10, true},
  };
  for (const auto& c : cases) {
    bool converted = !c.converted;
    EXPECT_EQ(TYKO_PL_atoIU32(c.text, c.base, &converted), c.value) << c.text;
    EXPECT_EQ(converted, c.converted) << c.text;
  }
}

TEST(PortingTest, ParsesOnlyWholeNumbersThatFit) {
  EXPECT_EQ(parseNumber("4294967295"), 4294967295U);
  EXPECT_EQ(parseNumber("0000000fF", 16), 255U);
  for (const char* text : {"", "4294967296", "1f", " 1", "+1"}) EXPECT_FALSE(parseNumber(text)) << text;
  EXPECT_FALSE(parseNumber("100000000", 16));
}

TEST(PortingTest, WritesNumbersAndBoundedText) {
  char text[kIU32TextSize];
  TYKO_PL_IU32toa(0, text, 10);
  EXPECT_STREQ(text, "0");
  TYKO_PL_IU32toa(4294967295, text, 8);
  EXPECT_STREQ(text, "4294967295");
  TYKO_PL_IU32toa(0xAB0, text, 16);
  EXPECT_STREQ(text, "AB0");

  EXPECT_EQ(TYKO_PL_snprintf(text, 5, "%d", 1234), 4);
  EXPECT_EQ(TYKO_PL_snprintf(text, 5, "%d", 56789), -1);
  EXPECT_STREQ(text, "5678");

  EXPECT_STREQ(OwnedText(TYKO_PL_strjoin("/", "a", "", "c", nullptr)).get(), "a//c");
  EXPECT_STREQ(OwnedText(TYKO_PL_strjoin("/", nullptr)).get(), "");
  EXPECT_STREQ(OwnedText(TYKO_PL_strjoin(nullptr, "a", nullptr)).get(), "");
}

TEST(PortingTest, FoldsAsciiOnlyAndComparesUnsigned) {
  EXPECT_EQ(TYKO_PL_strcasecmp("Abc", "aBC"), 0);
  EXPECT_EQ(TYKO_PL_strcasecmp("a", "B"), -1);
  EXPECT_EQ(TYKO_PL_strcasecmp("\xC4", "\xE4"), -0x20);
  EXPECT_EQ(TYKO_PL_strcasecmp("\xFF", ""), 255);
  EXPECT_EQ(TYKO_PL_strncasecmp("abc", "ABD", 2), 0);
  EXPECT_EQ(TYKO_PL_strncasecmp("x", "y", 0), -1);
}

TEST(PortingTest, ResultCodesAreSigned16Bit) {
  EXPECT_EQ(TYKO_ERR_SHUTDOWN, -32766);
  for (const TYKO_Error code : {0x6303, 0x633F}) EXPECT_TRUE(TYKO_UTL_ERR_isCommsErrorNonFatal(code));
  for (const TYKO_Error code : {0, 0x6302, 0x6340, -32766}) EXPECT_FALSE(TYKO_UTL_ERR_isCommsErrorNonFatal(code));
}

TEST(PortingTest, RandomBytesDifferEachTime) {
  std::array<uint8_t, 16> first{}, second{};
  ASSERT_TRUE(TYKO_PL_getRandomBytes(first.data(), first.size()));
  ASSERT_TRUE(TYKO_PL_getRandomBytes(second.data(), second.size()));
  EXPECT_NE(first, second);
}

TEST(MutexTest, CountsDepthAndOnlyItsOwnerUnlocks) {
  const OwnedMutex mutex(TYKO_UTL_Mutex_create());
  for (const int depth : {1, 2, 3}) EXPECT_EQ(TYKO_UTL_Mutex_lock(mutex.get()), depth);
  std::thread([&] { EXPECT_EQ(TYKO_UTL_Mutex_unlock(mutex.get()), -1); }).join();
  for (const int depth : {2, 1, 0, -1}) EXPECT_EQ(TYKO_UTL_Mutex_unlock(mutex.get()), depth);
  EXPECT_EQ(TYKO_UTL_Mutex_lock(nullptr), -1);
}

TEST(MutexTest, ExcludesThreadsWhoseIdsAllDiffer) {
  constexpr size_t kThreads = 16;
  constexpr size_t kRounds = 500;
  const OwnedMutex mutex(TYKO_UTL_Mutex_create());
  std::multiset<uint32_t> visits;
  std::latch allAlive(kThreads);
  std::vector<std::jthread> threads;
  for (size_t i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      allAlive.arrive_and_wait();
      for (size_t round = 0; round < kRounds; ++round) {
        const LockGuard outer(mutex), inner(mutex);
        visits.insert(TYKO_PL_getCurrentThreadId());
      }
    });
  }
  threads.clear();
  EXPECT_EQ(visits.size(), kThreads * kRounds);
  EXPECT_EQ(std::set<uint32_t>(visits.begin(), visits.end()).size(), kThreads);
}

}  // namespace
}  // namespace tyko::test
