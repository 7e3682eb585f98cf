package com.ostrel.tyko;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;

/** An open item of {@link PLStorageProxy}. It lives in memory; only a close with commit touches its file. */
public class PLFile {
  final int type;
  /** Null when the item is open for writing. */
  final ByteArrayInputStream input;
  /** Null when the item is open for reading. */
  final ByteArrayOutputStream output;

  /** An item to write. */
  protected PLFile(int type) {
    this.type = type;
    input = null;
    output = new ByteArrayOutputStream();
  }

  /** An item to read. */
  protected PLFile(int type, byte[] content) {
    this.type = type;
    input = new ByteArrayInputStream(content);
    output = null;
  }
}
