package com.ostrel.tyko;

import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.ToIntBiFunction;

/**
 * The management tree, with the application's rights: no ACL applies. Any thread may call it once the engine has
 * started; a call waits while the engine works on a step of a session. Paths look like {@code "./DevInfo/Lang"}.
 *
 * <p>The methods that add or delete a node, and {@link #writeToPersistentStorage}, return a {@link ResultCode}. The
 * others throw a {@link TykoException}.
 *
 * <p>Handlers run while the engine is locked, on the thread whose command or call reached the node. They may call the
 * tree on that thread, and fail by throwing a {@link TykoException}. They are not stored: set them after every start.
 */
public class TykoTreeProxy extends PLProxy {
  /** Holds a leaf's value outside the tree. */
  public interface ValueHandler {
    /** The whole value. One Get may ask more than once. */
    byte[] read();

    /**
     * Stores the bytes at {@code offset} of a value of {@code totalSize} bytes. A large value is announced by a call
     * without bytes, then comes in order, and is abandoned by a call in which all is 0.
     */
    void write(byte[] bytes, int offset, int totalSize);
  }

  public interface ExecHandler {
    /** Returns {@link ResultCode#OK}, a failure, or {@link ResultCode#ofSyncMlStatus}. The correlator may be null. */
    int execute(byte[] data, String correlator);
  }

  public interface AddHandler {
    /** A child was added; throwing removes it again. The format is "node" for an interior node, and may be null. */
    void added(String path, String format, byte[] data, int offset, int totalSize);
  }

  public interface DeleteHandler {
    /** The node is about to go; nothing can stop that. */
    void deleted(String path);
  }

  private static final int NO_HANDLER = 0;

  static {
    initIDs();
  }

  // The engine knows a handler by a number, its context.
  private final AtomicInteger lastContext = new AtomicInteger();
  private final Map<Integer, Object> handlers = new ConcurrentHashMap<>();
  private final Map<String, Integer> contextsByKindAndPath = new ConcurrentHashMap<>();

  TykoTreeProxy() {}

  /** Null for an empty value. */
  public native String getStringValue(String path);

  public native void replaceStringValue(String path, String value);

  public byte[] getBinValue(String path) {
    byte[] value = new byte[0];
    for (int length; (length = getBinValue(path, value, value.length)) != value.length;) {
      value = new byte[length];
    }
    return value;
  }

  /** Copies at most {@code bufferSize} bytes into the buffer, which may be null, and returns the whole length. */
  public native int getBinValue(String path, byte[] buffer, int bufferSize);

  public native void replaceBinValue(String path, byte[] data, int length);

  public native int getIntValue(String path);

  public native void replaceIntValue(String path, int value);

  public native long getUintValue(String path);

  /** A value outside 0 to 4294967295 changes nothing. */
  public native void replaceUintValue(String path, long value);

  public native boolean getBoolValue(String path);

  public native void replaceBoolValue(String path, boolean value);

  /** Missing parents are made. The format, the type and the data may be null. */
  public native int addLeafNode(String path, String format, String type, byte[] data, int length);

  public native int addChildLeafNode(
      String parentPath, String name, String format, String type, byte[] data, int length);

  public native int addInteriorNode(String path, String type);

  public native int addInteriorChildNode(String parentPath, String name, String type);

  public native int deleteNode(String path);

  /** The node's own ACL, or else the one it inherits. */
  public native String getACL(String path);

  /** A null ACL changes nothing. */
  public native void replaceACL(String path, String acl);

  /** The property is "Name", "ACL", "Type", "Format" or "Size". */
  public native String getProperty(String path, String propertyName);

  public native void replaceProperty(String path, String propertyName, String value);

  /** Stores the tree now. Otherwise it is stored by sessions, and when {@link Tyko} is closed. */
  public native int writeToPersistentStorage();

  /** The leaf's own value is dropped. Null makes it an ordinary, empty leaf again. */
  public void setValueHandler(String path, ValueHandler handler) {
    setHandler("value", path, handler, this::_registerNodeIoHandler);
  }

  /** Null removes the handler, here and below. */
  public void setExecHandler(String path, ExecHandler handler) {
    setHandler("exec", path, handler, this::_registerExecute);
  }

  public void setAddHandler(String interiorPath, AddHandler handler) {
    setHandler("add", interiorPath, handler, this::_registerAdd);
  }

  public void setDeleteHandler(String path, DeleteHandler handler) {
    setHandler("delete", path, handler, this::_registerDelete);
  }

  // Holds no lock: the engine's is taken inside, and a handler that already has that one may come here too.
  private void setHandler(String kind, String path, Object handler, ToIntBiFunction<String, Integer> register) {
    int context = NO_HANDLER;
    if (handler != null) {
      context = lastContext.incrementAndGet();
      handlers.put(context, handler);
    }
    int result = register.applyAsInt(path, context);
    if (result != ResultCode.OK) {
      handlers.remove(context);
      throw new TykoException(result);
    }
    Integer replaced = contextsByKindAndPath.put(kind + " " + path, context);
    if (replaced != null) {
      handlers.remove(replaced);
    }
  }

  // The engine's callbacks.

  int onReadNode(int context, byte[] buffer, int offset, int[] wholeLength) {
    byte[] value = ((ValueHandler) handlers.get(context)).read();
    wholeLength[0] = value.length;
    if (buffer != null && offset < value.length) {
      System.arraycopy(value, offset, buffer, 0, Math.min(buffer.length, value.length - offset));
    }
    return ResultCode.OK;
  }

  int onWriteNode(int context, byte[] data, int offset, int totalSize) {
    ((ValueHandler) handlers.get(context)).write(data, offset, totalSize);
    return ResultCode.OK;
  }

  int onExecuteNode(int context, byte[] data, String correlator) {
    return ((ExecHandler) handlers.get(context)).execute(data, correlator);
  }

  int onNodeDeleted(int context, String path) {
    ((DeleteHandler) handlers.get(context)).deleted(path);
    return ResultCode.OK;
  }

  int onNodeAdded(int context, byte[] data, int offset, int totalSize, String format, String path) {
    ((AddHandler) handlers.get(context)).added(path, format, data, offset, totalSize);
    return ResultCode.OK;
  }

  private static native void initIDs();

  /** Makes this the object that the engine calls, until {@link #terminate}. */
  native void initInstance();

  native void terminate();

  private native int _registerNodeIoHandler(String path, int context);

  private native int _registerExecute(String path, int context);

  private native int _registerDelete(String path, int context);

  private native int _registerAdd(String path, int context);
}
