package com.ostrel.tyko;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Set;

/** A folder whose files only their owner can read: the tree holds the passwords of the accounts. */
final class PrivateFolder {
  private static final Set<PosixFilePermission> FOLDER_MODE = PosixFilePermissions.fromString("rwx------");
  private static final Set<PosixFilePermission> FILE_MODE = PosixFilePermissions.fromString("rw-------");

  private final Path folder;

  PrivateFolder(Path folder) {
    this.folder = folder.toAbsolutePath();
  }

  /** Refuses a name that would lead anywhere but to a file directly in this folder. */
  Path resolve(String name) {
    if (name.isEmpty() || name.equals(".") || name.equals("..") || name.contains("/") || name.contains("\0")) {
      throw new TykoException(ResultCode.INVALID_INPUT);
    }
    return folder.resolve(name);
  }

  /** The file's content, or null when there is no such file. */
  byte[] read(String name) throws IOException {
    try {
      return Files.readAllBytes(resolve(name));
    } catch (NoSuchFileException e) {
      return null;
    }
  }

  /** Opens the file for reading and writing. It and the folder are made when they are missing. */
  RandomAccessFile open(String name) throws IOException {
    Files.createDirectories(folder, PosixFilePermissions.asFileAttribute(FOLDER_MODE));
    Path file = resolve(name);
    if (Files.notExists(file)) {
      Files.createFile(file, PosixFilePermissions.asFileAttribute(FILE_MODE));
    }
    return new RandomAccessFile(file.toFile(), "rw");
  }

  /** Whenever the process dies or the power fails, the file holds its old content or the new one, whole. */
  void replace(String name, byte[] content) throws IOException {
    String draft = name + ".new";
    delete(draft);
    try {
      try (RandomAccessFile file = open(draft)) {
        file.write(content);
        file.getFD().sync();
      }
      Files.move(resolve(draft), resolve(name), StandardCopyOption.ATOMIC_MOVE);
    } finally {
      delete(draft);
    }
    syncEntries();
  }

  // A channel refuses to work for an interrupted thread, and an interrupt is a common reason to save and shut down.
  private void syncEntries() throws IOException {
    boolean interrupted = Thread.interrupted();
    try (FileChannel entries = FileChannel.open(folder)) {
      entries.force(true);
    } finally {
      if (interrupted) {
        Thread.currentThread().interrupt();
      }
    }
  }

  void delete(String name) throws IOException {
    Files.deleteIfExists(resolve(name));
  }
}
