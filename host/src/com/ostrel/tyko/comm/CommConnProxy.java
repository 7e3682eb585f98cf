package com.ostrel.tyko.comm;

import com.ostrel.tyko.ConfigProxy;
import com.ostrel.tyko.PLProxy;
import com.ostrel.tyko.ResultCode;
import com.ostrel.tyko.TykoException;
import java.io.IOException;
import java.security.cert.CertificateException;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import javax.net.ssl.SSLException;
import javax.net.ssl.SSLPeerUnverifiedException;
import javax.net.ssl.SSLSocketFactory;

/**
 * The engine's connections, over sockets. Every call blocks the host thread.
 *
 * <p>A failure that may pass (no route, refused, reset, timed out) throws {@link ResultCode#COMMS_NON_FATAL}, which the
 * engine retries. A TLS handshake that the peer's own answer ends (a certificate that is not trusted or names another
 * host, a peer that speaks no TLS or only versions that are no longer safe), and a proxy's refusal, throw {@link
 * ResultCode#COMMS_FATAL}: the peer will answer a new try the same way. A URL without a usable host throws {@link
 * ResultCode#COMMS_BAD_HOST}. After {@link #breakAll} every call throws {@link ResultCode#SHUTDOWN}; a call that a
 * cancel ends (see {@link #cancelling}), and every later call of that session, throws {@link ResultCode#CANCELLED}.
 * The exception's cause is the failure itself, which the engine logs.
 *
 * <p>Each wait (connecting, the handshake, one send or receive) may take the idle time-out: the engine's, when the host
 * has set one, else this object's. A DM exchange must end within four of them from its open, and so must the open of
 * a download's connection, which then must bring at least 1024 bytes a second over each window of two (see {@link
 * CommRawConnection}).
 */
public class CommConnProxy extends PLProxy {
  public static final int DEFAULT_TIMEOUT_MILLIS = 30_000;

  // To the engine -1 means no connection, and 999 one that failed to open.
  private static final int FIRST_ID = 1000;

  static {
    initIDs();
  }

  private final SSLSocketFactory tls;
  private final int timeoutMillis;
  private final Set<CommRawConnection> live = new HashSet<>();
  private boolean isBroken;
  private int lastId = Integer.MAX_VALUE;

  public CommConnProxy() {
    this(null, DEFAULT_TIMEOUT_MILLIS);
  }

  /**
   * @param tls decides which certificates are trusted; null for the system's
   * @param timeoutMillis the idle time-out: how long connecting, or one send or receive, may take, unless the engine's
   *     setting says otherwise
   */
  public CommConnProxy(SSLSocketFactory tls, int timeoutMillis) {
    if (timeoutMillis <= 0) {
      throw new IllegalArgumentException("The time-out must be positive");
    }
    this.tls = tls;
    this.timeoutMillis = timeoutMillis;
  }

  /**
   * Begins the connections of one session or download, up to {@link #term}. The texts may be null.
   *
   * @param idleMillis the engine's idle time-out; 0 or less leaves this object's
   * @param pace {@link CommRawConnection#PACE_EXCHANGE} or {@link CommRawConnection#PACE_TRANSFER}
   */
  protected synchronized CommRawConnection init(
      String proxy, int proxyAuthLevel, String proxyCredentials, String userAgent, int idleMillis, int pace) {
    String credentials = proxyAuthLevel == ConfigProxy.AUTH_BASIC ? proxyCredentials : null;
    CommRawConnection connection =
        new CommRawConnection(proxy, credentials, userAgent, idleMillis > 0 ? idleMillis : timeoutMillis, pace);
    if (isBroken) {
      connection.breakForGood();
    }
    live.add(connection);
    return connection;
  }

  /** Connects to the URL's host and returns a new connection id. */
  protected int open(String url, CommRawConnection connection) {
    try {
      connection.open(url, tls);
      return nextId();
    } catch (IOException | RuntimeException e) {
      connection.close();
      throw failure(e, connection);
    }
  }

  protected void send(byte[] bytes, CommRawConnection connection) {
    try {
      connection.send(bytes);
    } catch (IOException e) {
      throw failure(e, connection);
    }
  }

  /** Waits for at least one byte and returns how many came; -1 when the peer has closed. The buffer is used again. */
  protected int receive(byte[] buffer, CommRawConnection connection) {
    try {
      return connection.receive(buffer);
    } catch (IOException e) {
      throw failure(e, connection);
    }
  }

  protected void close(CommRawConnection connection) {
    connection.close();
  }

  protected synchronized void term(CommRawConnection connection) {
    if (live.remove(connection)) {
      connection.close();
    }
  }

  /** For shutting down, from any thread: the call that is waiting fails at once, and so does every later one. */
  public synchronized void breakAll() {
    isBroken = true;
    live.forEach(CommRawConnection::breakForGood);
  }

  /**
   * For a cancel of the running sessions, from any thread, before the cancel is queued: takes the connections of the
   * sessions that run now. The call that it returns, made once the cancel is queued, fails the call that waits on one
   * of them at once, and every later one, an open included, so that the engine meets the cancel without waiting for a
   * time-out. A session that starts in between is not the one cancelled, and keeps its connections.
   */
  public synchronized Runnable cancelling() {
    List<CommRawConnection> running = new ArrayList<>(live);
    return () -> running.forEach(CommRawConnection::cancel);
  }

  /** Makes this the object that the engine calls, until {@link #destroyInstance}. {@code Tyko} calls both. */
  public synchronized void register() {
    isBroken = false;
    initInstance();
  }

  private synchronized int nextId() {
    lastId = lastId == Integer.MAX_VALUE ? FIRST_ID : lastId + 1;
    return lastId;
  }

  private synchronized TykoException failure(Exception e, CommRawConnection connection) {
    if (isBroken) {
      return new TykoException(ResultCode.SHUTDOWN, e);
    }
    if (connection.isCancelled()) {
      return new TykoException(ResultCode.CANCELLED, e);
    }
    if (e instanceof TykoException) {
      return (TykoException) e;
    }
    boolean mayPass = e instanceof IOException && !isRefusedByTls(e);
    return new TykoException(mayPass ? ResultCode.COMMS_NON_FATAL : ResultCode.COMMS_FATAL, e);
  }

  // TLS failed on what the peer said (its certificate, its protocol versions, bytes that are no TLS at all), not
  // because the way to it broke or was slow.
  private static boolean isRefusedByTls(Throwable failure) {
    boolean isTls = false;
    for (Throwable cause = failure; cause != null; cause = cause.getCause()) {
      if (cause instanceof CertificateException || cause instanceof SSLPeerUnverifiedException) {
        return true;
      }
      if (cause instanceof IOException && !(cause instanceof SSLException)) {
        return false;
      }
      isTls |= cause instanceof SSLException;
    }
    return isTls;
  }

  private static native void initIDs();

  private native void initInstance();

  public native void destroyInstance();
}
