package com.ostrel.tyko.example.server;

import static com.ostrel.tyko.example.server.Xml.leaf;
import static java.nio.charset.StandardCharsets.UTF_8;

import java.net.HttpURLConnection;
import java.util.Random;

/** A package on the server, offered by OMA Download OTA. */
public final class Update {
  public static final String NAME = "Firmware 2.0";

  /** Its descriptor's. */
  public final String url;
  public final byte[] content;
  private volatile String report;

  public Update(DmServer server, int size) {
    url = server.url("/update.dd");
    content = new byte[size];
    new Random().nextBytes(content);
    String descriptor = descriptor(size, server.url("/update.bin"), server.url("/report"));
    serve(server, "/update.dd", "application/vnd.oma.dd+xml", descriptor.getBytes(UTF_8));
    serve(server, "/update.bin", "application/octet-stream", content);
    server.http().createContext("/report", exchange -> {
      report = new String(exchange.getRequestBody().readAllBytes(), UTF_8);
      exchange.sendResponseHeaders(HttpURLConnection.HTTP_NO_CONTENT, -1);
      exchange.close();
    });
  }

  /** The device's install notification, or null. */
  public String report() {
    return report;
  }

  public static String descriptor(long size, String objectUrl, String reportUrl) {
    return "<media xmlns=\"http://www.openmobilealliance.org/xmlns/dd\">" + leaf("DDVersion", "1.0")
        + leaf("name", NAME) + leaf("type", "application/octet-stream") + leaf("size", size)
        + leaf("objectURI", objectUrl) + leaf("installNotifyURI", reportUrl) + "</media>";
  }

  private static void serve(DmServer server, String path, String type, byte[] body) {
    server.http().createContext(path, exchange -> {
      exchange.getResponseHeaders().set("Content-Type", type);
      exchange.sendResponseHeaders(HttpURLConnection.HTTP_OK, body.length);
      exchange.getResponseBody().write(body);
      exchange.close();
    });
  }
}
