#include "tyko_config.h"

#include <atomic>

#include "hux_context.h"
#include "sess_auth_types.h"
#include "tyko_core_context.h"
#include "tyko_core_mutex.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"
#include "tyko_utl_str.h"

using namespace tyko;

namespace {

// Whether a setter is refused once the engine is started, and whether it waits for a running trigger.
enum Rule : uint8_t { kFrozen, kFrozenLocked, kAnyTime, kAnyTimeLocked };

// The longest name of the settings below.
constexpr size_t kMaxSettingName = 32;

// How the dump reads a text setting: a name in place of a getter, so that the table below holds no pointer.
enum TextGetter : uint8_t { kNumber, kMinServerAuthText, kMaxServerAuthText, kAccountRootText, kPlaceholderText };

const char* readText(TextGetter inGetter) {
  switch (inGetter) {
    case kMinServerAuthText:
      return TYKO_Config_getMinServerAuthType();
    case kMaxServerAuthText:
      return TYKO_Config_getMaxServerAuthType();
    case kAccountRootText:
      return TYKO_Config_getDMAccRoot();
    default:
      return TYKO_Config_getSAVOPlaceHolderName();
  }
}

struct SettingRow {
  InlineText<kMaxSettingName> name;
  int32_t initial;
  Rule rule = kFrozen;
  int8_t withoutEngine = 0;
  TextGetter text = kNumber;  // a text setting is here only for its place in the dump
  int32_t least = INT32_MIN;  // a value outside these two is refused
  int32_t most = INT32_MAX;
};

constexpr SettingRow kSettings[] = {
    {"isWBXMLMsgEncoding", 1},
    {"maxNetRetries", 3, kFrozen, 0, kNumber, 0, TYKO_CONFIG_MAX_NET_RETRIES},
    {"alternativeDL", 0, kAnyTime, 0, kNumber, 0, 1},
    {"isIfRangeInsteadOfIfMatch", 0},
    {"minServerAuthType", 0, kFrozen, 0, kMinServerAuthText},
    {"maxServerAuthType", 0, kFrozen, 0, kMaxServerAuthText},
    {"maxMsgSize", 3000, kFrozenLocked, 0, kNumber, TYKO_CONFIG_MIN_MSG_SIZE, TYKO_CONFIG_MAX_MSG_SIZE},
    {"maxObjSize", 100000, kFrozenLocked, 0, kNumber, TYKO_CONFIG_MIN_OBJ_SIZE, TYKO_CONFIG_MAX_OBJ_SIZE},
    {"isTndsEnabled", 1, kFrozenLocked, 1},
    {"dmAccRootURI", 0, kFrozen, 0, kAccountRootText},
    {"isDmAccNodeSingleton", 0},
    {"isAllowBootstrapOverwriteAccount", 0, kAnyTime},
    {"isSwapCpPeers", 0},
    {"isDmAccExclusiveVersion", 0},
    {"dmVersion", TYKO_DM_VERSION_12, kAnyTimeLocked, TYKO_DM_VERSION_12, kNumber, TYKO_DM_VERSION_112,
     TYKO_DM_VERSION_12},
    {"isDmAccountsLocked", 0},
    {"isAbortIfClientCommandFailed", 0},
    {"isClientNoncePerMessage", 1},
    {"isServerNoncePerMessage", 1},
    {"isForceB64EncodeBinDataOverWBXML", 0},
    {"isServerAuthRequired", 1, kFrozen, 1},
    {"isAllow212WithHMAC", 0},
    {"isAllowChallengeWithPkg1", 0},
    {"isDecimalSessionId", 0},
    {"isCheckDDVersion", 1},
    {"isOMADLUseAbsoluteURL", 0},
    {"isPkgUrlIsAlwaysDD", 0},
    {"notificationVerificationMode", TYKO_NOTIFICATION_VERIFY_KEEP_ZERO_NONCE, kFrozen, 0, kNumber,
     TYKO_NOTIFICATION_VERIFY_NEVER, TYKO_NOTIFICATION_VERIFY_STRICT},
    {"isPCDataOpaqueAsCDATA", 1},
    {"isUseSequentialNonces", 0},
    {"isDMAccNameIsOptional", 0},
    {"isUsingSAVOServer", 0},
    {"savoPlaceHolderName", 0, kFrozen, 0, kPlaceholderText},
    {"isSimultaneousSessionsDisabled", 0, kAnyTimeLocked},
    {"isInstallNotifySuccessOnly", 0},
    {"is202StatusCodeNotSupported", 0, kAnyTime},
    {"isIgnoreMissingETag", 0},
};

// A row of that table, found by its name at compile time.
struct Setting {
  consteval Setting(const char* inName) {
    while (kSettings[index].name.view() != inName) ++index;
  }

