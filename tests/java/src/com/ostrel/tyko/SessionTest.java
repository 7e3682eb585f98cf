package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.comm.CommConnProxy;
import com.ostrel.tyko.comm.CommRawConnection;
import com.ostrel.tyko.example.StoredTree;
import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.Serve;
import com.ostrel.tyko.example.server.Session;
import com.ostrel.tyko.example.server.Xml;
import java.io.IOException;
import java.lang.ref.WeakReference;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.LinkedBlockingQueue;
import org.junit.jupiter.api.Test;

class SessionTest extends EngineFixture {
  @Test
  void aSessionChangesTheStoredTreeAndKeepsItsNonces() throws Exception {
    startWithAccount();
    Command get = Command.get("./DevInfo/Lang"), denied = Command.get("./Device/OwnerPhone");
    server.queue(get, denied, Command.replace("./Settings/Apn", "a<b"));
    BlockingQueue<SessionEvent> own = new LinkedBlockingQueue<>();
    SessionInitiator initiator = own::add;
    engine.triggerDMSession(account, null, new byte[] {1}, initiator);

    assertEquals("DM session STARTED", await(own).toString());
    SessionEvent end = await(own);
    assertEquals("DM session COMPLETED", end.toString());
    assertSame(initiator, end.initiator);
    assertEquals(account, engine.getCurrentAccount());
    assertTrue(server.session().isAuthenticated());
    assertEquals("1201", server.session().alerts.get(0).text("Data"));
    assertEquals("Ostrel", server.session().deviceInfo.get("./DevInfo/Man"));
    assertEquals(List.of("en-GB"), get.data());
    assertEquals(425, denied.status());
    assertEquals("a<b", StoredTree.leaves(folder).get("./Settings/Apn"));

    // With a nonce lost, a challenge would take a third message.
    events.clear();
    restart();
    assertEquals(200, statusOf(Command.get("./DevInfo/Lang")));
    assertEquals(4, server.messageCount());
  }

  @Test
  void staleNoncesAreRenewedButAWrongPasswordIsNotObeyed() throws Exception {
    startWithAccount();
    tree.replaceBinValue(account + "/AppAuth/CLIENT/AAuthData", new byte[] {1}, 1);
    tree.replaceBinValue(account + "/AppAuth/APPSRV/AAuthData", new byte[] {2}, 1);
    assertEquals(200, statusOf(Command.get("./DevInfo/Lang")));

    tree.replaceStringValue(account + "/AppAuth/APPSRV/AAuthSecret", "another server's");
    trigger(Command.replace("./Settings/Apn", "evil"));
    assertAborts(ResultCode.AUTHENTICATION_FAILED);
    assertEquals("internet", tree.getStringValue("./Settings/Apn"));
  }

  /** The server tells of a session that either side gives up, and of the device that package 1 named. */
  @Test
  void theServerTellsWhoseCredentialsWereRefusedAndByWhichDevice() throws Exception {
    BlockingQueue<Session> ended = new LinkedBlockingQueue<>();
    startWithAccount();
    server.onSessionEnd(ended::add);
    String device = "(Alert 1201) with " + tree.getStringValue("./DevInfo/DevId") + ", given up: ";
    Command model = Command.get("./DevInfo/Mod");
    List<String[]> cases = List.of(
        new String[] {"CLIENT", server.user.password, "the server refused the device's credentials twice (401)"},
        new String[] {"APPSRV", server.identity.password,
            "the device refused the server's credentials (401), and said nothing to the next ones"});
    for (String[] c : cases) {
      String secret = account + "/AppAuth/" + c[0] + "/AAuthSecret";
      tree.replaceStringValue(secret, "another one");
      trigger(model);
      assertAborts(ResultCode.AUTHENTICATION_FAILED);
      // A device that refuses the server's credentials says nothing more; the next session's start tells the server.
      tree.replaceStringValue(secret, c[1]);
      runSession();
      String told = Serve.describe(await(ended), model);
      assertTrue(told.endsWith(device + c[2]), told);
      assertNull(await(ended).failure(), "the next session was given up too");
    }
  }

