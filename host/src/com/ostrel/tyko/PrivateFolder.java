package com.ostrel.tyko;

import static java.nio.file.StandardOpenOption.CREATE;
import static java.nio.file.StandardOpenOption.READ;
import static java.nio.file.StandardOpenOption.WRITE;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.EnumSet;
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
  FileChannel open(String name) throws IOException {
    Files.createDirectories(folder, PosixFilePermissions.asFileAttribute(FOLDER_MODE));
    return FileChannel.open(
        resolve(name), EnumSet.of(CREATE, READ, WRITE), PosixFilePermissions.asFileAttribute(FILE_MODE));
  }

  /** Whenever the process dies or the power fails, the file holds its old content or the new one, whole. */
  void replace(String name, byte[] content) throws IOException {
    String draft = name + ".new";
    delete(draft);
    try {
      try (FileChannel file = open(draft)) {
        writeAll(file, content, 0);
        file.force(true);
      }
      Files.move(resolve(draft), resolve(name), StandardCopyOption.ATOMIC_MOVE);
    } finally {
      delete(draft);
    }
    try (FileChannel entries = FileChannel.open(folder, READ)) {
      entries.force(true);
    }
  }

  void delete(String name) throws IOException {
    Files.deleteIfExists(resolve(name));
  }

  static void writeAll(FileChannel file, byte[] bytes, long position) throws IOException {
    ByteBuffer rest = ByteBuffer.wrap(bytes);
    while (rest.hasRemaining()) {
      file.write(rest, position + rest.position());
    }
  }
}
