package com.ostrel.tyko;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Path;
import java.util.Properties;

/**
 * The key-value store behind the engine's persistent data, as one file that every change replaces atomically. A key has
 * a string value and an integer value, which are independent.
 */
public class PLRegistryProxy extends PLProxy {
  private static final String FILE = "registry.properties";
  private static final String INT_KEY = "int/";
  private static final String STRING_KEY = "string/";

  static {
    initIDs();
  }

  private final PrivateFolder folder;

  public PLRegistryProxy(Path folder) {
    this.folder = new PrivateFolder(folder);
  }

  /** Null when the key has no integer value. */
  protected synchronized Integer getIntValue(String key) throws IOException {
    String value = load().getProperty(INT_KEY + key);
    return value == null ? null : Integer.valueOf(value);
  }

  /** Returns a {@link ResultCode}. */
  protected synchronized int setIntValue(String key, int value) throws IOException {
    return set(INT_KEY + key, Integer.toString(value));
  }

  /** Null when the key has no string value. */
  protected synchronized String getStringValue(String key) throws IOException {
    return load().getProperty(STRING_KEY + key);
  }

  /** A null value removes the key's string. Returns a {@link ResultCode}. */
  protected synchronized int setStringValue(String key, String value) throws IOException {
    return set(STRING_KEY + key, value);
  }

  protected synchronized void deleteKeysByPrefix(String prefix) throws IOException {
    Properties values = load();
    for (String key : values.stringPropertyNames()) {
      if (key.startsWith(INT_KEY + prefix) || key.startsWith(STRING_KEY + prefix)) {
        values.remove(key);
      }
    }
    store(values);
  }

  private int set(String key, String value) throws IOException {
    Properties values = load();
    if (value == null) {
      values.remove(key);
    } else {
      values.setProperty(key, value);
    }
    store(values);
    return ResultCode.OK;
  }

  private Properties load() throws IOException {
    Properties values = new Properties();
    byte[] content = folder.read(FILE);
    if (content != null) {
      values.load(new ByteArrayInputStream(content));
    }
    return values;
  }

  private void store(Properties values) throws IOException {
    ByteArrayOutputStream content = new ByteArrayOutputStream();
    values.store(content, null);
    folder.replace(FILE, content.toByteArray());
  }

  private static native void initIDs();

  /** Makes this the object that the engine calls, until {@link #terminate}. */
  native void initInstance();

  native void terminate();
}
