package com.ostrel.tyko;

/** The start or the end of a session. */
public final class SessionEvent {
  // The order of both enums is the engine's numbering.
  public enum Type { BOOTSTRAP, DM, DOWNLOAD }

  public enum State { STARTED, COMPLETED, ABORTED }

  public final Type type;
  public final State state;
  /** The {@link ResultCode} that aborted the session. */
  public final int result;
  /** Given with a request from Java; else null. */
  public final SessionInitiator initiator;
  /** Given with a request from native code; else null. */
  public final String nativeInitiator;

  SessionEvent(int type, int state, int result, SessionInitiator initiator, String nativeInitiator) {
    this.type = Type.values()[type];
    this.state = State.values()[state];
    this.result = result;
    this.initiator = initiator;
    this.nativeInitiator = nativeInitiator;
  }

  public boolean isEnd() {
    return state != State.STARTED;
  }

  @Override
  public String toString() {
    return type + " session " + state + (result == ResultCode.OK ? "" : String.format(" (0x%04X)", (short) result));
  }
}
