package com.ostrel.tyko.example.server;

import static com.ostrel.tyko.example.server.Xml.leaf;
import static com.ostrel.tyko.example.server.Xml.meta;
import static com.ostrel.tyko.example.server.Xml.tag;
import static java.nio.charset.StandardCharsets.UTF_8;

import java.util.ArrayList;
import java.util.Deque;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.CopyOnWriteArrayList;

/** The server's side of one DM 1.2 session, and what it learned of the device. */
public final class Session {
  private static final int OK = 200, AUTHENTICATED = 212, CHUNK_ACCEPTED = 213, UNAUTHORIZED = 401,
                           NO_CREDENTIALS = 407;
  private static final int NEXT_MESSAGE = 1222;
  // Room for the tags that enclose a message.
  private static final int ENVELOPE_SIZE = 160;

  public final String id;
  /** The Alert elements that the device sent. The first says who started the session: 1200 the server, 1201 itself. */
  public final List<Xml> alerts = new CopyOnWriteArrayList<>();
  /** The leaves of ./DevInfo, by URI. */
  public final Map<String, String> deviceInfo = new ConcurrentHashMap<>();

  private final DmServer server;
  private final Deque<Command> queue;
  private final Map<String, Command> sentByCommandId = new HashMap<>();
  private final List<Command> lastSent = new ArrayList<>();
  private volatile boolean isDeviceAccepted;
  private volatile boolean isServerAccepted;
  private volatile boolean hasEnded;
  private volatile String failure;
  // The device refused the server's credentials once, and the last answer carried new ones.
  private volatile boolean awaitsVerdict;
  // A refusal comes with a challenge that the next credentials meet; a second one in a session is final.
  private int deviceRefusals;
  private int serverRefusals;
  private int messageId;
  private int commandId;

  Session(String id, DmServer server, Deque<Command> queue) {
    this.id = id;
    this.server = server;
    this.queue = queue;
  }

  /** Whether each side has accepted the other's credentials. */
  public boolean isAuthenticated() {
    return isDeviceAccepted && isServerAccepted;
  }

  /**
   * Whether the server has sent its last answer: one without commands, to a device that it accepted, or one that gives
   * the session up for a {@link #failure}.
   */
  public boolean hasEnded() {
    return hasEnded;
  }

  /** Why the server gave the session up: whose credentials were refused, and with which status. Null while none. */
  public String failure() {
    return failure;
  }

  /** Whether the last answer carried the server's credentials again after the device had refused them. */
  boolean awaitsVerdict() {
    return awaitsVerdict;
  }

  /**
   * Gives the session up when the device has said nothing since it was sent the server's credentials again: a device
   * that refuses them a second time ends the session without a word. Returns whether it did.
   */
  boolean giveUpForSilence() {
    if (!awaitsVerdict || hasEnded) {
      return false;
    }
    failure = "the device refused the server's credentials (" + UNAUTHORIZED + "), and said nothing to the next ones";
    hasEnded = true;
    return true;
  }

