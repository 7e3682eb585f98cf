package com.ostrel.tyko;

/**
 * The result codes that a Java host meets most; {@code tyko/error.h} lists them all. A code is a signed 16-bit number,
 * so those from 0x8000 up are negative here.
 */
public final class ResultCode {
  public static final int OK = 0;
  public static final int UNSPECIFIED = 0x10;
  public static final int NO_MEMORY = 0x11;
  /** There is no engine, there is one already, or an argument of a request is missing. */
  public static final int INVALID_CALL = 0x12;

  public static final int BUFFER_OVERFLOW = 0x6000;
  public static final int INVALID_INPUT = 0x6001;
  public static final int NODE_EXISTS = 0x6002;
  public static final int NODE_MISSING = 0x6003;
  /** A leaf where an interior node is needed, or a value of another kind. */
  public static final int LEAF_NODE = 0x6005;
  public static final int INTERIOR_NODE = 0x6006;
  public static final int UNKNOWN_PROPERTY = 0x6007;
  /** The engine was stopped, or a bootstrap was cancelled. */
  public static final int SESSION_STOPPED = 0x600A;
  /** For a node handler: the server gets status 403. */
  public static final int FORBIDDEN = 0x600D;
  public static final int AUTHENTICATION_FAILED = 0x6011;
  public static final int STORAGE_OPEN_FAILED = 0x6016;

  public static final int COMMS_BAD_HOST = 0x6300;
  /** A connection failure that the engine does not retry. */
  public static final int COMMS_FATAL = 0x6302;
  /** A connection failure that the engine retries. */
  public static final int COMMS_NON_FATAL = 0x6303;

  public static final int OPERATION_FAILED = 0x6401;
  public static final int CANCELLED = 0x6404;
  /** A setting that cannot change once the engine has started. */
  public static final int INVALID_STATE = 0x6500;
  public static final int SHUTDOWN = (short) 0x8002;

  private static final int SYNCML_STATUS_BASE = 0x3000;

  private ResultCode() {}

  /** The code with which a node handler has the server's command answered with that SyncML status. */
  public static int ofSyncMlStatus(int status) {
    return SYNCML_STATUS_BASE + status;
  }
}
