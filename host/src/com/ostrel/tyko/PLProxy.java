package com.ostrel.tyko;

/**
 * The base of every class with native methods: it loads {@code libtyko.so} from {@code java.library.path}.
 *
 * <p>A method that the engine calls fails by throwing a {@link TykoException}. Any other exception counts as {@link
 * ResultCode#UNSPECIFIED}.
 */
public abstract class PLProxy {
  static {
    System.loadLibrary("tyko");
    initIDs();
  }

  protected PLProxy() {
    initInstance();
  }

  private static native void initIDs();

  private native void initInstance();
}
