package com.ostrel.tyko;

/** Who asked for a session. The engine holds it until that session has ended. */
public interface SessionInitiator {
  /** Hears of this session's start and end, on the host thread, after the {@link TykoListener}. */
  void onSessionEvent(SessionEvent event);
}
