package com.ostrel.tyko;

import java.util.function.Supplier;

/**
 * The engine of one {@link Tyko}: once it is closed, every call throws an {@link IllegalStateException}, the same for a
 * getter, a request, an answer and a setting, so that a closed Tyko is told apart from an engine that refuses.
 */
final class GuardedEngine extends TykoProxy {
  private final Lifetime lifetime;
  private final Supplier<Runnable> cancelWaits;

  /**
   * @param cancelWaits takes the connections of the sessions that run, and gives what ends their calls once a cancel is
   *     queued
   */
  GuardedEngine(TykoListener listener, Lifetime lifetime, Supplier<Runnable> cancelWaits) {
    super(listener);
    this.lifetime = lifetime;
    this.cancelWaits = cancelWaits;
  }

  @Override
  public void triggerDMSession(String account, String alertType, byte[] message, SessionInitiator initiator) {
    lifetime.check();
    super.triggerDMSession(account, alertType, message, initiator);
  }

  @Override
  public void triggerReportSession(String sourceUri, int resultCode, String account, String alertType,
      String correlator, SessionInitiator initiator) {
    lifetime.check();
    super.triggerReportSession(sourceUri, resultCode, account, alertType, correlator, initiator);
  }

  @Override
  public void triggerBootstrapSession(String account, int profile, int security, String mac, byte[] message, int length,
      BootMsgHandler handler, SessionInitiator initiator) {
    lifetime.check();
    super.triggerBootstrapSession(account, profile, security, mac, message, length, handler, initiator);
  }

  @Override
  public void triggerNIADmSession(byte[] message, int length, SessionInitiator initiator, NIAMsgHandler handler) {
    lifetime.check();
    super.triggerNIADmSession(message, length, initiator, handler);
  }

  @Override
  public void notifyNIASessionProceed() {
    lifetime.check();
    super.notifyNIASessionProceed();
  }

  @Override
  public void notifyDLSessionProceed() {
    lifetime.check();
    super.notifyDLSessionProceed();
  }

  @Override
  public void notifyUserPinSet(String pin, boolean accepted) {
    lifetime.check();
    super.notifyUserPinSet(pin, accepted);
  }

  @Override
  public int cancelSession() {
    lifetime.check();
    // The connections are those of the sessions that run before the cancel is queued: once it is, the host thread may
    // end them and start the next session, which the cancel does not end. They fail only once it is queued, so that
    // the engine takes the failed call for the cancel.
    Runnable endWaits = cancelWaits.get();
    int result = super.cancelSession();
    if (result == ResultCode.OK) {
      endWaits.run();
    }
    return result;
  }

  @Override
  public boolean isIdle() {
    lifetime.check();
    return super.isIdle();
  }

  @Override
  public String getCurrentAccount() {
    lifetime.check();
    return super.getCurrentAccount();
  }

  @Override
  public int getSessionEnableMode() {
    lifetime.check();
    return super.getSessionEnableMode();
  }

  @Override
  public void setSessionEnableMode(int mode) {
    lifetime.check();
    super.setSessionEnableMode(mode);
  }

  @Override
  public void setDefaultLogLevel(int level) {
    lifetime.check();
    super.setDefaultLogLevel(level);
  }

  @Override
  public void setComponentLogLevel(int component, int level) {
    lifetime.check();
    super.setComponentLogLevel(component, level);
  }
}
