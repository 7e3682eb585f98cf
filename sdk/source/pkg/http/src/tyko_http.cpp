// An exchange of the HTTP client: open, send, receive with its redirects, close.
#include "tyko_http_context.h"
#include "tyko_pl_memory.h"

using namespace tyko;

namespace {

// The start of a request holds no credentials: the fixed lines before them are longer than this.
constexpr uint32_t kMaxDumpedBytes = 100;

std::optional<TYKO_HTTP_Method> methodNamed(std::string_view inText) {
  for (const TYKO_HTTP_Method method : {TYKO_HTTP_METHOD_POST, TYKO_HTTP_METHOD_GET, TYKO_HTTP_METHOD_HEAD}) {
    if (inText.starts_with(kHttpMethodNames[method])) return method;
  }
  return std::nullopt;
}

TYKO_Error connect(TYKO_HTTP_Context& ioContext) {
  TYKO_LOG(HTTP, VERBOSE, "Calling TYKO_Comm_PL_Conn_open: inContext=%p, inUrl=%s\n", ioContext.connection.get(),
           ioContext.hostUrl.get());
  const TYKO_Error result =
      TYKO_Comm_PL_Conn_open(ioContext.connection.get(), &ioContext.connId, ioContext.hostUrl.get());
  TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_Conn_open returned 0x%x. outConnId=%d\n", result, ioContext.connId);
  return result;
}

TYKO_Error sendRequest(TYKO_HTTP_Context& ioContext, Bytes inBody) {
  ByteBuffer request;
  TYKO_TRY(orNoMemory(request.appendAll({ioContext.request->header.view(), asText(inBody)})));
  TYKO_LOG(HTTP, VERBOSE, "Calling TYKO_Comm_PL_Conn_send: inContext=%p, inConnId=%d, inDataLen=%u, inData:\n",
           ioContext.connection.get(), ioContext.connId, request.size());
  if (TYKO_UTL_Logger_isAboveThreshold(TYKO_COMPONENT_HTTP, TYKO_LOG_VERBOSE)) {
    TYKO_UTL_Logger_dumpFormattedHex(request.data(), std::min(request.size(), kMaxDumpedBytes));
  }
  const TYKO_Error result =
      TYKO_Comm_PL_Conn_send(ioContext.connection.get(), ioContext.connId, request.data(), request.size());
  TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_Conn_send returned 0x%x. inConnId=%d\n", result, ioContext.connId);
  return result;
}

// The URL whose origin the server login is meant for: the one set for it, else where the exchange was first addressed.
std::string_view loginUrlOf(const TYKO_HTTP_Context& inContext, std::string_view inFirstUrl) {
  return inContext.loginUrl ? std::string_view(inContext.loginUrl.get()) : inFirstUrl;
}

bool isLoginOrigin(std::string_view inLoginUrl, std::string_view inUrl) {
  const auto login = http::splitUrl(inLoginUrl), url = http::splitUrl(inUrl);
  return login && url && http::isSameOrigin(*login, *url);
}

// The request carries the server login only if `inUrl` has the origin of `inLoginUrl`.
TYKO_Error openExchange(TYKO_HTTP_Context& ioContext, int32_t& outConnId, const char* inUrl, uint32_t inMsgLength,
                        const char* inContentType, const TYKO_HTTP_HMAC* inHmac, TYKO_HTTP_Method inMethod,
                        std::string_view inLoginUrl) {
  const char *host = nullptr, *path = nullptr;
  uint32_t hostLength = 0;
  TYKO_HTTP_getHost(inUrl, &host, &hostLength, &path);
  if (host == nullptr) {
    TYKO_LOG(HTTP, ERROR, "Unable to determine host of %s: it needs http:// or https://\n",
             http::LoggedUrl(inUrl).c_str());
    return TYKO_ERR_COMMS_BAD_HOST;
  }

  ScopeExit closeOnFailure([&] { TYKO_HTTP_close(&ioContext, ioContext.connId); });
  ioContext.loggedUrl.emplace(inUrl);
  TYKO_TRY(orNoMemory(ioContext.loggedUrl->isWhole()));
  TYKO_HTTP_Request& request = *ioContext.request;
  request.method = inMethod;
  request.toForeignHost = !isLoginOrigin(inLoginUrl, inUrl);
  ioContext.hostUrl = copyText({inUrl, host + hostLength});
  // The path runs on to the end of the text, and the request leaves out its fragment.
  const OwnedText target = path != nullptr ? copyText(http::splitUrl(inUrl)->path) : nullptr;
  TYKO_TRY(
      orNoMemory(ioContext.hostUrl && (path == nullptr || target) && assignText(ioContext.contentType, inContentType)));
  TYKO_TRY(TYKO_HTTP_createHeaderRequest(&request, ioContext.hostUrl.get(), inHmac, inMsgLength, target.get(),
                                         inContentType));
  TYKO_TRY(connect(ioContext));
  closeOnFailure.dismiss();
  outConnId = ioContext.connId;
  return TYKO_ERR_OK;
}

// Replaces the exchange by a GET of its redirect URL. `inFirstUrl` is where the caller addressed its request.
TYKO_Error TYKO_HTTP_redirectRequest(TYKO_HTTP_Context& ioContext, int32_t& ioConnId, std::string_view inFirstUrl) {
  const OwnedText url = std::move(ioContext.response.redirectUrl);
  const OwnedText contentType = std::move(ioContext.contentType);
  const int32_t oldConnId = ioConnId;
  TYKO_HTTP_close(&ioContext, oldConnId);
  const TYKO_Error result = openExchange(ioContext, ioConnId, url.get(), 0, contentType.get(), nullptr,
                                         TYKO_HTTP_METHOD_GET, loginUrlOf(ioContext, inFirstUrl));
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_redirectRequest: redirect from connection ID(%d)to connection ID(%d)\n", oldConnId,
           ioConnId);
  TYKO_TRY(result);
  return ioContext.lastError == TYKO_ERR_OK ? TYKO_HTTP_send(&ioContext, ioConnId, nullptr, 0) : TYKO_ERR_OK;
}

