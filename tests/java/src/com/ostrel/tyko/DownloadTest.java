package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.example.Downloads;
import com.ostrel.tyko.example.Factory;
import com.ostrel.tyko.example.server.Update;
import com.ostrel.tyko.ruk.TykoRukProxy;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileTime;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.Scanner;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

/** Downloads from nginx into the host's own files. */
class DownloadTest extends EngineFixture {
  private static final String URL_NODE = "./Settings/Apn";
  private static final int SIZE = 2 << 20;

  enum Mode {
    STANDARD("/update.dd", "if-match"),
    IF_RANGE("/update.dd", "if-range"),
    ALTERNATIVE("/update.bin", "if-unmodified-since");

    final String path, condition;

    Mode(String path, String condition) {
      this.path = path;
      this.condition = condition;
    }

    /** The proxy's address is empty for none. */
    void start(Tyko tyko, String url, String proxy) throws IOException {
      tyko.config().setIfRangeInsteadOfIfMatch(this == IF_RANGE);
      if (this == ALTERNATIVE) {
        TykoException.check(new TykoRukProxy().create());
      }
      if (!proxy.isEmpty()) {
        tyko.config().setDlProxy(proxy);
        tyko.config().setDlProxyAuthentication(ConfigProxy.AUTH_BASIC, TinyProxy.USER, TinyProxy.PASSWORD);
      }
      tyko.start(Factory.tree());
      // Without any account, the engine drops every request but a bootstrap.
      Factory.addText(tyko.tree(), "./DMAcc/any/ServerID", "any");
      tyko.tree().replaceStringValue(URL_NODE, url);
    }
  }

  /** A device in a process of its own. It says when it has a quarter, and goes on, but never gets to the end. */
  static final class Doomed implements TykoListener {
    public static void main(String[] arguments) throws IOException {
      Tyko tyko = new Tyko(Path.of(arguments[0]), new Doomed());
      Mode.valueOf(arguments[1]).start(tyko, arguments[2], arguments[3]);
      Downloads.start(URL_NODE, descriptor -> tyko.engine().notifyDLSessionProceed());
    }

    @Override
    public void onProgress(long current, long total) {
      if (current > total / 4) {
        System.out.println("well under way");
      }
      if (current > total * 3 / 4) {
        // The input ends only if the test has died.
        new Scanner(System.in).hasNext();
        System.exit(1);
      }
    }

    @Override
    public void onSessionEvent(SessionEvent event) {
      System.out.println(event);
      if (event.isEnd()) {
        System.exit(1);
      }
    }
  }

  private final List<Long> progress = new ArrayList<>();
  private final BlockingQueue<DownloadDescriptor> offers = new LinkedBlockingQueue<>();
  private Nginx nginx;
  private String proxy = "";
  private byte[] object;

  @BeforeEach
  void serveAnObject() throws IOException {
    nginx = closeLater(new Nginx(scratch));
    Files.writeString(
        scratch.resolve("update.dd"), Update.descriptor(SIZE, nginx.url("/update.bin"), nginx.url("/report")));
    publish(-3600);
    listener = new Recorder() {
      @Override
      public void onProgress(long current, long total) {
        progress.add(total == SIZE ? current : -1);
      }
    };
  }

  // nginx makes its validators of the file's time, in whole seconds.
  private void publish(int secondsFromNow) throws IOException {
    object = new byte[SIZE];
    new Random(secondsFromNow).nextBytes(object);
    Path file = Files.write(scratch.resolve("update.bin"), object);
    Files.setLastModifiedTime(file, FileTime.from(Instant.now().plusSeconds(secondsFromNow)));
  }

  private void start(Mode mode) throws IOException {
    create();
    mode.start(tyko, nginx.url(mode.path), proxy);
  }

  private void killMidway(Mode mode) throws IOException {
    try (Program device = Program.java(Doomed.class, folder.toString(), mode.name(), nginx.url(mode.path), proxy)) {
      device.awaitLog("well under way");
    }
  }

  private void download() {
    Downloads.start(URL_NODE, descriptor -> engine.notifyDLSessionProceed());
  }

  private void assertStoresTheObject() throws Exception {
    assertCompletes();
    assertArrayEquals(object, Files.readAllBytes(tyko.packageFile()));
    // The record goes just after the listener has heard of the end.
    tyko.close();
    assertFalse(Files.exists(folder.resolve(PLStorageProxy.RESUME_FILE)));
  }

