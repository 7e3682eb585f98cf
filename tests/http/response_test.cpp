#include "http_fixture.h"

namespace tyko::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// Interim answers (RFC 9110 §15.2), which come before the answer.
const std::string kInterim = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n";

std::string repeated(const std::string& inText, size_t inCount) {
  std::string text;
  for (size_t i = 0; i < inCount; ++i) text += inText;
  return text;
}

Reply redirectTo(const std::string& inUrl) { return httpReply("moved", "Location: " + inUrl + "\r\n", 302); }

TEST_F(HttpTest, GivesTheSameBodyHoweverTheReplyIsSplit) {
  using namespace std::string_literals;
  const std::string body = "0\r\n\r\nHTTP/1.1 302 Found\r\nLocation: http://evil/\r\n\r\n\0\xff."s;
  for (const Reply& reply : {httpReply(body), chunkedReply(body, 100), chunkedReply(body, 11),
                             Reply{kInterim + chunkedReply(body, 11).bytes}}) {
    for (size_t first = 1; first <= reply.bytes.size(); ++first) {
      for (const size_t later : {1, 2, 7, 1000}) {
        const Outcome outcome = answerWith(reply.splitInto({first, later}));
        ASSERT_EQ(outcome.body, body) << first << " then " << later << ": " << outcome.code;
        ASSERT_EQ(events.size(), 3u);
      }
    }
  }
}

TEST_F(HttpTest, ReadsTheLargestMessageAByteAtATime) {
  maxMsgSize = 64 * 1024;
  std::string body(maxMsgSize, 0);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  EXPECT_TRUE(answerWith(httpReply(body).splitInto({1})).body == body);
  EXPECT_TRUE(answerWith(chunkedReply(body, 1000).splitInto({1})).body == body);
}

TEST_F(HttpTest, AcceptsTheVariantsOfAGoodReply) {
  const std::string replies[] = {
      "HTTP/1.0 200 OK\r\ncontent-length:5\r\n\r\nhello",
      kOk + "CONTENT-LENGTH: \t5 \r\n\r\nhello and more",
      kOk + "Content-Length: 900\r\ntransfer-encoding: CHUNKED\r\n\r\n5\r\nhello\r\n0\r\n",
      kOk + "Transfer-Encoding: gzip, chunked\r\nContent-Length: 5\r\n\r\nhello",
      kChunked + "2;a=b\r\nhe\r\n0x2 \r\nll\r\n0000000001\no\r\n00;last\r\nTrailer: x\r\n\r\n",
      kInterim + kOk + "Content-Length: 5\r\n\r\nhello",
      "HTTP/1.1 199 Whatever\r\n\r\n" + kChunked + "5\r\nhello\r\n0\r\n\r\n",
  };
  for (const std::string& reply : replies) EXPECT_EQ(answerWith({reply}).body, "hello") << reply;
}

