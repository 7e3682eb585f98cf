import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.DmServer;
import com.ostrel.tyko.example.server.Serve;
import com.ostrel.tyko.example.server.Session;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;

/**
 * Starts the current folder's native host twice on a copy of the given tree: each run must find what the last stored.
 * A third run meets a server that proves itself with a weaker type than the tree names for it, and must refuse it
 * before any of its commands runs; the server then gives the session up and tells of it. Further arguments are the
 * command of an emulator that runs the host.
 */
public final class ManageNativeHost {
  public static void main(String[] arguments) throws Exception {
    Files.copy(Path.of(arguments[0]), Path.of("tree.xml"), StandardCopyOption.REPLACE_EXISTING);
    try (DmServer server = new DmServer()) {
      server.queue(Command.replace("./Apn", "fast.example.net"));
      for (int start = 1; start <= 2; ++start) {
        server.queue(Command.get("./Starts"));
        Process host = start(arguments, server);
        String output = outputOf(host);
        if (host.waitFor() != 0 || !server.session().isAuthenticated() || !output.contains("start number " + start)
            || !output.contains("./Apn is fast.example.net")) {
          throw new AssertionError("Run " + start + " went wrong");
        }
      }

      BlockingQueue<Session> ended = new LinkedBlockingQueue<>();
      server.onSessionEnd(ended::add);
      server.proveWithBasic();
      Command weak = Command.replace("./Apn", "weak.example.net");
      server.queue(weak);
      Process host = start(arguments, server);
      String output = outputOf(host);
      if (host.waitFor() == 0 || server.session().isAuthenticated()
          || !output.contains("Could not complete the session: 0x6011")
          || Files.readString(Path.of("tree.xml")).contains("weak.example.net")) {
        throw new AssertionError("The host took a server that proved itself with Basic where its tree names DIGEST");
      }
      // The server hears the refusal, and tells of the session that it gives up.
      String told = Serve.describe(ended.take(), weak);
      System.out.println("server: " + told);
      if (!told.endsWith(", given up: the device refused the server's Basic credentials (401)")) {
        throw new AssertionError("The server told of the refused session as: " + told);
      }
    }
  }

  private static Process start(String[] arguments, DmServer server) throws Exception {
    List<String> command = new ArrayList<>(List.of(arguments).subList(1, arguments.length));
    command.addAll(List.of("./native_host", server.url()));
    return new ProcessBuilder(command).redirectErrorStream(true).start();
  }

  private static String outputOf(Process host) throws Exception {
    String output = new String(host.getInputStream().readAllBytes());
    System.out.print(output);
    return output;
  }
}
