// What the core does between the engine and the host: observers, callbacks, screens, the resume record, the registry.
#include "fake_engine.h"
#include "hux_mmi_answer.h"
#include "test_bytes.h"
#include "tyko/persistent_data.h"
#include "tyko_bootstrap.h"
#include "tyko_downloader.h"
#include "tyko_mmi.h"
#include "tyko_nia.h"

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string gCalls;

class GlueTest : public FakeEngineTest {
 protected:
  GlueTest() { start(); }

  static std::string takeCalls() { return std::exchange(gCalls, ""); }

  // Runs the one queued request, and leaves its session running.
  void runAs(TYKO_SessionType inType) {
    onTrigger = [inType](const TRG_Data&) { begin(inType); };
    run();
    onTrigger = nullptr;
  }
};

template <char kName>
void observer(TYKO_SessionType, TYKO_SessionState, TYKO_Error, uint32_t, TYKO_SessionContext**) {
  gCalls += kName;
}

void leavingObserver(TYKO_SessionType, TYKO_SessionState, TYKO_Error, uint32_t, TYKO_SessionContext**) {
  gCalls += 'x';
  TYKO_unregisterSessionStateObserver(leavingObserver);
}

TEST_F(GlueTest, CallsEachObserverOnceInTheOrderOfRegistration) {
  for (const auto each : {observer<'a'>, leavingObserver, observer<'b'>, observer<'a'>, observer<'c'>}) {
    EXPECT_EQ(TYKO_registerSessionStateObserver(each), TYKO_ERR_OK);
  }
  begin(kDm);
  EXPECT_EQ(takeCalls(), "axbc");
  for (const auto each : {observer<'a'>, observer<'b'>, observer<'z'>}) TYKO_unregisterSessionStateObserver(each);
  TYKO_registerSessionStateObserver(observer<'b'>);
  abort(kDm);
  EXPECT_EQ(takeCalls(), "acb");
  EXPECT_THAT(sessionReports(), ElementsAre(started(kDm), aborted(kDm, TYKO_ERR_CANCELLED)));
}

TEST_F(GlueTest, EachSessionKeepsItsContextUntilItsEnd) {
  TYKO_registerSessionStateObserver(
      [](TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error, uint32_t, TYKO_SessionContext** ioContext) {
        gCalls += std::string((*ioContext)->initiatorId) + ",";
        if (inType == kDownload && inState != TYKO_SESSION_STATE_STARTED) TYKO_destroySessionContext(ioContext);
      });
  TYKO_Config_disableSimultaneousSessions();
  requestClient(context("dm"));
  runAs(kDm);
  TYKO_addSessionAction(0, 0x1);
  TYKO_addSessionAction(0, 0x4);
  TYKO_addSessionAction(9, 0x2);
  requestDownload(context("dl"));
  runAs(kDownload);
  EXPECT_THAT(takeReleased(), IsEmpty());
  EXPECT_EQ(TYKO_querySessionActions(0), 0x5u);
  EXPECT_EQ(TYKO_querySessionActions(1), 0u);

  complete(kDm);
  EXPECT_EQ(takeReleased(), Texts{"dm"});
  EXPECT_EQ(TYKO_querySessionActions(0) | TYKO_querySessionActions(9), 0u);
  abort(kDownload);
  EXPECT_EQ(takeReleased(), Texts{"dl"});
  EXPECT_EQ(takeCalls(), "dm,dl,dm,dl,");

  TYKO_SessionContext* leaky = TYKO_createSessionContext(nullptr, this);
  TYKO_destroySessionContext(&leaky);
  EXPECT_THAT(logText(), HasSubstr("called with non-NULL data. Potential memory leak\n"));
}

TEST_F(GlueTest, SessionActionsAndContextsSurviveALackOfMemory) {
  forEachFault(allocationFaults(), [] {
    const TYKO_Error result = TYKO_addSessionAction(1, 0x8);
    EXPECT_EQ(TYKO_querySessionActions(1), result == TYKO_ERR_OK ? 0x8u : 0u);
    TYKO_SessionContext* made = TYKO_createSessionContext("id", nullptr);
    EXPECT_EQ(result == TYKO_ERR_OK && made != nullptr, !allocationFaults().fired());
    TYKO_destroySessionContext(&made);
  });
}

