package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.ostrel.tyko.example.Factory;
import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.DmServer;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.Deque;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;

/**
 * A device with an empty folder, and a DM server. A test may replace the server, a service or the listener, and then
 * calls {@link #create}, {@link #start} or {@link #startWithAccount}.
 */
abstract class EngineFixture {
  /** Queues what it hears, for the test's thread. */
  class Recorder implements TykoListener {
    @Override
    public void onSessionEvent(SessionEvent event) {
      events.add(event);
    }

    @Override
    public void onMessage(Screen.Message screen) {
      screens.add(screen);
    }

    @Override
    public void onConfirmation(Screen.Confirmation screen) {
      screens.add(screen);
    }

    @Override
    public void onInput(Screen.Input screen) {
      screens.add(screen);
    }

    @Override
    public void onChoice(Screen.Choice screen) {
      screens.add(screen);
    }
  }

  final BlockingQueue<SessionEvent> events = new LinkedBlockingQueue<>();
  final BlockingQueue<Screen> screens = new LinkedBlockingQueue<>();
  private final Deque<AutoCloseable> toClose = new ArrayDeque<>();

  /** For the test's own files. */
  @TempDir Path scratch;
  /** The device's. */
  Path folder;
  Tyko.Services services;
  TykoListener listener = new Recorder();
  DmServer server;

  Tyko tyko;
  TykoProxy engine;
  TykoTreeProxy tree;
  ConfigProxy config;
  String account;

  @BeforeEach
  void prepare() throws IOException {
    folder = scratch.resolve("device");
    services = new Tyko.Services(folder);
    server = closeLater(new DmServer());
  }

  @AfterEach
  void closeAll() throws Exception {
    while (!toClose.isEmpty()) {
      toClose.pop().close();
    }
  }

  <T extends AutoCloseable> T closeLater(T resource) {
    toClose.push(resource);
    return resource;
  }

  /** Creates the engine, set to the server's XML. */
  void create() {
    tyko = closeLater(new Tyko(services, listener));
    engine = tyko.engine();
    tree = tyko.tree();
    config = tyko.config();
    config.setEncodeWBXMLMsg(false);
  }

  /** Starts a device that has no account. */
  void start() throws IOException {
    if (tyko == null) {
      create();
    }
    tyko.start(Factory.tree());
  }

  void startWithAccount() throws IOException {
    start();
    account = Factory.addAccount(tree, server);
  }

  /** Closes the engine and starts another on the same folder. */
  void restart() {
    tyko.close();
    create();
    tyko.start();
  }

  static <T> T await(BlockingQueue<T> queue) throws InterruptedException {
    T next = queue.poll(1, TimeUnit.MINUTES);
    assertNotNull(next, "Nothing happened");
    return next;
  }

  SessionEvent awaitEnd() throws InterruptedException {
    SessionEvent event = await(events);
    return event.isEnd() ? event : awaitEnd();
  }

  void assertCompletes() throws InterruptedException {
    SessionEvent end = awaitEnd();
    assertEquals(SessionEvent.State.COMPLETED, end.state, end::toString);
  }

  void assertAborts(int code) throws InterruptedException {
    SessionEvent end = awaitEnd();
    assertEquals(SessionEvent.State.ABORTED, end.state, end::toString);
    assertEquals(code, end.result, end::toString);
  }

  /** Asks for a DM session, in which the server sends the commands. */
  void trigger(Command... commands) {
    server.queue(commands);
    engine.triggerDMSession(null, null, null, null);
  }

  /** Runs such a session to its completion. */
  void runSession(Command... commands) throws InterruptedException {
    trigger(commands);
    assertCompletes();
  }

  /** The status of the command, sent in a session of its own. */
  int statusOf(Command command) throws InterruptedException {
    runSession(command);
    return command.status();
  }

  /** What the engine logs during the action. */
  String logOf(Executable action) throws Throwable {
    Path file = scratch.resolve("log");
    TestNatives.redirectLog(file.toString());
    try {
      action.execute();
    } finally {
      TestNatives.restoreLog();
    }
    return new String(Files.readAllBytes(file));
  }

  static void assertThrowsCode(int code, Executable call) {
    assertEquals(code, assertThrows(TykoException.class, call).code());
  }
}
