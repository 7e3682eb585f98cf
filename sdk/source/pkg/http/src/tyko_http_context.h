// The HTTP client's state, and the steps that its files share. The public calls are in tyko/http.h.
#pragma once

#include "tyko/http.h"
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
  void* userContext = nullptr;

  // Both have room for a whole reply from the start, so receiving allocates nothing.
  tyko::ByteBuffer readBuffer;  // where each read lands
  tyko::ByteBuffer received;    // the reply so far: its header, then its body without chunk framing
  int32_t readLength = 0;       // of the read not yet taken over; -1 when none came
  bool receiving = false;       // tells the transport event of a read from that of a send

  // Of the current exchange.
  int32_t connId = TYKO_CONN_ID_NONE;
  tyko::OwnedText hostUrl;
  tyko::OwnedText contentType;
  TYKO_Error lastError = TYKO_ERR_OK;  // as the connection service reported it
  TYKO_HTTP_Response response;
};

// Tells the session of a failure and returns its code.
TYKO_Error TYKO_HTTP_reportFailure(const TYKO_HTTP_Context& inContext, int32_t inConnId, TYKO_Error inError);

// Each of these that takes a context and gives a code gives TYKO_ERR_INVALID_INPUT for a null one.
TYKO_BEGIN_DECLS

// Fills a new context: buffers, observer and request record.
TYKO_API TYKO_Error TYKO_HTTP_initContext(TYKO_HTTP_Context* outContext, uint32_t inMaxMsgSize,
                                          const TYKO_Comm_PL_ConnObserver* inObserver);

// Both ignore null.
TYKO_API void TYKO_HTTP_destoryContext(TYKO_HTTP_Context* inContext);
TYKO_API void TYKO_HTTP_resetContextBuffers(TYKO_HTTP_Context* ioContext);

// The client's own observer of the connection service. Its context is the TYKO_HTTP_Context. Every event but that of a
// read goes on to the session.
TYKO_API TYKO_Error TYKO_HTTP_onSocketOpen(void* inContext, int32_t inConnId);
TYKO_API TYKO_Error TYKO_HTTP_onSocketTransport(void* inContext, int32_t inConnId);
TYKO_API TYKO_Error TYKO_HTTP_onSocketBroken(void* inContext, int32_t inConnId, bool inIsFatal);
TYKO_API TYKO_Error TYKO_HTTP_onSocketBrokenEx(void* inContext, int32_t inConnId, TYKO_Error inError);

// Reads until the reply is complete, is a redirect or has failed.
TYKO_API TYKO_Error TYKO_HTTP_receiveFromSocket(TYKO_HTTP_Context* ioContext);

// Takes the bytes of one read over, and judges the reply as far as it has come.
TYKO_API TYKO_Error TYKO_HTTP_OnSocketReceive(TYKO_HTTP_Context* ioContext);

// Once `received` holds a whole header, reads it. Until then, and of a redirect, the lengths are not written.
TYKO_API TYKO_Error TYKO_HTTP_checkForHttpHeader(TYKO_HTTP_Context* ioContext, uint32_t* outContentLength,
                                                 uint32_t* outStatus, uint32_t* outHeaderLength);

// When the header in `received` is that of a redirect, counts it, writes the status and keeps its Location.
TYKO_API TYKO_Error TYKO_HTTP_checkRedirect(TYKO_HTTP_Context* ioContext, uint32_t* outStatus);

// Reads the x-syncml-hmac field of the reply text into texts that the context owns. TYKO_ERR_COMMS_NON_FATAL when one
// of its three values is missing.
TYKO_API TYKO_Error TYKO_HTTP_getHMAC(TYKO_HTTP_Context* ioContext, const char* inResponse, TYKO_HTTP_HMAC* outHmac);

TYKO_END_DECLS
