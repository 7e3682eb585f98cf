package com.ostrel.tyko;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.util.Arrays;
import java.util.zip.CRC32;

/**
 * The file of a download's resume record, which the engine rewrites after every few kilobytes.
 *
 * <p>The file is mapped into memory, so a rewrite makes no system call and still outlives the process. It has two slots
 * that are written in turn, each with a checksum, a sequence number, a length and the record. A slot that was being
 * written when the process died fails its checksum, and the other one holds the record before it.
 */
final class ResumeRecordFile {
  private static final int SLOT_SIZE = 16 * 1024;
  private static final int CHECKSUM_AT = 0;
  private static final int SEQUENCE_AT = 4;
  private static final int LENGTH_AT = 12;
  private static final int RECORD_AT = 16;
  private static final int MAX_LENGTH = SLOT_SIZE - RECORD_AT;

  private final PrivateFolder folder;
  private final String name;
  private final ByteBuffer draft = ByteBuffer.allocate(SLOT_SIZE);
  private ByteBuffer mapping;
  private long sequence;

  ResumeRecordFile(PrivateFolder folder, String name) {
    this.folder = folder;
    this.name = name;
  }

  /** The newest whole record, or null. */
  synchronized byte[] read() throws IOException {
    ByteBuffer slot = newestSlot();
    return slot == null ? null : Arrays.copyOfRange(slot.array(), RECORD_AT, RECORD_AT + slot.getInt(LENGTH_AT));
  }

  synchronized void write(byte[] record) throws IOException {
    if (record.length > MAX_LENGTH) {
      throw new IOException("The resume record is too long");
    }
    if (mapping == null) {
      map();
    }
    sequence++;
    draft.putLong(SEQUENCE_AT, sequence).putInt(LENGTH_AT, record.length);
    System.arraycopy(record, 0, draft.array(), RECORD_AT, record.length);
    draft.putInt(CHECKSUM_AT, checksum(draft));
    mapping.position((int) (sequence & 1) * SLOT_SIZE);
    mapping.put(draft.array(), 0, RECORD_AT + record.length);
  }

  synchronized void delete() throws IOException {
    mapping = null;
    folder.delete(name);
  }

  private void map() throws IOException {
    ByteBuffer newest = newestSlot();
    sequence = newest == null ? 0 : newest.getLong(SEQUENCE_AT);
    try (RandomAccessFile file = folder.open(name)) {
      if (newest == null) {
        // Claims the blocks now: a full disk is an exception here, and would be a fault in the mapping.
        file.write(new byte[2 * SLOT_SIZE]);
        file.setLength(2 * SLOT_SIZE);
      }
      mapping = file.getChannel().map(FileChannel.MapMode.READ_WRITE, 0, 2 * SLOT_SIZE);
    }
  }

  private ByteBuffer newestSlot() throws IOException {
    byte[] content = folder.read(name);
    if (content == null || content.length != 2 * SLOT_SIZE) {
      return null;
    }
    ByteBuffer newest = null;
    for (int start = 0; start < content.length; start += SLOT_SIZE) {
      ByteBuffer slot = ByteBuffer.wrap(Arrays.copyOfRange(content, start, start + SLOT_SIZE));
      if (isWhole(slot) && (newest == null || slot.getLong(SEQUENCE_AT) > newest.getLong(SEQUENCE_AT))) {
        newest = slot;
      }
    }
    return newest;
  }

  private static boolean isWhole(ByteBuffer slot) {
    int length = slot.getInt(LENGTH_AT);
    return length >= 0 && length <= MAX_LENGTH && slot.getInt(CHECKSUM_AT) == checksum(slot);
  }

  private static int checksum(ByteBuffer slot) {
    CRC32 crc = new CRC32();
    crc.update(slot.array(), SEQUENCE_AT, RECORD_AT - SEQUENCE_AT + slot.getInt(LENGTH_AT));
    return (int) crc.getValue();
  }
}
