// The session's replaceable steps, and the small rules that its parts share.
#include "sess_context.h"
#include "sess_helpers.h"
#include "session_fixture.h"

namespace tyko::test {
namespace {

using ::testing::HasSubstr;

// Exchanges steps of a session through the operations table or the creator of the first Replace
// commands, then looks at what the server receives. The later tests call the shared helpers
// directly, with tables of input and expected result. An installed table is a local variable of
// its test, so it has to be taken out again before the test returns.
TEST_F(SessionTest, UsesAnInstalledTableAndCreatorUntilTheyAreTakenBack) {
  SESS_VTable table = SESS_Context_getVTable();
  table.getDevIdUri = [] { return "./DevInfo/Man"; };
  SESS_Context_setVTable(&table);
  SESS_Context_setPkg1ReplaceItemsCreator([](SessReplaceContents& outContents) {
    for (const char* path : {"./One", "./Two"}) {
      EXPECT_TRUE(outContents.push({}) && outContents.back().push({copyText(path), {}, {}, {}}));
    }
    return TYKO_ERR_OK;
  });
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
  SESS_Context_setVTable(nullptr);
  // The device id is now read from ./DevInfo/Man, which holds "Ostrel".
  EXPECT_EQ(server.received().at(0).header["Source/LocURI"].text, "Ostrel");
  EXPECT_EQ(server.received().at(0).body.all("Replace").at(1)["Item/Source/LocURI"].text, "./Two");

  EXPECT_EQ(runSession(), TYKO_ERR_OK);
  EXPECT_EQ(server.received().at(0).header["Source/LocURI"].text, kDeviceId);
}

TEST_F(SessionTest, SendsAtMostFourSetUpMessages) {
  // The hook undoes the acceptance of the client after every reply.
  SESS_VTable table = SESS_Context_getVTable();
  // With the state cleared after each reply, the client never counts as accepted and sends its
  // set-up message again, until the fourth one is the last.
  table.handlePkg2StatusCmd = [](SESS_SessionData& ioSession, const SessCmd&) {
    ioSession.clientAuthState = SESS_AUTH_STATE_NONE;
    return TYKO_ERR_OK;
  };
  SESS_Context_setVTable(&table);
  EXPECT_EQ(runSession(), TYKO_ERR_AUTHENTICATION_FAILED);
  SESS_Context_setVTable(nullptr);
  EXPECT_EQ(server.received().size(), 4u);
}

TEST_F(SessionTest, EchoesTheNextAnchorOfACommand) {
  // Last and Next differ, so an echo of the wrong one would show.
  const char* meta = "<Meta><Anchor xmlns='syncml:metinf'><Last>6</Last><Next>7</Next></Anchor></Meta>";
  ASSERT_EQ(runSession({{dm::replace("./Settings/Mode", "2", meta)}}), TYKO_ERR_OK);
  EXPECT_EQ(server.statuses().at(0)["Item/Data/Anchor/Next"].text, "7");
}

TEST_F(SessionTest, MapsCarriedAndUnknownCodesToStatuses) {
  const std::pair<TYKO_Error, uint32_t> cases[] = {{TYKO_ERR_SYNCML_STATUS_BASE + 202, 202},
                                                   {TYKO_ERR_DELIVERED_NOT_PROCESSED, 210},
                                                   {TYKO_ERR_FORBIDDEN, 403},
                                                   {TYKO_ERR_SHUTDOWN, 500}};
  for (const auto& [code, status] : cases) {
    SessItem item;
    SESS_mapErrorCodeToSyncML(code, item);
    EXPECT_EQ(item.resultCode, status);
  }
  EXPECT_THAT(logText(), HasSubstr("Mapping unexpected error code 0xffff8002"));

  // The bits above the code count too: 200 is a success on top of 0x3000 but not on top of
  // 0x13000.
  for (const uint32_t code : {200u, 299u, 1223u, 0x3000u + 200}) EXPECT_TRUE(SESS_UTIL_isSuccessRange(code)) << code;
  for (const uint32_t code : {199u, 300u, 0x3000u + 404, 0x13000u + 200}) EXPECT_FALSE(SESS_UTIL_isSuccessRange(code));
}

TEST(SessionHelpers, FindAnOptionOnlyInTheLastSegment) {
  const std::pair<const char*, const char*> cases[] = {{"./A/b?prop=ACL", "?prop=ACL"},
                                                       {".?list=TNDS?x", "?list=TNDS?x"},
                                                       {"./A?prop=a?list=b", "?list=b"},
                                                       {"./A?prop=ACL/b", nullptr},
                                                       {"?list=TNDS", nullptr},
                                                       {"./A?prop", nullptr},
                                                       {"", nullptr}};
  // The result points at the question mark of the last known option. In ".?list=TNDS?x" the tail
  // "?x" is no option and stays part of the value. A slash behind the option, a missing "=" or an
  // empty path in front gives null.
  for (const auto& [uri, option] : cases) EXPECT_STREQ(parseURI(uri), option) << uri;
}

TEST(SessionHelpers, DecodeEscapesAndKeepMalformedOnes) {
  const std::pair<std::string, const char*> cases[] = {{"a+b%41%zz%4", "a bA%zz%4"}, {"%%41%+%", "%%41%+%"}};
  // The pair is copied because the text is decoded in place. A malformed escape is kept as a unit
  // of three characters: "%%41%+%" is read as "%%4", "1" and "%+%", so neither its "%41" nor its
  // plus sign is decoded.
  for (auto [text, decoded] : cases) {
    decodeRFC2396format(text.data(), text.c_str());
    EXPECT_STREQ(text.c_str(), decoded);
  }
}

}  // namespace
}  // namespace tyko::test
