package com.ostrel.tyko;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * A real web server on loopback. It serves the files of its folder, takes install notifications at /report, and logs
 * each request as "GET /a.bin 206 range=bytes=7- if-match=... if-range=... if-unmodified-since=... body=...;".
 */
final class Nginx extends Program {
  private final int port;

  Nginx(Path folder) throws IOException {
    this(folder, freePort());
  }

  private Nginx(Path folder, int port) throws IOException {
    super(program(), "-e", "stderr", "-p", folder.toString(), "-c", writeSettings(folder, port).toString());
    this.port = port;
    // Logged once the port is open.
    awaitLog("event method");
  }

  String url(String path) {
    return "http://127.0.0.1:" + port + path;
  }

  // A plain user's search path lacks the daemons' folder.
  private static String program() {
    return Files.exists(Path.of("/usr/sbin/nginx")) ? "/usr/sbin/nginx" : "nginx";
  }

  // As a single process it keeps our user. It logs a body only when it passes that on, so it does, to itself.
  private static Path writeSettings(Path folder, int port) throws IOException {
    List<String> lines = new ArrayList<>(
        List.of("daemon off; master_process off; pid nginx.pid; error_log stderr notice; events {}", "http {"));
    for (String kind : List.of("client_body", "proxy", "fastcgi", "uwsgi", "scgi")) {
      lines.add(kind + "_temp_path temp;");
    }
    lines.addAll(List.of("log_format brief '$request_method $uri $status range=$http_range if-match=$http_if_match '",
        "  'if-range=$http_if_range if-unmodified-since=$http_if_unmodified_since body=$request_body;';",
        "access_log /dev/stdout brief;", "types { application/vnd.oma.dd+xml dd; }",
        "server { listen 127.0.0.1:" + port + "; root " + folder + ";",
        "  location = /report { proxy_pass http://127.0.0.1:" + port + "/taken; }",
        "  location = /taken { return 204; } } }"));
    return Files.write(folder.resolve("nginx.conf"), lines);
  }
}
