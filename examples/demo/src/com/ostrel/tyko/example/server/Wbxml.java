package com.ostrel.tyko.example.server;

import static java.nio.charset.StandardCharsets.UTF_8;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.util.ArrayDeque;
import java.util.Arrays;
import java.util.Deque;
import java.util.HashMap;
import java.util.Map;
import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.parsers.ParserConfigurationException;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.Node;

/**
 * SyncML messages in WBXML 1.3, the tokenized form of their XML: the code page of SyncML and that of MetInf, whose
 * elements are those of the namespace "syncml:metinf" in XML. It reads inline strings, the string table, entities and
 * opaque data, which it takes as UTF-8 text; attributes, literal tags and extensions, which SyncML does not use, make a
 * message unreadable. It writes inline strings only.
 */
final class Wbxml {
  static final String CONTENT_TYPE = "application/vnd.syncml.dm+wbxml";

  private static final int VERSION_1_3 = 0x03;
  private static final int UTF_8_MIB_ENUM = 106;
  private static final int SWITCH_PAGE = 0x00, END = 0x01, ENTITY = 0x02, STR_I = 0x03, STR_T = 0x83, OPAQUE = 0xC3;
  // A tag's token is its code in the page, with these two bits for what follows it.
  private static final int HAS_ATTRIBUTES = 0x80, HAS_CONTENT = 0x40, TAG_CODE = 0x3F;
  // Codes below this one are global tokens whatever the two bits above them.
  private static final int FIRST_TAG_CODE = 0x05;

  private static final String METINF_NAMESPACE = "syncml:metinf";
  /** By code page; a page's names are those of its codes from FIRST_TAG_CODE on, "-" where a code is unused. */
  private static final String[][] PAGES = {
      names(
          "Add Alert Archive Atomic Chal Cmd CmdID CmdRef Copy Cred Data Delete Exec Final Get Item Lang LocName LocURI"
          + " Map MapItem Meta MsgID MsgRef NoResp NoResults Put Replace RespURI Results Search Sequence SessionID SftDel"
          + " Source SourceRef Status Sync SyncBody SyncHdr SyncML Target TargetRef - VerDTD VerProto NumberOfChanges"
          + " MoreData - - - - - - - Correlator"),
      names(
          "Anchor EMI Format FreeID FreeMem Last Mark MaxMsgSize Mem MetInf Next NextNonce SharedMem Size Type Version"
          + " MaxObjSize"),
  };
  private static final String[] PAGE_NAMESPACES = {null, METINF_NAMESPACE};

  /** SyncML's namespace by the document's public identifier, in its numeric and its string form. */
  private static final Map<Object, String> SYNCML_NAMESPACES =
      Map.of(0x0FD3, "SYNCML:SYNCML1.1", "-//SYNCML//DTD SyncML 1.1//EN", "SYNCML:SYNCML1.1", 0x1201,
          "SYNCML:SYNCML1.2", "-//SYNCML//DTD SyncML 1.2//EN", "SYNCML:SYNCML1.2");
  private static final Map<String, Integer> PUBLIC_IDS = Map.of("SYNCML:SYNCML1.1", 0x0FD3, "SYNCML:SYNCML1.2", 0x1201);

  private Wbxml() {}

  /** Whether an HTTP body of this content type is WBXML. */
  static boolean isWbxml(String contentType) {
    return contentType != null && contentType.split(";", 2)[0].trim().equalsIgnoreCase(CONTENT_TYPE);
  }

  /** Reads a whole message. Throws IOException for anything that is not a SyncML message that ends where it should. */
  static Xml read(byte[] message) throws IOException {
    Reader in = new Reader(message);
    in.u8(); // the version: 1.3 reads as the earlier ones do
    Object publicId = in.mbUint32();
    int publicIdIndex = (Integer) publicId == 0 ? in.mbUint32() : -1;
    if (in.mbUint32() != UTF_8_MIB_ENUM) {
      throw new IOException("The message is not in UTF-8");
    }
    byte[] strings = in.take(in.mbUint32());
    if (publicIdIndex >= 0) {
      publicId = stringAt(strings, publicIdIndex);
    }
    String syncMlNamespace = SYNCML_NAMESPACES.get(publicId);
    if (syncMlNamespace == null) {
      throw new IOException("Not a SyncML message: public identifier " + publicId);
    }

    Document document = newDocument();
    Deque<Element> open = new ArrayDeque<>();
    int page = 0;
    while (true) {
      int token = in.u8();
      switch (token) {
        case SWITCH_PAGE:
          page = in.u8();
          break;
        case END:
          if (open.isEmpty()) {
            throw new IOException("An end without an element");
          }
          if (open.pop() == document.getDocumentElement()) {
            in.expectEnd();
            return Xml.of(document.getDocumentElement());
          }
          break;
        case STR_I:
          text(open, document, in.string());
          break;
        case STR_T:
          text(open, document, stringAt(strings, in.mbUint32()));
          break;
        case ENTITY:
          text(open, document, character(in.mbUint32()));
          break;
        case OPAQUE:
          text(open, document, new String(in.take(in.mbUint32()), UTF_8));
          break;
        default:
          Element element = element(document, token, page, syncMlNamespace);
          if (open.isEmpty()) {
            document.appendChild(element);
          } else {
            open.peek().appendChild(element);
          }
          if ((token & HAS_CONTENT) != 0) {
            open.push(element);
          } else if (open.isEmpty()) {
            in.expectEnd();
            return Xml.of(element);
          }
      }
    }
  }

