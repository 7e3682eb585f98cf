package com.ostrel.tyko;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.ServerSocket;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;

/** A child process, whose output a test can wait for. It is killed when it is closed, or after a minute. */
class Program implements AutoCloseable {
  private final Process process;
  private final BufferedReader log;

  Program(String... command) throws IOException {
    process = new ProcessBuilder(command).redirectErrorStream(true).start();
    log = new BufferedReader(new InputStreamReader(process.getInputStream()));
    // A test's time-out cannot interrupt a read from the pipe.
    CompletableFuture.delayedExecutor(1, TimeUnit.MINUTES).execute(process.toHandle()::destroyForcibly);
  }

  /** Runs the class in another JVM like this one. */
  static Program java(Class<?> main, String... arguments) throws IOException {
    return javaWith(List.of(), main, arguments);
  }

  /** The same, with the jars ahead of this JVM's class path, so that their classes take the place of its own. */
  static Program javaWith(List<String> firstJars, Class<?> main, String... arguments) throws IOException {
    List<String> classPath = new ArrayList<>(firstJars);
    classPath.add(System.getProperty("java.class.path"));
    List<String> command = jdkTool("java");
    command.addAll(List.of("-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-XX:-UsePerfData", "-cp",
        String.join(File.pathSeparator, classPath), "-Djava.library.path=" + System.getProperty("java.library.path")));
    launchMechanism().ifPresent(mechanism -> command.add("-Djdk.lang.Process.launchMechanism=" + mechanism));
    command.add(main.getName());
    command.addAll(List.of(arguments));
    return new Program(command.toArray(new String[0]));
  }

  /** The command that starts a program of this JVM's own JDK: under the emulator that runs this JVM, if any. */
  static List<String> jdkTool(String name) {
    List<String> command = new ArrayList<>();
    Optional.ofNullable(System.getProperty("tyko.emulator")).ifPresent(command::add);
    command.add(Path.of(System.getProperty("java.home"), "bin", name).toString());
    return command;
  }

  private static Optional<String> launchMechanism() {
    return Optional.ofNullable(System.getProperty("jdk.lang.Process.launchMechanism"));
  }

  /** A port on which nothing listens just now. */
  static int freePort() throws IOException {
    try (ServerSocket probe = new ServerSocket(0)) {
      return probe.getLocalPort();
    }
  }

  /** Reads the output up to the next line that holds the text, and returns that line. */
  final String awaitLog(String text) throws IOException {
    StringBuilder passed = new StringBuilder();
    for (String line; (line = log.readLine()) != null; passed.append(line).append('\n')) {
      if (line.contains(text)) {
        return line;
      }
    }
    throw new IOException("The program ended before it wrote " + text + ":\n" + passed);
  }

  /** The remaining lines of the output, up to the program's end. */
  final List<String> lines() {
    return List.of(log.lines().toArray(String[] ::new));
  }

  /** With SIGKILL, so nothing of the program runs any more. */
  @Override
  public final void close() {
    process.destroyForcibly().onExit().join();
  }
}
