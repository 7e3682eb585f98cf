#include "http_fixture.h"
#include "tyko/http_steps.h"
#include "tyko/log.h"

namespace tyko::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class HttpRequestTest : public HttpTest {
 protected:
  HttpRequestTest() {
    serve("http", [](const Request&) { return httpReply("ok"); });
  }

  void useBothCredentials() {
    params.authLevel = params.proxyAuthLevel = TYKO_HTTP_AUTH_BASIC;
    params.userNamePassword = "dXNlcjpwdw==";
    params.proxyUsernamePassword = "cHJveHk6cHc=";
  }

  static const Request& sent() { return sentRequests().back(); }
};

TEST_F(HttpRequestTest, PostsAPlainRequest) {
  EXPECT_EQ(post().body, "ok");
  EXPECT_EQ(sent().url, "http://dm.example:8080");
  EXPECT_EQ(sent().text,
            "POST /manage?id=7 HTTP/1.1\r\n"
            "Cache-Control: no-cache\r\n"
            "User-Agent: Agent/1 \r\n"
            "Accept: application/vnd.syncml.dm+xml, */*\r\n"
            "Accept-Language: en\r\n"
            "Accept-Charset: utf-8\r\n"
            "Host: dm.example:8080\r\n"
            "Content-Type: application/vnd.syncml.dm+xml\r\n"
            "Content-Length: 9\r\n"
            "Connection: close\r\n"
            "\r\n"
            "<SyncML/>");
  EXPECT_THAT(events, ElementsAre("open 1", "transport 1", "transport 1"));
  EXPECT_EQ(openConnections(), 0);
}

TEST_F(HttpRequestTest, AddsHmacAndBothAuthorizationsThroughAProxy) {
  useBothCredentials();
  params.proxy = "http://proxy:3128";
  const TYKO_HTTP_HMAC hmac{nullptr, "device", "bWFj"};
  post("http://dm.example", std::string("\x02\0\x6a", 3), &hmac, 7);
  EXPECT_EQ(sent().proxy, "http://proxy:3128");
  EXPECT_EQ(sent().header(),
            "POST http://dm.example/ HTTP/1.1\r\n"
            "Cache-Control: no-cache\r\n"
            "User-Agent: Agent/1 \r\n"
            "Accept: application/vnd.syncml.dm+wbxml, */*\r\n"
            "Accept-Language: en\r\n"
            "Accept-Charset: utf-8\r\n"
            "Host: dm.example\r\n"
            "Content-Type: application/vnd.syncml.dm+wbxml\r\n"
            "Content-Length: 3\r\n"
            "Connection: close\r\n"
            "x-syncml-hmac: algorithm=MD5, username=\"device\", mac=bWFj\r\n"
            "Authorization: Basic dXNlcjpwdw==\r\n"
            "Proxy-Authorization: Basic cHJveHk6cHc=\r\n"
            "\r\n");
  EXPECT_EQ(sent().body(), std::string("\x02\0\x6a", 3));
}

TEST_F(HttpRequestTest, LeavesOutTheLinesThatDoNotApply) {
  useBothCredentials();
  const TYKO_HTTP_HMAC withoutMac{"MD5", "device", nullptr};
  post("https://dm.example/", "m", &withoutMac);
  EXPECT_THAT(sent().header(), EndsWith("Connection: close\r\nAuthorization: Basic dXNlcjpwdw==\r\n\r\n"));
}

TEST_F(HttpRequestTest, TakesSettingsMadeAfterInit) {
  ASSERT_EQ(init(), TYKO_ERR_OK);
  const std::string agent(4000, 'a');
  ASSERT_EQ(TYKO_HTTP_setUserAgent(client.get(), agent.c_str()), TYKO_ERR_OK);
  ASSERT_EQ(TYKO_HTTP_setUserAgent(client.get(), nullptr), TYKO_ERR_OK);
  ASSERT_EQ(TYKO_HTTP_setProxy(client.get(), "late"), TYKO_ERR_OK);
  post();
  EXPECT_EQ(sent().field("User-Agent"), agent);
  EXPECT_EQ(sent().target(), kUrl);
  EXPECT_EQ(sent().proxy, "");
}

// The fragment is for the client alone (RFC 3986 §3.5): no request line carries it (RFC 9112 §3.2.1), nor does the
// Host line or the address that the connection opens.
TEST_F(HttpRequestTest, LeavesTheFragmentOutOfEveryRequest) {
  const struct {
    const char* url;
    const char* proxy;
    const char* opened;
    const char* host;
    const char* target;
  } cases[] = {
      {"http://dm.example:8080/manage?id=7#part", nullptr, "http://dm.example:8080", "dm.example:8080", "/manage?id=7"},
      {"http://dm.example:8080/manage?id=7#part", "http://proxy:3128", "http://dm.example:8080", "dm.example:8080",
       "http://dm.example:8080/manage?id=7"},
      {"http://dm.example#/manage", nullptr, "http://dm.example", "dm.example", "/"},
      {"https://dm.example/#", "http://proxy:3128", "https://dm.example", "dm.example", "https://dm.example/"},
  };
  for (const auto& c : cases) {
    params.proxy = c.proxy;
    ASSERT_EQ(init(), TYKO_ERR_OK);
    EXPECT_EQ(post(c.url).body, "ok") << c.url;
    EXPECT_EQ(sent().url, c.opened) << c.url;
    EXPECT_EQ(sent().field("Host"), c.host) << c.url;
    EXPECT_EQ(sent().target(), c.target) << c.url;
  }

  params.proxy = nullptr;
  ASSERT_EQ(init(), TYKO_ERR_OK);
  serveInOrder("http", {httpReply("moved", "Location: http://other.example/next?a=1#part\r\n", 302), httpReply("x")});
  EXPECT_EQ(post(std::string(kUrl) + "#part").body, "x");
  EXPECT_EQ(sentRequests().rbegin()[1].target(), "/manage?id=7");
  EXPECT_EQ(sentRequests().back().url, "http://other.example");
  EXPECT_EQ(sentRequests().back().target(), "/next?a=1");
}

