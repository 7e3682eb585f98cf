package com.ostrel.tyko.example.server;

import static com.ostrel.tyko.example.server.Xml.leaf;
import static com.ostrel.tyko.example.server.Xml.meta;
import static com.ostrel.tyko.example.server.Xml.tag;

import java.util.List;
import java.util.concurrent.CopyOnWriteArrayList;

/** A command for the server to send, which afterwards holds the device's answer. */
public final class Command {
  public static final int DISPLAY = 1100, CONFIRM = 1101, INPUT = 1102, CHOOSE_ONE = 1103, CHOOSE_MANY = 1104;

  private final String name;
  private final String summary;
  private final String content;
  private final List<String> data = new CopyOnWriteArrayList<>();
  private volatile int status;
  private boolean expectsMoreData;

  private Command(String name, String summary, String content) {
    this.name = name;
    this.summary = summary;
    this.content = content;
  }

  public static Command get(String uri) {
    return new Command("Get", uri, item(uri, ""));
  }

  public static Command delete(String uri) {
    return new Command("Delete", uri, item(uri, ""));
  }

  public static Command add(String uri, String value) {
    return new Command("Add", uri + " = " + value, item(uri, format("chr") + leaf("Data", value)));
  }

  public static Command addInterior(String uri) {
    return new Command("Add", uri, item(uri, format("node")));
  }

  public static Command replace(String uri, String value) {
    return new Command("Replace", uri + " = " + value, item(uri, format("chr") + leaf("Data", value)));
  }

  /** The correlator may be null. */
  public static Command exec(String uri, String argument, String correlator) {
    String head = correlator == null ? "" : leaf("Correlator", correlator);
    return new Command("Exec", uri + " (" + argument + ")", head + item(uri, leaf("Data", argument)));
  }

  /** A screen for the user. The options look like "MINDT=5&DR=1". */
  public static Command screen(int code, String options, String text, String... choices) {
    StringBuilder content = new StringBuilder(leaf("Data", code));
    content.append(tag("Item", leaf("Data", options))).append(tag("Item", leaf("Data", text)));
    for (String choice : choices) {
      content.append(tag("Item", leaf("Data", choice)));
    }
    return new Command("Alert", '"' + text + '"', content.toString());
  }

  /** The SyncML status that the device gave; 0 while there is none. */
  public int status() {
    return status;
  }

  /** The value that a Get brought, or what the user entered or chose. */
  public List<String> data() {
    return List.copyOf(data);
  }

  @Override
  public String toString() {
    return name + " " + summary;
  }

  String toXml(int commandId) {
    return tag(name, leaf("CmdID", commandId), content);
  }

  void takeStatus(int code) {
    status = code;
  }

  /** Joins the pieces of a value that the device sends in several messages. */
  void takeItem(Xml item) {
    String earlier = expectsMoreData ? data.remove(data.size() - 1) : "";
    data.add(earlier + item.text("Data"));
    expectsMoreData = item.has("MoreData");
  }

  private static String item(String uri, String rest) {
    return tag("Item", tag("Target", leaf("LocURI", uri)), rest);
  }

  private static String format(String format) {
    return tag("Meta", meta("Format", format));
  }
}
