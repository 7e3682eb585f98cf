package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.PacedServer.Answer;
import com.ostrel.tyko.comm.CommConnProxy;
import com.ostrel.tyko.comm.CommRawConnection;
import com.ostrel.tyko.example.Downloads;
import com.ostrel.tyko.example.Factory;
import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.Update;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A peer that sends its answer slowly holds the engine only so long. The engine's idle time-out is set to a second,
 * which makes a DM exchange's bound four seconds and a download's window two; the connection service's own time-out
 * stays at 30 s. A drip of a byte every 100 or 200 ms stands for one every second or two with the default settings.
 * The outcomes do not depend on the machine's speed: a drip that the idle time-out ends gives the same code.
 */
class PaceTest extends EngineFixture {
  private static final int IDLE_MILLIS = 1000;
  private static final String URL_NODE = "./Settings/Apn";
  // More than a DM message or a download's header can hold, so that only a bound ends the drip.
  private static final int ENDLESS = 1 << 20;

  private PacedServer paced(java.util.function.Function<String, Answer> answers) throws Exception {
    return closeLater(new PacedServer(answers));
  }

  private static Answer drip(String head, int pauseMillis) {
    return drip(head, 0, pauseMillis);
  }

  // After the head, as many bytes of the body at once as the burst holds, and then the rest a byte at a time.
  private static Answer drip(String head, int burstSize, int pauseMillis) {
    byte[] bytes = Arrays.copyOf(head.getBytes(), head.length() + ENDLESS);
    Arrays.fill(bytes, head.length(), bytes.length, (byte) ' ');
    return new Answer(bytes, head.length() + burstSize, 1, pauseMillis);
  }

  private void startWithIdleTimeout(int millis) throws Exception {
    startWithIdleTimeout(millis, 0);
  }

  private void startWithIdleTimeout(int millis, int retries) throws Exception {
    create();
    config.setMaxNetRetries(retries);
    assertEquals(ResultCode.OK, TestNatives.setConnIdleTimeout(millis));
    startWithAccount();
  }

  // With the service's own time-out again, so that a slow machine does not fail it.
  private void assertTheNextSessionCompletes() throws Exception {
    assertEquals(ResultCode.OK, TestNatives.setConnIdleTimeout(0));
    tree.replaceStringValue(account + "/AppAddr/main/Addr", server.url());
    assertEquals(200, statusOf(Command.get("./DevInfo/Lang")));
  }

  private void startDownloading(String url) {
    tree.replaceStringValue(URL_NODE, url);
    Downloads.start(URL_NODE, descriptor -> engine.notifyDLSessionProceed());
  }

  @ParameterizedTest
  @CsvSource({"100", "200"})
  void aDrippedAnswerToPackageOneEndsTheSessionAndFreesTheTree(int pauseMillis) throws Exception {
    // Twice the usual, so that the margin below is seconds wide.
    int idleMillis = 2 * IDLE_MILLIS;
    startWithIdleTimeout(idleMillis);
    PacedServer server = paced(target -> drip(PacedServer.header(200, "", 2000), pauseMillis));
    tree.replaceStringValue(account + "/AppAddr/main/Addr", server.url("/dm"));
    trigger();
    server.awaitDripping();
    long dripStart = System.nanoTime();
    CompletableFuture<String> fromAnotherThread =
        CompletableFuture.supplyAsync(() -> tree.getStringValue("./DevInfo/Lang"));
    assertAborts(ResultCode.COMMS_NON_FATAL);
    // The exchange began before the drip, so it ends within four idle time-outs of it; six leave room for a slow
    // machine, and a bound of eight would not fit.
    long dripMillis = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - dripStart);
    assertTrue(dripMillis < 6 * idleMillis, dripMillis + " ms");
    assertNotNull(fromAnotherThread.get(1, TimeUnit.MINUTES));