TEST_F(HttpTest, RefusesEachBadReplyWithItsCode) {
  const std::string tooLarge(maxMsgSize + 1, 'x');
  const struct {
    const char* name;
    Reply reply;
    TYKO_Error code;
  } cases[] = {
      {"announced too large", {kOk + "Content-Length: 101\r\n\r\n"}, TYKO_ERR_BUFFER_OVERFLOW},
      {"announced 4 GiB less 1", {kOk + "Content-Length: 4294967295\r\n\r\nx"}, TYKO_ERR_BUFFER_OVERFLOW},
      {"chunks too large", chunkedReply(tooLarge, 10), TYKO_ERR_COMMS_FATAL},
      {"endless header", {kOk + std::string(4000, 'x')}, TYKO_ERR_COMMS_FATAL},
      {"endless chunk", {kChunked + "ffffffff\r\n" + std::string(4000, 'x')}, TYKO_ERR_COMMS_FATAL},
      {"no length", {kOk + "\r\nbody"}, TYKO_ERR_COMMS_FATAL},
      {"length with letters", {kOk + "Content-Length: 4x\r\n\r\nbody"}, TYKO_ERR_COMMS_FATAL},
      {"length above 32 bits", {kOk + "Content-Length: 4294967300\r\n\r\nbody"}, TYKO_ERR_COMMS_FATAL},
      {"nothing at all", {}, TYKO_ERR_COMMS_NON_FATAL},
      {"cut in the header", httpReply("hello").cutAfter(20), TYKO_ERR_COMMS_NON_FATAL},
      {"cut in the body", {kOk + "Content-Length: 5\r\n\r\nhell"}, TYKO_ERR_COMMS_NON_FATAL},
      {"cut in the last size line", {kChunked + "2\r\nhi\r\n0\r"}, TYKO_ERR_COMMS_NON_FATAL},
      {"connection fails", httpReply("hello").cutAfter(20, 0x6310), 0x6310},
      {"size is no number", {kChunked + "2\r\nhi\r\nzz\r\n\r\n"}, TYKO_ERR_COMMS_FATAL},
      {"size is empty", {kChunked + "2\r\nhi\r\n\r\n\r\n"}, TYKO_ERR_COMMS_FATAL},
      {"size only begins as a number", {kChunked + "2\r\nhi\r\n0ops\r\n\r\n"}, TYKO_ERR_COMMS_FATAL},
      {"size is a bare prefix", {kChunked + "2\r\nhi\r\n0x\r\n\r\n"}, TYKO_ERR_COMMS_FATAL},
      {"size above 32 bits", {kChunked + "2\r\nhi\r\n100000000\r\n\r\n"}, TYKO_ERR_COMMS_FATAL},
      {"no CR after the data", {kChunked + "2\r\nhi!\n0\r\n\r\n"}, TYKO_ERR_COMMS_FATAL},
      {"no LF after the data", {kChunked + "2\r\nhi\r!0\r\n\r\n"}, TYKO_ERR_COMMS_FATAL},
      {"401", httpReply("no", "", 401), TYKO_ERR_AUTHENTICATION_FAILED},
      {"407", chunkedReply("no", 1, "", 407), TYKO_ERR_AUTHENTICATION_FAILED},
      {"401 without a body", httpReply("", "", 401), TYKO_ERR_COMMS_FATAL},
      {"500", httpReply("no", "", 500), TYKO_ERR_COMMS_HTTP_ERROR},
      {"101, which no request asks for",
       {"HTTP/1.1 101 Switching Protocols\r\nContent-Length: 1\r\n\r\nx"},
       TYKO_ERR_COMMS_HTTP_ERROR},
      {"endless interim answers", {repeated("HTTP/1.1 100 Continue\r\n\r\n", 200)}, TYKO_ERR_COMMS_FATAL},
      {"401 behind an interim answer", {kInterim + httpReply("no", "", 401).bytes}, TYKO_ERR_AUTHENTICATION_FAILED},
      {"no status", {"HTTP/1.1\r\nX: 200\r\nContent-Length: 1\r\n\r\nx"}, TYKO_ERR_COMMS_HTTP_ERROR},
      {"301", httpReply("x", "Location: http://a/\r\n", 301), TYKO_ERR_COMMS_HTTP_ERROR},
      {"Location in the body", httpReply("\r\nLocation: http://a/\r\n", "", 302), TYKO_ERR_BAD_URL},
      {"relative Location", redirectTo("/login?back=http://a/"), TYKO_ERR_COMMS_BAD_HOST},
      {"Location with a line feed", redirectTo("http://a/\nX: y"), TYKO_ERR_BAD_URL},
      {"HMAC without user", httpReply("x", "x-syncml-hmac: algorithm=MD5, mac=1\r\n"), TYKO_ERR_COMMS_NON_FATAL},
  };
  for (const auto& c : cases) {
    for (const size_t readSize : {1, 10000}) {
      ASSERT_EQ(init(), TYKO_ERR_OK);
      const Outcome outcome = answerWith(c.reply.splitInto({readSize}));
      EXPECT_EQ(outcome.code, c.code) << c.name;
      EXPECT_EQ(outcome.body, "") << c.name;
      EXPECT_EQ(lastBreak, c.code) << c.name;
      EXPECT_EQ(answerWith(httpReply("next")).body, "next") << "after " << c.name;
    }
  }
}

TEST_F(HttpTest, FillsTheCallersBufferButNoMore) {
  bufferSize = 5;
  EXPECT_EQ(answerWith(httpReply("12345")).body, "12345");
  EXPECT_EQ(answerWith(httpReply("123456")).code, TYKO_ERR_BUFFER_OVERFLOW);
  EXPECT_EQ(answerWith(chunkedReply("123456", 4)).code, TYKO_ERR_BUFFER_OVERFLOW);
}

