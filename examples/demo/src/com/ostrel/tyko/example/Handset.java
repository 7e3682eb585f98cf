package com.ostrel.tyko.example;

import static java.nio.charset.StandardCharsets.UTF_8;

import com.ostrel.tyko.ResultCode;
import com.ostrel.tyko.Screen;
import com.ostrel.tyko.SessionEvent;
import com.ostrel.tyko.Tyko;
import com.ostrel.tyko.TykoException;
import com.ostrel.tyko.TykoListener;
import com.ostrel.tyko.TykoTreeProxy;
import java.io.IOException;
import java.nio.file.Path;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;

/** The device's side of the demo: all that it takes to embed Tyko. */
final class Handset implements TykoListener, AutoCloseable {
  final Tyko tyko;
  private final BlockingQueue<SessionEvent> ends = new LinkedBlockingQueue<>();

  /** Everything that the engine stores goes into the folder. */
  Handset(Path folder) {
    tyko = new Tyko(folder, this);
  }

  void switchOn() throws IOException {
    // Settings come before the start. The demo's server reads XML only.
    tyko.config().setEncodeWBXMLMsg(false);
    tyko.start(Factory.tree());

    // Handlers come after it. They connect nodes of the tree to the device itself.
    tyko.tree().setExecHandler("./Device/Ring", (tone, correlator) -> {
      System.out.println("  handset: rings with \"" + new String(tone, UTF_8) + "\"");
      return ResultCode.OK;
    });
    tyko.tree().setValueHandler("./Device/Battery", new TykoTreeProxy.ValueHandler() {
      @Override
      public byte[] read() {
        return "87".getBytes(UTF_8);
      }

      @Override
      public void write(byte[] bytes, int offset, int totalSize) {
        throw new TykoException(ResultCode.FORBIDDEN);
      }
    });
  }

  /** A request returns at once; the session runs on Tyko's own thread. */
  void callServer() {
    tyko.engine().triggerDMSession(null, null, null, null);
  }

  SessionEvent awaitSessionEnd() throws InterruptedException, TimeoutException {
    SessionEvent end = ends.poll(1, TimeUnit.MINUTES);
    if (end == null) {
      throw new TimeoutException("The session did not end");
    }
    return end;
  }

  @Override
  public void onSessionEvent(SessionEvent event) {
    if (event.isEnd()) {
      ends.add(event);
    }
  }

  /** A real device shows a dialog here, and answers later from its UI thread. */
  @Override
  public void onConfirmation(Screen.Confirmation screen) {
    System.out.println("  handset: shows \"" + screen.text + "\", and the user accepts");
    screen.answer(true);
  }

  @Override
  public void close() {
    tyko.close();
  }
}