  /** Writes a message whose elements are all in SyncML's namespace or MetInf's. */
  static byte[] write(Xml message) {
    Element root = message.element();
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    out.write(VERSION_1_3);
    writeMbUint32(out, PUBLIC_IDS.get(root.getNamespaceURI()));
    writeMbUint32(out, UTF_8_MIB_ENUM);
    writeMbUint32(out, 0); // no string table
    writeElement(out, root, new int[] {0});
    return out.toByteArray();
  }

  // The depth is that of a message that this server built.
  private static void writeElement(ByteArrayOutputStream out, Element element, int[] page) {
    int elementPage = METINF_NAMESPACE.equals(element.getNamespaceURI()) ? 1 : 0;
    if (elementPage != page[0]) {
      out.write(SWITCH_PAGE);
      out.write(elementPage);
      page[0] = elementPage;
    }
    int code = Arrays.asList(PAGES[elementPage]).indexOf(element.getLocalName());
    if (code < 0) {
      throw new IllegalArgumentException("No token for " + element.getLocalName());
    }
    boolean hasContent = element.hasChildNodes();
    out.write(code | (hasContent ? HAS_CONTENT : 0));
    for (Node child = element.getFirstChild(); child != null; child = child.getNextSibling()) {
      if (child instanceof Element) {
        writeElement(out, (Element) child, page);
      } else {
        byte[] text = child.getTextContent().getBytes(UTF_8);
        out.write(STR_I);
        out.writeBytes(text);
        out.write(0);
      }
    }
    if (hasContent) {
      out.write(END);
    }
  }

  private static Element element(Document document, int token, int page, String syncMlNamespace) throws IOException {
    int code = token & TAG_CODE;
    if (code < FIRST_TAG_CODE || (token & HAS_ATTRIBUTES) != 0) {
      throw new IOException(String.format("Token 0x%02X is not used in SyncML", token));
    }
    String name = page < PAGES.length && code < PAGES[page].length ? PAGES[page][code] : null;
    if (name == null) {
      throw new IOException(String.format("No tag 0x%02X in code page %d", code, page));
    }
    String namespace = page == 0 ? syncMlNamespace : PAGE_NAMESPACES[page];
    return document.createElementNS(namespace, name);
  }

  private static void text(Deque<Element> open, Document document, String text) throws IOException {
    if (open.isEmpty()) {
      throw new IOException("Text outside the elements");
    }
    open.peek().appendChild(document.createTextNode(text));
  }

  private static String character(int codePoint) throws IOException {
    if (!Character.isValidCodePoint(codePoint)) {
      throw new IOException("No character " + codePoint);
    }
    return new String(Character.toChars(codePoint));
  }

  private static String stringAt(byte[] strings, int offset) throws IOException {
    if (offset >= strings.length) {
      throw new IOException("A string beyond the string table");
    }
    Reader table = new Reader(Arrays.copyOfRange(strings, offset, strings.length));
    return table.string();
  }

  private static String[] names(String list) {
    String[] page = new String[FIRST_TAG_CODE + list.split(" ").length];
    String[] names = list.split(" ");
    for (int i = 0; i < names.length; ++i) {
      page[FIRST_TAG_CODE + i] = names[i].equals("-") ? null : names[i];
    }
    return page;
  }

  private static void writeMbUint32(ByteArrayOutputStream out, int value) {
    int shift = 28;
    while (shift > 0 && (value >>> shift) == 0) {
      shift -= 7;
    }
    for (; shift > 0; shift -= 7) {
      out.write(0x80 | ((value >>> shift) & 0x7F));
    }
    out.write(value & 0x7F);
  }

  private static Document newDocument() {
    try {
      DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
      factory.setNamespaceAware(true);
      return factory.newDocumentBuilder().newDocument();
    } catch (ParserConfigurationException e) {
      throw new IllegalStateException(e);
    }
  }

  /** Reads the bytes of a message in order, and never beyond its end. */
  private static final class Reader {
    // A multi-byte integer of 32 bits takes five bytes at most.
    private static final int MAX_MB_UINT32_SIZE = 5;

    private final byte[] bytes;
    private int position;

    Reader(byte[] bytes) {
      this.bytes = bytes;
    }

    int u8() throws IOException {
      if (position == bytes.length) {
        throw new IOException("The message ends early");
      }
      return bytes[position++] & 0xFF;
    }

    /** A multi-byte unsigned integer, refused when it does not fit an int. */
    int mbUint32() throws IOException {
      long value = 0;
      for (int size = 1; size <= MAX_MB_UINT32_SIZE; ++size) {
        int next = u8();
        value = value << 7 | (next & 0x7F);
        if ((next & 0x80) == 0) {
          if (value > Integer.MAX_VALUE) {
            break;
          }
          return (int) value;
        }
      }
      throw new IOException("An integer out of range");
    }

    byte[] take(int count) throws IOException {
      if (count > bytes.length - position) {
        throw new IOException("The message ends early");
      }
      position += count;
      return Arrays.copyOfRange(bytes, position - count, position);
    }

    /** A string that ends with a zero byte. */
    String string() throws IOException {
      int start = position;
      while (u8() != 0) {
        // up to the terminator
      }
      return new String(bytes, start, position - 1 - start, UTF_8);
    }

    void expectEnd() throws IOException {
      if (position != bytes.length) {
        throw new IOException("Bytes after the message's end");
      }
    }
  }
}
