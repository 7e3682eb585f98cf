// The log sink as it is built for Android, on a stand-in for the platform's log call that keeps what it is given.
#include <gmock/gmock.h>
#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "android/log.h"
#include "tyko_utl_logger.h"

namespace {

struct AndroidLogCall {
  int priority;
  std::string tag;
  std::string text;  // as the platform prints it
};

// Guards gCalls, which is filled on the threads that log and read on the test's own.
std::mutex gCallsMutex;
std::vector<AndroidLogCall> gCalls;

}  // namespace

// Defined here, this is the function the sink's calls reach. The text is formatted at once because
// the arguments are valid only during the call.
extern "C" int __android_log_print(int inPriority, const char* inTag, const char* inFormat, ...) {
  va_list arguments;
  va_start(arguments, inFormat);
  // Larger than the longest record that the tests expect, so a cut they see is the sink's and not
  // this buffer's.
  char text[4096];
  const int length = std::vsnprintf(text, sizeof text, inFormat, arguments);
  va_end(arguments);
  const std::lock_guard lock(gCallsMutex);
  gCalls.push_back({inPriority, inTag, text});
  return length;
}

namespace tyko::test {
namespace {

using ::testing::MatchesRegex;

class AndroidLogTest : public ::testing::Test {
 protected:
  AndroidLogTest() {
    EXPECT_EQ(TYKO_UTL_Logger_init(), TYKO_ERR_OK);
    EXPECT_EQ(TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_VERBOSE), TYKO_ERR_OK);
    // Drops what the setup itself may have logged, so that a test counts only its own records.
    calls();
  }
  ~AndroidLogTest() override { TYKO_UTL_Logger_term(); }

  // Those since the last call.
  static std::vector<AndroidLogCall> calls() {
    const std::lock_guard lock(gCallsMutex);
    return std::exchange(gCalls, {});
  }

  // Logs on a thread of that name.
  template <typename Log>
  static void onThread(const char* inName, Log inLog) {
    // A thread of its own takes the name, which leaves the test's thread as it was. The join
    // ensures that the records are complete before calls() collects them.
    std::thread([&] {
      pthread_setname_np(pthread_self(), inName);
      inLog();
    }).join();
  }
};

TEST_F(AndroidLogTest, EachRecordReachesItWithItsPriorityTagAndText) {
  const struct {
    TYKO_LogLevel level;
    int priority;
  } levels[] = {
      {TYKO_LOG_ERROR, 6}, {TYKO_LOG_WARNING, 5}, {TYKO_LOG_INFO, 4}, {TYKO_LOG_DEBUG, 3}, {TYKO_LOG_VERBOSE, 2}};
  // Linux keeps 15 characters of a thread's name.
  for (const char* thread : {"host", "dm-session-4567"}) {
    onThread(thread, [&] {
      for (const auto& l : levels) {
        // The file name has 21 characters and the record shows its last 20, without the x. The
        // percent signs are in the argument, so they come out unchanged only if the finished text
        // is never used as a format again.
        logRecord(TYKO_COMPONENT_UTIL, l.level, fileTail("x/234567890123456.cpp").data(), 7, "%s\n", "100%d %s");
      }
    });
    const std::vector<AndroidLogCall> written = calls();
    ASSERT_EQ(written.size(), std::size(levels)) << thread;
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].priority, levels[i].priority) << thread;
      EXPECT_EQ(written[i].tag, std::string("Tyko (") + thread + ")");
      EXPECT_EQ(written[i].text, "[01] /234567890123456.cpp.    7: 100%d %s\n") << thread;
    }
  }
}

TEST_F(AndroidLogTest, ALongRecordIsCutAsElsewhereAndLeavesNothingBehind) {
  TYKO_LOG(HTTP, ERROR, "%s", std::string(3000, 'x').c_str());
  TYKO_LOG(HTTP, ERROR, "next");
  const std::vector<AndroidLogCall> written = calls();
  ASSERT_EQ(written.size(), 2U);
  // The 2047 characters include the record's head, so fewer than 2047 of the 3000 x's remain.
  EXPECT_EQ(written[0].text.size(), 2047U);
  EXPECT_THAT(written[0].text, MatchesRegex(R"(\[15\] android_log_test\.cpp\. +[0-9]+: x+)"));
  // The pattern must match the whole text, so a remainder of the cut record before or after "next"
  // would fail it.
  EXPECT_THAT(written[1].text, MatchesRegex(R"(\[15\] android_log_test\.cpp\. +[0-9]+: next)"));
}

}  // namespace
}  // namespace tyko::test