  @Test
  void aReportCarriesItsArguments() throws Exception {
    startWithAccount();
    engine.triggerReportSession("./Device/Ring", 402, account, "org.example.result", "c7", null);
    assertCompletes();
    Xml report = server.session().alerts.get(1);
    assertEquals(List.of("1226", "c7", "./Device/Ring", "org.example.result", "402"),
        List.of(report.text("Data"), report.text("Correlator"), report.text("Item/Source/LocURI"),
            report.text("Item/Meta/Type"), report.text("Item/Data")));
  }

  @Test
  void aNativeRequestIsReportedByItsIdAndWaitsWhileSessionsAreDisabled() throws Exception {
    startWithAccount();
    engine.setSessionEnableMode(TykoProxy.ENABLE_NONE);
    assertEquals(TykoProxy.ENABLE_NONE, engine.getSessionEnableMode());
    assertEquals(0, TestNatives.triggerDMSessionAs("updater"));
    assertFalse(engine.isIdle());
    engine.setSessionEnableMode(TykoProxy.ENABLE_ALL);
    assertEquals("updater", awaitEnd().nativeInitiator);
  }

  @Test
  void aCancelEndsTheSessionAndAThrowingListenerHarmsNothing() throws Exception {
    listener = new Recorder() {
      @Override
      public void onSessionEvent(SessionEvent event) {
        super.onSessionEvent(event);
        throw new IllegalStateException();
      }
    };
    startWithAccount();
    trigger(Command.screen(Command.DISPLAY, "", "Wait"));
    await(screens);
    assertEquals(0, engine.cancelSession());
    assertAborts(ResultCode.CANCELLED);
    runSession();
  }

  @Test
  void nothingThatWentThroughJavaIsStillHeldInsideRun() throws Exception {
    List<WeakReference<Object>> passed = new CopyOnWriteArrayList<>();
    BlockingQueue<Long> stillHeld = new LinkedBlockingQueue<>();
    services.connections = new CommConnProxy() {
      @Override
      protected int open(String url, CommRawConnection connection) {
        passed.addAll(List.of(new WeakReference<>(url), new WeakReference<>(connection)));
        return super.open(url, connection);
      }

      @Override
      protected void send(byte[] bytes, CommRawConnection connection) {
        passed.add(new WeakReference<>(bytes));
        super.send(bytes, connection);
      }

      @Override
      protected int receive(byte[] buffer, CommRawConnection connection) {
        passed.add(new WeakReference<>(buffer));
        return super.receive(buffer, connection);
      }
    };
    services.storage = new PLStorageProxy(folder) {
      @Override
      protected int write(PLFile file, byte[] bytes) throws IOException {
        passed.addAll(List.of(new WeakReference<>(file), new WeakReference<>(bytes)));
        return super.write(file, bytes);
      }
    };
    listener = new Recorder() {
      @Override
      public void onChoice(Screen.Choice screen) {
        passed.addAll(List.of(new WeakReference<>(screen.text), new WeakReference<>(screen.items.get(0))));
        screen.answer(1);
      }
    };
    startWithAccount();
    tree.setExecHandler("./Device/Ring", (data, correlator) -> {
      TykoException refusal = new TykoException(ResultCode.FORBIDDEN);
      passed.addAll(List.of(new WeakReference<>(data), new WeakReference<>(correlator), new WeakReference<>(refusal)));
      throw refusal;
    });

    // The first session asks for the second, so one call of run serves both.
    server.queue(Command.exec("./Device/Ring", "a", "b"), Command.screen(Command.CHOOSE_ONE, "", "Which?", "this"));
    SessionInitiator second = event -> {
      System.gc();
      stillHeld.add(passed.stream().filter(reference -> reference.get() != null).count());
    };
    engine.triggerDMSession(null, null, null, event -> {
      if (event.isEnd()) {
        engine.triggerDMSession(null, null, null, second);
      }
    });
    assertEquals(0, await(stillHeld));
    assertCompletes();
    assertCompletes();
  }
}
