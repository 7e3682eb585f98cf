package com.ostrel.tyko;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

/** The engine's two stored items, as files in one folder: the management tree and the resume record of a download. */
public class PLStorageProxy extends PLProxy {
  public static final int TYPE_TREE = 0;
  public static final int TYPE_RESUME_RECORD = 2;
  public static final int MODE_READ = 0;
  public static final int MODE_WRITE = 1;

  public static final String TREE_FILE = "tree.xml";
  public static final String RESUME_FILE = "resume.bin";

  static {
    initIDs();
  }

  private final PrivateFolder folder;
  private final ResumeRecordFile resumeRecord;
  // Read in place of a missing tree file, and stored only once the engine has loaded it.
  private byte[] factoryTree;
  // Which tree the engine last opened to read, in words for a failure that names it; null before the first.
  private String treeRead;

  public PLStorageProxy(Path folder) {
    this.folder = new PrivateFolder(folder);
    resumeRecord = new ResumeRecordFile(this.folder, RESUME_FILE);
  }

  /** Stores the content as the tree file, unless there is one. */
  public void installTree(byte[] content) throws IOException {
    if (Files.notExists(folder.resolve(TREE_FILE))) {
      folder.replace(TREE_FILE, content);
    }
  }

  /**
   * Lets the engine read the content as the tree file while none is stored, without storing it: a tree that does not
   * load leaves the folder as it was. Null takes the offer back.
   */
  void offerFactoryTree(byte[] content) {
    factoryTree = content;
  }

  /** Stores the offered tree, which the engine has loaded, unless a tree file has come meanwhile. */
  void keepFactoryTree() throws IOException {
    if (factoryTree != null) {
      installTree(factoryTree);
    }
  }

  /**
   * Which tree the engine last opened to read: the stored tree file, with its path, or the factory tree. Null when it
   * has read none, or nothing since {@link #forgetTreeRead}.
   */
  String treeRead() {
    return treeRead;
  }

  void forgetTreeRead() {
    treeRead = null;
  }

  /** Null when there is no such item to read. */
  protected PLFile open(int type, int mode) throws IOException {
    if (type != TYPE_TREE && type != TYPE_RESUME_RECORD) {
      return null;
    }
    if (mode == MODE_WRITE) {
      return new PLFile(type);
    }
    byte[] content = type == TYPE_TREE ? storedTreeOrFactoryTree() : resumeRecord.read();
    return content == null ? null : new PLFile(type, content);
  }

  /** Returns the number of bytes read, which is below the buffer's length only at the item's end. */
  protected int read(PLFile file, byte[] buffer) throws IOException {
    return Math.max(0, file.input.read(buffer));
  }

  /** Returns a {@link ResultCode}. */
  protected int write(PLFile file, byte[] bytes) throws IOException {
    file.output.write(bytes);
    return ResultCode.OK;
  }

  /**
   * With {@code commit}, replaces the item by what was written; without, the item stays as it was. Returns a {@link
   * ResultCode}.
   */
  protected int close(PLFile file, boolean commit) throws IOException {
    if (commit && file.output != null) {
      if (file.type == TYPE_TREE) {
        folder.replace(TREE_FILE, file.output.toByteArray());
      } else {
        resumeRecord.write(file.output.toByteArray());
      }
    }
    return ResultCode.OK;
  }

  private byte[] storedTreeOrFactoryTree() throws IOException {
    byte[] stored = folder.read(TREE_FILE);
    if (stored != null) {
      treeRead = "the stored tree file " + folder.resolve(TREE_FILE);
      return stored;
    }
    treeRead = factoryTree != null ? "the factory tree (no stored tree file " + folder.resolve(TREE_FILE) + ")" : null;
    return factoryTree;
  }

  protected void delete(int type) throws IOException {
    if (type == TYPE_TREE) {
      folder.delete(TREE_FILE);
    } else if (type == TYPE_RESUME_RECORD) {
      resumeRecord.delete();
    }
  }

  private static native void initIDs();

  /** Makes this the object that the engine calls, until {@link #terminate}. */
  native void initInstance();

  native void terminate();
}
