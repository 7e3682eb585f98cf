package com.ostrel.tyko.comm;

import com.ostrel.tyko.ResultCode;
import com.ostrel.tyko.TykoException;
import java.io.BufferedInputStream;
import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.Proxy;
import java.net.Socket;
import java.net.SocketTimeoutException;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.Future;
import java.util.concurrent.ScheduledThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import javax.net.ssl.SSLParameters;
import javax.net.ssl.SSLSocket;
import javax.net.ssl.SSLSocketFactory;

/**
 * The connections of one DM session or download, one after another. The engine speaks HTTP over them itself.
 *
 * <p>The idle time-out bounds each wait. It alone would let a peer that sends a byte now and then hold the engine for
 * as long as it likes, so each connection has a second bound from its open on, by its pace:
 *
 * <ul>
 *   <li>{@link #PACE_EXCHANGE}, a DM request and its answer, each at most a DM message: the whole exchange within four
 *       idle time-outs (two minutes with the default 30 s), one each for connecting, the handshake, the server's work
 *       and the answer. Two minutes carry the largest message of 1 MiB at 9 KB/s. Each wait is cut to the time left.
 *   <li>{@link #PACE_TRANSFER}, a download of any size: the open, as an exchange's, within four idle time-outs; then,
 *       over each window of two, at least 1024 bytes a second on average. A slow mobile link brings several times
 *       that; a peer below it for a whole minute would take days for a package of some megabytes. A window is judged
 *       when a read ends in it or after it.
 * </ul>
 *
 * A peer that drips the answer to a proxy's CONNECT, its TLS handshake or a TLS record resets the socket's time-out
 * with each byte, so a watchdog closes the socket when the open, a send or a receive has had its time. Either bound
 * ends the connection with a {@link SocketTimeoutException}.
 */
public class CommRawConnection {
  /** The engine's TYKO_CONN_PACE_ values. */
  public static final int PACE_TRANSFER = 0;

  public static final int PACE_EXCHANGE = 1;

  static final int EXCHANGE_IDLE_TIMES = 4;
  static final int WINDOW_IDLE_TIMES = 2;
  static final int LEAST_BYTES_PER_SECOND = 1024;

  // The engine takes a download in small pieces; this keeps them from being a system call each.
  private static final int READ_AHEAD = 64 * 1024;
  private static final int MAX_PROXY_ANSWER = 16 * 1024;

  // Closes the socket of a call that overruns its time. The thread exists only while a call waits.
  private static final ScheduledThreadPoolExecutor WATCHDOG = new ScheduledThreadPoolExecutor(1, task -> {
    Thread thread = new Thread(task, "tyko-watchdog");
    thread.setDaemon(true);
    return thread;
  });

  static {
    WATCHDOG.setRemoveOnCancelPolicy(true);
    WATCHDOG.setKeepAliveTime(1, TimeUnit.SECONDS);
    WATCHDOG.allowCoreThreadTimeOut(true);
  }

  private final String proxy;
  private final String proxyCredentials;
  private final String userAgent;
  private final int timeoutMillis;
  private final int pace;

  // Of the current connection: where it leads, when it was opened, and the current window of a transfer.
  private Endpoint server;
  private long openedAt;
  private long windowStart;
  private long windowBytes;

  // Another thread may close the TCP socket, which ends any call that waits on it or on TLS over it.
  private Socket tcp;
  private boolean isBroken;
  private boolean isCancelled; // by a cancel of the session, which ends it

  private Socket top; // TLS over the TCP socket, or that itself
  private InputStream input;
  private OutputStream output;

  /** The three texts may be null. The credentials are those of Basic authentication, in base64. */
  protected CommRawConnection(String proxy, String proxyCredentials, String userAgent, int timeoutMillis, int pace) {
    this.proxy = proxy;
    this.proxyCredentials = proxyCredentials;
    this.userAgent = userAgent;
    this.timeoutMillis = timeoutMillis;
    this.pace = pace;
  }