  /** Answers a message of the device. An answer without commands ends the session. */
  String answer(Xml message) {
    messageId++;
    StringBuilder body = new StringBuilder(answerHeader(message));
    takeVerdict(message.all("SyncBody/Status"));
    // What the device says of itself is known whether or not either side is accepted.
    alerts.addAll(message.all("SyncBody/Alert"));
    for (Xml item : message.all("SyncBody/Replace/Item")) {
      deviceInfo.put(item.text("Source/LocURI"), item.text("Data"));
    }
    if (isDeviceAccepted) {
      takeAnswers(message);
    }
    body.append(answerCommands(message));

    String header = header(message);
    boolean isFinal = message.has("SyncBody/Final");
    if (failure != null) {
      // The answer that ends the session: no commands, and no request for more.
      hasEnded = true;
      isFinal = true;
    } else if (!isFinal) {
      body.append(tag("Alert", leaf("CmdID", ++commandId), leaf("Data", NEXT_MESSAGE)));
    } else if (isDeviceAccepted) {
      String limit = message.text("SyncHdr/Meta/MaxMsgSize");
      int room = limit.isEmpty() ? Integer.MAX_VALUE : Integer.parseInt(limit) - ENVELOPE_SIZE - sizeOf(header + body);
      String commands = nextCommands(room);
      body.append(commands);
      hasEnded = commands.isEmpty();
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns=\"SYNCML:SYNCML1.2\">" + header
        + tag("SyncBody", body.toString(), isFinal ? "<Final/>" : "") + "</SyncML>";
  }

  private String header(Xml message) {
    return tag("SyncHdr", leaf("VerDTD", "1.2"), leaf("VerProto", "DM/1.2"), leaf("SessionID", id),
        leaf("MsgID", messageId), tag("Target", leaf("LocURI", message.text("SyncHdr/Source/LocURI"))),
        tag("Source", leaf("LocURI", server.url()), leaf("LocName", server.identity.name)), credentials());
  }

  private String credentials() {
    if (server.provesWithBasic()) {
      String meta = meta("Format", "b64") + meta("Type", Credentials.BASIC_TYPE);
      return tag("Cred", tag("Meta", meta), leaf("Data", server.identity.basic()));
    }
    return tag("Cred", tag("Meta", digestMeta()), leaf("Data", server.identity.digest()));
  }

  // A nonce serves once: right or wrong, the credentials are answered with the next one.
  private String answerHeader(Xml message) {
    if (isDeviceAccepted) {
      return status(message, "0", "SyncHdr", "", OK);
    }
    isDeviceAccepted = message.text("SyncHdr/Cred/Data").equals(server.user.digest());
    int code = isDeviceAccepted ? AUTHENTICATED : message.has("SyncHdr/Cred") ? UNAUTHORIZED : NO_CREDENTIALS;
    if (!isDeviceAccepted && ++deviceRefusals == 2) {
      failure = "the server refused the device's credentials twice (" + code + ")";
    }
    String challenge = tag("Chal", tag("Meta", digestMeta(), meta("NextNonce", server.user.renewNonce())));
    return status(message, "0", "SyncHdr", challenge, code);
  }

  // The device's first status is that of our header. When it refuses the header, it has run none of our commands.
  private void takeVerdict(List<Xml> statuses) {
    if (statuses.isEmpty()) {
      return;
    }
    Xml verdict = statuses.get(0);
    if (verdict.has("Chal/Meta/NextNonce")) {
      server.identity.takeNonce(verdict.text("Chal/Meta/NextNonce"));
    }
    isServerAccepted = codeOf(verdict) == OK || codeOf(verdict) == AUTHENTICATED;
    // Basic credentials are the same each time, so a device that refuses them once refuses them again.
    if (!isServerAccepted && (server.provesWithBasic() || ++serverRefusals == 2)) {
      failure = String.format("the device refused the server's %scredentials (%d)",
          server.provesWithBasic() ? "Basic " : "", codeOf(verdict));
    }
    awaitsVerdict = !isServerAccepted && failure == null;
    while (!isServerAccepted && !lastSent.isEmpty()) {
      queue.addFirst(lastSent.remove(lastSent.size() - 1));
    }
    lastSent.clear();
  }

  private void takeAnswers(Xml message) {
    for (String kind : List.of("Status", "Results")) {
      for (Xml answer : message.all("SyncBody/" + kind)) {
        Command command = sentByCommandId.get(answer.text("CmdRef"));
        if (command != null) {
          answer.all("Item").forEach(command::takeItem);
          if (kind.equals("Status")) {
            command.takeStatus(codeOf(answer));
          }
        }
      }
    }
  }

  private String answerCommands(Xml message) {
    StringBuilder statuses = new StringBuilder();
    for (String kind : List.of("Alert", "Replace", "Results")) {
      for (Xml command : message.all("SyncBody/" + kind)) {
        boolean isChunk = command.has("Item/MoreData");
        if (isChunk || !kind.equals("Results")) {
          int code = !isDeviceAccepted ? UNAUTHORIZED : isChunk ? CHUNK_ACCEPTED : OK;
          statuses.append(status(message, command.text("CmdID"), kind, "", code));
        }
      }
    }
    return statuses.toString();
  }

  // As many as fit, and at least one.
  private String nextCommands(int room) {
    StringBuilder commands = new StringBuilder();
    for (Command next; (next = queue.peek()) != null;) {
      String xml = next.toXml(commandId + 1);
      if (commands.length() > 0 && sizeOf(commands + xml) > room) {
        break;
      }
      commands.append(xml);
      sentByCommandId.put(Integer.toString(++commandId), next);
      lastSent.add(queue.remove());
    }
    return commands.toString();
  }

  private String status(Xml message, String commandRef, String command, String challenge, int code) {
    return tag("Status", leaf("CmdID", ++commandId), leaf("MsgRef", message.text("SyncHdr/MsgID")),
        leaf("CmdRef", commandRef), leaf("Cmd", command), challenge, leaf("Data", code));
  }

  private static String digestMeta() {
    return meta("Format", "b64") + meta("Type", Credentials.TYPE);
  }

  private static int codeOf(Xml status) {
    return Integer.parseInt(status.text("Data"));
  }

  private static int sizeOf(String xml) {
    return xml.getBytes(UTF_8).length;
  }
}
