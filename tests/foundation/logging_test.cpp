#include <gmock/gmock.h>
#include <pthread.h>

#include <thread>

#include "foundation_fixture.h"
#include "test_platform.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_core_huxcontext.h"

extern "C" void __real_TYKO_PL_writeLog(int inPriority, const char* inTag, const char* inRecord);

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::MatchesRegex;

using LoggingTest = FoundationTest;

auto hasPriority(int inPriority) { return Field(&LogRecord::priority, inPriority); }

TEST_F(LoggingTest, RecordHasPrefixPriorityAndTheThreadsTag) {
  std::thread([] {
    pthread_setname_np(pthread_self(), "host");
    logRecord(TYKO_COMPONENT_UTIL, TYKO_LOG_WARNING, fileTail("x/234567890123456.cpp").data(), 7, "%s\n", "100%d %s");
  }).join();
  const std::vector<LogRecord> records = logRecords();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].text, "[01] /234567890123456.cpp.    7: 100%d %s\n");
  EXPECT_EQ(records[0].priority, 5);
  EXPECT_EQ(records[0].tag, "Tyko (host)");
}

TEST_F(LoggingTest, OffAndroidRecordsGoToStandardError) {
  testing::internal::CaptureStderr();
  __real_TYKO_PL_writeLog(6, "Tyko (host)", "50%s\n");
  __real_TYKO_PL_writeLog(2, "Tyko ()", "no line end");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "<6> Tyko (host): 50%s\n<2> Tyko (): no line end\n");
}

TEST_F(LoggingTest, LongRecordIsCutAndLeavesNothingBehind) {
  TYKO_LOG(HTTP, ERROR, "%s", std::string(3000, 'x').c_str());
  EXPECT_EQ(logText().size(), 2047U);
  clearLog();
  TYKO_LOG(HTTP, ERROR, "next");
  EXPECT_THAT(logText(), MatchesRegex(R"(\[15\] ion/logging_test\.cpp\. +[0-9]+: next)"));
}

TEST_F(LoggingTest, ComponentThresholdOverridesTheDefault) {
  TYKO_LOG(CORE, DEBUG, "hidden");
  TYKO_LOG(CORE, INFO, "shown");
  ASSERT_EQ(TYKO_UTL_Logger_setComponentLevel(TYKO_COMPONENT_CORE, 5), TYKO_ERR_OK);
  ASSERT_EQ(TYKO_UTL_Logger_setComponentLevel(TYKO_COMPONENT_HTTP, 0), TYKO_ERR_OK);
  TYKO_LOG(CORE, VERBOSE, "shown");
  TYKO_LOG(UTIL, DEBUG, "hidden");
  TYKO_LOG(HTTP, ERROR, "hidden");
  ASSERT_EQ(TYKO_UTL_Logger_setDefaultLevel(4), TYKO_ERR_OK);
  TYKO_LOG(UTIL, DEBUG, "shown");
  EXPECT_THAT(logRecords(), ElementsAre(hasPriority(4), hasPriority(2), hasPriority(3)));

  EXPECT_EQ(TYKO_UTL_Logger_setComponentLevel(-1, 5), TYKO_ERR_INVALID_INPUT);
  EXPECT_EQ(TYKO_UTL_Logger_setComponentLevel(INT32_MAX, 5), TYKO_ERR_NO_MEMORY);
}

TEST_F(LoggingTest, TraceNeedsItsFlagAndTakesItsLevelFromItsWords) {
  HUX_TRACE(TREE, "hidden: no adapter");
  ASSERT_EQ(TYKO_CORE_HUXContext_create(), TYKO_ERR_OK);
  *TYKO_CORE_HUXContext_getDebugData() = HUX_DEBUG_TREE;
  HUX_TRACE(SESSION, "hidden");
  HUX_TRACE(TREE, "%s", "plain %s");
  EXPECT_THAT(logText(), MatchesRegex(R"(ion/logging_test\.cpp\.[0-9]+: plain %s)"));
  HUX_TRACE(TREE, "Error and warning");
  HUX_TRACE(TREE, "it %s", "FAILED");
  HUX_DIAG(TREE, "failed");
  EXPECT_THAT(logRecords(), ElementsAre(hasPriority(4), hasPriority(5), hasPriority(6), hasPriority(5)));
  TYKO_CORE_HUXContext_destroy();
}

TEST_F(LoggingTest, DumpsRowsOfSixteen) {
  HUX_debugDumpPrint("0123456789abcdef\x1f \x7e\x7f", 20);
  EXPECT_EQ(logText(),
            "0000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef\n   0123456789abcdef\n"
            "0010  1F 20 7E 7F                                      . ~.\n   . ~.\n");
}

TEST_F(LoggingTest, RecordsOfSeveralThreadsDoNotMix) {
  const auto write = [] {
    for (int i = 0; i < 200; ++i) {
      TYKO_LOG(CORE, ERROR, "logged");
      HUX_TRACE_ALWAYS("traced");
    }
  };
  { const std::jthread first(write), second(write); }
  EXPECT_EQ(logRecords().size(), 800U);
  EXPECT_THAT(logRecords(),
              testing::Each(Field(&LogRecord::text, MatchesRegex(R"(\[00\] [^:]*: logged|ion[^:]*: traced)"))));
}

TEST(LoggerLifeTest, WritesNothingWithoutALoggerAndSurvivesAShortHeap) {
  TYKO_LOG(CORE, ERROR, "hidden");
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(TYKO_UTL_Logger_setDefaultLevel(5), TYKO_ERR_INVALID_CALL);
  forEachFault(allocationFaults(), [] {
    TYKO_Error result = TYKO_UTL_Logger_init();
    if (result == TYKO_ERR_OK) result = TYKO_UTL_Logger_setComponentLevel(TYKO_COMPONENT_HTTP, 5);
    EXPECT_EQ(result, allocationFaults().fired() ? TYKO_ERR_NO_MEMORY : TYKO_ERR_OK);
    TYKO_UTL_Logger_term();
  });
}

}  // namespace
}  // namespace tyko::test
