package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.comm.CommConnProxy;
import com.ostrel.tyko.comm.CommRawConnection;
import com.ostrel.tyko.example.Factory;
import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.DmServer;
import java.io.DataInputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.lang.reflect.Method;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.file.Path;
import java.security.KeyStore;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import javax.net.ssl.KeyManagerFactory;
import javax.net.ssl.SSLContext;
import javax.net.ssl.SSLSocketFactory;
import javax.net.ssl.TrustManagerFactory;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class ConnectionTest extends EngineFixture {
  private static final int TIMEOUT = CommConnProxy.DEFAULT_TIMEOUT_MILLIS;

  // Each has one self-signed certificate, and trusts only that. The last speaks TLS 1.2 at most.
  private static SSLContext loopback, otherHost, loopbackTls12;

  private final List<String> calls = new CopyOnWriteArrayList<>();

  class Watched extends CommConnProxy {
    Watched(SSLSocketFactory tls, int timeoutMillis) {
      super(tls, timeoutMillis);
    }

    @Override
    protected int open(String url, CommRawConnection connection) {
      calls.add("open");
      return super.open(url, connection);
    }

    @Override
    protected void send(byte[] bytes, CommRawConnection connection) {
      calls.add("send");
      super.send(bytes, connection);
    }

    int connect(String url) {
      return open(url, init(null, 0, null, null, 0, CommRawConnection.PACE_EXCHANGE));
    }

    void sendWithoutEnd(String url) {
      CommRawConnection connection = init(null, 0, null, null, 0, CommRawConnection.PACE_EXCHANGE);
      open(url, connection);
      while (true) {
        send(new byte[1 << 20], connection);
      }
    }
  }

  /**
   * A device whose connection class is that of the class path's first jar, with its own DM server. It writes how many
   * arguments its connection's init takes, then the end of one session and the status of the server's Get.
   */
  static final class HostWithoutBounds {
    public static void main(String[] arguments) throws Exception {
      long initArguments = Arrays.stream(CommConnProxy.class.getDeclaredMethods())
                               .filter(method -> method.getName().equals("init"))
                               .mapToInt(Method::getParameterCount)
                               .max()
                               .orElse(0);
      System.out.println("init takes " + initArguments);
      BlockingQueue<SessionEvent> ends = new LinkedBlockingQueue<>();
      try (DmServer server = new DmServer();
           Tyko tyko = new Tyko(new Tyko.Services(Path.of(arguments[0])), new TykoListener() {
             @Override
             public void onSessionEvent(SessionEvent event) {
               if (event.isEnd()) {
                 ends.add(event);
               }
             }
           })) {
        tyko.config().setEncodeWBXMLMsg(false);
        tyko.start(Factory.tree());
        Factory.addAccount(tyko.tree(), server);
        Command get = Command.get("./DevInfo/Lang");
        server.queue(get);
        tyko.engine().triggerDMSession(null, null, null, null);
        System.out.println("ended " + ends.poll(1, TimeUnit.MINUTES) + ", status " + get.status());
      }
    }
  }

  @BeforeAll
  static void makeCertificates(@TempDir Path keys) throws Exception {
    loopback = selfSigned(keys.resolve("loopback.p12"), "ip:127.0.0.1");
    otherHost = selfSigned(keys.resolve("other.p12"), "dns:dm.example.net");
    loopbackTls12 = contextOf(keys.resolve("loopback.p12"), "TLSv1.2");
  }

  private static SSLContext selfSigned(Path file, String name) throws Exception {
    String password = "password";
    List<String> command = Program.jdkTool("keytool");
    command.addAll(List.of("-genkeypair", "-keyalg", "EC", "-dname", "CN=test", "-ext", "SAN=" + name, "-keystore",
        file.toString(), "-storepass", password));
    Process keytool = new ProcessBuilder(command).start();
    assertEquals(0, keytool.waitFor());
    return contextOf(file, "TLS");
  }

  private static SSLContext contextOf(Path file, String protocol) throws Exception {
    String password = "password";
    KeyStore store = KeyStore.getInstance(file.toFile(), password.toCharArray());
    KeyManagerFactory keys = KeyManagerFactory.getInstance("PKIX");
    keys.init(store, password.toCharArray());
    TrustManagerFactory trust = TrustManagerFactory.getInstance("PKIX");
    trust.init(store);
    SSLContext context = SSLContext.getInstance(protocol);
    context.init(keys.getKeyManagers(), trust.getTrustManagers(), null);
    return context;
  }

  private void startWithHttps(SSLContext ofServer, SSLSocketFactory ofDevice) throws Exception {
    server = closeLater(new DmServer(ofServer));
    services.connections = new Watched(ofDevice, TIMEOUT);
    startWithAccount();
  }

  private void setServerUrl(String url) {
    tree.replaceStringValue(account + "/AppAddr/main/Addr", url);
  }

  // The system accepts its connections, and nobody reads them.
  private String silentServer() throws Exception {
    return "http://127.0.0.1:" + closeLater(new ServerSocket(0, 10, InetAddress.getLoopbackAddress())).getLocalPort();
  }

  private void assertAbortsWithNothingSent() throws InterruptedException {
    trigger();
    assertAborts(ResultCode.COMMS_FATAL);
    assertEquals(List.of("open"), calls);
    assertEquals(0, server.messageCount());
  }

  @Test
  void aSessionRunsOverHttps() throws Exception {
    startWithHttps(loopback, loopback.getSocketFactory());
    assertEquals(200, statusOf(Command.get("./DevInfo/Lang")));
  }

  @Test
  void anUntrustedCertificateAborts() throws Exception {
    startWithHttps(loopback, null);
    assertAbortsWithNothingSent();
  }

  @Test
  void aTrustedCertificateOfAnotherHostAborts() throws Exception {
    startWithHttps(otherHost, otherHost.getSocketFactory());
    assertAbortsWithNothingSent();
  }

  @Test
  void aProxyTunnelsHttpsForTheRightPasswordAndForwardsHttp() throws Exception {
    DmServer plain = server;
    TinyProxy proxy = closeLater(new TinyProxy(scratch));
    startWithHttps(loopback, loopback.getSocketFactory());
    config.setDmProxy(proxy.address);
    config.setDmProxyAuthentication(ConfigProxy.AUTH_BASIC, TinyProxy.USER, "wrong");
    assertAbortsWithNothingSent();

    config.setDmProxyAuthentication(ConfigProxy.AUTH_BASIC, TinyProxy.USER, TinyProxy.PASSWORD);
    assertEquals(200, statusOf(Command.get("./DevInfo/Lang")));
    proxy.awaitLog("CONNECT 127.0.0.1:" + server.http().getAddress().getPort());

    server = plain;
    setServerUrl(server.url());
    config.setDmProxy("http://" + proxy.address + "/");
    assertEquals(200, statusOf(Command.get("./DevInfo/Lang")));
    proxy.awaitLog("POST " + server.url());
  }

  @Test
  void aRefusedConnectionIsRetriedAndTheNextSessionRuns() throws Exception {
    services.connections = new Watched(null, TIMEOUT);
    create();
    config.setMaxNetRetries(2);
    startWithAccount();
    setServerUrl("http://127.0.0.1:" + Program.freePort() + "/dm");
    trigger();
    assertAborts(ResultCode.COMMS_NON_FATAL);
    assertEquals(List.of("open", "open", "open"), calls);

    setServerUrl(server.url());
    assertEquals(200, statusOf(Command.get("./DevInfo/Lang")));
  }

  // Answers the first bytes of every connection with the same bytes, and closes it.
  private String answeringServer(byte[] answer) throws Exception {
    ServerSocket listener = closeLater(new ServerSocket(0, 10, InetAddress.getLoopbackAddress()));
    Thread thread = new Thread(() -> {
      while (!listener.isClosed()) {
        try (Socket peer = listener.accept()) {
          peer.getInputStream().read(new byte[5]);
          peer.getOutputStream().write(answer);
        } catch (IOException e) {
          // Closed.
        }
      }
    });
    thread.setDaemon(true);
    thread.start();
    return "https://127.0.0.1:" + listener.getLocalPort();
  }

  @Test
  void aFailedOpenLogsItsCauseAndPeerAndIsRetriedOnlyIfItMayPass() throws Throwable {
    // Each peer but the silent one answers at once; a time-out that a loaded machine could reach would turn its
    // refusal into a time-out. Only the silent peer gets a short one.
    services.connections = new Watched(null, TIMEOUT);
    create();
    config.setMaxNetRetries(1);
    startWithAccount();
    String silent = silentServer().replace("http:", "https:");
    String down = "http://127.0.0.1:" + Program.freePort();
    // A plain HTTP server's answer to a ClientHello, and a TLS alert, protocol_version, as from a server that speaks
    // only TLS 1.0 or 1.1.
    String plain = answeringServer("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n".getBytes());
    String oldTls = answeringServer(new byte[] {0x15, 0x03, 0x01, 0x00, 0x02, 0x02, 0x46});
    // A peer that closes in the handshake has said nothing of TLS: the way to it broke.
    String closing = answeringServer(new byte[0]);
    Object[][] cases = {
        // URL, the cause that the log names, the code, how many opens
        {down, "java.net.ConnectException", ResultCode.COMMS_NON_FATAL, 2},
        {"http://no-such-host.invalid", "java.net.UnknownHostException", ResultCode.COMMS_NON_FATAL, 2},
        {plain, "javax.net.ssl.SSLException", ResultCode.COMMS_FATAL, 1},
        {silent, "java.net.SocketTimeoutException", ResultCode.COMMS_NON_FATAL, 2},
        // Java runtimes word the alert's message differently, and each names the alert.
        {oldTls, "javax.net.ssl.SSLHandshakeException", ResultCode.COMMS_FATAL, 1, "protocol_version"},
        {closing, "javax.net.ssl.SSLHandshakeException", ResultCode.COMMS_NON_FATAL, 2},
    };
    for (Object[] c : cases) {
      String url = (String) c[0];
      calls.clear();
      setServerUrl(url + "/dm");
      assertEquals(ResultCode.OK, TestNatives.setConnIdleTimeout(url.equals(silent) ? 500 : 0));
      SessionEvent[] end = new SessionEvent[1];
      String log = logOf(() -> {
        trigger();
        end[0] = awaitEnd();
      });
      assertEquals((int) c[2], end[0].result, log);
      String where = url.matches(".*:\\d+") ? url : url + ":80";
      assertTrue(log.contains("Java open for " + where + " threw") && log.contains("caused by " + c[1]), log);
      assertTrue(c.length < 5 || log.contains((String) c[4]), log);
      assertEquals((int) c[3], calls.size(), log);
    }
  }

  /**
   * Relays each connection to the target. Once the client has sent a record of application data, which TLS 1.2 sends
   * only after the handshake, the target's bytes go back one every half second.
   */
  private String drippingRelay(InetSocketAddress target) throws Exception {
    ServerSocket listener = closeLater(new ServerSocket(0, 10, InetAddress.getLoopbackAddress()));
    Thread thread = new Thread(() -> {
      while (!listener.isClosed()) {
        try (Socket client = listener.accept(); Socket upstream = new Socket(target.getAddress(), target.getPort())) {
          AtomicBoolean isHandshakeDone = new AtomicBoolean();
          Thread back = new Thread(() -> relayBack(upstream, client, isHandshakeDone));
          back.setDaemon(true);
          back.start();
          DataInputStream records = new DataInputStream(client.getInputStream());
          OutputStream out = upstream.getOutputStream();
          byte[] head = new byte[5];
          while (true) {
            records.readFully(head);
            byte[] body = new byte[(head[3] & 0xFF) << 8 | head[4] & 0xFF];
            records.readFully(body);
            isHandshakeDone.compareAndSet(false, head[0] == 0x17);
            out.write(head);
            out.write(body);
          }
        } catch (IOException e) {
          // Either side closed.
        }
      }
    });
    thread.setDaemon(true);
    thread.start();
    return "https://127.0.0.1:" + listener.getLocalPort() + "/dm";
  }

  private static void relayBack(Socket from, Socket to, AtomicBoolean drips) {
    byte[] buffer = new byte[16 << 10];
    try {
      for (int count; (count = from.getInputStream().read(buffer)) > 0;) {
        for (int start = 0; start < count; start += drips.get() ? 1 : count) {
          to.getOutputStream().write(buffer, start, drips.get() ? 1 : count - start);
          Thread.sleep(drips.get() ? 500 : 0);
        }
      }
    } catch (IOException | InterruptedException e) {
      // Either side closed.
    }
  }

  @Test
  void aTlsRecordDrippedAfterTheHandshakeEndsItsReceiveAtTheIdleTimeOut() throws Throwable {
    server = closeLater(new DmServer(loopback));
    services.connections = new Watched(loopbackTls12.getSocketFactory(), TIMEOUT);
    create();
    config.setMaxNetRetries(0);
    assertEquals(ResultCode.OK, TestNatives.setConnIdleTimeout(1000));
    startWithAccount();
    setServerUrl(drippingRelay(server.http().getAddress()));
    long start = System.nanoTime();
    String log = logOf(() -> {
      trigger();
      assertAborts(ResultCode.COMMS_NON_FATAL);
    });
    // Even the first record of the answer would take a minute; three times the exchange's bound leave room for a
    // slow machine.
    long millis = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - start);
    assertTrue(millis < 3 * 4 * 1000, millis + " ms");
    assertTrue(log.contains("caused by java.net.SocketTimeoutException"), log);
    assertTrue(calls.contains("send"), calls::toString);
  }

  @Test
  void aPeerThatNeitherAnswersNorReadsTimesOut() throws Exception {
    Watched connections = new Watched(null, 100);
    services.connections = connections;
    startWithAccount();
    setServerUrl(silentServer() + "/dm");
    trigger();
    assertAborts(ResultCode.COMMS_NON_FATAL);
    assertThrowsCode(ResultCode.COMMS_NON_FATAL, () -> connections.sendWithoutEnd(silentServer()));
  }

  @Test
  void urlsAreCheckedAndIdsAreNew() throws Exception {
    Watched connections = new Watched(null, TIMEOUT);
    closeLater(connections::breakAll);
    for (String url : new String[] {null, "ftp://127.0.0.1/", "http:///a", "http://a b/", "http://a\r\nX: y/",
             "http://a\n", "http://127.0.0.1:65536/", "http://127.0.0.1:80@example.net/"}) {
      assertThrowsCode(ResultCode.COMMS_BAD_HOST, () -> connections.connect(url));
    }
    String url = silentServer();
    int first = connections.connect(url);
    assertTrue(first > 999);
    assertNotEquals(first, connections.connect(url + "/any|path"));
  }

  @Test
  void aHostWhoseConnectionsTakeNoBoundsRunsASession() throws IOException {
    List<String> first = List.of(System.getProperty("tyko.hostWithoutBounds"));
    try (Program device = Program.javaWith(first, HostWithoutBounds.class, folder.toString())) {
      assertEquals("init takes 4", device.awaitLog("init takes"));
      assertEquals("ended DM session COMPLETED, status 200", device.awaitLog("ended"));
    }
  }

  @Test
  void aCountBeyondTheBufferOrAThrowingCloseHarmsNothing() throws Exception {
    services.connections = new CommConnProxy() {
      @Override
      protected int receive(byte[] buffer, CommRawConnection connection) {
        return calls.add("receive") && calls.size() == 1 ? Integer.MAX_VALUE : -1;
      }

      @Override
      protected void close(CommRawConnection connection) {
        throw new IllegalStateException();
      }
    };
    startWithAccount();
    trigger();
    assertEquals(SessionEvent.State.ABORTED, awaitEnd().state);
  }
}
