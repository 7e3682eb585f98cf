package com.ostrel.tyko;

import static java.nio.charset.StandardCharsets.ISO_8859_1;
import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.PacedServer.Answer;
import com.ostrel.tyko.comm.CommConnProxy;
import com.ostrel.tyko.comm.CommRawConnection;
import com.ostrel.tyko.example.Downloads;
import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.DmServer;
import java.io.ByteArrayOutputStream;
import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.URI;
import java.util.Arrays;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * A cancel ends a session that waits on its peer at once, whatever the peer does then, and runs nothing that the peer
 * sends after it. The idle time-out is two minutes, so a session that only a time-out ends does not end within the
 * minute that the fixture waits for it.
 */
class CancelTest extends EngineFixture {
  private static final int IDLE_MILLIS = 120_000;
  private static final String NODE = "./Settings/Apn";
  private static final String SENT_AFTER_THE_CANCEL = "sent after the cancel";

  /** How the server's first answer reaches the device. */
  enum Way { NEVER, DRIPPED, AFTER_THE_CANCEL }

  private void startWithIdleTimeout() throws IOException {
    create();
    assertEquals(ResultCode.OK, TestNatives.setConnIdleTimeout(IDLE_MILLIS));
    startWithAccount();
  }

  @ParameterizedTest
  @CsvSource({"NEVER, true", "DRIPPED, true", "AFTER_THE_CANCEL, true", "AFTER_THE_CANCEL, false"})
  void aCancelWhileTheAnswerIsAwaitedEndsTheSessionAndRunsNothingOfIt(Way way, boolean hasCommand) throws Throwable {
    startWithIdleTimeout();
    String before = tree.getStringValue(NODE);
    Relay relay = closeLater(new Relay(server, way));
    tree.replaceStringValue(account + "/AppAddr/main/Addr", relay.url());
    if (hasCommand) {
      server.queue(Command.replace(NODE, SENT_AFTER_THE_CANCEL));
    }
    String log = logOf(() -> {
      engine.triggerDMSession(null, null, null, null);
      assertEquals(hasCommand, relay.awaitHeld().contains(SENT_AFTER_THE_CANCEL));
      awaitTheHostThreadInReceive();
      assertEquals(ResultCode.OK, engine.cancelSession());
      relay.release();
      assertAborts(ResultCode.CANCELLED);
    });
    assertEquals(before, tree.getStringValue(NODE));
    assertFalse(("\n" + log).contains("\n<6> "), log);
  }

  @Test
  void aCancelEndsADownloadWhosePeerIsSilent() throws Throwable {
    startWithIdleTimeout();
    CountDownLatch asked = new CountDownLatch(1);
    CountDownLatch closing = closeLater(new Latch()).latch;
    String[] urls = new String[1];
    PacedServer peer = closeLater(new PacedServer(target -> {
      if (target.equals("/update.bin")) {
        asked.countDown();
        awaitQuietly(closing);
        return Answer.whole("");
      }
      return PacedServer.descriptorOrReport(target, 1000, urls[0]);
    }));
    urls[0] = peer.url("");
    tree.replaceStringValue(NODE, peer.url("/update.dd"));
    String log = logOf(() -> {
      Downloads.start(NODE, descriptor -> engine.notifyDLSessionProceed());
      assertTrue(asked.await(1, TimeUnit.MINUTES), "The object was not asked for");
      awaitTheHostThreadInReceive();
      assertEquals(ResultCode.OK, engine.cancelSession());
      assertAborts(ResultCode.CANCELLED);
    });
    assertFalse(("\n" + log).contains("\n<6> "), log);
  }

  @Test
  void aCancelEndsNoSessionThatStartsAfterIt() throws Throwable {
    Relay relay = closeLater(new Relay(server, Way.AFTER_THE_CANCEL));
    // The host thread takes the cancel, which finds no session, and starts the next one, whose answer the relay holds,
    // before the thread that asked for the cancel gets to the connections.
    services.connections = new CommConnProxy() {
      @Override
      public Runnable cancelling() {
        Runnable cancel = super.cancelling();
        return () -> {
          engine.triggerDMSession(null, null, null, null);
          try {
            relay.awaitHeld();
            awaitTheHostThreadInReceive();
          } catch (InterruptedException e) {
            throw new AssertionError(e);
          }
          cancel.run();
          relay.release();
        };
      }
    };
    startWithIdleTimeout();
    tree.replaceStringValue(account + "/AppAddr/main/Addr", relay.url());
    assertEquals(ResultCode.OK, engine.cancelSession());
    assertCompletes();
  }