TYKO_Error deliver(TYKO_HTTP_Context& ioContext, std::span<uint8_t> outBuffer, uint32_t& outLength,
                   TYKO_HTTP_HMAC* outHmac) {
  const TYKO_HTTP_Response& response = ioContext.response;
  if (response.bodyLength > outBuffer.size()) {
    TYKO_LOG(HTTP, VERBOSE, "Buffer Overflow: received (%u) ,buffer size (%zu)\n", response.bodyLength,
             outBuffer.size());
    return TYKO_ERR_BUFFER_OVERFLOW;
  }
  if (outHmac != nullptr) {
    if (const TYKO_Error result = TYKO_HTTP_getHMAC(&ioContext, ioContext.received.c_str(), outHmac)) {
      TYKO_LOG(HTTP, VERBOSE, "Parsing the syncml-mac header from the HTTP response header failed\n");
      return result;
    }
  }
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_receive received %u bytes and buffer size %zu\n", response.bodyLength,
           outBuffer.size());
  TYKO_PL_memcpy(outBuffer.data(), ioContext.received.data() + response.headerLength, response.bodyLength);
  outLength = response.bodyLength;
  TYKO_HTTP_resetContextBuffers(&ioContext);
  return TYKO_ERR_OK;
}

// What the status alone does not say: whose credentials were refused, or that the redirects were too many.
const char* causeOf(const TYKO_HTTP_Context& inContext, TYKO_Error inError) {
  const TYKO_HTTP_Response& response = inContext.response;
  const TYKO_HTTP_Request& request = *inContext.request;
  if (response.isBeyondRedirects) return "a redirect beyond those that a session may follow; ";
  if (inError != TYKO_ERR_AUTHENTICATION_FAILED) return "";
  if (response.status == http::kStatusProxyUnauthorized) {
    return request.proxyUsernamePassword ? "the proxy refused the device's proxy credentials (Basic); "
                                         : "the proxy refused the device's proxy credentials (none); ";
  }
  const bool hasSent = request.userNamePassword && !request.toForeignHost;
  return hasSent ? "the server refused the device's HTTP credentials (Basic); "
                 : "the server refused the device's HTTP credentials (none); ";
}

// A failure that the connection service reported has its line already, with the cause that only the service knows.
void logFailedReceive(const TYKO_HTTP_Context& inContext, TYKO_Error inError) {
  const TYKO_HTTP_Response& response = inContext.response;
  const char* url = inContext.loggedUrl ? inContext.loggedUrl->c_str() : "";
  const TYKO_LogLevel level = inContext.lastError != TYKO_ERR_OK ? TYKO_LOG_VERBOSE : TYKO_LOG_ERROR;
  logRecord(TYKO_COMPONENT_HTTP, level, TYKO_FILE_TAIL, __LINE__,
            "The answer from %s failed with 0x%x: %sHTTP status %u, %u bytes received, %u redirects followed\n", url,
            inError, causeOf(inContext, inError), response.status, response.bytesRead, inContext.redirectCount);
}

}  // namespace

