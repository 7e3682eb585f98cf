// The header of the HTTP client's requests.
#pragma once

#include "tyko/http_steps.h"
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
  bool toForeignHost = false;  // not the origin that userNamePassword is meant for
  tyko::ByteBuffer header;
};
