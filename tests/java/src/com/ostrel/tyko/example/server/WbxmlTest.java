package com.ostrel.tyko.example.server;

import static java.nio.charset.StandardCharsets.UTF_8;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import org.w3c.dom.Element;
import org.w3c.dom.Node;

/** The demo server's WBXML, against the programs xml2wbxml and wbxml2xml. */
class WbxmlTest {
  // MetInf inside Meta, empty elements, a character to escape, and text that repeats, for a string table.
  private static final String MESSAGE = "<SyncML xmlns=\"SYNCML:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD>"
      + "<VerProto>DM/1.2</VerProto><SessionID>2B</SessionID><MsgID>1</MsgID>"
      + "<Target><LocURI>http://127.0.0.1/dm</LocURI></Target><Source><LocURI>IMEI:004400152020002</LocURI></Source>"
      + "<Meta><MaxMsgSize xmlns=\"syncml:metinf\">8000</MaxMsgSize></Meta></SyncHdr>"
      + "<SyncBody><Alert><CmdID>1</CmdID><Data>1201</Data></Alert><Replace><CmdID>2</CmdID>"
      + "<Item><Source><LocURI>./DevInfo/Mod</LocURI></Source><Meta><Format xmlns=\"syncml:metinf\">chr</Format>"
      + "<Type xmlns=\"syncml:metinf\">text/plain</Type></Meta><Data>a &amp; b</Data></Item>"
      + "<Item><Source><LocURI>./DevInfo/Man</LocURI></Source><Data>a &amp; b</Data><MoreData/></Item></Replace>"
      + "<Final/></SyncBody></SyncML>";

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void readsWhatXml2wbxmlWrites(boolean hasStringTable) throws Exception {
    byte[] wbxml = hasStringTable ? peer(MESSAGE.getBytes(UTF_8), "xml2wbxml", "-o", "-", "-")
                                  : peer(MESSAGE.getBytes(UTF_8), "xml2wbxml", "-n", "-o", "-", "-");
    assertEquals(shape(xml(MESSAGE)), shape(Wbxml.read(wbxml)));
  }

  @Test
  void writesWhatWbxml2xmlReads() throws Exception {
    byte[] written = Wbxml.write(xml(MESSAGE));
    String read = new String(peer(written, "wbxml2xml", "-o", "-", "-"), UTF_8);
    // The server's parser refuses a document type, which names the public identifier that was written.
    assertEquals(1, read.split("PUBLIC \"-//SYNCML//DTD SyncML 1.2//EN\"", -1).length - 1, read);
    assertEquals(shape(xml(MESSAGE)), shape(xml(read.replaceFirst("<!DOCTYPE[^>]*>", ""))));
  }

  @Test
  void refusesEveryMessageCutShort() throws Exception {
    byte[] wbxml = peer(MESSAGE.getBytes(UTF_8), "xml2wbxml", "-o", "-", "-");
    for (int length = 0; length < wbxml.length; ++length) {
      byte[] part = Arrays.copyOf(wbxml, length);
      assertThrows(IOException.class, () -> Wbxml.read(part), length + " bytes");
    }
  }

  private static Xml xml(String text) throws IOException {
    return Xml.parse(new ByteArrayInputStream(text.getBytes(UTF_8)));
  }

  /** The names, namespaces and texts of the elements, without the blanks between them. */
  private static String shape(Xml message) {
    StringBuilder shape = new StringBuilder();
    shape(message.element(), shape);
    return shape.toString();
  }

  private static void shape(Element element, StringBuilder shape) {
    shape.append('<').append(element.getNamespaceURI()).append(':').append(element.getLocalName()).append('>');
    for (Node child = element.getFirstChild(); child != null; child = child.getNextSibling()) {
      if (child instanceof Element) {
        shape((Element) child, shape);
      } else if (!child.getTextContent().isBlank()) {
        shape.append('"').append(child.getTextContent()).append('"');
      }
    }
    shape.append("</>");
  }

  private static byte[] peer(byte[] input, String... command) throws IOException, InterruptedException {
    Process peer = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.DISCARD).start();
    try (OutputStream in = peer.getOutputStream()) {
      in.write(input);
    }
    byte[] output = peer.getInputStream().readAllBytes();
    assertEquals(0, peer.waitFor(), String.join(" ", command));
    return output;
  }
}
