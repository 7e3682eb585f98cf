#include <algorithm>

#include "engine_fixture.h"
#include "tyko/bootstrap.h"
#include "tyko/log.h"
#include "tyko_comm.h"

namespace tyko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using ConfigTest = EngineTest;

struct Setting {
  const char* name;
  TYKO_Error (*set)(int32_t);
  int32_t (*get)();
  int32_t initial;
  bool isFrozen;
  int32_t least = INT32_MIN, most = INT32_MAX;

  // A value that this setting takes.
  int32_t within(int32_t inValue) const { return std::clamp(inValue, least, most); }
};

#define SETTING(name, initial, isFrozen) \
  Setting { #name, TYKO_Config_set##name, TYKO_Config_get##name, initial, isFrozen }
#define RANGED(name, initial, isFrozen, least, most) \
  Setting { #name, TYKO_Config_set##name, TYKO_Config_get##name, initial, isFrozen, least, most }

// The ranges as the header gives them.
#define MAX_MSG_SIZE RANGED(MaxMsgSize, 3000, true, TYKO_CONFIG_MIN_MSG_SIZE, TYKO_CONFIG_MAX_MSG_SIZE)
#define MAX_OBJ_SIZE RANGED(MaxObjSize, 100000, true, TYKO_CONFIG_MIN_OBJ_SIZE, TYKO_CONFIG_MAX_OBJ_SIZE)
#define MAX_NET_RETRIES RANGED(MaxNetRetries, 3, true, 0, TYKO_CONFIG_MAX_NET_RETRIES)
#define ALTERNATIVE_DL RANGED(AlternativeDL, 0, false, 0, 1)
#define NOTIFICATION_MODE                                                                                              \
  RANGED(NotificationVerificationMode, TYKO_NOTIFICATION_VERIFY_KEEP_ZERO_NONCE, true, TYKO_NOTIFICATION_VERIFY_NEVER, \
         TYKO_NOTIFICATION_VERIFY_STRICT)

const Setting kSettings[] = {
    SETTING(EncodeWBXMLMsg, 1, true),
    MAX_NET_RETRIES,
    ALTERNATIVE_DL,
    SETTING(IfRangeInsteadOfIfMatch, 0, true),
    MAX_MSG_SIZE,
    MAX_OBJ_SIZE,
    SETTING(TndsEnabled, 1, true),
    SETTING(DMAccSingle, 0, true),
    SETTING(AllowBootstrapOverwriteAccount, 0, false),
    SETTING(SwapCpPeers, 0, true),
    SETTING(AbortIfClientCommandFailed, 0, true),
    SETTING(IsClientNoncePerMessage, 1, true),
    SETTING(IsServerNoncePerMessage, 1, true),
    SETTING(B64EncodeBinDataOverWBXML, 0, true),
    SETTING(AllowChallengeWithPkg1, 0, true),
    SETTING(SessionIDAsDec, 0, true),
    SETTING(DDVersionCheck, 1, true),
    SETTING(IsOMADLAbsoluteURL, 0, true),
    NOTIFICATION_MODE,
    SETTING(PCDataOpaqueAsCDATA, 1, true),
    SETTING(IsDMAccNameOptional, 0, true),
    SETTING(InstallNotifySuccessOnly, 0, true),
    SETTING(202statusCodeNotSupportedByServer, 0, false),
    {"SAVO", [](int32_t inValue) { return TYKO_Config_setIsUsingSAVOServer(inValue, "p"); },
     TYKO_Config_getIsUsingSAVOServer, 0, true},
};

constexpr int32_t kFirstValue = 1000;

TEST_F(ConfigTest, EachSettingHasItsOwnValueAndMostFreezeWhileStarted) {
  int32_t value = kFirstValue;
  for (const Setting& s : kSettings) {
    EXPECT_EQ(s.get(), s.initial) << s.name;
    EXPECT_EQ(s.set(s.within(++value)), TYKO_ERR_OK) << s.name;
  }
  start();
  value = kFirstValue;
  for (const Setting& s : kSettings) {
    EXPECT_EQ(s.get(), s.within(++value)) << s.name;
    EXPECT_EQ(s.set(s.within(-1)), s.isFrozen ? TYKO_ERR_INVALID_STATE : TYKO_ERR_OK) << s.name;
    EXPECT_EQ(s.get(), s.within(s.isFrozen ? value : -1)) << s.name;
  }
  EXPECT_EQ(TYKO_Config_setPkgURLIsAlwaysDD(), TYKO_ERR_INVALID_STATE);
  EXPECT_EQ(TYKO_Config_setIgnoreMissingETag(), TYKO_ERR_INVALID_STATE);
  EXPECT_EQ(TYKO_Config_setDMAccountConfiguration(2, nullptr, 1, 0), TYKO_ERR_INVALID_STATE);
  EXPECT_EQ(TYKO_Config_setDMAccRoot("./Other"), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_Config_setDMProxy("proxy:8080"), TYKO_ERR_OK);

  TYKO_stop();
  for (const Setting& s : kSettings) EXPECT_EQ(s.set(s.within(kFirstValue)), TYKO_ERR_OK) << s.name;
  TYKO_Config_setPkgURLIsAlwaysDD();
  EXPECT_EQ(TYKO_Config_getPkgURLIsAlwaysDD() - TYKO_Config_getIgnoreMissingETag(), 1);
  TYKO_Config_setIgnoreMissingETag();
  EXPECT_EQ(TYKO_Config_getIgnoreMissingETag(), 1);

  engine.destroy();
  for (const Setting& s : kSettings) {
    EXPECT_EQ(s.set(1), TYKO_ERR_INVALID_STATE) << s.name;
    EXPECT_EQ(s.get(), s.get == TYKO_Config_getTndsEnabled ? 1 : 0) << s.name;
  }
  EXPECT_EQ(TYKO_Config_getDMVersion(), 2);
  EXPECT_EQ(TYKO_Config_getIsServerAuthRequired(), 1);
  EXPECT_EQ(TYKO_Config_getDMAccRoot(), nullptr);
  EXPECT_EQ(TYKO_Config_setDMProxy("proxy:8080"), TYKO_ERR_INVALID_STATE);
  EXPECT_EQ(TYKO_Config_getDMProxy(), nullptr);
}

// A mode meant as stricter must not give a weaker check, nor a negative count a huge one.
TEST_F(ConfigTest, ASizeCountOrModeOutsideItsRangeIsRefusedAndTheValueInForceStays) {
  const Setting dmVersion = {
      "DMAccountConfiguration",
      [](int32_t inVersion) { return TYKO_Config_setDMAccountConfiguration(inVersion, "./DMAcc", 1, 0); },
      TYKO_Config_getDMVersion,
      TYKO_DM_VERSION_12,
      true,
      TYKO_DM_VERSION_112,
      TYKO_DM_VERSION_12};
  const Setting enableMode = {
      "SessionEnableMode",
      [](int32_t inMode) { return TYKO_setSessionEnableMode(static_cast<TYKO_SessionEnableMode>(inMode)); },
      [] { return static_cast<int32_t>(TYKO_getSessionEnableMode()); },
      TYKO_SESSION_ENABLE_ALL,
      false,
      TYKO_SESSION_ENABLE_ALL,
      TYKO_SESSION_ENABLE_NONE};
  const Setting ranged[] = {MAX_MSG_SIZE,      MAX_OBJ_SIZE, MAX_NET_RETRIES, ALTERNATIVE_DL,
                            NOTIFICATION_MODE, dmVersion,    enableMode};
  for (const Setting& s : ranged) {
    for (const int32_t refused : {s.least - 1, s.most + 1, INT32_MIN, INT32_MAX}) {
      EXPECT_EQ(s.set(refused), TYKO_ERR_INVALID_INPUT) << s.name << " " << refused;
      EXPECT_EQ(s.get(), s.initial) << s.name << " " << refused;
    }
    for (const int32_t taken : {s.least, s.most, s.initial}) {
      EXPECT_EQ(s.set(taken), TYKO_ERR_OK) << s.name << " " << taken;
      EXPECT_EQ(s.get(), taken) << s.name;
    }
  }
  for (const int32_t refused : {0, 3, -1}) {
    TYKO_Config_setDMVersion(refused);
    EXPECT_EQ(TYKO_Config_getDMVersion(), TYKO_DM_VERSION_12) << refused;
  }
  // The idle time-out has no highest value, and is set in both connection sets.
  const TYKO_CommParams& dm = *TYKO_Comm_getDmParams();
  const TYKO_CommParams& dl = *TYKO_Comm_getDlParams();
  ASSERT_EQ(TYKO_Config_setConnIdleTimeout(500), TYKO_ERR_OK);
  for (const int32_t refused : {-1, INT32_MIN}) {
    EXPECT_EQ(TYKO_Config_setConnIdleTimeout(refused), TYKO_ERR_INVALID_INPUT) << refused;
    EXPECT_EQ(dm.connTimeoutMS, 500) << refused;
    EXPECT_EQ(dl.connTimeoutMS, 500) << refused;
  }
  for (const int32_t taken : {0, INT32_MAX}) {
    EXPECT_EQ(TYKO_Config_setConnIdleTimeout(taken), TYKO_ERR_OK) << taken;
    EXPECT_EQ(dm.connTimeoutMS, taken);
    EXPECT_EQ(dl.connTimeoutMS, taken);
  }
}

std::string accountConfiguration() {
  int32_t version = 0, isExclusive = 0, isMirrored = 0;
  const char* root = nullptr;
  TYKO_Config_getDMAccountConfiguration(&version, &root, &isExclusive, &isMirrored);
  return std::to_string(version) + " " + root + " " + std::to_string(isExclusive) + std::to_string(isMirrored);
}

TEST_F(ConfigTest, AccountConfigurationIsTakenWholeOrNotAtAll) {
  const struct {
    int32_t version;
    const char* root;
    int32_t isExclusive, isMirrored;
    const char* inForce;  // null when it is refused
  } cases[] = {
      {1, nullptr, 1, 0, "1 ./SyncML/DMAcc 10"}, {1, nullptr, 0, 0, "1 ./SyncML/DMAcc 00"},
      {1, "./New", 0, 1, "1 ./New 01"},          {2, nullptr, 0, 1, "2 ./DMAcc 01"},
      {2, "./SyncML/DMAcc", 0, 0, nullptr},      {1, nullptr, 1, 1, nullptr},
  };
  for (const auto& c : cases) {
    engine.create();
    EXPECT_EQ(TYKO_Config_setDMAccountConfiguration(c.version, c.root, c.isExclusive, c.isMirrored),
              c.inForce != nullptr ? TYKO_ERR_OK : TYKO_ERR_INVALID_INPUT);
    EXPECT_EQ(accountConfiguration(), c.inForce != nullptr ? c.inForce : "2 ./DMAcc 00");
    engine.destroy();
  }
}

TEST_F(ConfigTest, TextsAreCopiedAndSurviveAFailedReplacement) {
  EXPECT_STREQ(TYKO_Config_getSAVOPlaceHolderName(), "");
  TYKO_Config_setDMAccRoot(std::string("./A/Root/Of/Some/Length").c_str());
  TYKO_Config_setDMAccRoot(nullptr);
  TYKO_Config_setIsUsingSAVOServer(1, "port");
  TYKO_Config_setIsUsingSAVOServer(0, "ignored");

  allocationFaults().failNth(1, true);
  EXPECT_EQ(TYKO_Config_setDMAccRoot("./B"), TYKO_ERR_NO_MEMORY);
  EXPECT_EQ(TYKO_Config_setDMAccountConfiguration(1, "./B", 1, 1), TYKO_ERR_NO_MEMORY);
  EXPECT_EQ(TYKO_Config_setIsUsingSAVOServer(1, "other"), TYKO_ERR_NO_MEMORY);
  EXPECT_EQ(accountConfiguration(), "2 ./A/Root/Of/Some/Length 00");
  EXPECT_EQ(TYKO_Config_getIsUsingSAVOServer(), 0);
  EXPECT_STREQ(TYKO_Config_getSAVOPlaceHolderName(), "port");
}

TEST_F(ConfigTest, SessionsAndDownloadsHaveTheirOwnConnectionSettings) {
  const TYKO_CommParams& dm = *TYKO_Comm_getDmParams();
  const TYKO_CommParams& dl = *TYKO_Comm_getDlParams();
  TYKO_Config_setOMADMUserAgentName(nullptr);
  TYKO_Config_setDLProxy("proxy:8080");
  TYKO_Config_setDLProxy(TYKO_Config_getDLProxy());
  TYKO_Config_setConnIdleTimeout(500);
  TYKO_Config_setDMHttpAuthentication(1, "Aladdin", "open sesame");
  TYKO_Config_setDLHttpAuthentication(1, nullptr, nullptr);
  TYKO_Config_setDMProxyAuthentication(1, "a", "b");
  TYKO_Config_setDLProxyAuthentication(1, "c", "d");

  EXPECT_EQ(dm.userAgent, nullptr);
  EXPECT_STREQ(dl.userAgent, "Ostrel Software Ombrix Mobile(TM) 4.06.00.20");
  EXPECT_EQ(dm.proxy, nullptr);
  EXPECT_STREQ(dl.proxy, "proxy:8080");
  EXPECT_EQ(dm.connTimeoutMS + dl.connTimeoutMS, 1000);
  EXPECT_STREQ(dm.userNamePassword, "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");  // RFC 7617
  EXPECT_STREQ(dl.userNamePassword, "Og==");
  EXPECT_STREQ(dm.proxyUsernamePassword, "YTpi");
  EXPECT_STREQ(dl.proxyUsernamePassword, "Yzpk");
}

TEST_F(ConfigTest, AuthenticationLevelIsSetOnlyTogetherWithACredential) {
  const TYKO_CommParams& dm = *TYKO_Comm_getDmParams();
  const std::pair<int32_t, TYKO_Error> cases[] = {{0, TYKO_ERR_OK}, {2, TYKO_ERR_NOT_SUPPORTED}};
  for (const auto& [level, result] : cases) {
    TYKO_Config_setDMHttpAuthentication(1, "a", "b");
    EXPECT_EQ(TYKO_Config_setDMHttpAuthentication(level, "a", "b"), result);
    EXPECT_EQ(dm.authLevel, 0);
    EXPECT_EQ(dm.userNamePassword, nullptr);
  }
  forEachFault(allocationFaults(), [&] {
    const bool isSet = TYKO_Config_setDMHttpAuthentication(1, "a", "b") == TYKO_ERR_OK;
    EXPECT_NE(isSet, allocationFaults().fired());
    EXPECT_EQ(dm.authLevel, isSet);
    EXPECT_EQ(dm.userNamePassword != nullptr, isSet);
  });
}

// A number meant as some other type of login must not take the login in force away.
TEST_F(ConfigTest, AnAuthenticationLevelOutsideItsRangeIsRefusedAndTheLoginInForceStays) {
  const TYKO_CommParams& dm = *TYKO_Comm_getDmParams();
  const TYKO_CommParams& dl = *TYKO_Comm_getDlParams();
  const struct {
    const char* name;
    TYKO_Error (*set)(int32_t, const char*, const char*);
    const int32_t& level;
    const char* const& login;
  } logins[] = {
      {"DM HTTP", TYKO_Config_setDMHttpAuthentication, dm.authLevel, dm.userNamePassword},
      {"DL HTTP", TYKO_Config_setDLHttpAuthentication, dl.authLevel, dl.userNamePassword},
      {"DM proxy", TYKO_Config_setDMProxyAuthentication, dm.proxyAuthLevel, dm.proxyUsernamePassword},
      {"DL proxy", TYKO_Config_setDLProxyAuthentication, dl.proxyAuthLevel, dl.proxyUsernamePassword},
  };
  for (const auto& l : logins) {
    ASSERT_EQ(l.set(TYKO_HTTP_AUTH_BASIC, "Aladdin", "open sesame"), TYKO_ERR_OK) << l.name;
    for (const int32_t refused : {TYKO_HTTP_AUTH_NONE - 1, TYKO_HTTP_AUTH_DIGEST + 1, INT32_MIN, INT32_MAX}) {
      EXPECT_EQ(l.set(refused, "x", "y"), TYKO_ERR_INVALID_INPUT) << l.name << " " << refused;
      EXPECT_EQ(l.level, TYKO_HTTP_AUTH_BASIC) << l.name << " " << refused;
      EXPECT_STREQ(l.login, "QWxhZGRpbjpvcGVuIHNlc2FtZQ==") << l.name << " " << refused;  // RFC 7617
    }
  }
}

TEST_F(ConfigTest, VerboseLogShowsTheSettingsButNoSecret) {
  TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_VERBOSE);
  for (const auto set : {TYKO_Config_setDMHttpAuthentication, TYKO_Config_setDLHttpAuthentication,
                         TYKO_Config_setDMProxyAuthentication, TYKO_Config_setDLProxyAuthentication}) {
    set(1, "Aladdin", "open sesame");
  }
  TYKO_Config_setDMAccSingle(7);
  start();
  TYKO_Config_setMaxMsgSize(5000);
  TYKO_notifyUserPinSet("open sesame", true);
  run();

  const std::string log = logText();
  for (const char* secret : {"sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ", "b3BlbiBzZXNhbWU"})
    EXPECT_THAT(log, Not(HasSubstr(secret)));
  for (const char* line :
       {"+TYKO_Config_setDMHttpAuthentication: inAuthLevel=1, inUserName=Aladdin, inPassword=",
        "+TYKO_Config_setMaxMsgSize: inMaxMsgSize=5000\n",
        "-TYKO_Config_setMaxMsgSize returns 0x6500. maxMsgSize was set to 3000\n", " isDmAccNodeSingleton=7\n",
        " maxServerAuthType=syncml:auth-MAC\n", " dlParams->proxyAuthLevel=1\n"}) {
    EXPECT_THAT(log, HasSubstr(line));
  }
  const auto dump = log.begin() + log.find("+TYKO_Config_dumpConfiguration");
  EXPECT_EQ(std::count(dump, log.begin() + log.find("-TYKO_Config_dumpConfiguration"), '='), 36);
}

}  // namespace
}  // namespace tyko::test
