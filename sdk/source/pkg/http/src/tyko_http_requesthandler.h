// The header of the HTTP client's requests.
#pragma once

#include "tyko/http.h"
#include "tyko_utl_buffer.h"

enum TYKO_HTTP_Method { TYKO_HTTP_METHOD_POST, TYKO_HTTP_METHOD_GET, TYKO_HTTP_METHOD_HEAD };

// By TYKO_HTTP_Method.
inline constexpr std::string_view kHttpMethodNames[] = {"POST", "GET", "HEAD"};

struct TYKO_HTTP_Request {
  // The client's settings. A credential is base64 text, and null unless Basic authorization is on.
  tyko::OwnedText userAgent;
  tyko::OwnedText proxy;
  tyko::OwnedText userNamePassword;
  tyko::OwnedText proxyUsernamePassword;

  // Of the current exchange.
  TYKO_HTTP_Method method = TYKO_HTTP_METHOD_POST;
  bool toForeignHost = false;  // a redirect led away from the server that userNamePassword is meant for
  tyko::ByteBuffer header;
};

TYKO_BEGIN_DECLS

// An empty record for tyko::destroy; null when memory is short.
TYKO_API TYKO_HTTP_Request* TYKO_HTTP_createRequest();

// Drops what belongs to one exchange. Ignores null.
TYKO_API void TYKO_HTTP_cleanRequest(TYKO_HTTP_Request* ioRequest);

// Builds `header`. The host URL is scheme, "://", host and port; the path and the HMAC values may be null. Fails, and
// cleans the record, with TYKO_ERR_BAD_URL, TYKO_ERR_INVALID_INPUT for CR or LF in a value, or TYKO_ERR_NO_MEMORY.
TYKO_API TYKO_Error TYKO_HTTP_createHeaderRequest(TYKO_HTTP_Request* ioRequest, const char* inHostUrl,
                                                  const TYKO_HTTP_HMAC* inHmac, uint32_t inMsgLength,
                                                  const char* inPath, const char* inContentType);

TYKO_END_DECLS
