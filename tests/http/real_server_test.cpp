#include "http_fixture.h"
#include "test_servers.h"

namespace tyko::test {
namespace {

class HttpRealServerTest : public HttpTest {
 protected:
  HttpRealServerTest() {
    useRealSockets();
    maxMsgSize = 4000;
  }

  void expectPostAndRedirect() {
    EXPECT_EQ(post(nginx.url("/echo"), "<SyncML>1</SyncML>").body,
              "POST application/vnd.syncml.dm+xml <SyncML>1</SyncML>");
    EXPECT_EQ(post(nginx.url("/moved")).body, "GET of Agent/1");
    EXPECT_EQ(post(nginx.url("/missing/")).code, TYKO_ERR_COMMS_HTTP_ERROR);
  }

  // nginx reads a request's body only to pass it on, so /echo passes it to itself. Its filter makes /target chunked.
  Nginx nginx{R"(
    location /echo { proxy_set_header X-Body $request_body; proxy_pass http://127.0.0.1:PORT/tell; }
    location /tell { return 200 "$request_method $content_type $http_x_body"; }
    location /moved { return 302 /target; }
    location /target { ssi on; ssi_types *; return 200 "$request_method of $http_user_agent"; }
  )"};
};

TEST_F(HttpRealServerTest, PostsAndFollowsARedirect) { expectPostAndRedirect(); }

TEST_F(HttpRealServerTest, DoesTheSameThroughAProxyThatChecksCredentials) {
  const Tinyproxy proxy;
  const std::string address = proxy.url();
  params.proxy = address.c_str();
  // The proxy's refusal announces no length.
  EXPECT_NE(post(nginx.url("/tell")).code, TYKO_ERR_OK);

  params.proxyAuthLevel = TYKO_HTTP_AUTH_BASIC;
  params.proxyUsernamePassword = "cHJveHl1c2VyOnByb3h5c2VjcmV0";  // proxyuser:proxysecret
  ASSERT_EQ(init(), TYKO_ERR_OK);
  expectPostAndRedirect();
}

}  // namespace
}  // namespace tyko::test
