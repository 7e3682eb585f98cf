package com.ostrel.tyko;

/**
 * The engine's settings. They live in memory only, so set them before every {@link Tyko#start}. From then on a setter
 * throws {@link ResultCode#INVALID_STATE}, unless it is marked "At any time".
 */
public class ConfigProxy extends PLProxy {
  public static final int DM_1_1_2 = 1, DM_1_2 = 2;

  /** Levels of HTTP and proxy authentication. */
  public static final int AUTH_NONE = 0, AUTH_BASIC = 1;

  /** Filled by {@link #getDmAccConfiguration}; the fields are the arguments of {@link #setDmAccConfiguration}. */
  public static final class DmAccConfiguration {
    public String dm12root;
    public boolean isExclusive;
    public boolean updateInactiveDMAccount;
  }

  ConfigProxy() {}

  // DM sessions.

  /**
   * The largest message in bytes, from 160 to 1048576; 3000. A session holds about three times this size in the
   * engine's memory and once more on the Java heap. Another size throws TykoException with INVALID_INPUT and the size
   * in force stays.
   */
  public native void setMaxMsgSize(int value);

  public native int getMaxMsgSize();

  /**
   * The largest value in bytes that a server may send in pieces, from 1 to 16777216; 100000. Another size throws
   * TykoException with INVALID_INPUT and the size in force stays.
   */
  public native void setMaxObjSize(int value);

  public native int getMaxObjSize();

  /** Messages are WBXML, not XML; on. */
  public native void setEncodeWBXMLMsg(boolean value);

  public native boolean getEncodeWBXMLMsg();

  /** Binary values are sent as base64 in WBXML too; off. */
  public native void setB64EncodeBinDataOverWBXML(boolean value);

  public native boolean getB64EncodeBinDataOverWBXML();

  /** Servers may read and write whole subtrees as TNDS; on. */
  public native void setTndsEnabled(boolean value);

  public native boolean getTndsEnabled();

  /** Session ids are decimal, not hexadecimal; off. */
  public native void setSessionIDAsDec(boolean value);

  public native boolean getSessionIDAsDec();

  /** A session ends when the server refuses a command of the device; off. */
  public native void setAbortIfClientCommandFailed(boolean value);

  public native boolean getAbortIfClientCommandFailed();

  /**
   * Off: a message that answers a challenge repeats all of package 1. On: it holds only the statuses, unless the server
   * has proved itself; off.
   */
  public native void setAllowChallengeWithPkg1(boolean value);

  public native boolean getAllowChallengeWithPkg1();

  /** The device's credentials use a new nonce in every message; on. */
  public native void setIsClientNoncePerMessage(boolean value);

  public native boolean getIsClientNoncePerMessage();

  /** The server is given a new nonce in every message; on. */
  public native void setIsServerNoncePerMessage(boolean value);

  public native boolean getIsServerNoncePerMessage();

  /** Only kept, for the application; off. At any time. */
  public native void set202statusCodeNotSupportedByServer(boolean value);

  public native boolean get202statusCodeNotSupportedByServer();

  // Accounts, bootstrap and notifications.

  /**
   * Sets the DM version and where its accounts are.
   *
   * @param version {@link #DM_1_1_2} or {@link #DM_1_2}, the default; another throws TykoException with INVALID_INPUT
   * @param dm12root the root of DM 1.2 accounts, "./DMAcc"; null keeps it
   * @param isExclusive only accounts of that version are used
   * @param updateInactiveDMAccount accounts are mirrored into the other version's layout
   */
  public native void setDmAccConfiguration(
      int version, String dm12root, boolean isExclusive, boolean updateInactiveDMAccount);

  /** Fills a {@link DmAccConfiguration}, or any object with its fields, and returns the DM version. */
  public native int getDmAccConfiguration(Object configuration);

  /** The device has one account, whose node is the account root itself; off. */
  public native void setDMAccSingle(boolean value);

  public native boolean getDMAccSingle();

  /** A bootstrap may replace the account of the same server; off. At any time. */
  public native void setAllowBootstrapOverwriteAccount(boolean value);

  public native boolean getAllowBootstrapOverwriteAccount();

