#include "session_fixture.h"

namespace tyko::test {
namespace {

using HttpSessionTest = SessionTest;

// The redirected exchange raises its events under an id that the session never learns.
TEST_F(HttpSessionTest, GoesOnWithAMessageThatARedirectLedTo) {
  const auto moveAway = [](Reply& ioReply) {
    serveInOrder("http://mirror.example", {ioReply});
    ioReply = httpReply("", "Location: http://mirror.example/message\r\n", 302);
  };
  EXPECT_EQ(runSession({{.commands = dm::get("./Settings/Mode"), .editReply = moveAway},
                        {.commands = dm::replace("./Settings/Mode", "2")}}),
            TYKO_ERR_OK);
  EXPECT_EQ(sentRequests().at(1).method(), "GET");
  EXPECT_EQ(valueOf("./Settings/Mode"), "2");
  EXPECT_EQ(openConnections(), 0);
}

// Past the redirects that a session may follow, its one error line names them, and no status that the server never
// sent.
TEST_F(HttpSessionTest, SaysThatTheRedirectsWereTooMany) {
  serve("http://mirror.example",
        [](const Request&) { return httpReply("", "Location: http://mirror.example/again\r\n", 302); });
  const auto moveAway = [](Reply& ioReply) {
    ioReply = httpReply("", "Location: http://mirror.example/message\r\n", 302);
  };
  clearLog();
  EXPECT_EQ(runSession({{.commands = dm::get("./Settings/Mode"), .editReply = moveAway}}), TYKO_ERR_BAD_URL);
  const std::vector<std::string> errors = errorLines();
  ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
  EXPECT_THAT(errors[0], testing::HasSubstr("http://mirror.example/again failed with 0x6406: a redirect beyond"));
  EXPECT_THAT(errors[0], testing::HasSubstr("HTTP status 302"));
  EXPECT_THAT(errors[0], testing::HasSubstr("5 redirects followed"));
}

}  // namespace
}  // namespace tyko::test
