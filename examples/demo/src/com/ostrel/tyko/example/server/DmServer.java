package com.ostrel.tyko.example.server;

import static java.nio.charset.StandardCharsets.UTF_8;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import com.sun.net.httpserver.HttpsConfigurator;
import com.sun.net.httpserver.HttpsServer;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.net.HttpURLConnection;
import java.net.InetSocketAddress;
import java.util.Deque;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedDeque;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Consumer;
import javax.net.ssl.SSLContext;

/**
 * A small OMA DM 1.2 server for one device at a time, on the loopback interface. It answers in XML or WBXML, as the
 * device wrote, both sides authenticate with MD5 digests, and it sends the commands that were queued. It is an example
 * and a test peer, built on the JDK alone; it is not fit to face a network.
 */
public final class DmServer implements AutoCloseable {
  static final String HOST = "127.0.0.1";
  private static final String PATH = "/dm";
  private static final String XML_CONTENT_TYPE = "application/vnd.syncml.dm+xml";
  // A device that refuses the server's credentials a second time says nothing, and a slow one says nothing for a while
  // too; what tells them apart is the device's next message, the next session's package 1 or the server's stop. A
  // silence of this length does too: with the default bounds (an idle time-out of 30 s, four of them for an exchange,
  // and three reopenings) a device that accepted the credentials has sent its next message within 8 minutes.
  private static final long SILENCE_MINUTES = 10;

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
  private volatile Consumer<Session> sessionEnds = ended -> {};
  private volatile boolean provesWithBasic;
  private final ScheduledExecutorService clock = Executors.newSingleThreadScheduledExecutor(task -> {
    Thread thread = new Thread(task, "DmServer clock");
    thread.setDaemon(true);
    return thread;
  });
  private ScheduledFuture<?> silence;

  /** Serves HTTP on a free port. */
  public DmServer() throws IOException {
    this(0);
  }

  /** Serves HTTP on that port, or on a free one for 0. */
  public DmServer(int port) throws IOException {
    this(HttpServer.create(), port);
  }

  /** Serves HTTPS on a free port. */
  public DmServer(SSLContext tls) throws IOException {
    this(httpsServer(tls), 0);
  }

  private DmServer(HttpServer http, int port) throws IOException {
    this.http = http;
    http.bind(new InetSocketAddress(HOST, port), 0);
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

  /**
   * Has the listener called, on a thread of the server, when a session has ended, with the answer that sent no more
   * commands, or with the answer that gave it up when one side's credentials were refused for good ({@link
   * Session#failure}). A session whose device refused the server's credentials, was sent them again and said
   * nothing more ends when the next session starts, when the server stops, or after a silence longer than a device
   * with the default bounds takes. A session that the device gives up otherwise is not seen to end.
   */
  public void onSessionEnd(Consumer<Session> listener) {
    sessionEnds = listener;
  }

  /**
   * From now on the server proves itself with Basic, which is weaker than the digest that it asks of the device: a
   * peer for a device that must refuse it.
   */
  public void proveWithBasic() {
    provesWithBasic = true;
  }

  boolean provesWithBasic() {
    return provesWithBasic;
  }

  /** How many messages have arrived, in all sessions. */
  public int messageCount() {
    return messageCount.get();
  }

  @Override
  public void close() {
    http.stop(0);
    clock.shutdownNow();
    Session last = session;
    if (last != null) {
      endSilent(last);
    }
  }

  private synchronized void handle(HttpExchange exchange) throws IOException {
    messageCount.incrementAndGet();
    if (silence != null) {
      silence.cancel(false);
    }
    try {
      boolean isWbxml = Wbxml.isWbxml(exchange.getRequestHeaders().getFirst("Content-Type"));
      byte[] body = exchange.getRequestBody().readAllBytes();
      Xml message = isWbxml ? Wbxml.read(body) : Xml.parse(new ByteArrayInputStream(body));
      if (session == null || message.text("SyncHdr/MsgID").equals("1")) {
        if (session != null) {
          endSilent(session);
        }
        session = new Session(message.text("SyncHdr/SessionID"), this, queue);
      }
      String xml = session.answer(message);
      byte[] answer =
          isWbxml ? Wbxml.write(Xml.parse(new ByteArrayInputStream(xml.getBytes(UTF_8)))) : xml.getBytes(UTF_8);
      exchange.getResponseHeaders().set("Content-Type", isWbxml ? Wbxml.CONTENT_TYPE : XML_CONTENT_TYPE);
      exchange.sendResponseHeaders(HttpURLConnection.HTTP_OK, answer.length);
      exchange.getResponseBody().write(answer);
      Session answered = session;
      if (answered.hasEnded()) {
        sessionEnds.accept(answered);
      } else if (answered.awaitsVerdict()) {
        silence = clock.schedule(() -> endSilent(answered), SILENCE_MINUTES, TimeUnit.MINUTES);
      }
    } catch (IOException | RuntimeException e) {
      e.printStackTrace();
      exchange.sendResponseHeaders(HttpURLConnection.HTTP_BAD_REQUEST, -1);
    } finally {
      exchange.close();
    }
  }

  private synchronized void endSilent(Session waiting) {
    if (waiting.giveUpForSilence()) {
      sessionEnds.accept(waiting);
    }
  }

  private static HttpsServer httpsServer(SSLContext tls) throws IOException {
    HttpsServer https = HttpsServer.create();
    https.setHttpsConfigurator(new HttpsConfigurator(tls));
    return https;
  }
}