  /** A provisioning document's client and server credentials change places; off. */
  public native void setSwapCpPeers(boolean value);

  public native boolean getSwapCpPeers();

  /** A plain DM 1.2 bootstrap may leave out the account's Name; off. */
  public native void setIsDMAccNameOptional(boolean value);

  /** A plain bootstrap puts the server's port below a Port node of that name; off. */
  public native void setIsUsingSavoServer(boolean value, String placeholderName);

  /**
   * How a notification's digest is checked: 0 not at all, 1 with a second try under the zero nonce, 2 the same and that
   * nonce is then stored (the default), 3 without a second try. Returns false, and does not throw, when refused: for
   * another mode, and from the start on. The mode in force then stays.
   */
  public native boolean setNotificationVerificationMode(int mode);

  public native int getNotificationVerificationMode();

  // Downloads.

  /**
   * A descriptor's DDVersion, if it has one, must be of version 1, and the descriptor must have a type and a size; on.
   * One without an object URI is refused either way.
   */
  public native void setDDVersionCheck(boolean value);

  public native boolean getDDVersionCheck();

  /** A resumed request carries its ETag in If-Range, not If-Match; off. */
  public native void setIfRangeInsteadOfIfMatch(boolean value);

  public native boolean getIfRangeInsteadOfIfMatch();

  /** Requests name the whole URL also without a proxy; off. */
  public native void setIsOMADLAbsoluteURL(boolean value);

  public native boolean getIsOMADLAbsoluteURL();

  /** Despite its name: failures are notified too, and still end the download with their code; off. */
  public native void setInstallNotifySuccessOnly(boolean value);

  public native boolean getInstallNotifySuccessOnly();

  /** From now on a download's URL always names a descriptor. */
  public native void setPkgURLisAlwaysDD();

  /** From now on a download resumes also without an ETag, so a replaced object can go unnoticed. */
  public native void setIgnoreMissingETag();

  // Connections: "Dm" for DM sessions, "Dl" for downloads.

  /**
   * How often a download's broken connection, or a DM exchange whose open or send failed, is opened again, from 0 to
   * 100; 3. Another count throws TykoException with
   * INVALID_INPUT and the count in force stays.
   */
  public native void setMaxNetRetries(int value);

  public native int getMaxNetRetries();

  /** The User-Agent header. At any time. */
  public native void setDmUserAgentName(String value);

  public native String getDmUserAgentName();

  /** An HTTP proxy as "host:port" or "http://host:port"; null, the default, for none. At any time. */
  public native void setDmProxy(String value);

  public native String getDmProxy();

  /**
   * The level is {@link #AUTH_NONE} or {@link #AUTH_BASIC}. 2 throws TykoException with NOT_SUPPORTED and leaves no
   * login; another level throws it with INVALID_INPUT and leaves the login in force. At any time.
   */
  public native void setDmHttpAuthentication(int level, String userName, String password);

  /**
   * The level is {@link #AUTH_NONE} or {@link #AUTH_BASIC}. 2 throws TykoException with NOT_SUPPORTED and leaves no
   * login; another level throws it with INVALID_INPUT and leaves the login in force. At any time.
   */
  public native void setDmProxyAuthentication(int level, String userName, String password);

  /** The User-Agent header. At any time. */
  public native void setDlUserAgentName(String value);

  public native String getDlUserAgentName();

  /** An HTTP proxy as "host:port" or "http://host:port"; null, the default, for none. At any time. */
  public native void setDlProxy(String value);

  public native String getDlProxy();

  /**
   * The level is {@link #AUTH_NONE} or {@link #AUTH_BASIC}. 2 throws TykoException with NOT_SUPPORTED and leaves no
   * login; another level throws it with INVALID_INPUT and leaves the login in force. At any time.
   */
  public native void setDlHttpAuthentication(int level, String userName, String password);

  /**
   * The level is {@link #AUTH_NONE} or {@link #AUTH_BASIC}. 2 throws TykoException with NOT_SUPPORTED and leaves no
   * login; another level throws it with INVALID_INPUT and leaves the login in force. At any time.
   */
  public native void setDlProxyAuthentication(int level, String userName, String password);
}
