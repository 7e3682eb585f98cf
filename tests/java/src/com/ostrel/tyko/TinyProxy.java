package com.ostrel.tyko;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/** A real HTTP proxy on loopback, which wants a password. */
final class TinyProxy extends Program {
  static final String USER = "proxyuser", PASSWORD = "proxypassword";

  final String address;

  TinyProxy(Path folder) throws IOException {
    this(folder, freePort());
  }

  private TinyProxy(Path folder, int port) throws IOException {
    super("tinyproxy", "-d", "-c", writeSettings(folder, port).toString());
    address = "127.0.0.1:" + port;
    awaitLog("Accepting connections");
  }

  private static Path writeSettings(Path folder, int port) throws IOException {
    return Files.write(folder.resolve("tinyproxy.conf"),
        List.of("Listen 127.0.0.1", "Port " + port, "Timeout 60", "MaxClients 10", "LogLevel Info",
            "BasicAuth " + USER + " " + PASSWORD));
  }
}