TYKO_Error TYKO_HTTP_open(TYKO_HTTP_Context* ioContext, int32_t* outConnId, const char* inUrl, uint32_t inMsgLength,
                          const char* inContentType, const TYKO_HTTP_HMAC* inHmac, const char* inMethod) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_open called (inAddr=%s)\n", orNullWord(inUrl));
  const auto method = methodNamed(orEmpty(inMethod));
  if (ioContext == nullptr || outConnId == nullptr || inUrl == nullptr || inContentType == nullptr || !method) {
    return TYKO_ERR_INVALID_INPUT;
  }
  return openExchange(*ioContext, *outConnId, inUrl, inMsgLength, inContentType, inHmac, *method,
                      loginUrlOf(*ioContext, inUrl));
}

TYKO_Error TYKO_HTTP_send(TYKO_HTTP_Context* ioContext, int32_t inConnId, const void* inMsg, uint32_t inMsgLength) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_send called (inMsgLength=%u)\n", inMsgLength);
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  const TYKO_Error result =
      sendRequest(*ioContext, {static_cast<const uint8_t*>(inMsg), inMsg != nullptr ? inMsgLength : 0});
  if (result != TYKO_ERR_OK) TYKO_HTTP_reportFailure(*ioContext, inConnId, result);
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_send returns 0x%x\n", result);
  return result;
}

TYKO_Error TYKO_HTTP_receive(TYKO_HTTP_Context* ioContext, int32_t inConnId, void* outBuffer, uint32_t inBufSize,
                             uint32_t* outLength, TYKO_HTTP_HMAC* outHmac) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_receive called\n");
  if (ioContext == nullptr || outBuffer == nullptr || outLength == nullptr) return TYKO_ERR_INVALID_INPUT;
  TYKO_PL_memset(outBuffer, 0, inBufSize);
  *outLength = 0;
  if (outHmac != nullptr) *outHmac = {};

  const OwnedText firstHostUrl = std::move(ioContext->hostUrl);
  int32_t connId = inConnId;
  TYKO_Error result = TYKO_HTTP_receiveFromSocket(ioContext);
  while (result == TYKO_ERR_OK && ioContext->response.redirectUrl) {
    TYKO_TRY(TYKO_HTTP_redirectRequest(*ioContext, connId, orEmpty(firstHostUrl.get())));
    result = TYKO_HTTP_receiveFromSocket(ioContext);
  }
  if (result == TYKO_ERR_OK) {
    result = deliver(*ioContext, {static_cast<uint8_t*>(outBuffer), inBufSize}, *outLength, outHmac);
  }
  if (result != TYKO_ERR_OK) {
    TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_receive returns 0x%x\n", result);
    // The session that waited for the answer ends with the cancel; the exchange has not failed.
    if (result == TYKO_ERR_CANCELLED) return result;
    logFailedReceive(*ioContext, result);
    return TYKO_HTTP_reportFailure(*ioContext, connId, result);
  }
  ioContext->observer.notifyTransport(ioContext->observer.context, connId);
  return TYKO_ERR_OK;
}

void TYKO_HTTP_close(TYKO_HTTP_Context* ioContext, int32_t inConnId) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_close called (%p)\n", ioContext);
  if (ioContext == nullptr) return;
  if (TYKO_Comm_PL_ConnContext* connection = ioContext->connection.get()) {
    TYKO_LOG(HTTP, VERBOSE, "Calling TYKO_Comm_PL_Conn_close: connContext=%p, connId=%d\n", connection, inConnId);
    TYKO_Comm_PL_Conn_close(connection, inConnId);
    TYKO_LOG(HTTP, VERBOSE, "TYKO_Comm_PL_Conn_close returned. inConnId=%d\n", inConnId);
  }
  TYKO_HTTP_cleanRequest(ioContext->request.get());
  TYKO_HTTP_resetContextBuffers(ioContext);
  ioContext->hostUrl.reset();
  ioContext->loggedUrl.reset();
  ioContext->contentType.reset();
  ioContext->lastError = TYKO_ERR_OK;
  ioContext->response = {};
}

TYKO_Error TYKO_HTTP_getStatusCode(const TYKO_HTTP_Context* inContext, int32_t* outStatus) {
  TYKO_LOG(HTTP, VERBOSE, "TYKO_HTTP_getStatusCode called\n");
  if (inContext == nullptr || outStatus == nullptr) return TYKO_ERR_INVALID_INPUT;
  *outStatus = static_cast<int32_t>(inContext->response.status);
  return TYKO_ERR_OK;
}