    assertTheNextSessionCompletes();
  }

  /**
   * A drip from the start, or after a burst: half a megabyte at once keeps the average of the whole connection above
   * the least rate for minutes, but each window must keep it.
   */
  @ParameterizedTest
  @CsvSource({"/update.dd, 100, 0", "/update.dd, 200, 0", "/update.bin, 100, 0", "/update.bin, 200, 0",
      "/update.bin, 100, 524288"})
  void
  aDrippedDescriptorOrObjectEndsTheDownloadWithOneErrorLine(String dripped, int pauseMillis, int burstSize)
      throws Throwable {
    startWithIdleTimeout(IDLE_MILLIS);
    String[] urls = new String[1];
    PacedServer server = paced(target -> {
      String type = target.equals("/update.dd") ? "application/vnd.oma.dd+xml" : "application/octet-stream";
      if (target.equals(dripped)) {
        return drip(PacedServer.header(200, "Content-Type: " + type + "\r\n", ENDLESS), burstSize, pauseMillis);
      }
      String descriptor = Update.descriptor(ENDLESS, urls[0] + "/update.bin", urls[0] + "/report");
      return Answer.whole(PacedServer.header(200, "Content-Type: " + type + "\r\n", descriptor.length()) + descriptor);
    });
    urls[0] = server.url("");
    String log = logOf(() -> {
      startDownloading(server.url("/update.dd"));
      assertAborts(ResultCode.COMMS_NON_FATAL);
    });
    // The connection's, which names its cause and peer.
    String[] errors = ("\n" + log).split("\n<6> ", -1);
    assertEquals(2, errors.length, log);
    assertTrue(errors[1].contains("caused by java.net.SocketTimeoutException"), log);

    assertTheNextSessionCompletes();
  }

  // The head of a TLS record of handshake messages, of the largest length: the reader waits for all of it.
  private static final String HANDSHAKE_RECORD = "\u0016\u0003\u0003\u0040\u0000";

  /**
   * A TLS server that drips its handshake, or a proxy that drips its answer to CONNECT, to a DM session or a download:
   * opening a connection has the time of an exchange, four idle time-outs, and a tree call from another thread waits
   * no longer. Undripped, each would take half an hour.
   */
  @ParameterizedTest
  @CsvSource({"handshake, session", "handshake, download", "tunnel, session", "tunnel, download"})
  void aDrippedHandshakeOrTunnelEndsWithinTheExchangesBound(String dripped, String kind) throws Exception {
    startWithIdleTimeout(IDLE_MILLIS);
    PacedServer server;
    String url;
    if (dripped.equals("handshake")) {
      server = closeLater(PacedServer.onAccept(drip(HANDSHAKE_RECORD, 100)));
      url = server.secureUrl("/dm");
    } else {
      server = paced(target -> drip("HTTP/1.1 200 Connection established\r\nVia: ", 100));
      config.setDmProxy(server.url("/"));
      config.setDlProxy(server.url("/"));
      url = "https://127.0.0.1:" + Program.freePort() + "/dm";
    }
    long start = System.nanoTime();
    if (kind.equals("session")) {
      tree.replaceStringValue(account + "/AppAddr/main/Addr", url);
      trigger();
    } else {
      startDownloading(url);
    }
    server.awaitDripping();
    CompletableFuture<Long> treeCallEnd = CompletableFuture.supplyAsync(() -> {
      tree.getStringValue("./DevInfo/Lang");
      return System.nanoTime();
    });
    assertAborts(ResultCode.COMMS_NON_FATAL);
    long endMillis = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - start);
    long treeCallMillis = TimeUnit.NANOSECONDS.toMillis(treeCallEnd.get(1, TimeUnit.MINUTES) - start);
    // Three times the bound leaves room for a slow machine.
    long limit = 3 * 4 * IDLE_MILLIS;
    assertTrue(endMillis < limit && treeCallMillis < limit, endMillis + " and " + treeCallMillis + " ms");
  }

  // Serves a descriptor, the object in pieces with a pause after each, and the install report.
  private PacedServer downloadServer(byte[] object, int pieceSize, int pauseMillis) throws Exception {
    String[] urls = new String[1];
    PacedServer server = paced(target -> {
      if (target.equals("/update.bin")) {
        byte[] head = PacedServer.header(200, "Content-Type: application/octet-stream\r\n", object.length).getBytes();
        byte[] whole = Arrays.copyOf(head, head.length + object.length);
        System.arraycopy(object, 0, whole, head.length, object.length);
        return new Answer(whole, pieceSize, pauseMillis);
      }
      return PacedServer.descriptorOrReport(target, object.length, urls[0]);
    });
    urls[0] = server.url("");
    return server;
  }

  @Test
  void aSlowDownloadThatKeepsTheLeastRateCompletes() throws Exception {
    startWithIdleTimeout(2 * IDLE_MILLIS);
    // 40 KB/s for nine seconds: longer than a DM exchange may take, with pauses a twentieth of the idle time-out.
    byte[] object = new byte[360 << 10];
    new java.util.Random(1).nextBytes(object);
    startDownloading(downloadServer(object, 4 << 10, 100).url("/update.dd"));
    assertCompletes();
    assertArrayEquals(object, Files.readAllBytes(tyko.packageFile()));
  }

  /**
   * Each connection of the object brings it from the offset that the request asks for, at the rate, and is cut after
   * that many bytes of the body. With one reopening allowed, a download below the least rate ends after the second
   * window, once the connection service has ended its connection twice; one above it completes, however often its
   * connections are cut, since each gets further at the rate. Before, any progress started the count anew, and a drip
   * went on for ever.
   */
  @ParameterizedTest
  @CsvSource({"100, 1000000, false, 2", "2048, 4096, true, 3"})
  void aDownloadBelowTheLeastRateEndsAfterItsReopeningsAndOneAboveItCompletes(
      int bytesPerSecond, int cut, boolean completes, int connections) throws Exception {
    startWithIdleTimeout(IDLE_MILLIS, 1);
    byte[] object = new byte[12 << 10];
    new java.util.Random(2).nextBytes(object);
    List<String> ranges = new CopyOnWriteArrayList<>();
    String[] urls = new String[1];
    PacedServer server = closeLater(new PacedServer((target, head) -> {
      if (target.equals("/update.bin")) {
        Matcher range = Pattern.compile("(?i)\r\nRange: *bytes=(\\d+)-").matcher(head);
        int offset = range.find() ? Integer.parseInt(range.group(1)) : 0;
        ranges.add(offset > 0 ? range.group() : "");
        String fields = "Content-Type: application/octet-stream\r\nETag: \"v1\"\r\n"
            + (offset > 0 ? "Content-Range: bytes " + offset + "-" + (object.length - 1) + "/" + object.length + "\r\n"
                          : "");
        byte[] header = PacedServer.header(offset > 0 ? 206 : 200, fields, object.length - offset).getBytes();
        int end = Math.min(object.length, offset + cut);
        byte[] answer = Arrays.copyOf(header, header.length + end - offset);
        System.arraycopy(object, offset, answer, header.length, end - offset);
        return new Answer(answer, bytesPerSecond / 10, 100);
      }
      return PacedServer.descriptorOrReport(target, object.length, urls[0]);
    }));
    urls[0] = server.url("");
    startDownloading(server.url("/update.dd"));
    if (completes) {
      assertCompletes();
      assertArrayEquals(object, Files.readAllBytes(tyko.packageFile()));
    } else {
      assertAborts(ResultCode.COMMS_NON_FATAL);
    }
    assertEquals(connections, ranges.size(), ranges::toString);
    assertEquals("", ranges.get(0));
    assertTrue(ranges.get(1).contains("bytes="), ranges::toString);
  }

  @Test
  void dmConnectionsHaveTheExchangesPaceAndDownloadsTheTransfersWithTheIdleTimeOut() throws Exception {
    List<String> inits = new CopyOnWriteArrayList<>();
    services.connections = new CommConnProxy() {
      @Override
      protected CommRawConnection init(
          String proxy, int proxyAuthLevel, String credentials, String userAgent, int idleMillis, int pace) {
        inits.add(idleMillis + " ms, pace " + pace);
        return super.init(proxy, proxyAuthLevel, credentials, userAgent, idleMillis, pace);
      }
    };
    int idleMillis = 4321;
    startWithIdleTimeout(idleMillis);
    assertEquals(200, statusOf(Command.get("./DevInfo/Lang")));
    startDownloading(downloadServer(new byte[100], 100, 0).url("/update.dd"));
    assertCompletes();
    // The values of TYKO_CONN_PACE_EXCHANGE and TYKO_CONN_PACE_TRANSFER.
    assertEquals(List.of(idleMillis + " ms, pace 1", idleMillis + " ms, pace 0"), inits);
  }
}
