package com.ostrel.tyko;

import com.ostrel.tyko.example.server.Update;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.function.BiFunction;
import java.util.function.Function;

/**
 * An HTTP server on loopback that sends each answer in pieces, with a pause after each: a byte at a time for a peer
 * that drips, larger pieces for a slow one that still keeps up. It reads a request's header and ignores its body.
 */
final class PacedServer implements AutoCloseable {
  /** An answer, and how it goes out: its first bytes at once, then the rest in pieces. */
  static final class Answer {
    final byte[] bytes;
    final int burstSize;
    final int pieceSize;
    final long pauseMillis;

    Answer(String text, int pieceSize, long pauseMillis) {
      this(text.getBytes(StandardCharsets.ISO_8859_1), pieceSize, pauseMillis);
    }

    Answer(byte[] bytes, int pieceSize, long pauseMillis) {
      this(bytes, 0, pieceSize, pauseMillis);
    }

    Answer(byte[] bytes, int burstSize, int pieceSize, long pauseMillis) {
      this.bytes = bytes;
      this.burstSize = burstSize;
      this.pieceSize = pieceSize;
      this.pauseMillis = pauseMillis;
    }

    /** All at once. */
    static Answer whole(String text) {
      return new Answer(text, Integer.MAX_VALUE, 0);
    }
  }

  private final ServerSocket listener;
  private final boolean readsRequest;
  private final BiFunction<String, String, Answer> answers;
  private final Thread thread;
  private final CountDownLatch dripping = new CountDownLatch(1);

  /** @param answers gives the answer to a request's target */
  PacedServer(Function<String, Answer> answers) throws IOException {
    this((target, head) -> answers.apply(target));
  }

  /** @param answers gives the answer to a request's target and its whole header */
  PacedServer(BiFunction<String, String, Answer> answers) throws IOException {
    this(true, answers);
  }

  /** Sends the answer as soon as a peer connects, and reads nothing: as a TLS server sends its handshake. */
  static PacedServer onAccept(Answer answer) throws IOException {
    return new PacedServer(false, (target, head) -> answer);
  }

  private PacedServer(boolean readsRequest, BiFunction<String, String, Answer> answers) throws IOException {
    this.readsRequest = readsRequest;
    this.answers = answers;
    listener = new ServerSocket(0, 10, InetAddress.getLoopbackAddress());
    thread = new Thread(this::serve, "paced-server");
    thread.setDaemon(true);
    thread.start();
  }

  String url(String path) {
    return "http://127.0.0.1:" + listener.getLocalPort() + path;
  }

  String secureUrl(String path) {
    return "https://127.0.0.1:" + listener.getLocalPort() + path;
  }

  /** Waits until an answer has begun to go out in more than one piece. */
  void awaitDripping() throws InterruptedException {
    if (!dripping.await(1, TimeUnit.MINUTES)) {
      throw new AssertionError("Nothing was asked of the server");
    }
  }

  static String header(int status, String fields, long length) {
    return "HTTP/1.1 " + status + " Any\r\n" + fields + "Content-Length: " + length + "\r\n\r\n";
  }

  /**
   * A download server's answer to any request but the object's: to the install report, or the descriptor of an object
   * of that size at {@code base + "/update.bin"}.
   */
  static Answer descriptorOrReport(String target, long objectSize, String base) {
    if (target.equals("/report")) {
      return Answer.whole(header(200, "", 0));
    }
    String descriptor = Update.descriptor(objectSize, base + "/update.bin", base + "/report");
    return Answer.whole(header(200, "Content-Type: application/vnd.oma.dd+xml\r\n", descriptor.length()) + descriptor);
  }

  @Override
  public void close() throws IOException {
    listener.close();
    thread.interrupt();
  }

  private void serve() {
    while (!listener.isClosed()) {
      try (Socket peer = listener.accept()) {
        answer(peer);
      } catch (IOException | InterruptedException e) {
        // The client gave up, or the server is closing.
      }
    }
  }

  private void answer(Socket peer) throws IOException, InterruptedException {
    String head = readsRequest ? readHead(peer.getInputStream()) : null;
    Answer answer = answers.apply(head != null ? head.split(" ", 3)[1] : null, head);
    OutputStream output = peer.getOutputStream();
    output.write(answer.bytes, 0, answer.burstSize);
    for (int start = answer.burstSize; start < answer.bytes.length; start += answer.pieceSize) {
      output.write(answer.bytes, start, Math.min(answer.pieceSize, answer.bytes.length - start));
      output.flush();
      if (answer.pauseMillis > 0) {
        dripping.countDown();
        Thread.sleep(answer.pauseMillis);
      }
    }
  }

  private static String readHead(InputStream input) throws IOException {
    StringBuilder head = new StringBuilder();
    while (head.indexOf("\r\n\r\n") < 0) {
      int next = input.read();
      if (next < 0) {
        throw new IOException("The request ended early");
      }
      head.append((char) next);
    }
    return head.toString();
  }
}
