package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.comm.CommConnProxy;
import com.ostrel.tyko.example.Downloads;
import com.ostrel.tyko.example.Factory;
import com.ostrel.tyko.example.server.Command;
import java.io.IOException;
import java.lang.ref.WeakReference;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class LifeCycleTest extends EngineFixture {
  @Test
  void answersWithoutAnEngine() {
    TykoProxy proxy = new TykoProxy(listener);
    assertEquals("4.06.00.20", TykoProxy.getVersion());
    assertTrue(proxy.isIdle());
    assertNull(proxy.getCurrentAccount());
    assertEquals(18, proxy.run());
    assertEquals(18, proxy.cancelSession());
    assertThrowsCode(18, () -> proxy.triggerDMSession(null, null, null, null));
    assertThrowsCode(18, proxy::notifyNIASessionProceed);
    assertThrowsCode(18, proxy::notifyDLSessionProceed);
    assertThrowsCode(18, () -> proxy.notifyUserPinSet("1234", true));
    new MmiProxy(listener).tykoNotifyInputResult("dropped");
  }

  @Test
  void aTykoWithoutAListenerIsRefusedAndMakesNoEngine() throws IOException {
    assertThrows(NullPointerException.class, () -> new Tyko(folder, null));
    start();
  }

  @Test
  void aRequestThatTheEngineRefusesEndsWithItsCode() throws Exception {
    BlockingQueue<SessionEvent> heard = new LinkedBlockingQueue<>();
    start();
    // Not an account: it has no server id of its own.
    tree.addInteriorNode("./DMAcc/any", null);
    engine.triggerDMSession(null, null, null, heard::add);
    assertAborts(ResultCode.NODE_MISSING);
    SessionEvent end = await(heard);
    assertEquals(SessionEvent.Type.DM, end.type);
    assertEquals(ResultCode.NODE_MISSING, end.result);

    // A request of native code is heard by the listener too.
    Downloads.start("./Settings/Apn", descriptor -> {});
    end = awaitEnd();
    assertEquals(SessionEvent.Type.DOWNLOAD, end.type, end::toString);
    assertEquals(ResultCode.NODE_MISSING, end.result, end::toString);
  }

  @Test
  void aClosedTykosEngineTreeAndGettersThrow() throws IOException {
    start();
    tyko.close();
    List<Executable> calls = List.of(config::getMaxMsgSize, config::getEncodeWBXMLMsg, config::getDmProxy,
        engine::isIdle, engine::getCurrentAccount, engine::getSessionEnableMode,
        ()
            -> engine.triggerDMSession(null, null, null, null),
        ()
            -> engine.notifyUserPinSet("1234", true),
        engine::cancelSession,
        ()
            -> engine.setSessionEnableMode(TykoProxy.ENABLE_NONE),
        ()
            -> engine.setDefaultLogLevel(TykoProxy.LOG_VERBOSE),
        ()
            -> tree.getStringValue("./Settings/Apn"),
        ()
            -> tree.addInteriorNode("./Settings/More", null),
        ()
            -> tree.deleteNode("./Settings/Wap"),
        tree::writeToPersistentStorage,
        () -> tree.setExecHandler("./Device/Ring", (data, correlator) -> ResultCode.OK));
    calls.forEach(call -> assertThrows(IllegalStateException.class, call));
    assertThrowsCode(ResultCode.INVALID_STATE, () -> config.setMaxMsgSize(8000));
  }

  @Test
  void aSecondCreateIsRefusedAndTakesNothingOver() throws Exception {
    startWithAccount();
    assertEquals(18, new TykoProxy(listener)._create(new Object()));
    assertThrowsCode(18, () -> new Tyko(scratch.resolve("other"), new TykoListener() {}));
    runSession();

    TykoProxy intruder = new TykoProxy(listener) {
      @Override
      void getPin(BootMsgHandler handler) {
        throw new TykoException(ResultCode.NODE_EXISTS);
      }
    };
    assertEquals(18, intruder._create(null));
    engine.triggerBootstrapSession(null, TykoProxy.PROFILE_WAP, TykoProxy.SEC_USERPIN, "0".repeat(40), new byte[8], 8,
        () -> engine.notifyUserPinSet(null, false), null);
    assertAborts(ResultCode.SESSION_STOPPED);
  }

  @Test
  void doesNotStartWithoutATreeFileAndNeverOverwritesABadOne() throws IOException {
    create();
    assertEquals(24598, engine.start());
    tyko.close();

    Files.createDirectories(folder);
    Files.writeString(folder.resolve(PLStorageProxy.TREE_FILE), "<huxtree><ver");
    create();
    assertThrowsCode(ResultCode.INVALID_INPUT, () -> tyko.start(Factory.tree()));
    tyko.close();
    assertEquals("<huxtree><ver", Files.readString(folder.resolve(PLStorageProxy.TREE_FILE)));
  }

  // A stored tree is read in place of the factory tree, so a failure that does not say which one failed sends the user
  // to check a factory tree that is fine.
  @Test
  void theTreeThatDoesNotLoadIsNamed() throws IOException {
    byte[] broken = "<huxtree><version>1.02</version>\n<node>\n  <name>.".getBytes();
    create();
    TykoException factory = assertThrows(TykoException.class, () -> tyko.start(broken));
    assertEquals(ResultCode.INVALID_INPUT, factory.code());
    assertEquals("the factory tree (no stored tree file " + folder.resolve(PLStorageProxy.TREE_FILE).toAbsolutePath()
            + ")"
            + " does not load",
        factory.getCause().getMessage());
    tyko.close();

    Files.createDirectories(folder);
    Files.write(folder.resolve(PLStorageProxy.TREE_FILE), broken);
    for (Executable start : new Executable[] {() -> tyko.start(Factory.tree()), () -> tyko.start()}) {
      create();
      TykoException stored = assertThrows(TykoException.class, start);
      assertEquals(ResultCode.INVALID_INPUT, stored.code());
      assertEquals(
          "the stored tree file " + folder.resolve(PLStorageProxy.TREE_FILE).toAbsolutePath() + " does not load",
          stored.getCause().getMessage());
      tyko.close();
    }
  }

  @Test
  void keepsAFactoryTreeOnlyOnceItHasLoaded() throws IOException {
    create();
    assertThrowsCode(ResultCode.INVALID_INPUT, () -> tyko.start("<huxtree><ver".getBytes()));
    tyko.close();
    assertFalse(Files.exists(folder.resolve(PLStorageProxy.TREE_FILE)));

    create();
    tyko.start(Factory.tree());
    assertArrayEquals(Factory.tree(), Files.readAllBytes(folder.resolve(PLStorageProxy.TREE_FILE)));
    tree.replaceStringValue("./Settings/Apn", "kept");
    restart();
    assertEquals("kept", tree.getStringValue("./Settings/Apn"));
  }

  @Test
  void aStoppedEngineGivesTheShutdownCodeInBothForms() throws IOException {
    start();
    engine.cancelSession();
    engine.stop();
    assertEquals(-32766, engine.run());
    TykoException refusal = assertThrows(TykoException.class, () -> engine.triggerDMSession(null, null, null, null));
    assertEquals("4294934530", refusal.getMessage());
    assertEquals(ResultCode.SHUTDOWN, refusal.code());
    assertThrows(TykoException.class, tyko::close);
  }

  @Test
  void eachEngineWakesItsOwnKindOfHost() throws IOException {
    AtomicInteger signals = new AtomicInteger();
    Object counting = new Object() {
      boolean signal() {
        return signals.incrementAndGet() > 0;
      }
    };
    Object throwing = new Object() {
      boolean signal() {
        signals.addAndGet(10);
        throw new IllegalStateException();
      }
    };
    TykoProxy proxy = new TykoProxy(listener);
    for (Object host : new Object[] {counting, new Object(), throwing, null, counting}) {
      assertEquals(0, proxy._create(host));
      // Lowering the mode signals without queueing anything, so the destroy need not wait for a host thread.
      proxy.setSessionEnableMode(TykoProxy.ENABLE_NONE);
      proxy.setSessionEnableMode(TykoProxy.ENABLE_ALL);
      proxy._destroy();
    }
    assertEquals(12, signals.get());
  }

  @Test
  void requestsRefuseLengthsThatTheirArraysDoNotHave() throws IOException {
    start();
    for (int length : new int[] {-1, 9, Integer.MIN_VALUE}) {
      assertThrowsCode(18, () -> engine.triggerNIADmSession(new byte[8], length, null, null));
      assertThrowsCode(18, () -> engine.triggerBootstrapSession(null, 0, -1, null, new byte[8], length, null, null));
    }
    assertThrowsCode(18, () -> engine.triggerNIADmSession(null, 8, null, null));
    assertThrowsCode(18, () -> engine.triggerBootstrapSession(null, 0, -1, null, null, 0, null, null));
    assertTrue(engine.isIdle());
  }

  @Test
  void aRequestWhoseArgumentCannotBeReadFails() throws IOException {
    start();
    TestNatives.failStringReads();
    try {
      assertThrowsCode(0x11, () -> engine.triggerReportSession("./A", 200, "unreadable", null, null, null));
      assertThrowsCode(0x11, () -> engine.notifyUserPinSet("unreadable", true));
      assertEquals(OutOfMemoryError.class, failureOf(() -> engine.triggerDMSession("unreadable", "type", null, null)));
    } finally {
      TestNatives.stopFailing();
    }
    assertTrue(engine.isIdle());
  }

  // JUnit's own assertions take this error for a real one.
  private static Class<?> failureOf(Runnable call) {
    try {
      call.run();
      return null;
    } catch (OutOfMemoryError e) {
      return e.getClass();
    }
  }

  @Test
  void aRequestLetsGoOfItsInitiatorHoweverItEnds() throws Exception {
    List<WeakReference<Object>> initiators = new ArrayList<>();
    start();
    // Dropped for want of an account, refused, completed, and still queued at the stop.
    engine.triggerDMSession(null, null, null, watchedInitiator(initiators));
    assertThrowsCode(
        18, () -> engine.triggerBootstrapSession(null, 0, -1, null, null, 0, null, watchedInitiator(initiators)));
    account = Factory.addAccount(tree, server);
    engine.triggerDMSession(account, null, null, watchedInitiator(initiators));
    while (awaitEnd().state != SessionEvent.State.COMPLETED) {
      continue;
    }
    engine.setSessionEnableMode(TykoProxy.ENABLE_NONE);
    engine.triggerDMSession(account, null, null, watchedInitiator(initiators));
    tyko.close();

    events.clear();
    System.gc();
    initiators.forEach(initiator -> assertNull(initiator.get()));
  }

  private static SessionInitiator watchedInitiator(List<WeakReference<Object>> watched) {
    SessionInitiator initiator = new ArrayList<SessionEvent>()::add;
    watched.add(new WeakReference<>(initiator));
    return initiator;
  }

  @Test
  void closingStoresTheTreeAlsoOnAnInterruptedThread() throws IOException {
    start();
    tree.replaceStringValue("./Settings/Apn", "kept");
    Thread.currentThread().interrupt();
    tyko.close();
    assertTrue(Thread.interrupted());
    restart();
    assertEquals("kept", tree.getStringValue("./Settings/Apn"));
  }

  @Test
  void closingEndsASessionThatWaitsForTheUser() throws Exception {
    startWithAccount();
    trigger(Command.screen(Command.CONFIRM, "", "Well?"));
    Screen screen = await(screens);
    tyko.close();
    assertEquals(SessionEvent.State.ABORTED, awaitEnd().state);
    screen.cancel();
  }

  @Test
  void closingDoesNotWaitForASilentServer() throws Exception {
    services.connections = new CommConnProxy(null, Integer.MAX_VALUE);
    startWithAccount();
    ServerSocket silent = closeLater(new ServerSocket(0, 1, InetAddress.getLoopbackAddress()));
    tree.replaceStringValue(account + "/AppAddr/main/Addr", "http://127.0.0.1:" + silent.getLocalPort() + "/dm");
    trigger();
    Socket peer = closeLater(silent.accept());
    assertEquals('P', peer.getInputStream().read());
    tyko.close();
    assertEquals(SessionEvent.State.ABORTED, awaitEnd().state);
  }

  @Test
  void aCloseJustAfterATriggerEndsTheSessionAsAStopWithoutAnError() throws Throwable {
    // The close meets the session before, in and after its open, its send and its receive.
    for (int i = 0; i < 20; i++) {
      services = new Tyko.Services(scratch.resolve("device" + i));
      tyko = null;
      String log = logOf(() -> {
        startWithAccount();
        trigger();
        tyko.close();
      });
      for (SessionEvent event : events) {
        // Cut off in a connection it ends with SHUTDOWN, elsewhere as stopped; never as a failure or a cancel.
        boolean isStop = event.result == ResultCode.SHUTDOWN || event.result == ResultCode.SESSION_STOPPED;
        assertTrue(!event.isEnd() || isStop, event::toString);
      }
      events.clear();
      assertFalse(log.contains("\n<6> ") || log.startsWith("<6> "), log);
    }
  }

  @Test
  void logsOnlyErrorsAndWarningsUnlessAskedForMore() throws Throwable {
    create();
    String quiet = logOf(() -> {
      startWithAccount();
      runSession();
    });
    assertFalse(quiet.contains("Tyko Dispatch"), quiet);
    tyko.close();

    // The services' traces, such as that of the screens' start, are verbose.
    String[] shown = {"Tyko Dispatch", "TYKO_MMI_PL_init"};
    Object[][] cases = {
        // level, whether each text is in the log
        {TykoProxy.LOG_WARNING, new boolean[] {false, false}},
        {TykoProxy.LOG_INFO, new boolean[] {true, false}},
        {TykoProxy.LOG_VERBOSE, new boolean[] {true, true}},
    };
    for (Object[] c : cases) {
      create();
      engine.setDefaultLogLevel((int) c[0]);
      String log = logOf(() -> {
        tyko.start();
        runSession();
      });
      tyko.close();
      for (int i = 0; i < shown.length; i++) {
        assertEquals(((boolean[]) c[1])[i], log.contains(shown[i]), "level " + c[0] + ", " + shown[i] + ":\n" + log);
      }
    }
  }

  @Test
  void theFullestLogHoldsNoSecret() throws Throwable {
    String mac = "A1B2C3D4E5".repeat(4);
    String log = logOf(() -> {
      create();
      engine.setDefaultLogLevel(TykoProxy.LOG_ERROR);
      engine.setComponentLogLevel(0, TykoProxy.LOG_VERBOSE);
      config.setDmHttpAuthentication(ConfigProxy.AUTH_BASIC, "visible-user", "http-secret");
      startWithAccount();
      tree.replaceStringValue("./Settings/Apn", "leaf-secret");
      TestNatives.writeString("Token", "registry-secret");
      TestNatives.readString("Token", new byte[32], new int[1]);
      engine.triggerBootstrapSession(null, TykoProxy.PROFILE_WAP, TykoProxy.SEC_USERPIN, mac, new byte[8], 8,
          () -> engine.notifyUserPinSet("pin-secret", true), null);
      awaitEnd();
      runSession();
      tyko.close();
    });
    assertTrue(log.contains("visible-user") && log.contains("mac = (present)"), log);
    assertFalse(log.contains("+TYKO_Comm_PL_Conn_open"), log);
    assertFalse(log.contains("-secret") || log.contains(mac), log);
  }
}
