package com.ostrel.tyko.example.server;

import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.List;
import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.parsers.ParserConfigurationException;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.xml.sax.SAXException;

/** A parsed XML element, and the little that it takes to write one. */
public final class Xml {
  private final Element element;

  private Xml(Element element) {
    this.element = element;
  }

  static Xml of(Element element) {
    return new Xml(element);
  }

  public static Xml parse(InputStream document) throws IOException {
    try {
      DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
      factory.setNamespaceAware(true);
      factory.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
      return new Xml(factory.newDocumentBuilder().parse(document).getDocumentElement());
    } catch (ParserConfigurationException | SAXException e) {
      throw new IOException(e);
    }
  }

  /** The elements at a path of names such as "Item/Data". */
  public List<Xml> all(String path) {
    String[] steps = path.split("/", 2);
    List<Xml> found = new ArrayList<>();
    for (Node child = element.getFirstChild(); child != null; child = child.getNextSibling()) {
      if (child instanceof Element && child.getLocalName().equals(steps[0])) {
        Xml next = new Xml((Element) child);
        found.addAll(steps.length == 1 ? List.of(next) : next.all(steps[1]));
      }
    }
    return found;
  }

  Element element() {
    return element;
  }

  public boolean has(String path) {
    return !all(path).isEmpty();
  }

  public String text() {
    return element.getTextContent();
  }

  /** The text of the first element at the path; empty when there is none. */
  public String text(String path) {
    return has(path) ? all(path).get(0).text() : "";
  }

  static String tag(String name, String... content) {
    return "<" + name + ">" + String.join("", content) + "</" + name + ">";
  }

  static String leaf(String name, Object text) {
    return tag(name, text.toString().replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"));
  }

  /** An element of the MetInf vocabulary, whose text needs no escaping. */
  static String meta(String name, String text) {
    return "<" + name + " xmlns=\"syncml:metinf\">" + text + "</" + name + ">";
  }
}
