package com.ostrel.tyko.example;

import com.ostrel.tyko.NIAMsgHandler;
import com.ostrel.tyko.SessionEvent;
import com.ostrel.tyko.TykoProxy;
import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.DmServer;
import com.ostrel.tyko.example.server.Push;
import com.ostrel.tyko.example.server.Session;
import com.ostrel.tyko.example.server.Update;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Comparator;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.stream.Stream;

/**
 * Lets a {@link DmServer} provision, manage and update a {@link Handset}, and tells what happened. Any failure ends it
 * with an exception.
 */
public final class Demo {
  private static final Map<Integer, String> STATUS_TEXTS = Map.of(200, "OK", 202, "Accepted", 425, "Permission denied");
  private static final String PIN = "1234";
  private static final int SESSION_ID = 0x2A17;
  private static final int UPDATE_SIZE = 1 << 20;

  private final Path folder;
  private final DmServer server;
  private final Handset handset;
  private final Update update;

  private Demo(Path folder, DmServer server, Handset handset) {
    this.folder = folder;
    this.server = server;
    this.handset = handset;
    update = new Update(server, UPDATE_SIZE);
  }

  public static void main(String[] arguments) throws Exception {
    Path folder = Files.createTempDirectory("tyko-demo");
    try (DmServer server = new DmServer(); Handset handset = new Handset(folder)) {
      System.out.println("Tyko " + TykoProxy.getVersion() + " and a DM server at " + server.url());
      handset.switchOn();
      Demo demo = new Demo(folder, server, handset);
      demo.provision();
      demo.manage();
      demo.download();
    } finally {
      deleteFolder(folder);
    }
  }

  private void provision() throws Exception {
    byte[] message = Push.bootstrap(server);
    System.out.printf(
        "%n1. A handset without accounts gets a provisioning message (%d bytes, secured by a PIN)%n", message.length);
    handset.receiveBootstrap(message, Push.mac(message, PIN), PIN);
    awaitCompletion();
    System.out.println("  handset: has the account " + handset.tyko.engine().getCurrentAccount());
  }

  private void manage() throws Exception {
    Command[] commands = {
        Command.get("./Device/Battery"),
        Command.get("./Device/OwnerPhone"),
        Command.screen(Command.CONFIRM, "MINDT=1", "Update your network settings?"),
        Command.replace("./Settings/Apn", "fast.example.net"),
        Command.add("./Update/PkgURL", update.url),
        Command.delete("./Settings/Wap"),
        Command.exec("./Device/Ring", "chime", null),
    };
    server.queue(commands);
    Map<String, String> before = StoredTree.leaves(folder);

    System.out.printf("%n2. The server sends a notification for session %X%n", SESSION_ID);
    handset.receiveNotification(Push.notification(server, SESSION_ID, NIAMsgHandler.UI_MODE_INTERACTION));
    awaitCompletion();
    printSession(server.session(), commands);
    printChanges(before, StoredTree.leaves(folder));
  }

  private void download() throws Exception {
    System.out.println("\n3. The handset downloads from that PkgURL");
    handset.downloadUpdate();
    awaitCompletion();
    if (!Arrays.equals(update.content, Files.readAllBytes(handset.tyko.packageFile()))) {
      throw new IllegalStateException("The stored package differs from the server's");
    }
    System.out.println("  server:  was told \"" + update.report() + "\"; the stored package equals its own");
  }

  private void awaitCompletion() throws Exception {
    SessionEvent end = handset.awaitSessionEnd();
    System.out.println("  handset: " + end);
    if (end.state != SessionEvent.State.COMPLETED) {
      throw new IllegalStateException(end.toString());
    }
  }

  private static void printSession(Session session, Command[] commands) {
    if (!session.isAuthenticated()) {
      throw new IllegalStateException("The session was not authenticated");
    }
    System.out.printf("  server:  session %s (Alert %s) with %s, both sides authenticated%n", session.id,
        session.alerts.get(0).text("Data"), session.deviceInfo.get("./DevInfo/DevId"));
    System.out.printf("%n  %-60s%s%n", "The server asked", "The handset answered");
    for (Command command : commands) {
      String data = command.data().isEmpty() ? "" : ": " + String.join(", ", command.data());
      System.out.printf(
          "    %-58s%d %s%s%n", command, command.status(), STATUS_TEXTS.getOrDefault(command.status(), ""), data);
    }
  }

  private static void printChanges(Map<String, String> before, Map<String, String> after) {
    System.out.println("  The stored tree changed");
    Set<String> paths = new TreeSet<>(before.keySet());
    paths.addAll(after.keySet());
    for (String path : paths) {
      String was = before.get(path), is = after.get(path);
      if (was == null || is == null) {
        System.out.printf("    %s %-56s%s%n", was == null ? "+" : "-", path, was == null ? is : was);
      } else if (!was.equals(is)) {
        System.out.printf("    ~ %-56s%s%n", path, path.endsWith("/AAuthData") ? "a new nonce" : was + " -> " + is);
      }
    }
  }

  private static void deleteFolder(Path folder) throws IOException {
    try (Stream<Path> files = Files.walk(folder)) {
      files.sorted(Comparator.reverseOrder()).forEach(file -> file.toFile().delete());
    }
  }
}
