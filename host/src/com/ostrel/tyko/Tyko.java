package com.ostrel.tyko;

import com.ostrel.tyko.comm.CommConnProxy;
import java.io.IOException;
import java.nio.file.Path;
import java.util.Objects;

/**
 * The engine with its host thread and platform services. A process can have one at a time.
 *
 * <pre>{@code
 * try (Tyko tyko = new Tyko(folder, listener)) {
 *   tyko.config().setMaxMsgSize(8000);
 *   tyko.start(factoryTree);
 *   tyko.tree().setExecHandler("./Device/Reboot", (data, correlator) -> reboot());
 *   tyko.engine().triggerDMSession(null, null, null, event -> show(event));
 *   ...
 * }
 * }</pre>
 *
 * <p>One thread at a time starts and closes it, and no other thread calls the engine while it is being closed. Once it
 * is closed, every call of its engine and its tree, and every getter of its settings, throws an {@link
 * IllegalStateException}; a setter throws {@link ResultCode#INVALID_STATE}, as it does from the start on.
 */
public final class Tyko implements AutoCloseable {
  /** The platform services. Put a subclass in the place of one to change how it works. */
  public static final class Services {
    public PLStorageProxy storage;
    public PLRegistryProxy registry;
    public PLDlpkgProxy packages;
    public CommConnProxy connections;

    /** Keeps everything below the folder, which is made when it is first needed. */
    public Services(Path folder) {
      storage = new PLStorageProxy(folder);
      registry = new PLRegistryProxy(folder);
      packages = new PLDlpkgProxy(folder.resolve("packages"));
      connections = new CommConnProxy();
    }
  }

  private final TykoListener listener;
  private final PLStorageProxy storage;
  private final PLRegistryProxy registry;
  private final PLDlpkgProxy packages;
  private final CommConnProxy connections;
  private final MmiProxy screens;
  private final TykoProxy engine;
  private final HostThread hostThread;
  private final SessionStateNotifier notifier = new SessionStateNotifier(this::onSessionEvent);
  private final Lifetime lifetime = new Lifetime();
  private final ConfigProxy config = new GuardedConfig(lifetime);
  private final TykoTreeProxy tree = new GuardedTree(lifetime);
  private boolean started;
  private boolean closed;

  public Tyko(Path folder, TykoListener listener) {
    this(new Services(folder), listener);
  }

  /**
   * Creates the engine. Throws {@link ResultCode#INVALID_CALL} when there is one, and leaves that one alone.
   *
   * @throws NullPointerException without a listener: the engine's reports would go nowhere
   */
  public Tyko(Services services, TykoListener listener) {
    this.listener = Objects.requireNonNull(listener, "listener");
    storage = services.storage;
    registry = services.registry;
    packages = services.packages;
    connections = services.connections;
    screens = new MmiProxy(listener);
    engine = new GuardedEngine(listener, lifetime, connections::cancelling);
    hostThread = new HostThread(engine::run);

    TykoException.check(engine._create(hostThread));
    // Errors and warnings only, until the application asks for more.
    engine.setDefaultLogLevel(TykoProxy.LOG_WARNING);
    try {
      registerServices();
    } catch (RuntimeException e) {
      engine._destroy();
      throw e;
    }
  }

  public ConfigProxy config() {
    return config;
  }

  public TykoTreeProxy tree() {
    return tree;
  }

  public TykoProxy engine() {
    return engine;
  }

  /** Where a download stores its object. */
  public Path packageFile() {
    return packages.packageFile();
  }

  /**
   * Starts from the stored tree. Throws {@link ResultCode#STORAGE_OPEN_FAILED} when there is none, and {@link
   * ResultCode#INVALID_INPUT} when it does not load, with a cause that names the file.
   */
  public void start() {
    startEngine();
    hostThread.start();
  }

  /**
   * Starts from the stored tree, or, on a device that has none yet, from this tree file, which is stored once it has
   * loaded. A tree that does not load throws {@link ResultCode#INVALID_INPUT}, with a cause that says whether that was
   * the stored tree file or this one, and is not stored.
   *
   * @throws IOException when the loaded tree could not be stored; the engine runs all the same
   */
  public void start(byte[] factoryTree) throws IOException {
    storage.offerFactoryTree(factoryTree.clone());
    try {
      startEngine();
      storage.keepFactoryTree();
    } finally {
      storage.offerFactoryTree(null);
      if (started) {
        hostThread.start();
      }
    }
  }

  private void startEngine() {
    if (started || closed) {
      throw new IllegalStateException("The engine starts once");
    }
    storage.forgetTreeRead();
    int result = engine.start();
    // Reading the tree is the last step of a start, so a tree read before a failure is the tree that failed. The log
    // says where the tree breaks, but not which tree, and a stored tree is read in place of the factory tree.
    if (result != ResultCode.OK && storage.treeRead() != null) {
      throw new TykoException(result, new IOException(storage.treeRead() + " does not load"));
    }
    TykoException.check(result);
    started = true;
  }

  /**
   * Aborts the running sessions, stores the tree and frees the engine. It waits for the host thread, so no listener or
   * handler may call it.
   *
   * @throws TykoException when the tree could not be stored; the engine is freed all the same
   */
  @Override
  public void close() {
    if (hostThread.isCurrent()) {
      throw new IllegalStateException("The host thread cannot wait for itself");
    }
    if (closed) {
      return;
    }
    closed = true;
    // Otherwise a silent server would keep the engine locked until its time-out.
    connections.breakAll();
    // An engine that stops while idle does not store its tree.
    int stored = started ? tree.writeToPersistentStorage() : ResultCode.OK;
    hostThread.start();
    engine.stop();
    hostThread.quit();
    lifetime.end();
    screens.forgetScreen();
    engine._destroy();
    releaseServices();
    TykoException.check(stored);
  }

  private void registerServices() {
    TykoException.check(notifier.initInstance());
    storage.initInstance();
    registry.initInstance();
    packages.register(storage);
    connections.register();
    screens.initNative();
    tree.initInstance();
    engine.registerCP();
  }

  private void releaseServices() {
    tree.terminate();
    screens.destroy();
    connections.destroyInstance();
    packages.terminate();
    packages.closeFile();
    registry.terminate();
    storage.terminate();
    notifier.terminate();
  }

  private void onSessionEvent(SessionEvent event) {
    if (event.isEnd() && event.type == SessionEvent.Type.DM) {
      screens.forgetScreen();
    } else if (event.isEnd() && event.type == SessionEvent.Type.DOWNLOAD) {
      packages.closeFile();
    }
    try {
      listener.onSessionEvent(event);
    } finally {
      if (event.initiator != null) {
        event.initiator.onSessionEvent(event);
      }
    }
  }
}
