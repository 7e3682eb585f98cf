package com.ostrel.tyko.comm;

import com.ostrel.tyko.PLProxy;
import com.ostrel.tyko.ResultCode;
import com.ostrel.tyko.TykoException;
import java.io.IOException;

/**
 * The connections of a host whose init takes only the proxy's texts and the user agent, and so hears neither the
 * engine's idle time-out nor the pace: each connection keeps its own bounds. It takes the place of the host's class
 * ahead of it on the class path, with what {@code Tyko} uses of that.
 */
public class CommConnProxy extends PLProxy {
  private static final int OWN_TIMEOUT_MILLIS = 30_000;

  private int lastId = 999;

  static {
    initIDs();
  }

  protected CommRawConnection init(String proxy, int proxyAuthLevel, String proxyCredentials, String userAgent) {
    return new CommRawConnection(proxy, null, userAgent, OWN_TIMEOUT_MILLIS, CommRawConnection.PACE_EXCHANGE);
  }

  protected int open(String url, CommRawConnection connection) {
    try {
      connection.open(url, null);
      return ++lastId;
    } catch (IOException e) {
      throw new TykoException(ResultCode.COMMS_NON_FATAL, e);
    }
  }

  protected void send(byte[] bytes, CommRawConnection connection) {
    try {
      connection.send(bytes);
    } catch (IOException e) {
      throw new TykoException(ResultCode.COMMS_NON_FATAL, e);
    }
  }

  protected int receive(byte[] buffer, CommRawConnection connection) {
    try {
      return connection.receive(buffer);
    } catch (IOException e) {
      throw new TykoException(ResultCode.COMMS_NON_FATAL, e);
    }
  }

  protected void close(CommRawConnection connection) {
    connection.close();
  }

  protected void term(CommRawConnection connection) {
    connection.close();
  }

  public void breakAll() {}

  public Runnable cancelling() {
    return () -> {};
  }

  public void register() {
    initInstance();
  }

  private static native void initIDs();

  private native void initInstance();

  public native void destroyInstance();
}
