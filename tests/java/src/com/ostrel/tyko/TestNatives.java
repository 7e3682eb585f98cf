package com.ostrel.tyko;

/** Reaches what only native code can. An int result is a {@link ResultCode}. */
final class TestNatives extends PLProxy {
  static {
    System.loadLibrary("tyko_test_natives");
  }

  /** Sends the process's standard error, and so the engine's log, to a file. */
  static native void redirectLog(String file);

  static native void restoreLog();

  /** On the calling thread, making a byte array runs out of memory until {@link #stopFailing}. */
  static native void failNewArrays();

  /** The same for reading the string "unreadable". */
  static native void failStringReads();

  static native void stopFailing();

  static native int triggerDMSessionAs(String initiatorId);

  /** The engine's idle time-out for connections, which has no setter in Java. */
  static native int setConnIdleTimeout(int millis);

  // The persistent data at "Vendor\App".

  static native int writeString(String name, String value);

  static native int readString(String name, byte[] buffer, int[] length);

  static native int writeInt(String name, int value);

  static native int readInt(String name, int[] value);

  static native int deleteKey();

  static native DownloadDescriptor sampleDescriptor();
}
