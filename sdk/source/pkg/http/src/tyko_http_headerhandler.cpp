// What the client reads in a reply's header.
#include "tyko_http_context.h"
#include "tyko_utl_cursor.h"

using namespace tyko;

namespace {

bool isRedirect(const http::ResponseHeader& inHeader) {
  return inHeader.status() == http::kStatusFound && startsWithIgnoreCase(inHeader.statusLine(), "HTTP/1.1 ");
}

TYKO_Error keepLocation(const http::ResponseHeader& inHeader, OwnedText& outUrl) {
  const auto field = inHeader.field("Location:");
  if (!field) return TYKO_ERR_BAD_URL;
  const std::string_view url = trimBlanks(*field);
  if (!startsWithIgnoreCase(url, http::kHttpScheme) && !startsWithIgnoreCase(url, http::kHttpsScheme)) {
    TYKO_LOG(HTTP, VERBOSE, "the redirect's Location is no absolute URL\n");
    return TYKO_ERR_COMMS_BAD_HOST;
  }
  if (!http::isSafeUrl(url)) {
    TYKO_LOG(HTTP, VERBOSE, "bad (redirect)url\n");
    return TYKO_ERR_BAD_URL;
  }
  outUrl = copyText(url);
  return orNoMemory(outUrl != nullptr);
}

// Keeps the value that follows the key, or the text `inAbsent` when the field has no such key (null for none).
TYKO_Error keepHmacValue(std::string_view inField, std::string_view inKey, OwnedText& outValue, const char* inAbsent) {
  ByteReader reader(inField);
  std::string_view value;
  if (reader.skip(findIgnoreCase(inField, inKey)) && reader.skip(inKey.size())) {
    value = reader.takeField(',');
  } else if (inAbsent != nullptr) {
    value = inAbsent;
  } else {
    outValue.reset();
    return TYKO_ERR_OK;
  }
  outValue = copyText(value);
  return orNoMemory(outValue != nullptr);
}

}  // namespace

TYKO_Error TYKO_HTTP_checkForHttpHeader(TYKO_HTTP_Context* ioContext, uint32_t* outContentLength, uint32_t* outStatus,
                                        uint32_t* outHeaderLength) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  TYKO_HTTP_Response& response = ioContext->response;
  const auto header = http::ResponseHeader::find(ioContext->received.view(), response.bytesSearched);
  if (!header) {
    response.bytesSearched = ioContext->received.size();
    return TYKO_ERR_OK;
  }
  TYKO_TRY(TYKO_HTTP_checkRedirect(ioContext, outStatus));
  if (response.redirectUrl) return TYKO_ERR_OK;
  response.chunked = header->isChunked();
  *outContentLength = header->contentLength().value_or(0);
  *outStatus = header->status();
  *outHeaderLength = header->length();
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_HTTP_checkRedirect(TYKO_HTTP_Context* ioContext, uint32_t* outStatus) {
  if (ioContext == nullptr) return TYKO_ERR_INVALID_INPUT;
  const auto header = http::ResponseHeader::find(ioContext->received.view());
  if (!header || !isRedirect(*header)) return TYKO_ERR_OK;
  if (ioContext->redirectCount >= ioContext->maxRedirects) {
    TYKO_LOG(HTTP, VERBOSE, "redirect exceeds max redirections allowed\n");
    *outStatus = http::kStatusFound;
    ioContext->response.isBeyondRedirects = true;
    return TYKO_ERR_BAD_URL;
  }
  *outStatus = http::kStatusFound;
  ++ioContext->redirectCount;
  return keepLocation(*header, ioContext->response.redirectUrl);
}

TYKO_Error TYKO_HTTP_getHMAC(TYKO_HTTP_Context* ioContext, const char* inResponse, TYKO_HTTP_HMAC* outHmac) {
  if (ioContext == nullptr || outHmac == nullptr) return TYKO_ERR_INVALID_INPUT;
  *outHmac = {};
  const auto header = http::ResponseHeader::find(orEmpty(inResponse));
  const auto field = header ? header->field("x-syncml-hmac:") : std::nullopt;
  if (!field) return TYKO_ERR_OK;
  TYKO_HTTP_Response& response = ioContext->response;
  // A header without an algorithm means MD5, which the session takes a null one for. One without a MAC is handed on
  // with an empty MAC, which proves nothing, so that the session judges it as it judges a wrong one.
  TYKO_TRY(keepHmacValue(*field, "username=", response.hmacUsername, nullptr));
  if (!response.hmacUsername) return TYKO_ERR_COMMS_NON_FATAL;
  TYKO_TRY(keepHmacValue(*field, "algorithm=", response.hmacAlgorithm, nullptr));
  TYKO_TRY(keepHmacValue(*field, "mac=", response.hmacMac, ""));
  *outHmac = {response.hmacAlgorithm.get(), response.hmacUsername.get(), response.hmacMac.get()};
  return TYKO_ERR_OK;
}
