package com.ostrel.tyko;

import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.locks.LockSupport;

/** The one thread on which the engine works. It sleeps until the engine signals, and then runs one turn. */
final class HostThread {
  private final Thread thread = new Thread(this::loop, "tyko-host");
  private final AtomicBoolean signalled = new AtomicBoolean();
  private final Runnable turn;
  private volatile boolean quitting;

  HostThread(Runnable turn) {
    this.turn = turn;
  }

  /**
   * Called by the engine on any thread, and on this one for every piece of a download: so it never blocks, and makes no
   * system call while a turn is already due.
   */
  boolean signal() {
    if (!signalled.getAndSet(true)) {
      LockSupport.unpark(thread);
    }
    return true;
  }

  /** Starts the thread unless it was started. Earlier signals are not lost. */
  void start() {
    if (thread.getState() == Thread.State.NEW) {
      thread.start();
    }
  }

  boolean isCurrent() {
    return Thread.currentThread() == thread;
  }

  /** Returns when the thread has ended, also if the caller is interrupted: the engine is freed next. */
  void quit() {
    quitting = true;
    LockSupport.unpark(thread);
    boolean interrupted = false;
    while (thread.isAlive()) {
      try {
        thread.join();
      } catch (InterruptedException e) {
        interrupted = true;
      }
    }
    if (interrupted) {
      Thread.currentThread().interrupt();
    }
  }

  private void loop() {
    while (!quitting) {
      // An interrupt that a listener left behind would keep this thread from sleeping.
      Thread.interrupted();
      if (signalled.getAndSet(false)) {
        turn.run();
      } else {
        LockSupport.park(this);
      }
    }
  }
}
