package com.ostrel.tyko;

/** The settings of one {@link Tyko}: once it is closed, a getter throws an {@link IllegalStateException}. */
final class GuardedConfig extends ConfigProxy {
  private final Lifetime lifetime;

  GuardedConfig(Lifetime lifetime) {
    this.lifetime = lifetime;
  }

  @Override
  public int getMaxMsgSize() {
    lifetime.check();
    return super.getMaxMsgSize();
  }

  @Override
  public int getMaxObjSize() {
    lifetime.check();
    return super.getMaxObjSize();
  }

  @Override
  public boolean getEncodeWBXMLMsg() {
    lifetime.check();
    return super.getEncodeWBXMLMsg();
  }

  @Override
  public boolean getB64EncodeBinDataOverWBXML() {
    lifetime.check();
    return super.getB64EncodeBinDataOverWBXML();
  }

  @Override
  public boolean getTndsEnabled() {
    lifetime.check();
    return super.getTndsEnabled();
  }

  @Override
  public boolean getSessionIDAsDec() {
    lifetime.check();
    return super.getSessionIDAsDec();
  }

  @Override
  public boolean getAbortIfClientCommandFailed() {
    lifetime.check();
    return super.getAbortIfClientCommandFailed();
  }

  @Override
  public boolean getAllowChallengeWithPkg1() {
    lifetime.check();
    return super.getAllowChallengeWithPkg1();
  }

  @Override
  public boolean getIsClientNoncePerMessage() {
    lifetime.check();
    return super.getIsClientNoncePerMessage();
  }

  @Override
  public boolean getIsServerNoncePerMessage() {
    lifetime.check();
    return super.getIsServerNoncePerMessage();
  }

  @Override
  public boolean get202statusCodeNotSupportedByServer() {
    lifetime.check();
    return super.get202statusCodeNotSupportedByServer();
  }

  @Override
  public int getDmAccConfiguration(Object configuration) {
    lifetime.check();
    return super.getDmAccConfiguration(configuration);
  }

  @Override
  public boolean getDMAccSingle() {
    lifetime.check();
    return super.getDMAccSingle();
  }

  @Override
  public boolean getAllowBootstrapOverwriteAccount() {
    lifetime.check();
    return super.getAllowBootstrapOverwriteAccount();
  }

  @Override
  public boolean getSwapCpPeers() {
    lifetime.check();
    return super.getSwapCpPeers();
  }

  @Override
  public int getNotificationVerificationMode() {
    lifetime.check();
    return super.getNotificationVerificationMode();
  }

  @Override
  public boolean getDDVersionCheck() {
    lifetime.check();
    return super.getDDVersionCheck();
  }

  @Override
  public boolean getIfRangeInsteadOfIfMatch() {
    lifetime.check();
    return super.getIfRangeInsteadOfIfMatch();
  }

  @Override
  public boolean getIsOMADLAbsoluteURL() {
    lifetime.check();
    return super.getIsOMADLAbsoluteURL();
  }

  @Override
  public boolean getInstallNotifySuccessOnly() {
    lifetime.check();
    return super.getInstallNotifySuccessOnly();
  }

  @Override
  public int getMaxNetRetries() {
    lifetime.check();
    return super.getMaxNetRetries();
  }

  @Override
  public String getDmUserAgentName() {
    lifetime.check();
    return super.getDmUserAgentName();
  }

  @Override
  public String getDmProxy() {
    lifetime.check();
    return super.getDmProxy();
  }

  @Override
  public String getDlUserAgentName() {
    lifetime.check();
    return super.getDlUserAgentName();
  }

  @Override
  public String getDlProxy() {
    lifetime.check();
    return super.getDlProxy();
  }
}
