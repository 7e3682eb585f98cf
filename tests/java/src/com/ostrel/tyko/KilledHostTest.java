package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.example.Factory;
import java.io.IOException;
import java.nio.file.Path;
import java.util.Random;
import java.util.concurrent.locks.LockSupport;
import org.junit.jupiter.api.Test;

class KilledHostTest extends EngineFixture {
  private static final int KILLS = 20, LEAVES = 4, DIGITS = 100_000;

  /** A device in a process of its own, which writes the next number into every leaf and saves, again and again. */
  static final class Saver {
    public static void main(String[] arguments) {
      Path folder = Path.of(arguments[0]);
      Tyko.Services services = new Tyko.Services(folder);
      services.storage = new PLStorageProxy(folder) {
        @Override
        protected int close(PLFile file, boolean commit) throws IOException {
          System.out.println("committing");
          return super.close(file, commit);
        }
      };
      Tyko tyko = new Tyko(services, new TykoListener() {});
      tyko.start();
      // The output fails only if the test has died.
      for (int number = numberIn(tyko.tree(), 0) + 1; !System.out.checkError(); number++) {
        for (int leaf = 0; leaf < LEAVES; leaf++) {
          tyko.tree().replaceStringValue("./Ext/" + leaf, padded(number));
        }
        TykoException.check(tyko.tree().writeToPersistentStorage());
        System.out.println("saved " + number);
      }
      System.exit(1);
    }
  }

  // Long enough for a kill to fall inside the write.
  private static String padded(int number) {
    return "0".repeat(DIGITS) + number;
  }

  private static int numberIn(TykoTreeProxy tree, int leaf) {
    return Integer.parseInt(tree.getStringValue("./Ext/" + leaf));
  }

  @Test
  void aHostKilledWhileItSavesStartsAgainWithAWholeTree() throws IOException {
    start();
    for (int leaf = 0; leaf < LEAVES; leaf++) {
      Factory.addText(tree, "./Ext/" + leaf, padded(0));
    }
    Random random = new Random();
    for (int kill = 0; kill < KILLS; kill++) {
      tyko.close();
      int saved;
      try (Program device = Program.java(Saver.class, folder.toString())) {
        saved = Integer.parseInt(device.awaitLog("saved ").substring("saved ".length()));
        device.awaitLog("committing");
        // Up to 1 microsecond the first time and 30 milliseconds the last, which suits a disk of any speed.
        LockSupport.parkNanos(random.nextInt((int) (1000 * Math.pow(30_000, kill / (KILLS - 1.0)))));
      }
      restart();
      assertTrue(numberIn(tree, 0) >= saved);
      for (int leaf = 1; leaf < LEAVES; leaf++) {
        assertEquals(numberIn(tree, 0), numberIn(tree, leaf));
      }
    }
  }
}
