package com.ostrel.tyko;

/** The tree of one {@link Tyko}: once it is closed, every call throws an {@link IllegalStateException}. */
final class GuardedTree extends TykoTreeProxy {
  private final Lifetime lifetime;

  GuardedTree(Lifetime lifetime) {
    this.lifetime = lifetime;
  }

  @Override
  public String getStringValue(String path) {
    lifetime.check();
    return super.getStringValue(path);
  }

  @Override
  public void replaceStringValue(String path, String value) {
    lifetime.check();
    super.replaceStringValue(path, value);
  }

  @Override
  public int getBinValue(String path, byte[] buffer, int bufferSize) {
    lifetime.check();
    return super.getBinValue(path, buffer, bufferSize);
  }

  @Override
  public void replaceBinValue(String path, byte[] data, int length) {
    lifetime.check();
    super.replaceBinValue(path, data, length);
  }

  @Override
  public int getIntValue(String path) {
    lifetime.check();
    return super.getIntValue(path);
  }

  @Override
  public void replaceIntValue(String path, int value) {
    lifetime.check();
    super.replaceIntValue(path, value);
  }

  @Override
  public long getUintValue(String path) {
    lifetime.check();
    return super.getUintValue(path);
  }

  @Override
  public void replaceUintValue(String path, long value) {
    lifetime.check();
    super.replaceUintValue(path, value);
  }

  @Override
  public boolean getBoolValue(String path) {
    lifetime.check();
    return super.getBoolValue(path);
  }

  @Override
  public void replaceBoolValue(String path, boolean value) {
    lifetime.check();
    super.replaceBoolValue(path, value);
  }

  @Override
  public int addLeafNode(String path, String format, String type, byte[] data, int length) {
    lifetime.check();
    return super.addLeafNode(path, format, type, data, length);
  }

  @Override
  public int addChildLeafNode(String parentPath, String name, String format, String type, byte[] data, int length) {
    lifetime.check();
    return super.addChildLeafNode(parentPath, name, format, type, data, length);
  }

  @Override
  public int addInteriorNode(String path, String type) {
    lifetime.check();
    return super.addInteriorNode(path, type);
  }

  @Override
  public int addInteriorChildNode(String parentPath, String name, String type) {
    lifetime.check();
    return super.addInteriorChildNode(parentPath, name, type);
  }

  @Override
  public int deleteNode(String path) {
    lifetime.check();
    return super.deleteNode(path);
  }

  @Override
  public String getACL(String path) {
    lifetime.check();
    return super.getACL(path);
  }

  @Override
  public void replaceACL(String path, String acl) {
    lifetime.check();
    super.replaceACL(path, acl);
  }

  @Override
  public String getProperty(String path, String propertyName) {
    lifetime.check();
    return super.getProperty(path, propertyName);
  }

  @Override
  public void replaceProperty(String path, String propertyName, String value) {
    lifetime.check();
    super.replaceProperty(path, propertyName, value);
  }

  @Override
  public int writeToPersistentStorage() {
    lifetime.check();
    return super.writeToPersistentStorage();
  }

  @Override
  public void setValueHandler(String path, ValueHandler handler) {
    lifetime.check();
    super.setValueHandler(path, handler);
  }

  @Override
  public void setExecHandler(String path, ExecHandler handler) {
    lifetime.check();
    super.setExecHandler(path, handler);
  }

  @Override
  public void setAddHandler(String interiorPath, AddHandler handler) {
    lifetime.check();
    super.setAddHandler(interiorPath, handler);
  }

  @Override
  public void setDeleteHandler(String path, DeleteHandler handler) {
    lifetime.check();
    super.setDeleteHandler(path, handler);
  }
}
