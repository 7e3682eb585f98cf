package com.ostrel.tyko;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The store of downloaded packages: files in a folder of their own. The engine gives no name, so its downloads go to
 * {@link #packageFile()}, and each replaces the one before.
 *
 * <p>Every piece reaches the operating system before the engine records it as stored, so a download resumes soundly
 * after the process is killed. Nothing is forced to the disk: an application that must keep a completed package through
 * a power failure syncs the file itself.
 */
public class PLDlpkgProxy extends PLProxy {
  private static final String DEFAULT_NAME = "package.bin";
  private static final long MAX_SIZE = 0xFFFFFFFFL;

  static {
    initIDs();
  }

  /**
   * Lets the engine fill one array again for every {@link #writeChunk}. A subclass that keeps the array beyond the call
   * turns this off in its constructor.
   */
  protected boolean reusesChunkArray = true;

  private final PrivateFolder folder;
  private PLStorageProxy storage;

  // The package being written stays open from one piece to the next.
  private RandomAccessFile file;
  private String fileName;
  private long fileLength;

  public PLDlpkgProxy(Path folder) {
    this.folder = new PrivateFolder(folder);
  }

  public Path packageFile() {
    return folder.resolve(DEFAULT_NAME);
  }

  /** Makes an empty package and returns the name to write it by. */
  protected synchronized String create(String name) throws IOException {
    writeChunk(name, 0, new byte[0]);
    return orDefault(name);
  }

  /**
   * Stores the bytes at the offset, which is unsigned, and drops whatever the package held from there on. An offset
   * beyond the package's end fails, since it would leave a hole.
   */
  protected synchronized void writeChunk(String name, int offset, byte[] bytes) throws IOException {
    long position = Integer.toUnsignedLong(offset);
    try {
      if (file == null || position != fileLength || !fileName.equals(orDefault(name))) {
        openAt(orDefault(name), position);
      }
      file.write(bytes);
      fileLength = position + bytes.length;
    } catch (IOException | RuntimeException e) {
      closeFile();
      throw e;
    }
  }

  protected synchronized void remove(String name) throws IOException {
    closeFile();
    folder.delete(orDefault(name));
  }

  /** The size of the largest package that fits, unsigned: the free space, and that of the package it would replace. */
  protected int getMaxSize() throws IOException {
    Path existing = packageFile();
    long replaced = existing.toFile().length();
    while (!Files.exists(existing)) {
      existing = existing.getParent();
    }
    return (int) Math.min(MAX_SIZE, existing.toFile().getUsableSpace() + replaced);
  }

  private void openAt(String name, long position) throws IOException {
    closeFile();
    boolean leavesHole = position > folder.resolve(name).toFile().length();
    // The resume record would describe bytes that the package does not hold: the next attempt must start afresh.
    if ((position == 0 || leavesHole) && name.equals(DEFAULT_NAME) && storage != null) {
      storage.delete(PLStorageProxy.TYPE_RESUME_RECORD);
    }
    if (leavesHole) {
      throw new TykoException(ResultCode.INVALID_INPUT);
    }
    // A file that is cut to nothing and written again is flushed on close by some file systems; a new one is not.
    if (position == 0) {
      folder.delete(name);
    }
    file = folder.open(name);
    fileName = name;
    if (position != 0) {
      file.setLength(position);
      file.seek(position);
    }
  }

  /** Lets go of the package, which the application may then move or delete. */
  synchronized void closeFile() {
    RandomAccessFile open = file;
    file = null;
    try {
      if (open != null) {
        open.close();
      }
    } catch (IOException e) {
      // Nothing is buffered here, and every write has reported its own failure.
    }
  }

  private static String orDefault(String name) {
    return name == null ? DEFAULT_NAME : name;
  }

  /** Makes this the object that the engine calls, until {@link #terminate}. The storage holds the resume record. */
  synchronized void register(PLStorageProxy resumeStorage) {
    storage = resumeStorage;
    initInstance();
  }

  private static native void initIDs();

  private native void initInstance();

  native void terminate();
}