TEST_F(HttpTest, HandsOverTheHmacValuesAsWritten) {
  answerWith(httpReply("x", "X-SYNCML-HMAC: MAC=bWFj==, algorithm=MD5, username=\"srv\"\r\n"));
  EXPECT_THAT(replyHmac, ElementsAre("MD5", "\"srv\"", "bWFj=="));
  answerWith(httpReply("\r\nx-syncml-hmac: algorithm=a, username=b, mac=c\r\n\r\n"));
  EXPECT_THAT(replyHmac, IsEmpty());

  // Without an algorithm it is MD5. Without a MAC nothing proves the reply, which is for the session to judge.
  EXPECT_EQ(answerWith(httpReply("x", "x-syncml-hmac: username=\"srv\", mac=bWFj\r\n")).code, TYKO_ERR_OK);
  EXPECT_THAT(replyHmac, ElementsAre("(null)", "\"srv\"", "bWFj"));
  EXPECT_EQ(answerWith(httpReply("x", "x-syncml-hmac: algorithm=MD5, username=\"srv\"\r\n")).code, TYKO_ERR_OK);
  EXPECT_THAT(replyHmac, ElementsAre("MD5", "\"srv\"", ""));
}

TEST_F(HttpTest, EndsTheReplyToAHeadAtItsHeader) {
  serveInOrder("http", {{"HTTP/1.1 404 Not Found\r\nContent-Length: 5000\r\n\r\n"}});
  ASSERT_EQ(init(), TYKO_ERR_OK);
  int32_t id = 0, status = 0;
  char buffer[1];
  uint32_t length = 1;
  ASSERT_EQ(TYKO_HTTP_open(client.get(), &id, kUrl, 0, "a/b", nullptr, "HEAD"), TYKO_ERR_OK);
  ASSERT_EQ(TYKO_HTTP_send(client.get(), id, nullptr, 0), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_HTTP_receive(client.get(), id, buffer, sizeof buffer, &length, nullptr), TYKO_ERR_OK);
  TYKO_HTTP_getStatusCode(client.get(), &status);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(status, 404);
}

TEST_F(HttpTest, FollowsARedirectWithAnUnsignedGet) {
  serveInOrder("http", {redirectTo("https://other:444/next?from=http://a/"), httpReply("there")});
  const TYKO_HTTP_HMAC hmac{nullptr, "device", "bWFj"};
  EXPECT_EQ(post(kUrl, "message", &hmac).body, "there");
  const Request& get = sentRequests().back();
  EXPECT_EQ(get.url, "https://other:444");
  EXPECT_EQ(get.method() + " " + get.target(), "GET /next?from=http://a/");
  EXPECT_EQ(get.field("Content-Length"), "0");
  EXPECT_EQ(get.field("x-syncml-hmac"), std::nullopt);
  EXPECT_EQ(get.body(), "");
  EXPECT_THAT(events, ElementsAre("open 1", "transport 1", "open 2", "transport 2", "transport 2"));
  EXPECT_EQ(openConnections(), 0);
}

TEST_F(HttpTest, RefusesTheSixthRedirectOfASession) {
  const Reply again = redirectTo("http://a/"), done = httpReply("done");
  serveInOrder("http", {again, again, again, done, again, again, done, again, done});
  EXPECT_EQ(post().body, "done");
  EXPECT_EQ(post().body, "done");
  EXPECT_EQ(post().code, TYKO_ERR_BAD_URL);
  EXPECT_EQ(sentRequests().size(), 8u);
}

TEST_F(HttpTest, SendsAuthorizationOnlyWhereItWasFirstAddressed) {
  params.authLevel = TYKO_HTTP_AUTH_BASIC;
  params.userNamePassword = "c2VjcmV0";
  const std::pair<const char*, bool> cases[] = {
      {"https://dm.example:443/b", true},       {"https://DM.example/b", true},
      {"http://dm.example/b", false},           {"http://dm.example:443/b", false},
      {"https://dm.example:80/b", false},       {"https://dm.example.evil/b", false},
      {"https://dm.example:443@evil/b", false},
  };
  for (const auto& [location, authorized] : cases) {
    ASSERT_EQ(init(), TYKO_ERR_OK);
    // The second redirect stays on the new host, which must not come to count as the first.
    serveInOrder("http", {redirectTo(location), redirectTo(location), httpReply("x"), httpReply("x")});
    ASSERT_EQ(post("https://dm.example:443/a").body, "x");
    EXPECT_EQ(sentRequests().rbegin()[1].field("Authorization").has_value(), authorized) << location;
    EXPECT_EQ(sentRequests().back().field("Authorization").has_value(), authorized) << location;
    post("https://dm.example:443/a");
    EXPECT_EQ(sentRequests().back().field("Authorization"), "Basic c2VjcmV0");
  }
}