  @Test
  void aCancelThatComesBeforeAnOpenEndsTheOpen() throws Throwable {
    // It takes the connection, and never answers the TLS handshake.
    ServerSocket silent = closeLater(new ServerSocket(0, 10, InetAddress.getLoopbackAddress()));
    services.connections = new CommConnProxy() {
      @Override
      protected int open(String url, CommRawConnection connection) {
        assertEquals(ResultCode.OK, engine.cancelSession());
        return super.open(url, connection);
      }
    };
    startWithIdleTimeout();
    tree.replaceStringValue(account + "/AppAddr/main/Addr", "https://127.0.0.1:" + silent.getLocalPort() + "/dm");
    String log = logOf(() -> {
      engine.triggerDMSession(null, null, null, null);
      assertAborts(ResultCode.CANCELLED);
    });
    assertFalse(("\n" + log).contains("\n<6> "), log);
  }

  /** Counted down when the test ends, so that no peer outlives it. */
  private static final class Latch implements AutoCloseable {
    final CountDownLatch latch = new CountDownLatch(1);

    @Override
    public void close() {
      latch.countDown();
    }
  }

  private static void awaitQuietly(CountDownLatch latch) {
    try {
      latch.await();
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }

  // Once the host thread is inside a connection's receive, only the peer or a cancel ends its wait.
  private static void awaitTheHostThreadInReceive() throws InterruptedException {
    Thread host = Thread.getAllStackTraces()
                      .keySet()
                      .stream()
                      .filter(thread -> thread.getName().equals("tyko-host"))
                      .findFirst()
                      .orElseThrow();
    long end = System.nanoTime() + TimeUnit.MINUTES.toNanos(1);
    while (Arrays.stream(host.getStackTrace())
               .noneMatch(frame
                   -> frame.getClassName().equals(CommRawConnection.class.getName())
                       && frame.getMethodName().equals("receive"))) {
      assertTrue(System.nanoTime() < end, "The host thread never waited in a receive");
      Thread.sleep(10);
    }
  }

  /** Passes the device's requests on to the DM server, and the server's first answer back as the way says. */
  static final class Relay implements AutoCloseable {
    private static final Pattern LENGTH = Pattern.compile("(?i)\r\ncontent-length: *(\\d+)");

    private final ServerSocket listener = new ServerSocket(0, 10, InetAddress.getLoopbackAddress());
    private final int serverPort;
    private final Way way;
    private final CountDownLatch held = new CountDownLatch(1);
    private final CountDownLatch released = new CountDownLatch(1);
    private final CountDownLatch closing = new CountDownLatch(1);
    private final Thread thread = new Thread(this::serve, "relay");
    private volatile String heldAnswer;

    Relay(DmServer server, Way way) throws IOException {
      serverPort = URI.create(server.url()).getPort();
      this.way = way;
      thread.setDaemon(true);
      thread.start();
    }

    String url() {
      return "http://127.0.0.1:" + listener.getLocalPort() + "/dm";
    }

    /** Waits until the first answer has come from the server, and gives it. */
    String awaitHeld() throws InterruptedException {
      assertTrue(held.await(1, TimeUnit.MINUTES), "Nothing was asked of the server");
      return heldAnswer;
    }

    /** Lets the first answer go to the device, when it goes after the cancel. */
    void release() {
      released.countDown();
    }

    @Override
    public void close() throws IOException {
      listener.close();
      closing.countDown();
      thread.interrupt();
    }

    private void serve() {
      for (boolean isFirst = true; !listener.isClosed(); isFirst = false) {
        try (Socket device = listener.accept(); Socket dm = new Socket(InetAddress.getLoopbackAddress(), serverPort)) {
          dm.getOutputStream().write(readMessage(device.getInputStream()));
          byte[] answer = readMessage(dm.getInputStream());
          if (isFirst) {
            heldAnswer = new String(answer, ISO_8859_1);
            held.countDown();
            pass(answer, device.getOutputStream());
          } else {
            device.getOutputStream().write(answer);
          }
        } catch (IOException | InterruptedException e) {
          // The device gave up, or the relay is closing.
        }
      }
    }

    private void pass(byte[] answer, OutputStream device) throws IOException, InterruptedException {
      if (way == Way.DRIPPED) {
        for (byte next : answer) {
          device.write(next);
          device.flush();
          Thread.sleep(100);
        }
        return;
      }
      if (way == Way.NEVER) {
        closing.await();
        return;
      }
      released.await();
      device.write(answer);
      device.flush();
    }

    // A header, and the body of its Content-Length.
    private static byte[] readMessage(InputStream input) throws IOException {
      ByteArrayOutputStream message = new ByteArrayOutputStream();
      while (!message.toString(ISO_8859_1).endsWith("\r\n\r\n")) {
        int next = input.read();
        if (next < 0) {
          throw new EOFException("The message ended in its header");
        }
        message.write(next);
      }
      Matcher length = LENGTH.matcher(message.toString(ISO_8859_1));
      message.write(input.readNBytes(length.find() ? Integer.parseInt(length.group(1)) : 0));
      return message.toByteArray();
    }
  }
}
