import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/**
 * {@code TryTheExamples PREFIX TREE SNIPPET EMULATOR...}: starts the demo's DM server on its own, on a free port, and
 * runs against it the current folder's native host on a copy of TREE, as the integration guide has it, and the
 * README's snippet (SNIPPET, or "none" where the installed library cannot load in this JVM) on the factory tree that
 * the server wrote, with the jar and the library installed under PREFIX. Each must complete, and the server must have
 * seen each session end authenticated. The server is stopped at the end.
 */
public final class TryTheExamples {
  private static final String SERVER = "com.ostrel.tyko.example.server.Serve";

  public static void main(String[] arguments) throws Exception {
    Path prefix = Path.of(arguments[0]);
    String snippet = arguments[2];
    List<String> emulator = List.of(arguments).subList(3, arguments.length);
    String java = ProcessHandle.current().info().command().orElse("java");

    Process server = new ProcessBuilder(java, "-cp", System.getProperty("java.class.path"), SERVER, "0", "served.xml")
                         .redirectError(ProcessBuilder.Redirect.INHERIT)
                         .start();
    try (BufferedReader said = new BufferedReader(new InputStreamReader(server.getInputStream()))) {
      String url = line(said).replaceFirst("^A DM server at (\\S+),.*$", "$1");
      Path tree = Path.of(line(said).replaceFirst("^A factory tree with an account for it: ", ""));

      Files.copy(Path.of(arguments[1]), Path.of("tree.xml"), StandardCopyOption.REPLACE_EXISTING);
      List<String> nativeHost = new ArrayList<>(emulator);
      nativeHost.addAll(List.of("./native_host", url));
      run("The native host", nativeHost, "The session is complete");
      expectSession(said, "Native host");

      if (!snippet.equals("none")) {
        Path folder = Path.of("snippet"); // a new device: an earlier run's tree names an earlier server
        if (Files.exists(folder)) {
          try (Stream<Path> files = Files.walk(folder)) {
            files.sorted(Comparator.reverseOrder()).forEach(file -> file.toFile().delete());
          }
        }
        run("The README's snippet",
            List.of(java, "-Djava.library.path=" + prefix.resolve("lib"), "-cp",
                prefix.resolve("share/java/tyko-host.jar").toString(), snippet, folder.toString(), tree.toString()),
            "DM session COMPLETED");
        expectSession(said, "Demo handset");
      }
    } finally {
      server.destroy();
      server.waitFor();
    }
  }

  private static void run(String who, List<String> command, String completion) throws Exception {
    Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
    String output = new String(process.getInputStream().readAllBytes());
    System.out.print(output);
    if (process.waitFor() != 0 || !output.contains(completion)) {
      throw new AssertionError(who + " did not complete its session");
    }
  }

  // The server tells of a session once it has sent its last answer, which may be after the device is done.
  private static void expectSession(BufferedReader said, String model) throws IOException {
    String session = line(said);
    if (!session.contains("both sides authenticated") || !session.endsWith("200 " + model)) {
      throw new AssertionError("The server saw another session: " + session);
    }
  }

  private static String line(BufferedReader said) throws IOException {
    String line = said.readLine();
    if (line == null) {
      throw new AssertionError("The server stopped");
    }
    System.out.println("server: " + line);
    return line;
  }
}
