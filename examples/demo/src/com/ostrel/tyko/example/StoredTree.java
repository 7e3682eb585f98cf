package com.ostrel.tyko.example;

import com.ostrel.tyko.PLStorageProxy;
import com.ostrel.tyko.example.server.Xml;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import java.util.TreeMap;

/** Reads the tree file without the engine, to see what is really on the disk. */
public final class StoredTree {
  private StoredTree() {}

  /** The values by path. A binary one is in base64. */
  public static Map<String, String> leaves(Path folder) throws IOException {
    Map<String, String> leaves = new TreeMap<>();
    try (InputStream file = Files.newInputStream(folder.resolve(PLStorageProxy.TREE_FILE))) {
      collect(Xml.parse(file), "", leaves);
    }
    return leaves;
  }

  private static void collect(Xml node, String prefix, Map<String, String> leaves) {
    node.all("leaf").forEach(leaf -> leaves.put(prefix + leaf.text("name"), leaf.text("value")));
    node.all("node").forEach(child -> collect(child, prefix + child.text("name") + "/", leaves));
  }
}
