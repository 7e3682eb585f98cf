package com.ostrel.tyko;

/**
 * Session requests, answers and log levels. Any thread may call them. A request only queues work for the host thread,
 * and throws a {@link TykoException} when it is refused; its initiator, which may be null, then hears nothing. A
 * request that the engine refuses when it comes to it, such as a DM session on a device without that account, ends as
 * an aborted session of its type, with the refusal's code and without a start, of which the listener and the initiator
 * hear.
 */
public class TykoProxy extends PLProxy {
  /** The forms of a bootstrap message: SyncML DM, and OMA Client Provisioning. */
  public static final int PROFILE_PLAIN = 0, PROFILE_WAP = 1;

  /** The SEC parameter of a bootstrap message. With {@code SEC_NONE}, whoever sends a message gets an account. */
  public static final int SEC_NONE = -1, SEC_NETWPIN = 0, SEC_USERPIN = 1, SEC_USERNETWPIN = 2, SEC_USERPINMAC = 3;

  /** Which sessions may start. The others wait in the queue. */
  public static final int ENABLE_ALL = 0, ENABLE_NO_SERVER_INITIATED = 1, ENABLE_NONE = 2;

  public static final int LOG_ERROR = 0, LOG_WARNING = 1, LOG_INFO = 2, LOG_DEBUG = 3, LOG_VERBOSE = 4;

  static {
    initIDs();
  }

  private final TykoListener listener;

  TykoProxy(TykoListener listener) {
    this.listener = listener;
  }

  /**
   * Starts a DM session.
   *
   * @param account the path of the account's node, or null for the first account
   * @param alertType the type of a generic alert to send, or null
   * @param message not used
   */
  public native void triggerDMSession(String account, String alertType, byte[] message, SessionInitiator initiator);

  /** Starts a DM session that reports the result of an operation on the node {@code sourceUri} in a generic alert. */
  public native void triggerReportSession(String sourceUri, int resultCode, String account, String alertType,
      String correlator, SessionInitiator initiator);

  /**
   * Provisions an account from the first {@code length} bytes of a bootstrap message.
   *
   * @param account not used
   * @param mac the message's MAC parameter, 40 hexadecimal digits; or null
   */
  public native void triggerBootstrapSession(String account, int profile, int security, String mac, byte[] message,
      int length, BootMsgHandler handler, SessionInitiator initiator);

  /** Verifies a server's notification, the first {@code length} bytes of the message, and tells the handler of it. */
  public native void triggerNIADmSession(byte[] message, int length, SessionInitiator initiator, NIAMsgHandler handler);

  /** Lets the session of a notification connect. */
  public native void notifyNIASessionProceed();

  /** Lets a download fetch its object. */
  public native void notifyDLSessionProceed();

  /** Answers {@link BootMsgHandler#onPinNeeded}. No PIN, or one that is not accepted, cancels the bootstrap. */
  public native void notifyUserPinSet(String pin, boolean accepted);

  /**
   * Cancels every running session. Returns a {@link ResultCode}. The engine of a {@link Tyko} also ends the connection
   * calls that wait, so that a session waiting on a silent peer ends at once, and fails every later call of those
   * sessions; a session that starts after the cancel keeps its connections.
   */
  public native int cancelSession();

  /** Whether no session runs, none is queued and all are enabled. */
  public native boolean isIdle();

  /** The account path of the current or last DM session, or null. */
  public native String getCurrentAccount();

  public native int getSessionEnableMode();

  /**
   * Which requests may start: {@link #ENABLE_ALL}, {@link #ENABLE_NO_SERVER_INITIATED} or {@link #ENABLE_NONE}. Another
   * mode throws TykoException with INVALID_INPUT and the mode in force stays.
   */
  public void setSessionEnableMode(int mode) {
    TykoException.check(_setSessionEnableMode(mode));
  }

  /** The engine's own traces follow the levels that are set when it starts. */
  public native void setDefaultLogLevel(int level);

  /** The components are those of {@code tyko/log.h}. */
  public native void setComponentLogLevel(int component, int level);

  public static native String getVersion();

  // The life cycle, in the order in which Tyko calls it. An int is a ResultCode.

  private static native void initIDs();

  /** The host thread is any object with a method {@code boolean signal()}. */
  native int _create(Object hostThread);

  native void registerCP();

  native int start();

  native int run();

  /** Waits for the host thread to run the shutdown. */
  native void stop();

  native void _destroy();

  private native int _setSessionEnableMode(int mode);

  // The engine's callbacks.

  void notifyNIAMsgHandler(
      NIAMsgHandler handler, int uiMode, short version, byte[] vendorData, SessionInitiator initiator) {
    handler.onNotification(uiMode, version, vendorData, initiator);
  }

  int getAddrType(BootMsgHandler handler, String address) {
    return handler == null ? BootMsgHandler.ADDRESS_TYPE_HTTP : handler.getAddressType(address);
  }

  int getNss(BootMsgHandler handler, byte[] buffer) {
    byte[] secret = handler.getNetworkSecret();
    if (secret.length > buffer.length) {
      throw new TykoException(ResultCode.BUFFER_OVERFLOW);
    }
    System.arraycopy(secret, 0, buffer, 0, secret.length);
    return secret.length;
  }

  void getPin(BootMsgHandler handler) {
    handler.onPinNeeded();
  }

  void cpNotify(String path, String value, boolean isDmAccount) {
    listener.onProvisioningParameter(path, value, isDmAccount);
  }
}
