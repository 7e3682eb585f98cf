package com.ostrel.tyko;

/** Hears that a server's notification was verified. */
public interface NIAMsgHandler {
  int UI_MODE_NOT_SPECIFIED = 0;
  int UI_MODE_BACKGROUND = 1;
  int UI_MODE_INFORMATIVE = 2;
  int UI_MODE_INTERACTION = 3;

  /**
   * Called on the host thread. The session connects only after {@link TykoProxy#notifyNIASessionProceed}; {@link
   * TykoProxy#cancelSession} refuses it.
   *
   * @param vendorData the notification's body, or null
   */
  void onNotification(int uiMode, int version, byte[] vendorData, SessionInitiator initiator);
}
