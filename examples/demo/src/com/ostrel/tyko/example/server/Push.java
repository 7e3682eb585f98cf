package com.ostrel.tyko.example.server;

import static java.nio.charset.StandardCharsets.UTF_8;

import java.io.IOException;
import java.io.OutputStream;
import java.math.BigInteger;
import java.nio.ByteBuffer;
import java.security.GeneralSecurityException;
import java.util.Arrays;
import javax.crypto.Mac;
import javax.crypto.spec.SecretKeySpec;

/** The messages that a server sends unasked, on a real network by SMS. */
public final class Push {
  /** The version field of a DM 1.2 notification. */
  public static final int VERSION = 12;

  private static final int DIGEST_SIZE = 16, HEADER_SIZE = 8, SERVER_INITIATED = 1;

  private Push() {}

  /** An OMA Client Provisioning document with an account for the server, encoded by the program xml2wbxml. */
  public static byte[] bootstrap(DmServer server) throws IOException, InterruptedException {
    String application = characteristic("APPLICATION", parm("APPID", "w7"), parm("PROVIDER-ID", server.identity.name),
        parm("NAME", "Operator"), parm("ADDR", server.url()), credentials("APPSRV", server.user),
        credentials("CLIENT", server.identity));
    String document = "<?xml version=\"1.0\"?>"
        + "<!DOCTYPE wap-provisioningdoc PUBLIC \"-//WAPFORUM//DTD PROV 1.0//EN\" \"prov.dtd\">"
        + Xml.tag("wap-provisioningdoc", application);

    Process encoder = new ProcessBuilder("xml2wbxml", "-o", "-", "-").start();
    try (OutputStream input = encoder.getOutputStream()) {
      input.write(document.getBytes(UTF_8));
    }
    byte[] wbxml = encoder.getInputStream().readAllBytes();
    if (encoder.waitFor() != 0 || wbxml.length == 0) {
      throw new IOException(new String(encoder.getErrorStream().readAllBytes(), UTF_8));
    }
    return wbxml;
  }

  /** The MAC parameter of a bootstrap message. The key is the PIN, the network's secret, or that and then the PIN. */
  public static String mac(byte[] message, String key) throws GeneralSecurityException {
    Mac hmac = Mac.getInstance("HmacSHA1");
    hmac.init(new SecretKeySpec(key.getBytes(UTF_8), hmac.getAlgorithm()));
    return String.format("%040X", new BigInteger(1, hmac.doFinal(message)));
  }

  /** Asks the device to start a session with that id. */
  public static byte[] notification(DmServer server, int sessionId, int uiMode, byte... vendorData) {
    byte[] serverId = server.identity.name.getBytes(UTF_8);
    ByteBuffer message = ByteBuffer.allocate(DIGEST_SIZE + HEADER_SIZE + serverId.length + vendorData.length);
    message.position(DIGEST_SIZE);
    // 10 bits of version, 2 of UI mode, 1 of initiator, and 27 that are reserved.
    message.putShort((short) (VERSION << 6 | uiMode << 4 | SERVER_INITIATED << 3)).put(new byte[3]);
    message.putShort((short) sessionId).put((byte) serverId.length).put(serverId).put(vendorData);
    byte[] digest = server.identity.sign(Arrays.copyOfRange(message.array(), DIGEST_SIZE, message.capacity()));
    return message.position(0).put(digest).array();
  }

  // The level names the side that checks them.
  private static String credentials(String level, Credentials credentials) {
    return characteristic("APPAUTH", parm("AAUTHLEVEL", level), parm("AAUTHTYPE", "DIGEST"),
        parm("AAUTHNAME", credentials.name), parm("AAUTHSECRET", credentials.password),
        parm("AAUTHDATA", new String(credentials.nonce(), UTF_8)));
  }

  private static String characteristic(String type, String... content) {
    return "<characteristic type=\"" + type + "\">" + String.join("", content) + "</characteristic>";
  }

  private static String parm(String name, String value) {
    return "<parm name=\"" + name + "\" value=\"" + value + "\"/>";
  }
}
