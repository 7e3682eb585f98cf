package com.ostrel.tyko.example;

import static java.nio.charset.StandardCharsets.UTF_8;

import com.ostrel.tyko.TykoException;
import com.ostrel.tyko.TykoTreeProxy;
import com.ostrel.tyko.example.server.Credentials;
import com.ostrel.tyko.example.server.DmServer;
import java.io.IOException;
import java.io.InputStream;

/** What a device is given before it is sold: its first tree, and perhaps an account. */
public final class Factory {
  private Factory() {}

  /** A tree file without accounts. */
  public static byte[] tree() throws IOException {
    try (InputStream file = Factory.class.getResourceAsStream("factory-tree.xml")) {
      return file.readAllBytes();
    }
  }

  /**
   * Adds a DM 1.2 account for the server, and returns its path. Its ACL names that server alone, as a bootstrap's
   * does, since the factory tree lets every server replace and delete what has no ACL of its own.
   */
  public static String addAccount(TykoTreeProxy tree, DmServer server) {
    String id = server.identity.name;
    String account = "./DMAcc/" + id;
    addText(tree, account + "/ServerID", id);
    addText(tree, account + "/AppAddr/main/Addr", server.url());
    addText(tree, account + "/AppAddr/main/AddrType", "URI");
    addCredentials(tree, account + "/AppAuth/CLIENT", "CLCRED", server.user);
    addCredentials(tree, account + "/AppAuth/APPSRV", "SRVCRED", server.identity);
    tree.replaceACL(account, "Add=" + id + "&Delete=" + id + "&Get=" + id + "&Replace=" + id);
    return account;
  }

  public static void addText(TykoTreeProxy tree, String path, String text) {
    add(tree, path, "chr", text.getBytes(UTF_8));
  }

  private static void addCredentials(TykoTreeProxy tree, String entry, String level, Credentials credentials) {
    addText(tree, entry + "/AAuthLevel", level);
    addText(tree, entry + "/AAuthType", "DIGEST");
    addText(tree, entry + "/AAuthName", credentials.name);
    addText(tree, entry + "/AAuthSecret", credentials.password);
    add(tree, entry + "/AAuthData", "bin", credentials.nonce());
  }

  private static void add(TykoTreeProxy tree, String path, String format, byte[] value) {
    TykoException.check(tree.addLeafNode(path, format, null, value, value.length));
  }
}