TEST_F(HttpRequestTest, RefusesWhatWouldBreakTheHeaderAndSendsNothing) {
  const struct {
    const char* url;
    const char* agent;
    TYKO_HTTP_HMAC hmac;
    TYKO_Error code;
  } cases[] = {
      {"ftp://host/", "a", {}, TYKO_ERR_COMMS_BAD_HOST},
      {"HTTP://host/", "a", {}, TYKO_ERR_COMMS_BAD_HOST},
      {"http://host/a b", "a", {}, TYKO_ERR_BAD_URL},
      {"http://host/a\r\nX: y", "a", {}, TYKO_ERR_BAD_URL},
      {"http://ho\tst/", "a", {}, TYKO_ERR_BAD_URL},
      {"http://host/\x7f", "a", {}, TYKO_ERR_BAD_URL},
      {kUrl, "a\nX: y", {}, TYKO_ERR_INVALID_INPUT},
      {kUrl, "a", {nullptr, "user\rX: y", "mac"}, TYKO_ERR_INVALID_INPUT},
      {kUrl, "a", {nullptr, "user", "mac\n"}, TYKO_ERR_INVALID_INPUT},
  };
  for (const auto& c : cases) {
    params.userAgent = c.agent;
    ASSERT_EQ(init(), TYKO_ERR_OK);
    EXPECT_EQ(post(c.url, "m", &c.hmac).code, c.code) << c.url << " " << c.agent;
  }
  EXPECT_EQ(openAttempts(), 0);
  EXPECT_EQ(post("http://host/caf\xC3\xA9").code, TYKO_ERR_OK);
}

TEST_F(HttpRequestTest, NeedsCredentialsForBasicAuthentication) {
  params.authLevel = TYKO_HTTP_AUTH_BASIC;
  EXPECT_EQ(init(), TYKO_ERR_INVALID_INPUT);
  std::swap(params.authLevel, params.proxyAuthLevel);
  EXPECT_EQ(init(), TYKO_ERR_INVALID_INPUT);
  EXPECT_FALSE(client);
}

TEST_F(HttpRequestTest, ReportsAFailedOpenOrSendAsAnEvent) {
  failOpens(1, TYKO_ERR_COMMS_BAD_HOST);
  EXPECT_EQ(post().code, TYKO_ERR_COMMS_BAD_HOST);
  EXPECT_THAT(events, ElementsAre("broken 999"));
  EXPECT_EQ(answerWith({.sendError = TYKO_ERR_COMMS_NON_FATAL}).code, TYKO_ERR_COMMS_NON_FATAL);
  EXPECT_THAT(events, ElementsAre("open 1", "broken 1"));
}

TEST_F(HttpRequestTest, LogsNeitherCredentialsNorTheReply) {
  TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_VERBOSE);
  useBothCredentials();
  params.proxy = "p";
  params.userAgent = nullptr;
  // Long enough for a whole row of a hex dump, wherever the rows begin.
  const std::string secret(40, 'Z');
  params.userNamePassword = params.proxyUsernamePassword = secret.c_str();
  serveInOrder("http", {httpReply(secret)});
  EXPECT_EQ(post("http://h", secret).body, secret);
  EXPECT_THAT(logText(), HasSubstr("received 40 bytes"));
  EXPECT_THAT(logText(), Not(HasSubstr("ZZZ")));
  EXPECT_THAT(logText(), Not(testing::ContainsRegex("5[aA] ?5[aA] ?5[aA] ?5[aA]")));
}

TEST(HttpTextTest, SearchesAndReadsTerminatedTexts) {
  const char* text = "Content-LENGTH: \t12\r\n";
  EXPECT_THAT(TYKO_HTTP_findSubString(text, "length:"), StartsWith("LENGTH"));
  EXPECT_THAT(TYKO_HTTP_findNextLowerChar(text, 'l'), StartsWith("LENGTH"));
  EXPECT_EQ(TYKO_HTTP_findchrN(text, 8, '-'), text + 7);
  EXPECT_EQ(TYKO_HTTP_findchrN(text, 7, '-'), nullptr);
  EXPECT_EQ(TYKO_HTTP_getDecNumber(text + 15), 12u);
  EXPECT_EQ(TYKO_HTTP_getDecNumber("12a"), 0u);
}

}  // namespace
}  // namespace tyko::test
