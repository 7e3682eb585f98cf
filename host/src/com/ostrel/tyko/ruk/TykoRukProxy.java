package com.ostrel.tyko.ruk;

import com.ostrel.tyko.PLProxy;

/** The switch for the alternative download mode, which probes with HEAD and resumes by date instead of by ETag. */
public final class TykoRukProxy extends PLProxy {
  /** Switches the mode on for the rest of the engine's life. Returns a {@link com.ostrel.tyko.ResultCode}. */
  public native int create();

  /** Does nothing: the mode stays on. */
  public native void destroy();
}
