package com.ostrel.tyko;

import static org.junit.jupiter.api.Assertions.*;

import com.ostrel.tyko.ruk.TykoRukProxy;
import java.io.IOException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.function.IntConsumer;
import java.util.function.IntPredicate;
import java.util.function.IntSupplier;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class ConfigTest extends EngineFixture {
  @BeforeEach
  void createEngine() {
    create();
  }

  @Test
  void eachSetterChangesItsOwnSettingAndNoOther() throws ReflectiveOperationException {
    Map<Method, Object> expected = readAll();
    assertEquals(24, expected.size());
    for (Method getter : new HashMap<>(expected).keySet()) {
      Object old = expected.get(getter);
      Object changed = old instanceof Boolean ? !(Boolean) old
          : old instanceof Integer            ? (Integer) old + 1
                                              : "é" + getter.getName();
      ConfigProxy.class.getMethod("s" + getter.getName().substring(1), getter.getReturnType()).invoke(config, changed);
      expected.put(getter, changed);
      assertEquals(expected, readAll(), getter.getName());
    }
    config.setDmProxy(null);
    assertNull(config.getDmProxy());
  }

  private Map<Method, Object> readAll() throws ReflectiveOperationException {
    Map<Method, Object> values = new HashMap<>();
    for (Method method : ConfigProxy.class.getDeclaredMethods()) {
      if (method.getName().startsWith("get") && method.getParameterCount() == 0) {
        values.put(method, method.invoke(config));
      }
    }
    return values;
  }

  @Test
  void theStartFreezesWhatShapesASession() throws IOException {
    config.setPkgURLisAlwaysDD();
    config.setIgnoreMissingETag();
    config.setIsDMAccNameOptional(true);
    config.setIsUsingSavoServer(true, "x");
    start();

    assertEquals("25856", assertThrows(TykoException.class, () -> config.setMaxMsgSize(9000)).getMessage());
    assertEquals(3000, config.getMaxMsgSize());
    assertThrowsCode(ResultCode.INVALID_STATE, config::setPkgURLisAlwaysDD);
    assertThrowsCode(ResultCode.INVALID_STATE, () -> config.setIsUsingSavoServer(true, "x"));
    assertFalse(config.setNotificationVerificationMode(3));

    config.setDlHttpAuthentication(ConfigProxy.AUTH_BASIC, null, null);
    assertThrowsCode(0x6103, () -> config.setDlProxyAuthentication(2, "user", "password"));
    TykoRukProxy alternativeDownloads = new TykoRukProxy();
    assertEquals(ResultCode.OK, alternativeDownloads.create());
    alternativeDownloads.destroy();
  }

  /** A setting with a range, and how its setter reports a refusal: by INVALID_INPUT, or by its false result. */
  static final class Ranged {
    final String name;
    final IntPredicate set;
    final IntSupplier get;
    final int initial, least, most;

    Ranged(String name, IntPredicate set, IntSupplier get, int initial, int least, int most) {
      this.name = name;
      this.set = set;
      this.get = get;
      this.initial = initial;
      this.least = least;
      this.most = most;
    }
  }

  static IntPredicate throwing(IntConsumer setter) {
    return value -> {
      try {
        setter.accept(value);
        return true;
      } catch (TykoException e) {
        assertEquals(ResultCode.INVALID_INPUT, e.code());
        return false;
      }
    };
  }

  @Test
  void aSizeCountOrModeOutOfRangeIsRefusedAndTheValueInForceStays() {
    Ranged[] settings = {
        new Ranged("MaxMsgSize", throwing(config::setMaxMsgSize), config::getMaxMsgSize, 3000, 160, 1048576),
        new Ranged("MaxObjSize", throwing(config::setMaxObjSize), config::getMaxObjSize, 100000, 1, 16777216),
        new Ranged("MaxNetRetries", throwing(config::setMaxNetRetries), config::getMaxNetRetries, 3, 0, 100),
        new Ranged("NotificationVerificationMode", config::setNotificationVerificationMode,
            config::getNotificationVerificationMode, 2, 0, 3),
        new Ranged("DmAccConfiguration",
            throwing(version -> config.setDmAccConfiguration(version, "./DMAcc", true, false)),
            () -> config.getDmAccConfiguration(null), ConfigProxy.DM_1_2, ConfigProxy.DM_1_1_2, ConfigProxy.DM_1_2),
        new Ranged("SessionEnableMode", throwing(engine::setSessionEnableMode), engine::getSessionEnableMode,
            TykoProxy.ENABLE_ALL, TykoProxy.ENABLE_ALL, TykoProxy.ENABLE_NONE),
    };
    for (Ranged s : settings) {
      for (int refused : new int[] {s.least - 1, s.most + 1, Integer.MIN_VALUE, Integer.MAX_VALUE}) {
        assertFalse(s.set.test(refused), s.name + " " + refused);
        assertEquals(s.initial, s.get.getAsInt(), s.name + " " + refused);
      }
      for (int taken : new int[] {s.least, s.most, s.initial}) {
        assertTrue(s.set.test(taken), s.name + " " + taken);
        assertEquals(taken, s.get.getAsInt(), s.name);
      }
    }
    Login[] logins = {config::setDmHttpAuthentication, config::setDlHttpAuthentication,
        config::setDmProxyAuthentication, config::setDlProxyAuthentication};
    for (Login login : logins) {
      login.set(ConfigProxy.AUTH_BASIC, "user", "password");
      for (int refused : new int[] {ConfigProxy.AUTH_NONE - 1, 3, Integer.MIN_VALUE, Integer.MAX_VALUE}) {
        assertThrowsCode(ResultCode.INVALID_INPUT, () -> login.set(refused, "user", "password"));
      }
    }
  }

  interface Login {
    void set(int level, String userName, String password);
  }

  /** The guide's table of settings names each setter as the header spells it, and as ConfigProxy does or "none". */
  @Test
  void theGuidesSettingsTableNamesEachSetterInCAndInJava() throws IOException {
    Path sources = Path.of(System.getProperty("tyko.sources"));
    Set<String> inHeader = new TreeSet<>();
    Matcher declared = Pattern.compile("TYKO_API \\w+ TYKO_Config_((?:set|disable)\\w*)\\(")
                           .matcher(Files.readString(sources.resolve("include/tyko/config.h")));
    while (declared.find()) {
      inHeader.add(declared.group(1));
    }
    Set<String> inJava = new TreeSet<>();
    for (Method method : ConfigProxy.class.getDeclaredMethods()) {
      if (Modifier.isPublic(method.getModifiers()) && method.getName().startsWith("set")) {
        inJava.add(method.getName());
      }
    }

    String guide = Files.readString(sources.resolve("docs/integration.md"));
    int start = guide.indexOf("| Setter | In Java |");
    assertTrue(start >= 0, "the table has no column for Java");
    Set<String> rowsOfC = new TreeSet<>();
    Set<String> rowsOfJava = new TreeSet<>();
    for (String row : guide.substring(start, guide.indexOf("\n\n", start)).split("\n")) {
      String[] cells = row.split(" \\| ");
      if (!row.startsWith("| `")) {
        continue;
      }
      List<String> c = namesIn(cells[0]);
      List<String> java = namesIn(cells[1]);
      if (java.isEmpty()) {
        assertEquals("none", cells[1], row);
      } else {
        assertEquals(c.size(), java.size(), row);
      }
      rowsOfC.addAll(c);
      rowsOfJava.addAll(java);
    }
    assertEquals(inHeader, rowsOfC);
    assertEquals(inJava, rowsOfJava);
  }

  private static List<String> namesIn(String cell) {
    List<String> names = new ArrayList<>();
    for (Matcher name = Pattern.compile("`(\\w+)`").matcher(cell); name.find();) {
      names.add(name.group(1));
    }
    return names;
  }

  static class Partial {
    String dm12root;
    boolean updateInactiveDMAccount;
  }

  @Test
  void theAccountConfigurationFillsWhateverFieldsThereAre() {
    assertThrowsCode(ResultCode.INVALID_INPUT, () -> config.setDmAccConfiguration(2, "./SyncML/DMAcc", false, false));
    config.setDmAccConfiguration(ConfigProxy.DM_1_1_2, "./Accounts", false, true);

    ConfigProxy.DmAccConfiguration whole = new ConfigProxy.DmAccConfiguration();
    assertEquals(1, config.getDmAccConfiguration(whole));
    assertEquals("./Accounts", whole.dm12root);
    assertFalse(whole.isExclusive);
    assertTrue(whole.updateInactiveDMAccount);

    Partial partial = new Partial();
    assertEquals(1, config.getDmAccConfiguration(partial));
    assertEquals("./Accounts", partial.dm12root);
    assertFalse(partial.updateInactiveDMAccount);

    assertEquals(1, config.getDmAccConfiguration(new Object()));
    assertEquals(1, config.getDmAccConfiguration(null));
  }
}
