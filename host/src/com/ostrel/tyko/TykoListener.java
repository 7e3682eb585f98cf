package com.ostrel.tyko;

/**
 * What the application hears from the engine. Every method is called on the host thread while the engine is locked: it
 * may call the engine, but must not wait for the user, nor for another thread that calls the engine.
 *
 * <p>A screen's method only puts the screen up. The session then waits until the {@link Screen} is answered, from any
 * thread. A screen that the application does not handle is cancelled.
 */
public interface TykoListener {
  /** Any session started or ended. A screen that is still up when a DM session ends should be taken down. */
  default void onSessionEvent(SessionEvent event) {}

  default void onMessage(Screen.Message screen) {
    screen.cancel();
  }

  default void onConfirmation(Screen.Confirmation screen) {
    screen.cancel();
  }

  default void onInput(Screen.Input screen) {
    screen.cancel();
  }

  default void onChoice(Screen.Choice screen) {
    screen.cancel();
  }

  /** A download has stored {@code current} bytes of {@code total}, which is 0 when unknown. Called for every piece. */
  default void onProgress(long current, long total) {}

  /**
   * A parameter of a provisioning document, secrets included.
   *
   * @param isDmAccount whether it belongs to the DM application (w7), which the engine handles itself
   */
  default void onProvisioningParameter(String path, String value, boolean isDmAccount) {}
}
