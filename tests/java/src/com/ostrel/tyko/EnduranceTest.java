package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.Push;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/** Runs on a libtyko.so of its own, which has the natives of metered/meters.cpp too. */
class EnduranceTest extends EngineFixture {
  private static final int SESSIONS = 1000;
  // The JDK takes references of its own when it first uses a socket or a file, and the first nonces are shorter.
  private static final int WARM_UP = 4;

  private final BlockingQueue<List<Long>> readings = new LinkedBlockingQueue<>();

  private static native long heapBytes();

  /** Those to objects of the given classes do not count. */
  private static native long globalReferences(Class<?>... ignored);

  private static native long localReferencesOfRun();

  // The compiler's threads hold a class or its loader while they work on a method.
  private static List<Long> readMeters() {
    long global = globalReferences(
        Class.class, ClassLoader.getSystemClassLoader().getClass(), ClassLoader.getPlatformClassLoader().getClass());
    return List.of(heapBytes(), global, localReferencesOfRun());
  }

  @Test
  @Timeout(480)
  void aThousandSessionsLeaveNothingBehind() throws Exception {
    listener = new Recorder() {
      @Override
      public void onChoice(Screen.Choice screen) {
        screen.answer(1);
      }
    };
    create();
    engine.setDefaultLogLevel(TykoProxy.LOG_ERROR);
    startWithAccount();
    tree.setExecHandler("./Device/Ring", (data, correlator) -> { throw new TykoException(ResultCode.FORBIDDEN); });
    tree.setAddHandler("./Settings", (path, format, data, offset, totalSize) -> tree.getStringValue(path));

    request(1);
    for (int i = 0; i < WARM_UP + SESSIONS; i++) {
      assertCompletes();
    }
    List<Long> before = await(readings);
    assertTrue(before.get(0) > 0 && before.get(1) > 0, "The meters are not connected");
    assertEquals(before, await(readings), "heap bytes, global references, local references");
    tyko.close();
    assertEquals(0, heapBytes());
  }

  // Each session's end asks for the next, so all run inside one native call, whose local references nobody clears.
  private void request(int number) {
    server.queue(Command.get("./DevInfo/Lang"), Command.add("./Settings/Mms", "mms"), Command.delete("./Settings/Mms"),
        Command.exec("./Device/Ring", "tone", "c1"), Command.screen(Command.CHOOSE_ONE, "", "Which?", "this"));
    SessionInitiator initiator = event -> {
      if (event.isEnd() && (number == WARM_UP || number == WARM_UP + SESSIONS)) {
        readings.add(readMeters());
      }
      if (event.isEnd() && number < WARM_UP + SESSIONS) {
        request(number + 1);
      }
    };
    if (number % 2 == 0) {
      engine.triggerDMSession(account, null, null, initiator);
    } else {
      byte[] message = Push.notification(server, number, NIAMsgHandler.UI_MODE_BACKGROUND, (byte) 1);
      engine.triggerNIADmSession(
          message, message.length, initiator, (uiMode, version, vendorData, who) -> engine.notifyNIASessionProceed());
    }
  }
}