  size_t index = 0;
};

}  // namespace

// The numbers are atomic so that no getter needs the engine mutex: a request reads one while a trigger may be running.
struct TYKO_ConfigContext {
  std::atomic<int32_t> numbers[std::size(kSettings)];
  OwnedText dmAccRootURI;
  OwnedText savoPlaceHolderName;

  std::atomic<int32_t>& operator[](Setting inSetting) { return numbers[inSetting.index]; }
};

namespace {

TYKO_ConfigContext* config() {
  const TYKO_CORE_Context* core = TYKO_CORE_Context_get();
  return core != nullptr ? core->config : nullptr;
}

bool isFrozen() { return config() == nullptr || HUX_Context_isEngineStarted(); }

// What a setter's exit record shows.
int32_t inForce(Setting inSetting) { return config() != nullptr ? (*config())[inSetting].load() : 0; }

int32_t get(Setting inSetting) {
  TYKO_ConfigContext* settings = config();
  return settings != nullptr ? (*settings)[inSetting].load() : kSettings[inSetting.index].withoutEngine;
}

bool isInRange(Setting inSetting, int32_t inValue) {
  const SettingRow& row = kSettings[inSetting.index];
  return inValue >= row.least && inValue <= row.most;
}

TYKO_Error store(Setting inSetting, int32_t inValue) {
  const SettingRow& row = kSettings[inSetting.index];
  const Rule rule = row.rule;
  const LockGuard guard(rule == kFrozenLocked || rule == kAnyTimeLocked ? TYKO_CORE_Mutex_get() : nullptr);
  if (rule == kAnyTime || rule == kAnyTimeLocked ? config() == nullptr : isFrozen()) return TYKO_ERR_INVALID_STATE;
  if (!isInRange(inSetting, inValue)) return TYKO_ERR_INVALID_INPUT;
  (*config())[inSetting] = inValue;
  return TYKO_ERR_OK;
}

TYKO_Error storeAndLog(Setting inSetting, const char* inSetter, int32_t inValue, const char* inGap = "") {
  const TYKO_Error result = store(inSetting, inValue);
  TYKO_LOG(CORE, VERBOSE, "-%s returns 0x%x. %s%s was set to %d\n", inSetter, result, inGap,
           kSettings[inSetting.index].name.c_str(), inForce(inSetting));
  return result;
}

TYKO_Error set(Setting inSetting, const char* inSetter, const char* inArgument, int32_t inValue) {
  TYKO_LOG(CORE, VERBOSE, "+%s: %s=%d\n", inSetter, inArgument, inValue);
  return storeAndLog(inSetting, inSetter, inValue);
}

// Null keeps the root. So does an equal text, and what a getter has returned stays valid.
TYKO_Error setDMAccRootUri(TYKO_ConfigContext& ioConfig, const char* inRoot) {
  if (inRoot == nullptr || TYKO_PL_strcmp(inRoot, ioConfig.dmAccRootURI.get()) == 0) return TYKO_ERR_OK;
  return orNoMemory(assignText(ioConfig.dmAccRootURI, inRoot));
}

TYKO_Error setAccounts(int32_t inVersion, const char* inRoot, int32_t inIsExclusive, int32_t inIsMirrored) {
  if (isFrozen()) return TYKO_ERR_INVALID_STATE;
  if (!isInRange("dmVersion", inVersion)) return TYKO_ERR_INVALID_INPUT;
  TYKO_ConfigContext& settings = *config();
  constexpr std::string_view kRoot112 = TYKO_DM_112_ACCOUNT_ROOT;
  const char* root = inRoot != nullptr ? inRoot : settings.dmAccRootURI.get();
  if (inIsExclusive == 0 && root == kRoot112) return TYKO_ERR_INVALID_INPUT;
  if (inVersion == TYKO_DM_VERSION_112 && inRoot == nullptr) root = TYKO_DM_112_ACCOUNT_ROOT;
  if (inIsMirrored != 0 && root == kRoot112) return TYKO_ERR_INVALID_INPUT;
  TYKO_TRY(setDMAccRootUri(settings, root));
  settings["dmVersion"] = inVersion;
  settings["isDmAccExclusiveVersion"] = inIsExclusive;
  settings["isDmAccountsLocked"] = inIsMirrored;
  return TYKO_ERR_OK;
}

TYKO_Error setPlaceholder(int32_t inIsUsed, const char* inName) {
  if (isFrozen()) return TYKO_ERR_INVALID_STATE;
  if (inIsUsed != 0 && !assignText(config()->savoPlaceHolderName, inName)) return TYKO_ERR_NO_MEMORY;
  return store("isUsingSAVOServer", inIsUsed);
}

void dumpSettings(const TYKO_ConfigContext& inConfig) {
  for (size_t i = 0; i < std::size(kSettings); ++i) {
    const SettingRow& row = kSettings[i];
    if (row.text != kNumber) {
      TYKO_LOG(CORE, VERBOSE, "%s=%s\n", row.name.c_str(), readText(row.text));
    } else if (i != Setting("isServerNoncePerMessage").index) {  // the dump's form has no line for it
      TYKO_LOG(CORE, VERBOSE, "%s=%d\n", row.name.c_str(), inConfig.numbers[i].load());
    }
  }
}

}  // namespace