TEST_F(GlueTest, GenericAlertsFunctionRunsOnceWithItsContext) {
  static TYKO_GenericAlert alert;
  onTrigger = [](const TRG_Data& inTrigger) {
    EXPECT_EQ(inTrigger.genAlertsCreator(), &alert);
    EXPECT_EQ(inTrigger.genAlertsCreator(), nullptr);
  };
  const auto create = [](TYKO_SessionContext* inContext) {
    gCalls += inContext->initiatorId;
    return &alert;
  };
  TYKO_triggerMultipleGenericAlertsSession("./A", create, context("alerts"));
  EXPECT_EQ(run(), Types{HUX_TRG_INIT_DM_CLIENT});
  EXPECT_EQ(takeCalls(), "alerts");
}

TEST_F(GlueTest, NotificationHandlerRunsAtMostOnce) {
  const TRG_NotificationInfo info = {TRG_UI_MODE_BACKGROUND, 12, 2, reinterpret_cast<const uint8_t*>("vendor")};
  requestServer(
      "short", nullptr,
      [](TRG_UiMode inMode, uint16_t inVersion, const uint8_t* inData, uint16_t inLength, TYKO_SessionContext*) {
        gCalls +=
            std::to_string(inMode) + " " + std::to_string(inVersion) + " " + std::string(inData, inData + inLength);
        return TYKO_ERR_FORBIDDEN;
      });
  runAs(kDm);
  EXPECT_EQ(HUX_TRG_setNotificationData(info), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(HUX_TRG_setNotificationData(info), TYKO_ERR_NO_MEMORY);
  EXPECT_EQ(takeCalls(), "1 12 ve");
  complete(kDm);

  requestServer();
  runAs(kDm);
  EXPECT_EQ(HUX_TRG_setNotificationData(info), TYKO_ERR_UNSPECIFIED);
}

TEST_F(GlueTest, BootstrapCallbacksLastAsLongAsTheirBootstrap) {
  char name[] = "host";
  const auto getAddrType = [](const char*, const char** outType, void* inContext) {
    *outType = static_cast<char*>(inContext);
    return TYKO_ERR_OK;
  };
  requestBootstrap(nullptr, {[](uint32_t*, void*) { return TYKO_ERR_FORBIDDEN; }, nullptr, getAddrType}, name);
  runAs(kBootstrap);
  const char* type = nullptr;
  EXPECT_EQ(HUX_TRG_getPin(), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(HUX_TRG_getNss(nullptr, 0, nullptr), TYKO_ERR_OPERATION_FAILED);
  EXPECT_EQ(HUX_TRG_getAddrType("address", &type), TYKO_ERR_OK);
  EXPECT_EQ(type, name);
  complete(kBootstrap);
  EXPECT_EQ(HUX_TRG_getPin(), TYKO_ERR_OPERATION_FAILED);
}

TEST_F(GlueTest, DownloadCallbacksGetTheDescriptorAndTheContext) {
  const auto prompt = [](const TYKO_DD* inDd, TYKO_SessionContext* inContext) {
    gCalls += std::to_string(inDd->size) + " " + inContext->initiatorId;
    for (const char* text : inDd->strField) gCalls += text != nullptr ? std::string(" ") + text : " -";
    return false;
  };
  const auto write = [](const TYKO_DD*, uint32_t inOffset, const uint8_t* inData, uint32_t inLength,
                        TYKO_SessionContext* inContext) {
    gCalls += std::to_string(inOffset) + std::string(inData, inData + inLength) + inContext->initiatorId;
    return TYKO_ERR_FORBIDDEN;
  };
  TYKO_triggerDLSession("./Url", prompt, write, context("dl"));
  runAs(kDownload);
  const std::pair<const char*, const char*> elements[] = {
      {"size", "123"},      {"size", "456"},     {"type", "a/b"},    {"type", "c/d"},      {"vendor", "first"},
      {"vendor", "second"}, {"Name", "unknown"}, {"objectURI", "u"}, {"installParam", "p"}};
  for (const auto& [name, value] : elements) TYKO_Downloader_setDdAttribute(name, value);
  EXPECT_FALSE(TYKO_Downloader_confirmDownload());
  EXPECT_EQ(takeCalls(), "456 dl - u a/b;c/d - - first - - - - - p");
  EXPECT_EQ(TYKO_Downloader_writeReceivedData(7, asBytes("data")), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(takeCalls(), "7datadl");

  TYKO_Downloader_setResumeInfo(7, nullptr, nullptr);
  abort(kDownload);
  EXPECT_EQ(TYKO_Downloader_getDD()->strField[TYKO_DD_VENDOR], nullptr);
  EXPECT_TRUE(storedItem(TYKO_STORAGE_TYPE_RESUME));

  requestDownload();
  runAs(kDownload);
  EXPECT_TRUE(TYKO_Downloader_confirmDownload());
  EXPECT_EQ(TYKO_Downloader_writeReceivedData(0, asBytes("data")), TYKO_ERR_OK);
  EXPECT_EQ(storedPackage(), "data");
  complete(kDownload);
  EXPECT_FALSE(storedItem(TYKO_STORAGE_TYPE_RESUME));
}

class ResumeRecordTest : public EngineTest {
 protected:
  static std::string stored() { return storedItem(TYKO_STORAGE_TYPE_RESUME).value_or("none"); }

  static std::string read(TYKO_Error* outResult = nullptr) {
    uint32_t offset = 99;
    OwnedText validator, url;
    const TYKO_Error result = TYKO_Downloader_getResumeInfo(&offset, validator, url);
    if (outResult != nullptr) *outResult = result;
    EXPECT_TRUE(outResult != nullptr || result == TYKO_ERR_OK);
    return std::to_string(offset) + " " + (validator ? validator.get() : "-") + " " + (url ? url.get() : "-");
  }

  const std::string record = fromHex("05000000 04000000 61626300 4500 02000000 7500");
};

TEST_F(ResumeRecordTest, HasItsFixedLayout) {
  EXPECT_EQ(TYKO_Downloader_setResumeInfo(5, "abc", "u"), TYKO_ERR_OK);
  EXPECT_EQ(stored(), record);
  EXPECT_EQ(read(), "5 abc u");

  EXPECT_EQ(TYKO_Downloader_setResumeInfo(1000, nullptr, nullptr), TYKO_ERR_OK);
  EXPECT_EQ(stored(), fromHex("e8030000 00000000 4400"));
  EXPECT_EQ(read(), "1000 - -");

  const std::string longUrl(5000, 'u');
  EXPECT_EQ(TYKO_Downloader_setResumeInfo(0xFFFFFFFF, "", longUrl.c_str()), TYKO_ERR_OK);
  EXPECT_EQ(read(), "4294967295  " + longUrl);
}

TEST_F(ResumeRecordTest, DamagedRecordCountsAsNoneAndCostsNoMemory) {
  constexpr size_t kEndOfMarker = 14;
  for (size_t length = 0; length < record.size(); ++length) {
    setStoredItem(TYKO_STORAGE_TYPE_RESUME, record.substr(0, length));
    EXPECT_EQ(read(), length == kEndOfMarker ? "5 abc -" : "0 - -") << length;
  }
  resetHeapPeak();
  for (const char* damaged : {"05000000 ffffffff 61626300 4500", "05000000 04000000 61626300 4500 ffffff7f 7500",
                              "05000000 04000000 61626364 4500", "05000000 04000000 61006300 4500",
                              "05000000 04000000 61626300 4500 02000000 7575"}) {
    setStoredItem(TYKO_STORAGE_TYPE_RESUME, fromHex(damaged));
    EXPECT_EQ(read(), "0 - -") << damaged;
  }
  EXPECT_LT(heapUse().peakBytes - heapUse().bytes, 1000);
}

TEST_F(ResumeRecordTest, EveryFailureIsReportedAndKeepsTheOldRecord) {
  for (FaultPlan* plan : {&allocationFaults(), &storageFaults()}) {
    setStoredItem(TYKO_STORAGE_TYPE_RESUME, "old");
    forEachFault(*plan, [&] {
      const TYKO_Error result = TYKO_Downloader_setResumeInfo(5, "abc", "u");
      EXPECT_EQ(result != TYKO_ERR_OK, plan->fired());
      EXPECT_EQ(stored(), plan->fired() ? "old" : record);
    });
    forEachFault(*plan, [&] {
      TYKO_Error result = TYKO_ERR_OK;
      const std::string fields = read(&result);
      EXPECT_EQ(result != TYKO_ERR_OK, plan->fired());
      EXPECT_EQ(fields, plan->fired() ? "0 - -" : "5 abc u");
    });
  }
}

using ScreenTest = EngineTest;

TEST_F(ScreenTest, EachScreenGetsItsPiecesOnce) {
  const HUX_MMI_ScreenOptions options = {
      3, 30, 8, TYKO_MMI_ECHO_PASSWORD, TYKO_MMI_INPUT_DATE, "default", HUX_MMI_DEFAULT_YES};
  const char* choices[] = {"one", "two"};
  for (uint32_t id = 1; id <= 8; ++id) {
    HUX_MMI_setDisplayText("text");
    HUX_MMI_setOptionList(choices, 0b10, 2);
    EXPECT_EQ(HUX_MMI_setScreen(E_ScreenId{id}, options), id < 8 ? TYKO_MMI_OK : TYKO_MMI_FAILED);
  }
  HUX_MMI_setScreen(E_ScreenId_SingleChoice, {});
  onScreen([](const Screen&) { return 42; });
  EXPECT_EQ(HUX_MMI_setScreen(E_ScreenId_Confirmation, {}), 42);

  const std::vector<Screen> shown = screens();
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_EQ(std::tuple(shown[0].text, shown[0].minDisplayTime, shown[0].maxDisplayTime), std::tuple("text", 3u, 30u));
  EXPECT_EQ(std::tuple(+shown[0].infoKind, +shown[1].infoKind, +shown[6].infoKind), std::tuple(0, 1, 2));
  EXPECT_EQ(std::tuple(shown[2].defaultAnswer, shown[8].defaultAnswer), std::tuple(1, -1));
  EXPECT_EQ(std::tuple(shown[3].inputType, shown[3].echoType, shown[3].maxLength, shown[3].defaultText),
            std::tuple(3u, 2u, 8u, "default"));
  EXPECT_EQ(std::tuple(shown[4].kind, shown[5].kind), std::tuple(Screen::kSingleChoice, Screen::kMultipleChoice));
  EXPECT_EQ(std::tuple(shown[5].choices, shown[5].defaultSelection), std::tuple(Texts{"one", "two"}, 2u));
  EXPECT_EQ(std::tuple(shown[7].text, shown[7].choices), std::tuple(std::nullopt, Texts{}));
}

TEST_F(ScreenTest, FailedCopyLeavesNoPieceForTheNextScreen) {
  const char* choices[] = {"one", "two"};
  forEachFault(allocationFaults(), [&] {
    const bool isReady =
        HUX_MMI_setOptionList(choices, 0, 2) == TYKO_MMI_OK && HUX_MMI_setDisplayText("text") == TYKO_MMI_OK;
    EXPECT_NE(isReady, allocationFaults().fired());
    HUX_MMI_setScreen(E_ScreenId_SingleChoice, {});
    EXPECT_EQ(screens().back().choices.size(), isReady ? 2u : 0u);
  });
}

TEST_F(ScreenTest, EachAnswerIsStoredAndQueuesATrigger) {
  start();
  const struct {
    TYKO_Error (*answer)();
    uint32_t code;
    const char* text = nullptr;
    std::optional<uint32_t> selection = {};
  } cases[] = {
      {[] { return user().notifyInfoMsgClosed(); }, 2},
      {[] { return user().notifyConfirmationResult(true); }, 2},
      {[] { return user().notifyConfirmationResult(false); }, 1},
      {[] { return user().notifyInputQueryResult("typed"); }, 2, "typed"},
      {[] { return user().notifyInputQueryResult(nullptr); }, 2},
      {[] { return user().notifyChoiceListQueryResult(0b101); }, 2, nullptr, 0b101},
      {[] { return user().notifyCanceled(); }, 3},
      {[] { return user().notifyTimeoutEvent(); }, 4},
      {[] { return user().notifyMmiUnavailable(); }, 5},
  };
  for (const auto& c : cases) {
    SESS_expectUserResponse();
    EXPECT_EQ(c.answer(), TYKO_ERR_OK);
    EXPECT_FALSE(TYKO_isIdle());
    const SESS_UserResponse response = getUserResponse();
    EXPECT_EQ(response.code, c.code);
    EXPECT_STREQ(response.text.get(), c.text);
    EXPECT_EQ(response.selection, c.selection);
    run();
  }
}

TEST_F(ScreenTest, ProgressIsReportedAgainstTheMaximum) {
  HUX_MMI_setMaxProgress(100);
  HUX_MMI_setCurrentProgress(40);
  EXPECT_EQ(progressReports(), (std::vector<Progress>{{0, 100}, {40, 100}}));
}

TEST(DecodeMessageTest, GivesBytesOrNoBlock) {
  const struct {
    std::string text;
    TYKO_MsgEncoding encoding;
    std::optional<std::string> bytes;
  } cases[] = {
      {"4a6B", 0, "Jk"},       {"", 0, ""},     {"4a6", 0, {}}, {"4g", 0, {}},
      {"Zm9vYg==", 1, "foob"}, {"Zm9*", 1, {}}, {"4a", 2, {}},
  };
  for (const auto& c : cases) {
    uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(TYKO_Decode_decodeMsg(&block, &length, c.text.data(), static_cast<uint32_t>(c.text.size()), c.encoding),
              c.bytes ? TYKO_ERR_OK : TYKO_ERR_INVALID_INPUT)
        << c.text;
    EXPECT_EQ(block != nullptr ? std::optional(std::string(block, block + length)) : std::nullopt, c.bytes) << c.text;
    TYKO_PL_free(block);
  }
}

TEST(PersistentDataTest, KeepsValuesUnderPathAndName) {
  TYKO_PersistentData* data = nullptr;
  storageFaults().failNth(1);
  EXPECT_EQ(TYKO_PersistentData_init(&data, "a/b", "c"), TYKO_ERR_REGISTRY_FAILED);
  forEachFault(allocationFaults(), [&] {
    const TYKO_Error result = TYKO_PersistentData_init(&data, "a/b", "c");
    EXPECT_EQ(result, data != nullptr ? TYKO_ERR_OK : TYKO_ERR_NO_MEMORY);
  });

  int32_t number = 0;
  EXPECT_EQ(TYKO_PersistentData_writeInt(data, "count", -7), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_PersistentData_readInt(data, "count", &number), TYKO_ERR_OK);
  EXPECT_EQ(number, -7);

  char buffer[3];
  uint32_t length = sizeof buffer;
  EXPECT_EQ(TYKO_PersistentData_writeString(data, "word", "value"), TYKO_ERR_OK);
  EXPECT_THAT(registryStrings(), ElementsAre(std::pair("a/b\\c/word", "value")));
  EXPECT_EQ(TYKO_PersistentData_readString(data, "word", buffer, &length), TYKO_ERR_OK);
  EXPECT_EQ(buffer + std::to_string(length), "va5");

  EXPECT_EQ(TYKO_PersistentData_deleteKey(data), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_PersistentData_readInt(data, "count", &number), TYKO_ERR_REGISTRY_FAILED);
  storageFaults().failNth(1);
  EXPECT_EQ(TYKO_PersistentData_writeString(data, "word", "value"), TYKO_ERR_REGISTRY_FAILED);
  TYKO_PersistentData_term(&data);
  EXPECT_EQ(data, nullptr);
}

}  // namespace
}  // namespace tyko::test
