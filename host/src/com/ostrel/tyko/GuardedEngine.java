package com.ostrel.tyko;

/** The engine of one {@link Tyko}: once it is closed, a getter throws an {@link IllegalStateException}. */
final class GuardedEngine extends TykoProxy {
  private final Lifetime lifetime;

  GuardedEngine(TykoListener listener, Lifetime lifetime) {
    super(listener);
    this.lifetime = lifetime;
  }

  @Override
  public boolean isIdle() {
    lifetime.check();
    return super.isIdle();
  }

  @Override
  public String getCurrentAccount() {
    lifetime.check();
    return super.getCurrentAccount();
  }

  @Override
  public int getSessionEnableMode() {
    lifetime.check();
    return super.getSessionEnableMode();
  }
}
