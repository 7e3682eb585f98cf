package com.ostrel.tyko.example;

import static com.ostrel.tyko.DownloadDescriptor.NAME;
import static com.ostrel.tyko.TykoProxy.PROFILE_WAP;
import static com.ostrel.tyko.TykoProxy.SEC_USERPIN;
import static java.nio.charset.StandardCharsets.UTF_8;

import com.ostrel.tyko.ResultCode;
import com.ostrel.tyko.Screen;
import com.ostrel.tyko.SessionEvent;
import com.ostrel.tyko.Tyko;
import com.ostrel.tyko.TykoException;
import com.ostrel.tyko.TykoListener;
import com.ostrel.tyko.TykoProxy;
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
  private final TykoProxy engine;
  private final BlockingQueue<SessionEvent> ends = new LinkedBlockingQueue<>();
  private int nextPercent;

  /** Everything that the engine stores goes into the folder. */
  Handset(Path folder) {
    tyko = new Tyko(folder, this);
    engine = tyko.engine();
  }

  void switchOn() throws IOException {
    tyko.start(Factory.tree());

    // Handlers come after the start. They connect nodes of the tree to the device itself.
    tyko.tree().setExecHandler("./Device/Ring", (tone, correlator) -> {
      say("rings with \"" + new String(tone, UTF_8) + "\"");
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

  // A request returns at once, and its session runs on Tyko's own thread. Where this handset answers on the spot, a
  // real one puts up a dialog and answers later, from any thread.

  void receiveBootstrap(byte[] message, String mac, String pin) {
    engine.triggerBootstrapSession(null, PROFILE_WAP, SEC_USERPIN, mac, message, message.length, () -> {
      say("asks for the PIN, and the user enters " + pin);
      engine.notifyUserPinSet(pin, true);
    }, null);
  }

  void receiveNotification(byte[] message) {
    engine.triggerNIADmSession(message, message.length, null, (uiMode, version, vendorData, initiator) -> {
      say("has verified it, and the user lets the session start");
      engine.notifyNIASessionProceed();
    });
  }

  void downloadUpdate() {
    Downloads.start("./Update/PkgURL", descriptor -> {
      say("offers \"" + descriptor.field[NAME] + "\" (" + descriptor.size + " bytes), and the user accepts");
      engine.notifyDLSessionProceed();
    });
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

  @Override
  public void onConfirmation(Screen.Confirmation screen) {
    say("shows \"" + screen.text + "\", and the user accepts");
    screen.answer(true);
  }

  @Override
  public void onProgress(long current, long total) {
    for (; total > 0 && nextPercent <= 100 * current / total; nextPercent += 25) {
      System.out.print((nextPercent == 0 ? "  handset: " : " .. ") + nextPercent + (nextPercent == 100 ? "%\n" : "%"));
    }
  }

  @Override
  public void close() {
    tyko.close();
  }

  private static void say(String text) {
    System.out.println("  handset: " + text);
  }
}
