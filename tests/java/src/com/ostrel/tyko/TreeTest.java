package com.ostrel.tyko;

import static java.nio.charset.StandardCharsets.ISO_8859_1;
import static org.junit.jupiter.api.Assertions.*;

import java.io.IOException;
import java.util.Map;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class TreeTest extends EngineFixture {
  private static final String LEAF = "./Settings/Apn";

  @BeforeEach
  void startEngine() throws IOException {
    start();
  }

  @Test
  void typedValuesRoundTrip() {
    tree.replaceIntValue(LEAF, Integer.MIN_VALUE);
    assertEquals("-2147483648", tree.getStringValue(LEAF));
    assertEquals(Integer.MIN_VALUE, tree.getIntValue(LEAF));

    for (long value : new long[] {4294967295L, -1, 4294967296L}) {
      tree.replaceUintValue(LEAF, value);
      assertEquals(4294967295L, tree.getUintValue(LEAF));
    }
    assertThrowsCode(ResultCode.LEAF_NODE, () -> tree.getBoolValue("./DevInfo/Lang"));

    for (boolean value : new boolean[] {true, false}) {
      tree.replaceBoolValue(LEAF, value);
      assertEquals(value, tree.getBoolValue(LEAF));
    }

    tree.replaceStringValue(LEAF, "");
    assertNull(tree.getStringValue(LEAF));
    assertEquals("24579", assertThrows(TykoException.class, () -> tree.getStringValue("./None")).getMessage());
  }

  @Test
  void aBinaryValueReportsItsWholeLength() {
    tree.replaceBinValue(LEAF, new byte[] {0, -1, 2, 3, 4, 5}, 5);
    assertEquals(5, tree.getBinValue(LEAF, null, 99));
    byte[] buffer = {9, 9, 9};
    assertEquals(5, tree.getBinValue(LEAF, buffer, 2));
    assertArrayEquals(new byte[] {0, -1, 9}, buffer);
    restart();
    assertArrayEquals(new byte[] {0, -1, 2, 3, 4}, tree.getBinValue(LEAF));
  }

  @Test
  void anyBytesBecomeASoundString() {
    // A key's characters stand for bytes.
    Map<String, String> cases =
        Map.of("\303\251\342\202\254", "\u00E9\u20AC", "\360\237\230\200\364\217\277\277", "\uD83D\uDE00\uDBFF\uDFFF",
            "a\200b\377", "a\uFFFDb\uFFFD", "cut\303", "cut\uFFFD", "\342\202A", "\uFFFD\uFFFDA",
            "overlong\300\257\340\200\257", "overlong\uFFFD\uFFFD", "too high\364\220\200\200", "too high\uFFFD");
    cases.forEach((bytes, text) -> {
      tree.replaceBinValue(LEAF, bytes.getBytes(ISO_8859_1), bytes.length());
      assertEquals(text, tree.getStringValue(LEAF));
    });
  }

  @Test
  void anyStringBecomesSoundBytes() {
    Map<String, String> cases =
        Map.of("\u00E9\uD83D\uDE00\uDBFF\uDFFF\u20AC", "\303\251\360\237\230\200\364\217\277\277\342\202\254",
            "\uDE00\uD800\uD800\uDC00a\uD83D", "\357\277\275\357\277\275\360\220\200\200a\357\277\275");
    cases.forEach((text, bytes) -> {
      tree.replaceStringValue(LEAF, text);
      assertArrayEquals(bytes.getBytes(ISO_8859_1), tree.getBinValue(LEAF));
    });

    String fromJava = "zero \0 and \uD83D\uDE00";
    tree.replaceStringValue(LEAF, fromJava);
    assertEquals(fromJava, tree.getStringValue(LEAF));
  }

  @Test
  void nodesComeAndGoWithCodes() {
    assertEquals(0, tree.addInteriorNode("./Settings/A", "urn:a"));
    assertEquals(0, tree.addInteriorChildNode("./Settings/A", "B", null));
    assertEquals(0, tree.addChildLeafNode("./Settings/A/B", "C", "int", "text/plain", "42x".getBytes(), 2));
    assertEquals(24578, tree.addLeafNode("./Settings/A/B/C", null, null, null, 0));
    assertEquals(42, tree.getIntValue("./Settings/A/B/C"));
    assertEquals("int", tree.getProperty("./Settings/A/B/C", "Format"));
    assertEquals("text/plain", tree.getProperty("./Settings/A/B/C", "Type"));
    assertEquals("urn:a", tree.getProperty("./Settings/A", "Type"));
    assertEquals(0, tree.deleteNode("./Settings/A"));
    assertEquals(ResultCode.NODE_MISSING, tree.deleteNode("./Settings/A"));
  }

  @Test
  void aclsAndPropertiesComeBackWholeWhateverTheirLength() {
    assertEquals(tree.getACL("."), tree.getACL(LEAF));
    for (int length : new int[] {255, 256, 257, 3000}) {
      String text = "Get="
          + "s".repeat(length - 4);
      tree.replaceACL(LEAF, text);
      tree.replaceACL(LEAF, null);
      assertEquals(text, tree.getACL(LEAF));
      tree.replaceProperty(LEAF, "Type", text);
      assertEquals(text, tree.getProperty(LEAF, "Type"));
    }
    tree.replaceProperty(LEAF, "Type", null);
    assertEquals("", tree.getProperty(LEAF, "Type"));
    assertThrowsCode(ResultCode.UNKNOWN_PROPERTY, () -> tree.getProperty(LEAF, "Colour"));
  }

  @Test
  void badArgumentsAreRefused() {
    byte[] four = new byte[4];
    assertRefused(() -> tree.getBinValue(LEAF, four, 5));
    assertRefused(() -> tree.getBinValue(LEAF, four, -1));
    assertRefused(() -> tree.replaceBinValue(LEAF, four, 5));
    assertRefused(() -> tree.replaceBinValue(LEAF, four, -1));
    assertRefused(() -> tree.replaceBinValue(LEAF, null, 1));
    assertRefused(() -> tree.replaceStringValue(LEAF, null));
    assertRefused(() -> tree.getStringValue(null));
    assertRefused(() -> tree.getIntValue(null));
    assertRefused(() -> tree.replaceBoolValue(null, true));
    assertRefused(() -> tree.getACL(null));
    assertRefused(() -> tree.getProperty(LEAF, null));
    assertRefused(() -> tree.replaceProperty(LEAF, null, ""));
    assertRefused(() -> tree.setExecHandler(null, null));

    assertEquals(ResultCode.INVALID_INPUT, tree.addLeafNode("./New", null, null, four, 5));
    assertEquals(ResultCode.INVALID_INPUT, tree.addChildLeafNode(".", "New", null, null, four, -1));
    assertEquals(ResultCode.INVALID_INPUT, tree.addInteriorChildNode(".", null, null));
    assertEquals(ResultCode.INVALID_INPUT, tree.deleteNode(null));
    assertEquals("internet", tree.getStringValue(LEAF));
  }

  private static void assertRefused(Executable call) {
    assertThrowsCode(ResultCode.INVALID_INPUT, call);
  }
}
