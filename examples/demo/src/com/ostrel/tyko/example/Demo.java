package com.ostrel.tyko.example;

import com.ostrel.tyko.SessionEvent;
import com.ostrel.tyko.TykoException;
import com.ostrel.tyko.TykoProxy;
import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.DmServer;
import com.ostrel.tyko.example.server.Session;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.stream.Stream;

/** Lets a {@link DmServer} manage a {@link Handset}, and tells what happened. Any failure ends it with an exception. */
public final class Demo {
  private static final Map<Integer, String> STATUS_TEXTS = Map.of(200, "OK", 202, "Accepted", 425, "Permission denied");

  private final Path folder;
  private final DmServer server;
  private final Handset handset;

  private Demo(Path folder, DmServer server, Handset handset) {
    this.folder = folder;
    this.server = server;
    this.handset = handset;
  }

  public static void main(String[] arguments) throws Exception {
    Path folder = Files.createTempDirectory("tyko-demo");
    try (DmServer server = new DmServer(); Handset handset = new Handset(folder)) {
      System.out.println("Tyko " + TykoProxy.getVersion() + " and a DM server at " + server.url());
      handset.switchOn();
      Demo demo = new Demo(folder, server, handset);
      demo.provision();
      demo.manage();
    } finally {
      deleteFolder(folder);
    }
  }

  private void provision() {
    Factory.addAccount(handset.tyko.tree(), server);
    TykoException.check(handset.tyko.tree().writeToPersistentStorage());
  }

  private void manage() throws Exception {
    Command[] commands = {
        Command.get("./Device/Battery"),
        Command.get("./Device/OwnerPhone"),
        Command.screen(Command.CONFIRM, "MINDT=1", "Update your network settings?"),
        Command.replace("./Settings/Apn", "fast.example.net"),
        Command.add("./Settings/Mms", "mms.example.net"),
        Command.delete("./Settings/Wap"),
        Command.exec("./Device/Ring", "chime", null),
    };
    server.queue(commands);
    Map<String, String> before = StoredTree.leaves(folder);

    System.out.println("\nThe handset calls the server");
    handset.callServer();
    awaitCompletion();
    printSession(server.session(), commands);
    printChanges(before, StoredTree.leaves(folder));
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
    System.out.printf("  server:  session %s with %s (%s), both sides authenticated by MD5 digest%n", session.id,
        session.deviceInfo.get("./DevInfo/DevId"), session.deviceInfo.get("./DevInfo/Mod"));
    System.out.printf("%n%-52s%s%n", "The server asked", "The handset answered");
    for (Command command : commands) {
      String data = command.data().isEmpty() ? "" : ": " + String.join(", ", command.data());
      System.out.printf(
          "  %-50s%d %s%s%n", command, command.status(), STATUS_TEXTS.getOrDefault(command.status(), ""), data);
    }
  }

  private static void printChanges(Map<String, String> before, Map<String, String> after) {
    System.out.println("\nThe stored tree changed");
    Set<String> paths = new TreeSet<>(before.keySet());
    paths.addAll(after.keySet());
    for (String path : paths) {
      String was = before.get(path), is = after.get(path);
      if (was == null || is == null) {
        System.out.printf("  %s %-48s%s%n", was == null ? "+" : "-", path, was == null ? is : was);
      } else if (!was.equals(is)) {
        System.out.printf("  ~ %-48s%s%n", path, path.endsWith("/AAuthData") ? "a new nonce" : was + " -> " + is);
      }
    }
  }

  private static void deleteFolder(Path folder) throws IOException {
    try (Stream<Path> files = Files.walk(folder)) {
      files.sorted(Comparator.reverseOrder()).forEach(file -> file.toFile().delete());
    }
  }
}
