#pragma once

#include <gmock/gmock.h>

#include "foundation_fixture.h"
#include "test_connection.h"
#include "test_platform.h"
#include "tyko/http.h"
#include "tyko_utl_owned.h"
#include "tyko_utl_str.h"

namespace tyko::test {

// Plays the DM session's part: it owns a client, runs exchanges through the adapter and notes the events.
class HttpTest : public FoundationTest {
 protected:
  static constexpr const char* kUrl = "http://dm.example:8080/manage?id=7";

  struct Outcome {
    TYKO_Error code;
    std::string body;
  };

  // Replaces the client by one with the current settings.
  TYKO_Error init() {
    const TYKO_Comm_PL_ConnObserver observer{
        this, [](void* inSelf, int32_t inId) { return note(inSelf, "open", inId); },
        [](void* inSelf, int32_t inId) { return note(inSelf, "transport", inId); },
        [](void* inSelf, int32_t inId, bool) { return note(inSelf, "broken", inId); },
        [](void* inSelf, int32_t inId, TYKO_Error inError) {
          static_cast<HttpTest*>(inSelf)->lastBreak = inError;
          return note(inSelf, "broken", inId);
        }};
    TYKO_HTTP_Context* context = nullptr;
    const TYKO_Error result = TYKO_Comm_PL_HTTP_init(&context, "1", maxMsgSize, &observer, &params);
    client.reset(context);
    return result;
  }

  // One exchange, up to its first failure. The reply's HMAC values go to `replyHmac`, none
  // when it has none.
  Outcome post(const std::string& inUrl = kUrl, const std::string& inMessage = "<SyncML/>",
               const TYKO_HTTP_HMAC* inHmac = nullptr, uint32_t inEncoding = 0) {
    if (const TYKO_Error error = client ? TYKO_ERR_OK : init()) return {error};
    events.clear();
    lastBreak = TYKO_ERR_OK;
    int32_t id = TYKO_CONN_ID_NONE;
    const auto length = static_cast<uint32_t>(inMessage.size());
    TYKO_Error code = TYKO_Comm_PL_HTTP_open(client.get(), &id, inUrl.c_str(), length, inEncoding, inHmac);
    if (code != TYKO_ERR_OK) return {code};
    const ScopeExit close([&] { TYKO_Comm_PL_HTTP_close(client.get(), id); });
    if (lastBreak == TYKO_ERR_OK) code = TYKO_Comm_PL_HTTP_send(client.get(), id, inMessage.data(), length);
    if (lastBreak != TYKO_ERR_OK) return {lastBreak};
    return code == TYKO_ERR_OK ? receive(id) : Outcome{code};
  }

  Outcome answerWith(const Reply& inReply) {
    serveInOrder("http", {inReply});
    return post();
  }

  TYKO_CommParams params{.userAgent = "Agent/1"};
  uint32_t maxMsgSize = 100;
  std::optional<uint32_t> bufferSize;  // the message size unless set
  OwnedBy<TYKO_HTTP_Context, TYKO_Comm_PL_HTTP_term> client;

  // Of the last exchange.
  std::vector<std::string> events;
  TYKO_Error lastBreak = TYKO_ERR_OK;
  std::vector<std::string> replyHmac;

 private:
  static TYKO_Error note(void* inSelf, const std::string& inEvent, int32_t inId) {
    static_cast<HttpTest*>(inSelf)->events.push_back(inEvent + " " + std::to_string(inId));
    return TYKO_ERR_OK;
  }

  Outcome receive(int32_t inId) {
    std::vector<char> buffer(bufferSize.value_or(maxMsgSize));
    uint32_t length = 1;
    TYKO_HTTP_HMAC hmac{"stale", "stale", "stale"};
    const TYKO_Error code = TYKO_Comm_PL_HTTP_receive(client.get(), inId, buffer.data(),
                                                      static_cast<uint32_t>(buffer.size()), &length, &hmac);
    replyHmac.clear();
    if (hmac.algorithm != nullptr || hmac.username != nullptr || hmac.mac != nullptr) {
      for (const char* value : {hmac.algorithm, hmac.username, hmac.mac}) replyHmac.push_back(orNullWord(value));
    }
    return {code, {buffer.data(), length}};
  }
};

}  // namespace tyko::test