TYKO_Error TYKO_Config_init() {
  TYKO_ConfigContext* settings = TYKO_CORE_Context_get()->config = make<TYKO_ConfigContext>().release();
  if (settings == nullptr) return TYKO_ERR_NO_MEMORY;
  for (size_t i = 0; i < std::size(kSettings); ++i) settings->numbers[i] = kSettings[i].initial;
  return orNoMemory(assignText(settings->dmAccRootURI, "./DMAcc"));
}

void TYKO_Config_term() { destroy(std::exchange(TYKO_CORE_Context_get()->config, nullptr)); }

void TYKO_Config_dumpConfiguration() {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_Config_dumpConfiguration\n");
  dumpSettings(*config());
  TYKO_LOG(CORE, VERBOSE, "-TYKO_Config_dumpConfiguration\n");
}

// ---- Getters ----

int32_t TYKO_Config_getEncodeWBXMLMsg() { return get("isWBXMLMsgEncoding"); }
int32_t TYKO_Config_getMaxNetRetries() { return get("maxNetRetries"); }
int32_t TYKO_Config_getAlternativeDL() { return get("alternativeDL"); }
int32_t TYKO_Config_getIfRangeInsteadOfIfMatch() { return get("isIfRangeInsteadOfIfMatch"); }
int32_t TYKO_Config_getMaxMsgSize() { return get("maxMsgSize"); }
int32_t TYKO_Config_getMaxObjSize() { return get("maxObjSize"); }
int32_t TYKO_Config_getTndsEnabled() { return get("isTndsEnabled"); }
int32_t TYKO_Config_getDMAccSingle() { return get("isDmAccNodeSingleton"); }
int32_t TYKO_Config_getAllowBootstrapOverwriteAccount() { return get("isAllowBootstrapOverwriteAccount"); }
int32_t TYKO_Config_getSwapCpPeers() { return get("isSwapCpPeers"); }
int32_t TYKO_Config_getDMVersionExclusive() { return get("isDmAccExclusiveVersion"); }
int32_t TYKO_Config_getDMVersion() { return get("dmVersion"); }
int32_t TYKO_Config_isDmAccountsLocked() { return get("isDmAccountsLocked"); }
int32_t TYKO_Config_getAbortIfClientCommandFailed() { return get("isAbortIfClientCommandFailed"); }
int32_t TYKO_Config_getIsClientNoncePerMessage() { return get("isClientNoncePerMessage"); }
int32_t TYKO_Config_getIsServerNoncePerMessage() { return get("isServerNoncePerMessage"); }
int32_t TYKO_Config_getB64EncodeBinDataOverWBXML() { return get("isForceB64EncodeBinDataOverWBXML"); }
int32_t TYKO_Config_getIsServerAuthRequired() { return get("isServerAuthRequired"); }
int32_t TYKO_Config_getIsAllow212WithHMAC() { return get("isAllow212WithHMAC"); }
int32_t TYKO_Config_getAllowChallengeWithPkg1() { return get("isAllowChallengeWithPkg1"); }
int32_t TYKO_Config_getSessionIDAsDec() { return get("isDecimalSessionId"); }
int32_t TYKO_Config_getDDVersionCheck() { return get("isCheckDDVersion"); }
int32_t TYKO_Config_getIsOMADLAbsoluteURL() { return get("isOMADLUseAbsoluteURL"); }
int32_t TYKO_Config_getPkgURLIsAlwaysDD() { return get("isPkgUrlIsAlwaysDD"); }
int32_t TYKO_Config_getNotificationVerificationMode() { return get("notificationVerificationMode"); }
int32_t TYKO_Config_getPCDataOpaqueAsCDATA() { return get("isPCDataOpaqueAsCDATA"); }
int32_t TYKO_Config_getUseSequentialNonces() { return get("isUseSequentialNonces"); }
int32_t TYKO_Config_getIsDMAccNameOptional() { return get("isDMAccNameIsOptional"); }
int32_t TYKO_Config_getIsUsingSAVOServer() { return get("isUsingSAVOServer"); }
int32_t TYKO_Config_isSimultaneousSessionsDisabled() { return get("isSimultaneousSessionsDisabled"); }
int32_t TYKO_Config_getInstallNotifySuccessOnly() { return get("isInstallNotifySuccessOnly"); }
int32_t TYKO_Config_get202statusCodeNotSupportedByServer() { return get("is202StatusCodeNotSupported"); }
int32_t TYKO_Config_getIgnoreMissingETag() { return get("isIgnoreMissingETag"); }