  /** With https, returns only when the server has proved that it is the URL's host. Null trusts the system's CAs. */
  void open(String url, SSLSocketFactory tls) throws IOException {
    close();
    openedAt = System.nanoTime();
    server = new Endpoint(url);
    Socket socket = within(exchangeMillis(), "The open of", () -> openSocket(tls));
    windowStart = System.nanoTime();
    windowBytes = 0;
    top = socket;
    input = new BufferedInputStream(socket.getInputStream(), READ_AHEAD);
    output = socket.getOutputStream();
  }

  void send(byte[] bytes) throws IOException {
    requireOpen();
    within(waitMillis(), "A send to", () -> {
      output.write(bytes);
      return null;
    });
  }

  /** -1 when the peer has closed. */
  int receive(byte[] buffer) throws IOException {
    requireOpen();
    int wait = waitMillis();
    top.setSoTimeout(wait);
    int count;
    try {
      // Over TLS a read waits for a whole record, however slowly its bytes come. A read from TCP, or of bytes that are
      // here already, returns with what there is, and needs no watchdog, which would cost a download a third of its
      // speed.
      boolean mayDrip = top instanceof SSLSocket && input.available() == 0;
      count = mayDrip ? within(wait, "A receive from", () -> input.read(buffer)) : input.read(buffer);
    } catch (SocketTimeoutException e) {
      waitMillis(); // says so when the exchange has had all its time
      throw e;
    }
    if (count > 0 && pace == PACE_TRANSFER) {
      keepsPace(count);
    }
    return count;
  }

  /** Where the current connection leads, for messages: scheme, host and port. */
  @Override
  public String toString() {
    return server == null ? "no connection" : (server.isSecure ? "https://" : "http://") + server.authority();
  }

  private interface Wait<T> {
    T run() throws IOException;
  }

  // Runs a call that waits on the peer, and closes the socket under it when its time is up: a peer that drips bytes
  // resets each read's own time-out, which would let a handshake, a proxy's answer or a TLS record take for ever.
  private <T> T within(long millis, String what, Wait<T> call) throws IOException {
    AtomicBoolean isUp = new AtomicBoolean();
    Future<?> watchdog = WATCHDOG.schedule(() -> {
      isUp.set(true);
      closeSocket();
    }, millis, TimeUnit.MILLISECONDS);
    try {
      return call.run();
    } catch (IOException e) {
      if (isUp.get()) {
        throw new SocketTimeoutException(what + " " + this + " took more than " + millis + " ms");
      }
      throw e;
    } finally {
      watchdog.cancel(false);
    }
  }

  private Socket openSocket(SSLSocketFactory tls) throws IOException {
    boolean isDirect = proxy == null || proxy.isEmpty();
    Endpoint firstHop = isDirect ? server : Endpoint.ofProxy(proxy);
    Socket socket = connect(firstHop);
    if (firstHop.isSecure) {
      socket = secure(socket, firstHop, tls);
    }
    if (!isDirect && server.isSecure) {
      tunnel(socket, server);
      socket = secure(socket, server, tls);
    }
    return socket;
  }

  private long exchangeMillis() {
    return (long) EXCHANGE_IDLE_TIMES * timeoutMillis;
  }

