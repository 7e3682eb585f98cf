package com.ostrel.tyko;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.ServerSocket;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/** A real HTTP proxy on loopback, which wants a password. */
final class TinyProxy implements AutoCloseable {
  static final String USER = "proxyuser", PASSWORD = "proxypassword";

  final String address;
  private final Process process;
  private final BufferedReader log;

  TinyProxy(Path folder) throws IOException {
    int port = freePort();
    address = "127.0.0.1:" + port;
    Path settings = Files.write(folder.resolve("tinyproxy.conf"),
        List.of("Listen 127.0.0.1", "Port " + port, "Timeout 60", "MaxClients 10", "LogLevel Info",
            "BasicAuth " + USER + " " + PASSWORD));
    process = new ProcessBuilder("tinyproxy", "-d", "-c", settings.toString()).redirectErrorStream(true).start();
    log = new BufferedReader(new InputStreamReader(process.getInputStream()));
    awaitLog("Accepting connections");
  }

  /** A port on which nothing listens just now. */
  static int freePort() throws IOException {
    try (ServerSocket probe = new ServerSocket(0)) {
      return probe.getLocalPort();
    }
  }

  /** Reads the proxy's log up to the next line that holds the text, and returns that line. */
  String awaitLog(String text) throws IOException {
    for (String line; (line = log.readLine()) != null;) {
      if (line.contains(text)) {
        return line;
      }
    }
    throw new IOException("tinyproxy ended before it logged " + text);
  }

  @Override
  public void close() {
    process.destroyForcibly().onExit().join();
  }
}