  @Test
  void aDownloadIsOfferedFetchedAndReported() throws Exception {
    start(Mode.STANDARD);
    Downloads.start(URL_NODE, offers::add);
    DownloadDescriptor offer = await(offers);
    assertEquals(SIZE, offer.size);
    assertEquals(Update.NAME, offer.field[DownloadDescriptor.NAME]);
    assertEquals(nginx.url("/update.bin"), offer.field[DownloadDescriptor.OBJECT_URI]);

    engine.notifyDLSessionProceed();
    assertStoresTheObject();
    assertTrue(nginx.awaitLog("POST /report 204").endsWith("body=900 Success;"));
    assertEquals(List.of(0L, (long) SIZE), List.of(progress.get(0), progress.get(progress.size() - 1)));
    for (int i = 1; i < progress.size(); i++) {
      assertTrue(progress.get(i) > progress.get(i - 1), progress::toString);
    }
  }

  @Test
  void aDownloadThatIsNotAcceptedStoresNothing() throws Exception {
    start(Mode.STANDARD);
    Downloads.start(URL_NODE, offers::add);
    await(offers);
    engine.cancelSession();
    assertAborts(ResultCode.CANCELLED);

    Downloads.start(URL_NODE, descriptor -> { throw new IllegalStateException("No display"); });
    assertAborts(ResultCode.CANCELLED);
    assertFalse(Files.exists(tyko.packageFile()));
  }

  @Test
  void aStoreThatThrowsAbortsAndAMissingPackageCostsOneAttempt() throws Exception {
    services.packages = new PLDlpkgProxy(folder) {
      private boolean hasFailed;

      @Override
      protected synchronized void writeChunk(String name, int offset, byte[] bytes) throws IOException {
        if (offset > SIZE / 2 && !hasFailed) {
          hasFailed = true;
          throw new IOException("No space left on device");
        }
        super.writeChunk(name, offset, bytes);
      }
    };
    start(Mode.STANDARD);
    download();
    assertAborts(ResultCode.UNSPECIFIED);

    Files.delete(tyko.packageFile());
    download();
    assertAborts(ResultCode.INVALID_INPUT);
    download();
    assertStoresTheObject();
  }

  @Test
  void aStoreThatKeepsItsArraysGetsNewOnes() throws Exception {
    List<byte[]> kept = new ArrayList<>();
    services.packages = new PLDlpkgProxy(folder) {
      { reusesChunkArray = false; }

      @Override
      protected synchronized void writeChunk(String name, int offset, byte[] bytes) {
        kept.add(bytes);
      }
    };
    start(Mode.STANDARD);
    download();
    assertCompletes();
    ByteBuffer joined = ByteBuffer.allocate(SIZE);
    kept.forEach(joined::put);
    assertArrayEquals(object, joined.array());
  }

  @ParameterizedTest
  @EnumSource
  void aKilledDownloadResumes(Mode mode) throws Exception {
    killMidway(mode);
    start(mode);
    download();
    assertStoresTheObject();
    String request = nginx.awaitLog("GET /update.bin 206");
    assertTrue(Long.parseLong(request.replaceAll(".* range=bytes=(\\d+)- .*", "$1")) > SIZE / 4, request);
    assertFalse(request.contains(" " + mode.condition + "=- "), request);
  }

  @Test
  void aKilledDownloadResumesThroughAProxy() throws Exception {
    TinyProxy tinyProxy = closeLater(new TinyProxy(scratch));
    proxy = tinyProxy.address;
    aKilledDownloadResumes(Mode.STANDARD);
    tinyProxy.awaitLog("GET " + nginx.url("/update.bin"));
    tinyProxy.awaitLog("GET " + nginx.url("/update.bin"));
    tinyProxy.awaitLog("POST " + nginx.url("/report"));
  }

  @ParameterizedTest
  @EnumSource
  void anObjectReplacedAfterTheKillIsFetchedWhole(Mode mode) throws Exception {
    killMidway(mode);
    publish(-7200);
    start(mode);
    download();
    if (mode == Mode.IF_RANGE) {
      assertAborts(0x6408);
      download();
    }
    assertStoresTheObject();
  }
}