const char* TYKO_Config_getMinServerAuthType() { return config() != nullptr ? CONST_auth_none : nullptr; }
const char* TYKO_Config_getMaxServerAuthType() { return config() != nullptr ? CONST_auth_hmac : nullptr; }
const char* TYKO_Config_getDMAccRoot() { return config() != nullptr ? config()->dmAccRootURI.get() : nullptr; }

const char* TYKO_Config_getSAVOPlaceHolderName() {
  return config() != nullptr ? orEmpty(config()->savoPlaceHolderName.get()) : nullptr;
}

void TYKO_Config_getDMAccountConfiguration(int32_t* outVersion, const char** outRoot, int32_t* outIsExclusive,
                                           int32_t* outUpdateInactiveDMAccount) {
  if (outVersion != nullptr) *outVersion = TYKO_Config_getDMVersion();
  if (outRoot != nullptr) *outRoot = TYKO_Config_getDMAccRoot();
  if (outIsExclusive != nullptr) *outIsExclusive = TYKO_Config_getDMVersionExclusive();
  if (outUpdateInactiveDMAccount != nullptr) *outUpdateInactiveDMAccount = TYKO_Config_isDmAccountsLocked();
}

// ---- Setters ----

TYKO_Error TYKO_Config_setEncodeWBXMLMsg(int32_t inIsEncode) {
  return set("isWBXMLMsgEncoding", __func__, "inIsEncode", inIsEncode);
}

TYKO_Error TYKO_Config_setMaxNetRetries(int32_t inMaxNetRetries) {
  return set("maxNetRetries", __func__, "inMaxNetRetries", inMaxNetRetries);
}

TYKO_Error TYKO_Config_setAlternativeDL(int32_t inType) { return set("alternativeDL", __func__, "inType", inType); }