  // How long the next wait may take: of an exchange, or of the open of any connection, what is left of its time.
  // Throws once that is none.
  private int waitMillis() throws SocketTimeoutException {
    if (pace != PACE_EXCHANGE && input != null) {
      return timeoutMillis;
    }
    long left = exchangeMillis() - TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - openedAt);
    if (left <= 0) {
      String what = input == null ? "No open of " : "No whole exchange with ";
      throw new SocketTimeoutException(what + this + " within " + exchangeMillis() + " ms");
    }
    return (int) Math.min(timeoutMillis, left);
  }

  private void keepsPace(int count) throws SocketTimeoutException {
    windowBytes += count;
    long now = System.nanoTime();
    long elapsed = TimeUnit.NANOSECONDS.toMillis(now - windowStart);
    if (elapsed < (long) WINDOW_IDLE_TIMES * timeoutMillis) {
      return;
    }
    if (windowBytes * 1000 < LEAST_BYTES_PER_SECOND * elapsed) {
      throw new SocketTimeoutException(String.format("%s sent %d bytes in %d ms, less than %d bytes a second", this,
          windowBytes, elapsed, LEAST_BYTES_PER_SECOND));
    }
    windowStart = now;
    windowBytes = 0;
  }

  void close() {
    top = null;
    input = null;
    output = null;
    closeSocket();
  }

  /** From any thread: fails the call that is waiting, and every later one. */
  synchronized void breakForGood() {
    isBroken = true;
    closeSocket();
  }

  /** From any thread: fails the call that is waiting, and every later one. */
  synchronized void cancel() {
    isCancelled = true;
    closeSocket();
  }

  /** Whether a cancel has ended the connections. */
  synchronized boolean isCancelled() {
    return isCancelled;
  }

  private void requireOpen() throws IOException {
    if (input == null) {
      throw new IOException("Not connected");
    }
  }

  private synchronized Socket newSocket() {
    if (isBroken || isCancelled) {
      throw new TykoException(isBroken ? ResultCode.SHUTDOWN : ResultCode.CANCELLED);
    }
    closeSocket();
    tcp = new Socket(Proxy.NO_PROXY);
    return tcp;
  }

  private synchronized void closeSocket() {
    try {
      if (tcp != null) {
        tcp.close();
      }
    } catch (IOException e) {
      // It is gone either way.
    }
    tcp = null;
  }

  private Socket connect(Endpoint peer) throws IOException {
    IOException failure = null;
    for (InetAddress address : InetAddress.getAllByName(peer.host)) {
      Socket socket = newSocket();
      try {
        socket.connect(new InetSocketAddress(address, peer.port), waitMillis());
        socket.setSoTimeout(waitMillis());
        socket.setTcpNoDelay(true);
        return socket;
      } catch (IOException e) {
        failure = e;
      }
    }
    throw failure;
  }

  private Socket secure(Socket socket, Endpoint peer, SSLSocketFactory tls) throws IOException {
    SSLSocketFactory factory = tls != null ? tls : (SSLSocketFactory) SSLSocketFactory.getDefault();
    SSLSocket secured = (SSLSocket) factory.createSocket(socket, peer.host, peer.port, true);
    SSLParameters parameters = secured.getSSLParameters();
    parameters.setEndpointIdentificationAlgorithm("HTTPS");
    secured.setSSLParameters(parameters);
    secured.setSoTimeout(waitMillis());
    secured.startHandshake();
    return secured;
  }

  private void tunnel(Socket socket, Endpoint server) throws IOException {
    String request = "CONNECT " + server.authority() + " HTTP/1.1\r\n" + header("Host", "", server.authority())
        + header("User-Agent", "", userAgent) + header("Proxy-Authorization", "Basic ", proxyCredentials) + "\r\n";
    socket.getOutputStream().write(request.getBytes(StandardCharsets.ISO_8859_1));
    socket.setSoTimeout(waitMillis());
    String answer = readHead(socket.getInputStream());
    if (!hasStatusClass(answer, 2)) {
      // A gateway's trouble may pass; a refusal will not.
      throw new TykoException(hasStatusClass(answer, 5) ? ResultCode.COMMS_NON_FATAL : ResultCode.COMMS_FATAL);
    }
  }

  private static String header(String name, String prefix, String value) {
    return value == null ? "" : name + ": " + prefix + value.replaceAll("\\p{Cntrl}", " ") + "\r\n";
  }

  private static boolean hasStatusClass(String head, int firstDigit) {
    return head.matches("(?s)HTTP/1\\.\\d " + firstDigit + "\\d\\d\\s.*");
  }

  // Byte by byte, because what follows the empty line belongs to TLS.
  private static String readHead(InputStream stream) throws IOException {
    StringBuilder head = new StringBuilder();
    while (head.indexOf("\r\n\r\n", head.length() - 4) < 0) {
      int next = stream.read();
      if (next < 0) {
        throw new EOFException("The proxy closed the connection");
      }
      if (head.length() == MAX_PROXY_ANSWER) {
        throw new TykoException(ResultCode.COMMS_FATAL);
      }
      head.append((char) next);
    }
    return head.toString();
  }
}
