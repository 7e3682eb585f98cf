package com.ostrel.tyko;

import static com.ostrel.tyko.PLStorageProxy.MODE_READ;
import static com.ostrel.tyko.PLStorageProxy.MODE_WRITE;
import static com.ostrel.tyko.PLStorageProxy.TYPE_RESUME_RECORD;
import static java.nio.charset.StandardCharsets.ISO_8859_1;
import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.example.Factory;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;

class StorageTest extends EngineFixture {
  private volatile String failingCall = "";
  private volatile RuntimeException failure;

  /** Throws in one kind of call. It also reads sloppily: a full buffer as more than that, and the end as -1. */
  class FailingStorage extends PLStorageProxy {
    private int writes;

    FailingStorage() {
      super(folder);
    }

    @Override
    protected PLFile open(int type, int mode) throws IOException {
      failIn("open");
      writes = 0;
      return super.open(type, mode);
    }

    @Override
    protected int read(PLFile file, byte[] buffer) throws IOException {
      failIn("read");
      int count = super.read(file, buffer);
      return count == buffer.length ? Integer.MAX_VALUE : count == 0 ? -1 : count;
    }

    @Override
    protected int write(PLFile file, byte[] bytes) throws IOException {
      if (++writes == 1) {
        failIn("write");
      }
      return super.write(file, bytes);
    }

    @Override
    protected int close(PLFile file, boolean commit) throws IOException {
      failIn("close");
      return super.close(file, commit);
    }
  }

  private void failIn(String call) {
    if (call.equals(failingCall)) {
      throw failure;
    }
  }

  @Test
  void aThrowingStorageCallIsReportedAndLeavesTheOldFile() throws IOException {
    services.storage = new FailingStorage();
    start();
    tree.replaceStringValue("./Settings/Apn", "new");
    Object[][] cases = {
        {"open", "24577", 0x6016}, {"write", "24577", 0x6001}, {"write", "0", 0x10}, {"close", "Disk full", 0x10}};
    for (Object[] c : cases) {
      failingCall = (String) c[0];
      failure = new IllegalStateException((String) c[1]);
      assertEquals(c[2], tree.writeToPersistentStorage(), failingCall);
      assertArrayEquals(Factory.tree(), Files.readAllBytes(folder.resolve(PLStorageProxy.TREE_FILE)));
    }
    failingCall = "";
    restart();
    assertEquals("new", tree.getStringValue("./Settings/Apn"));
  }

  @Test
  void aThrowingReadOrACutFileStopsTheStart() throws IOException {
    services.storage = new FailingStorage();
    services.storage.installTree(Arrays.copyOf(Factory.tree(), 512));
    create();
    assertEquals(ResultCode.INVALID_INPUT, engine.start());
    tyko.close();

    failingCall = "read";
    failure = new TykoException(ResultCode.FORBIDDEN);
    create();
    assertEquals(ResultCode.FORBIDDEN, engine.start());
  }

  @Test
  void onlyTheOwnerCanReadWhatIsStored() throws IOException {
    start();
    Files.writeString(folder.resolve("tree.xml.new"), "left by a killed process ".repeat(1000));
    services.registry.setIntValue("a", 1);
    services.packages.writeChunk(null, 0, new byte[1]);
    writeRecord(services.storage, "record", true);
    tyko.close();

    Map<String, String> modes = new TreeMap<>();
    try (Stream<Path> files = Files.walk(folder)) {
      for (Path file : (Iterable<Path>) files::iterator) {
        modes.put(file.getFileName().toString(), PosixFilePermissions.toString(Files.getPosixFilePermissions(file)));
      }
    }
    assertEquals(Map.of("device", "rwx------", "packages", "rwx------", "tree.xml", "rw-------", "resume.bin",
                     "rw-------", "registry.properties", "rw-------", "package.bin", "rw-------"),
        modes);
    assertTrue(Files.readString(folder.resolve("tree.xml")).endsWith("</huxtree>\n"));
  }