TYKO_Error TYKO_Config_setIfRangeInsteadOfIfMatch(int32_t inIsIfRange) {
  return set("isIfRangeInsteadOfIfMatch", __func__, "inIsIfRange", inIsIfRange);
}

TYKO_Error TYKO_Config_setMaxMsgSize(int32_t inMaxMsgSize) {
  return set("maxMsgSize", __func__, "inMaxMsgSize", inMaxMsgSize);
}

TYKO_Error TYKO_Config_setMaxObjSize(int32_t inMaxObjSize) {
  return set("maxObjSize", __func__, "inMaxObjSize", inMaxObjSize);
}

TYKO_Error TYKO_Config_setTndsEnabled(int32_t inIsEnabled) {
  return set("isTndsEnabled", __func__, "isEnabled", inIsEnabled);
}

TYKO_Error TYKO_Config_setDMAccSingle(int32_t inIsSingle) {
  return set("isDmAccNodeSingleton", __func__, "inIsSingle", inIsSingle);
}

TYKO_Error TYKO_Config_setAllowBootstrapOverwriteAccount(int32_t inIsAllowed) {
  return set("isAllowBootstrapOverwriteAccount", __func__, "inIsAllowed", inIsAllowed);
}

TYKO_Error TYKO_Config_setSwapCpPeers(int32_t inIsSwapped) {
  return set("isSwapCpPeers", __func__, "inIsSwapped", inIsSwapped);
}

TYKO_Error TYKO_Config_setAbortIfClientCommandFailed(int32_t inIsAbort) {
  return set("isAbortIfClientCommandFailed", __func__, "inIsAbort", inIsAbort);
}

TYKO_Error TYKO_Config_setIsClientNoncePerMessage(int32_t inIsClientNoncePerMessage) {
  return set("isClientNoncePerMessage", __func__, "inIsClientNoncePerMessage", inIsClientNoncePerMessage);
}

TYKO_Error TYKO_Config_setIsServerNoncePerMessage(int32_t inIsServerNoncePerMessage) {
  return set("isServerNoncePerMessage", __func__, "TYKO_Config_setIsServerNoncePerMessage", inIsServerNoncePerMessage);
}

TYKO_Error TYKO_Config_setB64EncodeBinDataOverWBXML(int32_t inIsB64) {
  return set("isForceB64EncodeBinDataOverWBXML", __func__, "inIsB64", inIsB64);
}

TYKO_Error TYKO_Config_setAllowChallengeWithPkg1(int32_t inIsAllowed) {
  return set("isAllowChallengeWithPkg1", __func__, "inIsAllowed", inIsAllowed);
}

TYKO_Error TYKO_Config_setSessionIDAsDec(int32_t inSessionIDAsDec) {
  return set("isDecimalSessionId", __func__, "inSessionIDAsDec", inSessionIDAsDec);
}

TYKO_Error TYKO_Config_setDDVersionCheck(int32_t inDDVersionCheck) {
  return set("isCheckDDVersion", __func__, "inDDVersionCheck", inDDVersionCheck);
}

TYKO_Error TYKO_Config_setIsOMADLAbsoluteURL(int32_t inIsAbsoluteURL) {
  return set("isOMADLUseAbsoluteURL", __func__, "inIsAbsoulteURL", inIsAbsoluteURL);
}

TYKO_Error TYKO_Config_setNotificationVerificationMode(int32_t inMode) {
  return set("notificationVerificationMode", __func__, "inMode", inMode);
}

TYKO_Error TYKO_Config_setPCDataOpaqueAsCDATA(int32_t inAsCData) {
  return set("isPCDataOpaqueAsCDATA", __func__, "inAsCData", inAsCData);
}

TYKO_Error TYKO_Config_setIsDMAccNameOptional(int32_t inIsOptional) {
  return set("isDMAccNameIsOptional", __func__, "inIsOptional", inIsOptional);
}

TYKO_Error TYKO_Config_setInstallNotifySuccessOnly(int32_t inIsSuccessOnly) {
  return set("isInstallNotifySuccessOnly", __func__, "inIsSuccessOnly", inIsSuccessOnly);
}

