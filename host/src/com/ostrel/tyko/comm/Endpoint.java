package com.ostrel.tyko.comm;

import com.ostrel.tyko.ResultCode;
import com.ostrel.tyko.TykoException;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** Where an http or https URL leads. */
final class Endpoint {
  // The host goes into a CONNECT request, so it is held to what a name or an address can contain.
  private static final Pattern URL = Pattern.compile(
      "http(?<tls>s)?://(?:(?<name>[\\w.-]+)|\\[(?<ipv6>[0-9a-f:.]+)\\])(?::(?<port>\\d{1,5})?)?(?:[/?#]|\\z)",
      Pattern.CASE_INSENSITIVE);
  private static final int HTTP_PORT = 80;
  private static final int HTTPS_PORT = 443;
  private static final int MAX_PORT = 0xFFFF;

  final boolean isSecure;
  final String host;
  final int port;

  /** Throws {@link ResultCode#COMMS_BAD_HOST} for anything but such a URL. */
  Endpoint(String url) {
    Matcher parts = URL.matcher(url == null ? "" : url);
    if (!parts.lookingAt()) {
      throw new TykoException(ResultCode.COMMS_BAD_HOST);
    }
    isSecure = parts.group("tls") != null;
    host = parts.group("name") != null ? parts.group("name") : parts.group("ipv6");
    port = parts.group("port") != null ? Integer.parseInt(parts.group("port")) : isSecure ? HTTPS_PORT : HTTP_PORT;
    if (port > MAX_PORT) {
      throw new TykoException(ResultCode.COMMS_BAD_HOST);
    }
  }

  /** A proxy is named by a URL, or by "host:port". */
  static Endpoint ofProxy(String proxy) {
    return new Endpoint(proxy.contains("://") ? proxy : "http://" + proxy);
  }

  String authority() {
    return (host.contains(":") ? "[" + host + "]" : host) + ":" + port;
  }
}
