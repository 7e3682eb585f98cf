package com.ostrel.tyko;

import java.util.function.Consumer;

/** Receives the engine's reports of sessions that start and end. */
final class SessionStateNotifier extends PLProxy {
  static {
    initIDs();
  }

  private final Consumer<SessionEvent> receiver;

  SessionStateNotifier(Consumer<SessionEvent> receiver) {
    this.receiver = receiver;
  }

  private void notify(int type, int state, int result, SessionInitiator initiator) {
    receiver.accept(new SessionEvent(type, state, result, initiator, null));
  }

  private void notify(int type, int state, int result, String initiatorId) {
    receiver.accept(new SessionEvent(type, state, result, null, initiatorId));
  }

  private static native void initIDs();

  /** Makes this the object that the engine calls. Returns {@link ResultCode#INVALID_CALL} without an engine. */
  native int initInstance();

  native void terminate();
}
