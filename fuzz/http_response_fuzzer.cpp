// The input is a server's replies to a POST and its redirects, separated by a byte 0xFF. Whatever they hold, a body
// that is delivered must not depend on how they are split into reads.
#include <cstdlib>

#include "test_connection.h"
#include "test_platform.h"
#include "tyko/http.h"
#include "tyko_utl_cursor.h"

using namespace tyko::test;

namespace {

constexpr uint32_t kMaxMsgSize = 256;

std::optional<std::string> exchange(std::string_view inInput, size_t inReadSize) {
  resetPlatform();
  tyko::ByteReader replies(inInput);
  serve("http", [&](const Request&) { return Reply{std::string(replies.takeField('\xFF')), {inReadSize}}; });

  const auto ignore = [](void*, int32_t, auto...) { return TYKO_ERR_OK; };
  const TYKO_Comm_PL_ConnObserver observer{nullptr, ignore, ignore, ignore, ignore};
  const TYKO_CommParams params{.authLevel = TYKO_HTTP_AUTH_BASIC, .userNamePassword = "YQ=="};
  TYKO_HTTP_Context* client = nullptr;
  int32_t id = TYKO_CONN_ID_NONE;
  TYKO_Comm_PL_HTTP_init(&client, "1", kMaxMsgSize, &observer, &params);
  TYKO_Comm_PL_HTTP_open(client, &id, "http://dm/", 1, 0, nullptr);
  TYKO_Comm_PL_HTTP_send(client, id, "m", 1);

  std::vector<char> body(kMaxMsgSize - 1);
  uint32_t length = 0;
  TYKO_HTTP_HMAC hmac{};
  const TYKO_Error result = TYKO_Comm_PL_HTTP_receive(client, id, body.data(), kMaxMsgSize - 1, &length, &hmac);
  TYKO_Comm_PL_HTTP_close(client, id);
  TYKO_Comm_PL_HTTP_term(client);
  if (heapUse().blocks != 0 || (result != TYKO_ERR_OK && length != 0)) std::abort();
  return result == TYKO_ERR_OK ? std::optional(std::string(body.data(), length)) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  const std::string_view input = tyko::asText({inData, inSize});
  if (exchange(input, SIZE_MAX) != exchange(input, 1)) std::abort();
  return 0;
}