  @Test
  void theRegistryKeepsValuesForNativeCode() throws IOException {
    start();
    assertEquals(0, TestNatives.writeString("Name", "ab\u00E9"));
    assertEquals(0, TestNatives.writeInt("Count", -7));
    services.registry = new PLRegistryProxy(folder);
    services.registry.setIntValue("Vendor\\Other/Count", 1);
    restart();
    assertEquals("ab\u00E9", services.registry.getStringValue("Vendor\\App/Name"));

    int[] out = new int[1];
    byte[] buffer = {9, 9};
    assertEquals(0, TestNatives.readString("Name", buffer, out));
    assertEquals(4, out[0]);
    assertArrayEquals(new byte[] {'a', 0}, buffer);
    assertEquals(0, TestNatives.readInt("Count", out));
    assertEquals(-7, out[0]);

    assertEquals(0, TestNatives.deleteKey());
    assertEquals(0x6402, TestNatives.readInt("Count", out));
    assertNull(services.registry.getStringValue("Vendor\\App/Name"));
    assertEquals(1, services.registry.getIntValue("Vendor\\Other/Count"));
  }

  @Test
  void aThrowingRegistryIsAFailureAndAMissingOneIsNot() throws IOException {
    start();
    Files.createDirectory(folder.resolve("registry.properties"));
    assertEquals(List.of(0x6402, 0x6402, 0x6402, 0x6402, 0x6402), callRegistry());
    services.registry.terminate();
    assertEquals(List.of(0, 0, 0, 0, 0), callRegistry());
  }

  private static List<Integer> callRegistry() {
    return List.of(TestNatives.writeString("a", "b"), TestNatives.writeInt("a", 1),
        TestNatives.readString("a", new byte[4], new int[1]), TestNatives.readInt("a", new int[1]),
        TestNatives.deleteKey());
  }

  @Test
  void aTornResumeRecordFallsBackToTheOneBefore() throws IOException {
    assertNull(storedRecord());
    for (String record : List.of("first and longest", "second", "third")) {
      writeRecord(services.storage, record, true);
      assertEquals(record, storedRecord());
    }
    writeRecord(services.storage, "abandoned", false);
    writeRecord(new PLStorageProxy(folder), "fourth", true);
    assertEquals("fourth", storedRecord());

    Path file = folder.resolve(PLStorageProxy.RESUME_FILE);
    Files.writeString(file, Files.readString(file, ISO_8859_1).replace("fourth", "fouXXX"), ISO_8859_1);
    assertEquals("third", storedRecord());

    Files.writeString(file, "junk");
    assertNull(storedRecord());
    writeRecord(new PLStorageProxy(folder), "fifth", true);
    assertEquals("fifth", storedRecord());
  }

  @Test
  void aPackageResumesWithinItsFileAndNeverBeyond() throws IOException {
    start();
    PLDlpkgProxy store = services.packages;
    assertNotEquals(0, store.getMaxSize());
    store.writeChunk(null, 0, "abc".getBytes());
    store.writeChunk(null, 3, "defgh".getBytes());
    writeRecord(services.storage, "at 3", true);
    store.writeChunk(null, 3, "XY".getBytes());
    assertEquals("abcXY", Files.readString(tyko.packageFile()));
    assertEquals("at 3", storedRecord());

    // A record that the package no longer matches would fail every attempt, or mix two objects.
    for (int offset : new int[] {6, -1}) {
      assertThrowsCode(ResultCode.INVALID_INPUT, () -> store.writeChunk(null, offset, new byte[1]));
    }
    assertNull(storedRecord());
    writeRecord(services.storage, "at 5", true);
    store.writeChunk(null, 0, "z".getBytes());
    assertNull(storedRecord());
    assertEquals("z", Files.readString(tyko.packageFile()));

    for (String name : List.of("../tree.xml", folder.resolve("tree.xml").toString(), "..", ".", "")) {
      assertThrowsCode(ResultCode.INVALID_INPUT, () -> store.create(name));
      assertThrowsCode(ResultCode.INVALID_INPUT, () -> store.remove(name));
    }
  }

  @Test
  void aDescriptorReachesJavaWithoutItsBadTexts() {
    DownloadDescriptor descriptor = TestNatives.sampleDescriptor();
    assertEquals(0xFFFFFFF0L, descriptor.size);
    assertArrayEquals(new String[] {null, "http://example.net/a", null, "caf\u00E9", null, null, null, null, null, null,
                          null, "last"},
        descriptor.field);
  }

  private static void writeRecord(PLStorageProxy storage, String record, boolean commit) throws IOException {
    PLFile file = storage.open(TYPE_RESUME_RECORD, MODE_WRITE);
    storage.write(file, record.getBytes());
    storage.close(file, commit);
  }

  // As the next process would find it.
  private String storedRecord() throws IOException {
    PLFile file = new PLStorageProxy(folder).open(TYPE_RESUME_RECORD, MODE_READ);
    return file == null ? null : new String(file.input.readAllBytes());
  }
}
