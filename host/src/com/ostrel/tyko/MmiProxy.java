package com.ostrel.tyko;

import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;

/** Turns the engine's screens and progress into calls of the listener, and passes the user's answers back. */
final class MmiProxy extends PLProxy {
  private static final int SHOWN = 0;

  static {
    initIDs();
  }

  private final TykoListener listener;
  private final AtomicReference<Screen> unanswered = new AtomicReference<>();

  MmiProxy(TykoListener listener) {
    this.listener = listener;
  }

  /** Runs the answer if the engine still waits for that screen. */
  void answer(Screen screen, Runnable answer) {
    if (unanswered.compareAndSet(screen, null)) {
      answer.run();
    }
  }

  void forgetScreen() {
    unanswered.set(null);
  }

  private <S extends Screen> int show(S screen, Consumer<S> display) {
    unanswered.set(screen);
    try {
      display.accept(screen);
    } catch (RuntimeException | Error e) {
      forgetScreen();
      throw e;
    }
    return SHOWN;
  }

  private int displayInfoMsg(String text, int minSeconds, int maxSeconds, int kind) {
    return show(new Screen.Message(this, text, minSeconds, maxSeconds, kind), listener::onMessage);
  }

  private int displayConfirmation(String text, int minSeconds, int maxSeconds, int defaultAnswer) {
    return show(new Screen.Confirmation(this, text, minSeconds, maxSeconds, defaultAnswer), listener::onConfirmation);
  }

  private int displayInputQuery(
      String text, int minSeconds, int maxSeconds, int inputType, int echoType, int maxLength, String defaultText) {
    return show(new Screen.Input(this, text, minSeconds, maxSeconds, inputType, echoType, maxLength, defaultText),
        listener::onInput);
  }

  private int displayChoiceList(
      String text, int minSeconds, int maxSeconds, String[] items, int defaultSelection, boolean isMultiple) {
    return show(
        new Screen.Choice(this, text, minSeconds, maxSeconds, items, defaultSelection, isMultiple), listener::onChoice);
  }

  private void updateProgress(int current, int total) {
    listener.onProgress(Integer.toUnsignedLong(current), Integer.toUnsignedLong(total));
  }

  private static native void initIDs();

  /** Makes this the object that the engine calls, until {@link #destroy}. */
  native void initNative();

  native void destroy();

  native void tykoNotifyInfoMsgClosed();

  native void tykoNotifyConfirmationResult(boolean accepted);

  native void tykoNotifyInputResult(String text);

  /** The library exports this spelling. */
  native void tykoNotifyChoicelistSeclectionResult(int selection);

  native void tykoNotifyCancelEvent();

  native void tykoNotifyTimeoutEvent();
}
