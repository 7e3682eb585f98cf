package com.ostrel.tyko;

import static com.ostrel.tyko.TykoProxy.*;
import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.comm.CommConnProxy;
import com.ostrel.tyko.comm.CommRawConnection;
import com.ostrel.tyko.example.StoredTree;
import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.Push;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Test;

/** Bootstrap messages and notifications. The test's thread plays the user. */
class ProvisioningTest extends EngineFixture {
  private static final String ACCOUNT = "./DMAcc/BootAcc_operator";
  private static final String PIN = "1234", NETWORK_SECRET = "imsi-001";
  private static final int BAD_DIGEST = 0x6201, BAD_MAC = 0x6202;

  private final BlockingQueue<Object> questions = new LinkedBlockingQueue<>();

  /** Passes on what it is asked, unless that question is the one to fail. */
  class Handler implements BootMsgHandler {
    String failing = "";

    @Override
    public void onPinNeeded() {
      ask("PIN");
    }

    @Override
    public byte[] getNetworkSecret() {
      ask("secret");
      return NETWORK_SECRET.getBytes();
    }

    @Override
    public int getAddressType(String address) {
      ask(address);
      return 7;
    }

    private void ask(String question) {
      if (question.equals(failing)) {
        throw new TykoException(ResultCode.FORBIDDEN);
      }
      questions.add(question);
    }
  }

  private final Handler handler = new Handler();

  // The array is longer than the message.
  private void bootstrap(int security, String key) throws Exception {
    byte[] message = Push.bootstrap(server);
    engine.triggerBootstrapSession(null, PROFILE_WAP, security, Push.mac(message, key),
        Arrays.copyOf(message, message.length + 3), message.length, handler, null);
  }

  private void enterPin(String pin) throws InterruptedException {
    assertEquals("PIN", await(questions));
    engine.notifyUserPinSet(pin, true);
  }

  private void notifyDevice(byte[] message, NIAMsgHandler receiver) {
    engine.triggerNIADmSession(message, message.length, null, receiver);
  }

  @Test
  void aBootstrapMakesTheAccountWhoseNotificationStartsASessionAfterTheGoAhead() throws Exception {
    AtomicInteger connections = new AtomicInteger();
    services.connections = new CommConnProxy() {
      @Override
      protected int open(String url, CommRawConnection connection) {
        connections.incrementAndGet();
        return super.open(url, connection);
      }
    };
    start();
    bootstrap(SEC_USERPIN, PIN);
    enterPin(PIN);
    assertCompletes();
    assertEquals(server.url(), await(questions));
    Map<String, String> stored = StoredTree.leaves(folder);
    assertEquals("operator", stored.get(ACCOUNT + "/ServerID"));
    assertEquals("7", stored.get(ACCOUNT + "/AppAddr/APPSRV/AddrType"));

    restart();
    questions.clear();
    Command get = Command.get("./DevInfo/Lang");
    server.queue(get);
    byte[] message = Push.notification(server, 0xBEEF, NIAMsgHandler.UI_MODE_INTERACTION, "a\0b".getBytes());
    BlockingQueue<SessionEvent> own = new LinkedBlockingQueue<>();
    SessionInitiator initiator = own::add;
    engine.triggerNIADmSession(message, message.length, initiator,
        (uiMode, version, vendorData, who) -> questions.add(List.of(uiMode, version, new String(vendorData), who)));
    assertEquals(List.of(3, 12, "a\0b", initiator), await(questions));
    // Returns only when the engine has nothing left to do.
    assertEquals(ResultCode.OK, engine.run());
    assertEquals(0, connections.get());

    engine.notifyNIASessionProceed();
    assertCompletes();
    assertEquals("1200", server.session().alerts.get(0).text("Data"));
    assertEquals("BEEF", server.session().id);
    assertTrue(server.session().isAuthenticated());
    assertEquals(List.of("en-GB"), get.data());
    assertEquals("DM session STARTED", await(own).toString());
    assertEquals("DM session COMPLETED", await(own).toString());
  }

  @Test
  void theNetworkSecretJoinsThePinAndTheListenerHearsTheParameters() throws Exception {
    List<String> heard = new CopyOnWriteArrayList<>();
    listener = new Recorder() {
      @Override
      public void onProvisioningParameter(String path, String value, boolean isDmAccount) {
        heard.add(path + "=" + value + " " + isDmAccount);
        throw new IllegalStateException("This changes nothing");
      }
    };
    start();
    bootstrap(SEC_USERNETWPIN, NETWORK_SECRET + PIN);
    enterPin(PIN);
    assertCompletes();
    assertTrue(heard.containsAll(List.of("APPLICATION[w7]/PROVIDER-ID=operator true",
                   "APPLICATION[w7]/APPAUTH[CLIENT]/AAUTHSECRET=server-secret true")),
        heard::toString);
    assertFalse(heard.toString().contains("null"), heard::toString);
  }

  @Test
  void aWrongPinOrAThrowingHandlerLeavesNoAccount() throws Exception {
    start();
    bootstrap(SEC_USERPIN, PIN);
    enterPin("4321");
    assertAborts(BAD_MAC);

    for (String question : List.of("PIN", "secret", server.url())) {
      handler.failing = question;
      bootstrap(question.equals("PIN") ? SEC_USERPIN : SEC_NETWPIN, NETWORK_SECRET);
      assertAborts(ResultCode.FORBIDDEN);
    }
    assertNull(tree.getStringValue("./DMAcc"));
  }

  @Test
  void aNotificationThatIsForgedOrRefusedStartsNoSession() throws Exception {
    startWithAccount();
    byte[] message = Push.notification(server, 1, NIAMsgHandler.UI_MODE_BACKGROUND);
    notifyDevice(message, (uiMode, version, vendorData, initiator) -> engine.cancelSession());
    assertAborts(ResultCode.CANCELLED);
    notifyDevice(message, (uiMode, version, vendorData, initiator) -> TykoException.check(ResultCode.FORBIDDEN));
    assertAborts(ResultCode.FORBIDDEN);

    message[22] ^= 1;
    notifyDevice(message, (uiMode, version, vendorData, initiator) -> engine.notifyNIASessionProceed());
    assertAborts(BAD_DIGEST);
    assertEquals(0, server.messageCount());
  }
}
