package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.example.server.Command;
import java.io.IOException;
import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.function.Supplier;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class NodeHandlerTest extends EngineFixture {
  private static final String LEAF = "./Settings/Apn";
  private static final String RING = "./Device/Ring";

  private final List<String> calls = new CopyOnWriteArrayList<>();

  @BeforeEach
  void startEngine() throws IOException {
    startWithAccount();
  }

  // Every handler first asks the supplier, which is also the leaf's value.
  private void setHandlers(Supplier<String> behaviour) {
    tree.setValueHandler(LEAF, new TykoTreeProxy.ValueHandler() {
      @Override
      public byte[] read() {
        return behaviour.get().getBytes();
      }

      @Override
      public void write(byte[] bytes, int offset, int totalSize) {
        behaviour.get();
        calls.add("write " + new String(bytes) + " at " + offset + " of " + totalSize);
      }
    });
    tree.setExecHandler(RING, (data, correlator) -> {
      behaviour.get();
      calls.add("exec " + new String(data) + " " + correlator + " on " + tree.getStringValue("./DevInfo/Man"));
      return ResultCode.ofSyncMlStatus(1200);
    });
    tree.setAddHandler("./Settings", (path, format, data, offset, totalSize) -> {
      behaviour.get();
      calls.add("add " + path + " " + format + " " + new String(data) + " at " + offset + " of " + totalSize);
    });
    tree.setDeleteHandler("./Settings/Wap", path -> calls.add("delete " + path + " " + behaviour.get()));
  }

  @Test
  void aServersCommandsReachTheHandlers() throws Exception {
    setHandlers(() -> "outside");
    Command get = Command.get(LEAF), size = Command.get(LEAF + "?prop=Size"), exec = Command.exec(RING, "loud", "c1");
    runSession(get, size, Command.replace(LEAF, "new"), exec, Command.exec(RING, "soft", null),
        Command.add("./Settings/Mms", "mms"), Command.addInterior("./Settings/More"), Command.delete("./Settings/Wap"));

    assertEquals(List.of("outside"), get.data());
    assertEquals(List.of("7"), size.data());
    assertEquals(1200, exec.status());
    assertEquals(List.of("write new at 0 of 3", "exec loud c1 on Ostrel", "exec soft null on Ostrel",
                     "add ./Settings/Mms chr mms at 0 of 3", "add ./Settings/More node  at 0 of 0",
                     "delete ./Settings/Wap outside"),
        calls);
  }

  @Test
  void aValueLargerThanAMessageIsReadWhole() throws Exception {
    String large = "0123456789abcdefghijklmnopqrstuvwxyz".repeat(250);
    setHandlers(() -> large);
    Command get = Command.get(LEAF);
    runSession(get);
    assertEquals(List.of(large), get.data());
  }

  @Test
  void aThrowingHandlerFailsItsCommandAndTheSessionGoesOn() throws Exception {
    setHandlers(() -> { throw new TykoException(ResultCode.FORBIDDEN); });
    List<Command> refused = List.of(Command.get(LEAF), Command.replace(LEAF, "x"), Command.exec(RING, "x", null),
        Command.add("./Settings/Mms", "x"));
    server.queue(refused.toArray(new Command[0]));
    assertEquals(200, statusOf(Command.delete("./Settings/Wap")));
    refused.forEach(command -> assertEquals(403, command.status(), command::toString));
    assertThrowsCode(ResultCode.NODE_MISSING, () -> tree.getStringValue("./Settings/Mms"));
  }

  @Test
  void aThrowingHandlerIsLoggedWithItsClassAndMessage() throws Throwable {
    tree.setExecHandler(RING, (data, correlator) -> { throw new IllegalArgumentException("No bell in this one"); });
    Command exec = Command.exec(RING, "x", null);
    String log = logOf(() -> runSession(exec));
    assertEquals(500, exec.status());
    assertTrue(log.contains("java.lang.IllegalArgumentException: No bell in this one"), log);
  }

  @Test
  void anExceptionsMessageIsReadAsItsCode() {
    Object[][] cases = {{"24593", 0x6011}, {"4294934530", -32766}, {"65537", 1}, {"0", 0x10}, {"65536", 0x10},
        {"", 0x10}, {null, 0x10}, {"-32766", 0x10}, {"24593 ", 0x10}, {"4294967296", 0x10}};
    for (Object[] c : cases) {
      setHandlers(() -> { throw new IllegalStateException((String) c[0]); });
      assertThrowsCode((Integer) c[1], () -> tree.replaceStringValue(LEAF, "x"));
    }

    setHandlers(() -> {
      throw new IllegalStateException() {
        private static final long serialVersionUID = 1;

        @Override
        public String getMessage() {
          throw new OutOfMemoryError();
        }
      };
    });
    assertThrowsCode(0x10, () -> tree.getStringValue(LEAF));
  }

  @Test
  void aNegativeLengthIsAFailure() {
    setHandlers(() -> "");
    new TykoTreeProxy() {
      @Override
      int onReadNode(int context, byte[] buffer, int offset, int[] wholeLength) {
        wholeLength[0] = -1;
        return ResultCode.OK;
      }
    }.initInstance();
    assertThrowsCode(0x10, () -> tree.getBinValue(LEAF, new byte[4], 4));
  }

  @Test
  void aHandlerThatCannotBeCalledIsAFailure() {
    setHandlers(() -> "outside");
    TestNatives.failNewArrays();
    try {
      assertThrowsCode(0x11, () -> tree.replaceStringValue(LEAF, "x"));
      assertThrowsCode(0x11, () -> tree.getStringValue(LEAF));
      assertEquals(0x11, tree.addInteriorNode("./Settings/More", null));
    } finally {
      TestNatives.stopFailing();
    }
    assertEquals(List.of(), calls);
  }

  @Test
  void handlersAreRefusedAndRemoved() throws Exception {
    assertThrowsCode(ResultCode.LEAF_NODE, () -> tree.setAddHandler(LEAF, (path, format, data, offset, size) -> {}));
    setHandlers(() -> "outside");
    tree.setValueHandler(LEAF, null);
    assertNull(tree.getStringValue(LEAF));
    tree.setExecHandler(RING, null);
    assertEquals(403, statusOf(Command.exec(RING, "x", null)));

    tree.terminate();
    assertEquals(200, statusOf(Command.add("./Settings/Mms", "x")));
    assertEquals(List.of(), calls);
  }
}
