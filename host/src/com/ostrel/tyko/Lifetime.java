package com.ostrel.tyko;

/** Whether a {@link Tyko} has been closed, after which no engine stands behind its objects. */
final class Lifetime {
  private volatile boolean ended;

  void end() {
    ended = true;
  }

  void check() {
    if (ended) {
      throw new IllegalStateException("The engine is closed");
    }
  }
}
