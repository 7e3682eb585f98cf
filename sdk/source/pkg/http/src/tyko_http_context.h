// The HTTP client's state. Its calls are in tyko/http.h and tyko/http_steps.h.
#pragma once

#include "tyko/http_steps.h"
#include "tyko_http_message.h"
#include "tyko_http_requesthandler.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

// What is known of the current exchange's reply.
struct TYKO_HTTP_Response {
  uint32_t bytesRead = 0;      // header, body and chunk framing
  uint32_t bytesSearched = 0;  // for the end of the header
  uint32_t headerLength = 0;   // 0 until the header is whole
  uint32_t bodyLength = 0;     // as announced; of a chunked body, known at its end
  uint32_t status = 0;
  bool chunked = false;
  bool complete = false;
  bool isBeyondRedirects = false;  // a redirect came when the session had followed all that it may
  tyko::http::ChunkDecoder chunks;
  tyko::OwnedText redirectUrl;  // set when the reply is a redirect to follow
  tyko::OwnedText hmacAlgorithm, hmacUsername, hmacMac;
};

struct TYKO_HTTP_Context {
  // A reply may be this much larger than the largest message, for its header and chunk framing.
  static constexpr uint32_t kFramingAllowance = 3000;
  static constexpr uint32_t kDefaultMaxRedirects = 5;

  uint32_t maxResponseSize() const { return maxMsgSize + kFramingAllowance; }

  uint32_t maxMsgSize = 0;
  TYKO_Comm_PL_ConnObserver observer{};  // the session's
  tyko::OwnedBy<TYKO_Comm_PL_ConnContext, TYKO_Comm_PL_Conn_term> connection;
  tyko::Owned<TYKO_HTTP_Request> request;
  uint32_t redirectCount = 0;  // never reset: the limit holds for a whole session
  uint32_t maxRedirects = kDefaultMaxRedirects;
  tyko::OwnedText loginUrl;  // whose origin alone gets the server login; null: each exchange's first request's
  void* userContext = nullptr;

  // Both have room for a whole reply from the start, so receiving allocates nothing.
  tyko::ByteBuffer readBuffer;  // where each read lands
  tyko::ByteBuffer received;    // the reply so far: its header, then its body without chunk framing
  int32_t readLength = 0;       // of the read not yet taken over; -1 when none came
  bool receiving = false;       // tells the transport event of a read from that of a send

  // Of the current exchange.
  int32_t connId = TYKO_CONN_ID_NONE;
  std::optional<tyko::http::LoggedUrl> loggedUrl;  // for its failure's log line
  tyko::OwnedText hostUrl;
  tyko::OwnedText contentType;
  TYKO_Error lastError = TYKO_ERR_OK;  // as the connection service reported it
  TYKO_HTTP_Response response;
};

// Tells the session of a failure and returns its code.
TYKO_Error TYKO_HTTP_reportFailure(const TYKO_HTTP_Context& inContext, int32_t inConnId, TYKO_Error inError);
