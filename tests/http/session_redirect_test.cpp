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

}  // namespace
}  // namespace tyko::test
