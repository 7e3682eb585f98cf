package com.ostrel.tyko;

/**
 * A {@link ResultCode} on its way between Java and the engine, in either direction. The message is the code and nothing
 * else, as an unsigned decimal number, because the message is all that the engine reads of an exception.
 */
public class TykoException extends RuntimeException {
  private static final long serialVersionUID = 1;

  /** Called by the native library. */
  public TykoException(String decimalCode) {
    super(decimalCode);
  }

  public TykoException(int code) {
    this(code, null);
  }

  public TykoException(int code, Throwable cause) {
    super(Integer.toUnsignedString((short) code), cause);
  }

  /** Throws the code unless it is {@link ResultCode#OK}. */
  public static void check(int code) {
    if (code != ResultCode.OK) {
      throw new TykoException(code);
    }
  }

  public int code() {
    try {
      return (short) Integer.parseUnsignedInt(getMessage());
    } catch (NumberFormatException e) {
      return ResultCode.UNSPECIFIED;
    }
  }
}
