import com.ostrel.tyko.example.server.Command;
import com.ostrel.tyko.example.server.DmServer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;

/**
 * Starts the current folder's native host twice on a copy of the given tree: each run must find what the last stored.
 * Further arguments are the command of an emulator that runs the host.
 */
public final class ManageNativeHost {
  public static void main(String[] arguments) throws Exception {
    Files.copy(Path.of(arguments[0]), Path.of("tree.xml"), StandardCopyOption.REPLACE_EXISTING);
    try (DmServer server = new DmServer()) {
      server.queue(Command.replace("./Apn", "fast.example.net"));
      for (int start = 1; start <= 2; ++start) {
        server.queue(Command.get("./Starts"));
        List<String> command = new ArrayList<>(List.of(arguments).subList(1, arguments.length));
        command.addAll(List.of("./native_host", server.url()));
        Process host = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(host.getInputStream().readAllBytes());
        System.out.print(output);
        if (host.waitFor() != 0 || !server.session().isAuthenticated() || !output.contains("start number " + start)
            || !output.contains("./Apn is fast.example.net")) {
          throw new AssertionError("Run " + start + " went wrong");
        }
      }
    }
  }
}
