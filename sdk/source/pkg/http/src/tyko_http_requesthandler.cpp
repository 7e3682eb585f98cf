#include "tyko_http_requesthandler.h"

#include "tyko_http_message.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;
using http::appendField;

namespace {

TYKO_Error TYKO_HTTP_createHMACString(ByteBuffer& ioHeader, const TYKO_HTTP_HMAC& inHmac) {
  TYKO_LOG(HTTP, VERBOSE, "+TYKO_HTTP_createHMACString\n");
  const char* algorithm = inHmac.algorithm != nullptr ? inHmac.algorithm : "MD5";
  TYKO_TRY(appendField(ioHeader, "x-syncml-hmac: algorithm=", algorithm, ", "));
  TYKO_TRY(appendField(ioHeader, "username=\"", inHmac.username, "\", "));
  TYKO_TRY(appendField(ioHeader, "mac=", inHmac.mac));
  TYKO_LOG(HTTP, VERBOSE, "-TYKO_HTTP_createHMACString \n");
  return TYKO_ERR_OK;
}

// Only a POST has a body to sign.
TYKO_Error TYKO_HTTP_createPOSTHeaderRequest(ByteBuffer& ioHeader, const TYKO_HTTP_HMAC* inHmac) {
  TYKO_LOG(HTTP, VERBOSE, "+TYKO_HTTP_createPOSTHeaderRequest \n");
  const bool isSigned = inHmac != nullptr && inHmac->username != nullptr && inHmac->mac != nullptr;
  const TYKO_Error result = isSigned ? TYKO_HTTP_createHMACString(ioHeader, *inHmac) : TYKO_ERR_OK;
  TYKO_LOG(HTTP, VERBOSE, "-TYKO_HTTP_createPOSTHeaderRequest \n");
  return result;
}

TYKO_Error buildHeader(TYKO_HTTP_Request& ioRequest, std::string_view inHostUrl, const TYKO_HTTP_HMAC* inHmac,
                       uint32_t inMsgLength, std::string_view inPath, std::string_view inContentType) {
  const auto url = http::splitUrl(inHostUrl);
  if (!url || !http::isSafeUrl(inHostUrl) || !http::isSafeUrl(inPath)) return TYKO_ERR_BAD_URL;

  ByteBuffer& header = ioRequest.header;
  header.clear();
  TYKO_TRY(orNoMemory(header.appendAll({kHttpMethodNames[ioRequest.method], " ", ioRequest.proxy ? inHostUrl : "",
                                        inPath, " HTTP/1.1\r\nCache-Control: no-cache\r\n"})));
  // The blank after the user agent is what servers have always been sent.
  TYKO_TRY(appendField(header, "User-Agent: ", orEmpty(ioRequest.userAgent.get()), " \r\n"));
  TYKO_TRY(appendField(header, "Accept: ", inContentType, ", */*\r\n"));
  TYKO_TRY(appendField(header, "Accept-Language: en\r\nAccept-Charset: utf-8\r\nHost: ", url->host));
  TYKO_TRY(appendField(header, "Content-Type: ", inContentType));
  TYKO_TRY(appendField(header, "Content-Length: ", DecimalText(inMsgLength).view(), "\r\nConnection: close\r\n"));
  if (ioRequest.method == TYKO_HTTP_METHOD_POST) TYKO_TRY(TYKO_HTTP_createPOSTHeaderRequest(header, inHmac));
  const char* credential = ioRequest.toForeignHost ? nullptr : ioRequest.userNamePassword.get();
  TYKO_TRY(http::appendAuthorization(header, *url, credential, ioRequest.proxyUsernamePassword.get()));
  return orNoMemory(header.append(http::kLineEnd));
}

}  // namespace

TYKO_HTTP_Request* TYKO_HTTP_createRequest() { return make<TYKO_HTTP_Request>().release(); }

void TYKO_HTTP_cleanRequest(TYKO_HTTP_Request* ioRequest) {
  if (ioRequest == nullptr) return;
  ioRequest->header = {};
  ioRequest->toForeignHost = false;
}

TYKO_Error TYKO_HTTP_createHeaderRequest(TYKO_HTTP_Request* ioRequest, const char* inHostUrl,
                                         const TYKO_HTTP_HMAC* inHmac, uint32_t inMsgLength, const char* inPath,
                                         const char* inContentType) {
  TYKO_LOG(HTTP, VERBOSE, "+TYKO_HTTP_createHeaderRequest \n");
  const TYKO_Error result = ioRequest == nullptr
                                ? TYKO_ERR_INVALID_INPUT
                                : buildHeader(*ioRequest, orEmpty(inHostUrl), inHmac, inMsgLength,
                                              inPath != nullptr ? inPath : "/", orEmpty(inContentType));
  if (result != TYKO_ERR_OK) TYKO_HTTP_cleanRequest(ioRequest);
  TYKO_LOG(HTTP, VERBOSE, "-TYKO_HTTP_createHeaderRequest \n");
  return result;
}