TEST_F(HttpTest, SendsAuthorizationOnlyToTheOriginOfTheLoginUrl) {
  params.authLevel = TYKO_HTTP_AUTH_BASIC;
  params.userNamePassword = "c2VjcmV0";
  const struct {
    const char* url;
    const char* location;  // of a redirect, if not null
    bool authorized;       // the last request
  } cases[] = {
      {"http://DM.example:8080/other", nullptr, true},
      {"http://dm.example/a", nullptr, false},
      {"http://forger.example/a", nullptr, false},
      {"http://forger.example/a", "http://forger.example/b", false},
      {"http://forger.example/a", "http://dm.example:8080/b", true},
      {"http://dm.example:8080/a", "http://forger.example/b", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(init(), TYKO_ERR_OK);
    ASSERT_EQ(TYKO_HTTP_Config_setLoginUrl(client.get(), kUrl), TYKO_ERR_OK);
    std::vector<Reply> replies = {httpReply("x")};
    if (c.location != nullptr) replies.insert(replies.begin(), redirectTo(c.location));
    serveInOrder("http", replies);
    ASSERT_EQ(post(c.url).body, "x");
    EXPECT_EQ(sentRequests().back().field("Authorization").has_value(), c.authorized)
        << c.url << " " << (c.location != nullptr ? c.location : "");
  }

  // Without one, the login goes with each exchange's first request.
  ASSERT_EQ(TYKO_HTTP_Config_setLoginUrl(client.get(), nullptr), TYKO_ERR_OK);
  serveInOrder("http", {httpReply("x")});
  ASSERT_EQ(post("http://forger.example/a").body, "x");
  EXPECT_EQ(sentRequests().back().field("Authorization"), "Basic c2VjcmV0");
}

// At the default level a failed exchange writes one line, which names the URL without its credentials and its query.
TEST_F(HttpTest, LogsOneErrorLineForEachFailureWithItsUrl) {
  struct Case {
    const char* name;
    std::string url;
    std::vector<Reply> replies;
    TYKO_Error code;
    std::string said;
  };
  const Case cases[] = {
      {"no scheme",
       "htp://user:secret@dm.example/manage?token=secret",
       {httpReply("x")},
       TYKO_ERR_COMMS_BAD_HOST,
       "htp://dm.example/manage"},
      {"closed unanswered",
       "http://user:secret@dm.example:8080/manage?token=secret",
       {Reply{}},
       TYKO_ERR_COMMS_NON_FATAL,
       "http://dm.example:8080/manage"},
      {"not found",
       "http://dm.example:8080/manage#secret",
       {httpReply("gone", "", 404)},
       TYKO_ERR_COMMS_HTTP_ERROR,
       "http://dm.example:8080/manage failed with 0x6340: HTTP status 404"},
      {"refused by the server",
       kUrl,
       {httpReply("no", "", 401)},
       TYKO_ERR_AUTHENTICATION_FAILED,
       "failed with 0x6011: the server refused the device's HTTP credentials (none); HTTP status 401"},
      {"refused by the proxy",
       kUrl,
       {httpReply("no", "", 407)},
       TYKO_ERR_AUTHENTICATION_FAILED,
       "failed with 0x6011: the proxy refused the device's proxy credentials (none); HTTP status 407"},
      {"too many redirects", kUrl, std::vector<Reply>(6, redirectTo("http://a/b?token=secret")), TYKO_ERR_BAD_URL,
       "http://a/b failed with 0x6406: a redirect beyond those that a session may follow; HTTP status 302"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(init(), TYKO_ERR_OK);
    serveInOrder("http", c.replies);
    clearLog();
    EXPECT_EQ(post(c.url).code, c.code) << c.name;
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u) << c.name << ": " << logText();
    EXPECT_THAT(errors[0], testing::HasSubstr(c.said)) << c.name;
    EXPECT_THAT(errors[0], testing::Not(testing::HasSubstr("secret"))) << c.name;
  }
}

TEST_F(HttpTest, DeliversTheWholeReplyOrFailsWhicheverCallFails) {
  params = {"proxy", "agent", TYKO_HTTP_AUTH_BASIC, "YQ==", TYKO_HTTP_AUTH_BASIC, "Yg=="};
  const TYKO_HTTP_HMAC hmac{nullptr, "device", "bWFj"};
  for (FaultPlan* plan : {&allocationFaults(), &connectionFaults()}) {
    forEachFault(*plan, [&] {
      serveInOrder("http",
                   {redirectTo("http://a/"),
                    chunkedReply("hello", 2, "x-syncml-hmac: algorithm=a,username=b,mac=c\r\n").splitInto({30})});
      const Outcome outcome = post(kUrl, "m", &hmac);
      EXPECT_EQ(outcome.code != TYKO_ERR_OK, plan->fired());
      EXPECT_EQ(outcome.body, plan->fired() ? "" : "hello");
      EXPECT_EQ(openConnections(), 0);
      client.reset();
    });
  }
}

}  // namespace
}  // namespace tyko::test
