package com.ostrel.tyko.example.server;

import static java.nio.charset.StandardCharsets.UTF_8;

import com.ostrel.tyko.example.Factory;
import java.io.IOException;
import java.net.BindException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Base64;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicReference;

/**
 * {@code Serve PORT TREE}: runs a {@link DmServer} on its own at that port of the loopback interface (0 for a free
 * one), for devices to try, until the process is stopped. It writes to TREE a factory tree with an account for itself,
 * prints its URL and that file's name, and then a line for each session that ends, or that it gives up when either
 * side's credentials are refused. Each session reads the device's model.
 */
public final class Serve {
  private static final String MODEL = "./DevInfo/Mod";

  private Serve() {}

  public static void main(String[] arguments) throws Exception {
    if (arguments.length != 2) {
      System.err.println("Usage: Serve PORT TREE");
      System.exit(2);
    }
    DmServer server;
    try {
      server = new DmServer(Integer.parseInt(arguments[0]));
    } catch (BindException e) {
      System.err.println("Port " + arguments[0] + " of " + DmServer.HOST + " is taken: " + e.getMessage());
      System.exit(1);
      return;
    }
    Runtime.getRuntime().addShutdownHook(new Thread(server::close));
    Path tree = Path.of(arguments[1]);
    Files.writeString(tree, factoryTree(server));

    AtomicReference<Command> model = new AtomicReference<>(Command.get(MODEL));
    server.queue(model.get());
    server.onSessionEnd(session -> {
      // One line in one write, for whoever reads them as they come.
      System.out.println(describe(session, model.get()));
      // A session given up sent no command, so the model's stays queued for the next.
      if (session.failure() == null) {
        model.set(Command.get(MODEL));
        server.queue(model.get());
      }
    });

    System.out.println("A DM server at " + server.url() + ", until it is stopped (Ctrl-C)");
    System.out.println("A factory tree with an account for it: " + tree);
    new CountDownLatch(1).await();
  }

  /** The line for a session that has ended, which asked for the model. */
  public static String describe(Session session, Command model) {
    String start = String.format("session %s (Alert %s) with %s, ", session.id,
        session.alerts.isEmpty() ? "none" : session.alerts.get(0).text("Data"),
        session.deviceInfo.getOrDefault("./DevInfo/DevId", "a device without an id"));
    if (session.failure() != null) {
      return start + "given up: " + session.failure();
    }
    return start
        + String.format("%s; %s: %d %s", session.isAuthenticated() ? "both sides authenticated" : "not authenticated",
            model, model.status(), String.join(", ", model.data()));
  }

  /** The demo's factory tree, with an account for this server in ./DMAcc. */
  private static String factoryTree(DmServer server) throws IOException {
    String tree = new String(Factory.tree(), UTF_8);
    String accounts = "<name>DMAcc</name>\n    <permanent/><add/><get/>\n";
    int at = tree.indexOf(accounts);
    if (at < 0) {
      throw new IllegalStateException("The factory tree has no ./DMAcc to add to");
    }
    at += accounts.length();
    return tree.substring(0, at) + account(server) + tree.substring(at);
  }

  // Its ACL names this server alone, as a bootstrapped account's does: the root lets every server read.
  private static String account(DmServer server) {
    String id = server.identity.name;
    String acl = "<acl>Add=" + id + "&amp;Delete=" + id + "&amp;Get=" + id + "&amp;Replace=" + id + "</acl>";
    return node(id, acl, leaf("ServerID", "chr", id), leaf("AAuthPref", "chr", "DIGEST"),
               node("AppAddr", node("main", leaf("Addr", "chr", server.url()), leaf("AddrType", "chr", "URI"))),
               node("AppAuth", credentials("CLIENT", "CLCRED", server.user),
                   credentials("APPSRV", "SRVCRED", server.identity)))
        + "\n";
  }

  private static String credentials(String name, String level, Credentials credentials) {
    return node(name, leaf("AAuthLevel", "chr", level), leaf("AAuthType", "chr", "DIGEST"),
        leaf("AAuthName", "chr", credentials.name), secret("AAuthSecret", "chr", credentials.password),
        secret("AAuthData", "bin", Base64.getEncoder().encodeToString(credentials.nonce())));
  }

  private static String node(String name, String... content) {
    return "<node><name>" + name + "</name><get/>" + String.join("", content) + "</node>";
  }

  private static String leaf(String name, String format, String value) {
    return "<leaf><name>" + name + "</name><get/>" + format(format, value) + "</leaf>";
  }

  // A leaf that no server may read.
  private static String secret(String name, String format, String value) {
    return "<leaf><name>" + name + "</name>" + format(format, value) + "</leaf>";
  }

  private static String format(String format, String value) {
    return "<format>" + format + "</format><value>" + escape(value) + "</value>";
  }

  private static String escape(String text) {
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
  }
}
