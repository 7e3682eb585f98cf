package com.ostrel.tyko;

/** What a download's descriptor says of its object. Native code makes one with {@code TYKO_JCore_createJDD}. */
public final class DownloadDescriptor {
  public static final int OBJECT_URI = 1;
  public static final int TYPE = 2;
  public static final int NAME = 3;
  public static final int DD_VERSION = 4;
  public static final int VENDOR = 5;
  public static final int DESCRIPTION = 6;
  public static final int INSTALL_NOTIFY_URI = 7;
  public static final int NEXT_URL = 8;
  public static final int INFO_URL = 9;
  public static final int ICON_URI = 10;
  public static final int INSTALL_PARAM = 11;

  /** The object's size in bytes. */
  public long size;

  /** The texts, by the indexes above; null where the descriptor has none. */
  public final String[] field = new String[INSTALL_PARAM + 1];
}
