package com.ostrel.tyko;

import static java.util.stream.Collectors.toCollection;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.ostrel.tyko.comm.CommConnProxy;
import com.ostrel.tyko.ruk.TykoRukProxy;
import java.io.IOException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/** The dynamic section of libtyko.so, as binutils read it. */
class ExportsTest {
  private static final String LIBRARY = System.getProperty("java.library.path") + "/libtyko.so";

  @Test
  void exportsTheNativesAndTheCApiAndNothingElse() throws IOException {
    Set<String> expected = natives();
    assertEquals(135, expected.size());
    expected.addAll(List.of("JNI_OnLoad", "JNI_OnUnload"));
    expected.addAll(cApi());
    Set<String> exported = find("(?m)^(\\S+) ", output("nm", "--dynamic", "--defined-only", "--portability", LIBRARY));
    assertEquals(Set.of(), without(expected, exported), "missing");
    assertEquals(Set.of(), without(exported, expected), "not declared");
  }

  @Test
  void needsOnlyTheLanguageRuntime() throws IOException {
    Set<String> needed = find("NEEDED.*\\[(.*)\\]", output("readelf", "--dynamic", LIBRARY));
    assertTrue(needed.contains("libc.so.6"), needed::toString);
    needed.removeIf(name -> name.matches("(libc|libm|libpthread|libgcc_s|libstdc\\+\\+|ld-linux.*)\\.so\\.\\d+"));
    // A sanitized library needs the sanitizer's runtime, which is then preloaded into this JVM.
    needed.removeAll(preloadedSanitizers());
    assertEquals(Set.of(), needed);
  }

  private static Set<String> preloadedSanitizers() {
    Set<String> names = new TreeSet<>();
    for (String file : System.getenv().getOrDefault("LD_PRELOAD", "").split("[: ]")) {
      String name = file.isEmpty() ? "" : Path.of(file).getFileName().toString();
      if (name.matches("libclang_rt\\.\\w+-\\w+\\.so")) {
        names.add(name);
      }
    }
    return names;
  }

  private static Set<String> natives() {
    Set<String> symbols = new TreeSet<>();
    for (Class<?> type : List.of(PLProxy.class, PLStorageProxy.class, PLRegistryProxy.class, PLDlpkgProxy.class,
             CommConnProxy.class, MmiProxy.class, SessionStateNotifier.class, ConfigProxy.class, TykoProxy.class,
             TykoTreeProxy.class, TykoRukProxy.class)) {
      for (Method method : type.getDeclaredMethods()) {
        if (Modifier.isNative(method.getModifiers())) {
          symbols.add("Java_" + type.getName().replace('.', '_') + "_" + method.getName().replace("_", "_1"));
        }
      }
    }
    return symbols;
  }

  private static Set<String> cApi() throws IOException {
    Set<String> names = new TreeSet<>();
    Path folder = Path.of(System.getProperty("tyko.sources"), "include/tyko");
    try (DirectoryStream<Path> headers = Files.newDirectoryStream(folder, "*.h")) {
      for (Path header : headers) {
        names.addAll(find("(?m)^TYKO_API [^(]*?(\\w+)\\(", Files.readString(header)));
      }
    }
    return names;
  }

  private static String output(String... command) throws IOException {
    try (Program program = new Program(command)) {
      return String.join("\n", program.lines());
    }
  }

  private static Set<String> find(String pattern, String text) {
    return Pattern.compile(pattern)
        .matcher(text)
        .results()
        .map(match -> match.group(1))
        .collect(toCollection(TreeSet::new));
  }

  private static Set<String> without(Set<String> names, Set<String> others) {
    Set<String> rest = new TreeSet<>(names);
    rest.removeAll(others);
    return rest;
  }
}
