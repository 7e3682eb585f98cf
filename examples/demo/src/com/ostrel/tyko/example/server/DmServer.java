package com.ostrel.tyko.example.server;

import static java.nio.charset.StandardCharsets.UTF_8;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import com.sun.net.httpserver.HttpsConfigurator;
import com.sun.net.httpserver.HttpsServer;
import java.io.IOException;
import java.net.HttpURLConnection;
import java.net.InetSocketAddress;
import java.util.Deque;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedDeque;
import java.util.concurrent.atomic.AtomicInteger;
import javax.net.ssl.SSLContext;

/**
 * A small OMA DM 1.2 server for one device, on a free port of the loopback interface. It speaks XML, both sides
 * authenticate with MD5 digests, and it sends the commands that were queued. It is an example and a test peer, built on
 * the JDK alone; it is not fit to face a network.
 */
public final class DmServer implements AutoCloseable {
  private static final String HOST = "127.0.0.1";
  private static final String PATH = "/dm";

  static {
    // Otherwise every answer waits for the acknowledgement of its header.
    System.setProperty("sun.net.httpserver.nodelay", "true");
  }

  /** What the server proves itself with. The name is its server id. */
  public final Credentials identity = new Credentials("operator", "server-secret", "server-nonce");
  /** What it expects of the device. */
  public final Credentials user = new Credentials("handset", "device-secret", "device-nonce");

  private final HttpServer http;
  private final Deque<Command> queue = new ConcurrentLinkedDeque<>();
  private final AtomicInteger messageCount = new AtomicInteger();
  private volatile Session session;

  /** Serves HTTP. */
  public DmServer() throws IOException {
    this(HttpServer.create());
  }

  /** Serves HTTPS. */
  public DmServer(SSLContext tls) throws IOException {
    this(httpsServer(tls));
  }

  private DmServer(HttpServer http) throws IOException {
    this.http = http;
    http.bind(new InetSocketAddress(HOST, 0), 0);
    http.createContext(PATH, this::handle);
    http.start();
  }

  public String url() {
    return url(PATH);
  }

  /** The URL of another path, which a handler added to {@link #http} serves. */
  public String url(String path) {
    return (http instanceof HttpsServer ? "https://" : "http://") + HOST + ":" + http.getAddress().getPort() + path;
  }

  public HttpServer http() {
    return http;
  }

  /** Has the next session send these commands. */
  public void queue(Command... commands) {
    queue.addAll(List.of(commands));
  }

  /** The running or latest session, or null. */
  public Session session() {
    return session;
  }

  /** How many messages have arrived, in all sessions. */
  public int messageCount() {
    return messageCount.get();
  }

  @Override
  public void close() {
    http.stop(0);
  }

  private void handle(HttpExchange exchange) throws IOException {
    messageCount.incrementAndGet();
    try {
      Xml message = Xml.parse(exchange.getRequestBody());
      if (session == null || message.text("SyncHdr/MsgID").equals("1")) {
        session = new Session(message.text("SyncHdr/SessionID"), this, queue);
      }
      byte[] answer = session.answer(message).getBytes(UTF_8);
      exchange.getResponseHeaders().set("Content-Type", "application/vnd.syncml.dm+xml");
      exchange.sendResponseHeaders(HttpURLConnection.HTTP_OK, answer.length);
      exchange.getResponseBody().write(answer);
    } catch (IOException | RuntimeException e) {
      e.printStackTrace();
      exchange.sendResponseHeaders(HttpURLConnection.HTTP_BAD_REQUEST, -1);
    } finally {
      exchange.close();
    }
  }

  private static HttpsServer httpsServer(SSLContext tls) throws IOException {
    HttpsServer https = HttpsServer.create();
    https.setHttpsConfigurator(new HttpsConfigurator(tls));
    return https;
  }
}
