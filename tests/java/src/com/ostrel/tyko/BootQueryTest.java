package com.ostrel.tyko;

import static java.nio.charset.StandardCharsets.ISO_8859_1;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.ostrel.tyko.example.Factory;
import org.junit.jupiter.api.Test;

/** A host that answers a bootstrap's questions with odd numbers. It has no host thread: the test runs the engine. */
class BootQueryTest extends EngineFixture {
  // A provisioning document in WBXML, with one application and all its names written out.
  private static final byte[] DOCUMENT = ("\003\013\152\000\105"
      + characteristic("APPLICATION", parm("APPID", "w7"), parm("PROVIDER-ID", "odd"), parm("NAME", "odd"),
          parm("ADDR", "http://example.net/dm"), credentials("APPSRV"), credentials("CLIENT"))
      + "\001")
                                             .getBytes(ISO_8859_1);

  private static String credentials(String level) {
    return characteristic(
        "APPAUTH", parm("AAUTHLEVEL", level), parm("AAUTHSECRET", "secret"), parm("AAUTHDATA", "AAAA"));
  }

  private static String characteristic(String type, String... content) {
    return "\306\120" + text(type) + "\001" + String.join("", content) + "\001";
  }

  private static String text(String text) {
    return "\003" + text + "\000";
  }

  private static String parm(String name, String value) {
    return "\207\005" + text(name) + "\006" + text(value) + "\001";
  }

  private int answer;

  @Test
  void aNegativeSecretLengthFailsAndAnyAddressTypeFits() throws Exception {
    engine = new TykoProxy(listener) {
      @Override
      int getNss(BootMsgHandler handler, byte[] buffer) {
        return answer;
      }

      @Override
      int getAddrType(BootMsgHandler handler, String address) {
        return answer;
      }
    };
    assertEquals(0, engine._create(null));
    closeLater(engine::_destroy);
    services.storage.installTree(Factory.tree());
    services.storage.initInstance();
    new SessionStateNotifier(events::add).initInstance();
    assertEquals(0, engine.start());

    bootstrap(TykoProxy.SEC_NETWPIN, -1);
    assertAborts(0x10);
    // Cut to the buffer, the secret is simply the wrong one.
    bootstrap(TykoProxy.SEC_NETWPIN, Integer.MAX_VALUE);
    assertAborts(0x6202);

    bootstrap(TykoProxy.SEC_NONE, -1);
    assertCompletes();
    assertEquals("4294967295", new TykoTreeProxy().getStringValue("./DMAcc/BootAcc_odd/AppAddr/APPSRV/AddrType"));
  }

  private void bootstrap(int security, int hostsAnswer) {
    answer = hostsAnswer;
    engine.triggerBootstrapSession(
        null, TykoProxy.PROFILE_WAP, security, "0".repeat(40), DOCUMENT, DOCUMENT.length, null, null);
    assertEquals(0, engine.run());
  }
}