TYKO_Error TYKO_Config_set202statusCodeNotSupportedByServer(int32_t inIsNotSupported) {
  return set("is202StatusCodeNotSupported", __func__, "inIsNotSupported", inIsNotSupported);
}

TYKO_Error TYKO_Config_setPkgURLIsAlwaysDD() {
  TYKO_LOG(CORE, VERBOSE, "+%s\n", __func__);
  return storeAndLog("isPkgUrlIsAlwaysDD", __func__, 1);
}

TYKO_Error TYKO_Config_setIgnoreMissingETag() {
  TYKO_LOG(CORE, VERBOSE, "+%s()\n", __func__);
  return storeAndLog("isIgnoreMissingETag", __func__, 1, " ");
}

TYKO_Error TYKO_Config_disableSimultaneousSessions() {
  TYKO_LOG(CORE, VERBOSE, "+%s\n", __func__);
  return storeAndLog("isSimultaneousSessionsDisabled", __func__, 1);
}

void TYKO_Config_setDMVersion(int32_t inVersion) {
  TYKO_LOG(CORE, VERBOSE, "+%s: inVersion=%d\n", __func__, inVersion);
  store("dmVersion", inVersion);
  TYKO_LOG(CORE, VERBOSE, "-%s returns. dmVersion was set to %d\n", __func__, inForce("dmVersion"));
}

TYKO_Error TYKO_Config_setDMAccRoot(const char* inUri) {
  const LockGuard guard(TYKO_CORE_Mutex_get());
  TYKO_LOG(CORE, VERBOSE, "+%s: inUri=%s\n", __func__, orNullWord(inUri));
  const TYKO_Error result = config() != nullptr ? setDMAccRootUri(*config(), inUri) : TYKO_ERR_INVALID_STATE;
  TYKO_LOG(CORE, VERBOSE, "-%s returns 0x%x. dmAccRootURI was set to %s\n", __func__, result,
           orNullWord(TYKO_Config_getDMAccRoot()));
  return result;
}

TYKO_Error TYKO_Config_setDMAccountConfiguration(int32_t inActiveAccountDMVersion, const char* inDM12AccountRoot,
                                                 int32_t inIsExclusive, int32_t inUpdateInactiveDMAccount) {
  TYKO_LOG(CORE, VERBOSE,
           "+%s: inActiveAccountDMVersion=%d, inDM12AccountRoot=%s, inIsExclusive=%d, inUpdateInactiveDMAccount=%d\n",
           __func__, inActiveAccountDMVersion, orNullWord(inDM12AccountRoot), inIsExclusive, inUpdateInactiveDMAccount);
  const TYKO_Error result =
      setAccounts(inActiveAccountDMVersion, inDM12AccountRoot, inIsExclusive, inUpdateInactiveDMAccount);
  TYKO_LOG(CORE, VERBOSE,
           "-%s returns 0x%x. dmVersion was set to %d, dmAccRootURI was set to %s, "
           "isDmAccExclusiveVersion was set to %d, isDmAccountsLocked was set to %d \n",
           __func__, result, inForce("dmVersion"), orNullWord(TYKO_Config_getDMAccRoot()),
           inForce("isDmAccExclusiveVersion"), inForce("isDmAccountsLocked"));
  return result;
}

TYKO_Error TYKO_Config_setIsUsingSAVOServer(int32_t inIsSavoServer, const char* inPlaceholder) {
  TYKO_LOG(CORE, VERBOSE, "+%s: inIsSavoServer=%d, inPlaceholder=%s\n", __func__, inIsSavoServer,
           orNullWord(inPlaceholder));
  const TYKO_Error result = setPlaceholder(inIsSavoServer, inPlaceholder);
  TYKO_LOG(CORE, VERBOSE, "-%s returns 0x%x. isUsingSAVOServer was set to %d, savoPlaceHolderName was set to %s\n",
           __func__, result, inForce("isUsingSAVOServer"), orNullWord(TYKO_Config_getSAVOPlaceHolderName()));
  return result;
}
