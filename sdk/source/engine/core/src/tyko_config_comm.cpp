// The public setters and getters of the communication parameters, and their dump.
#include "hux_base64.h"
#include "tyko_comm.h"
#include "tyko_core_mutex.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

enum SetId { kDm, kDl, kSetCount };

constexpr const char* kSetNames[kSetCount] = {"dmParams", "dlParams"};

struct TextField {
  const char* TYKO_CommParams::*text;
  const char* name;
};

struct LoginField {
  int32_t TYKO_CommParams::*level;
  const char* levelName;
  TextField credential;
};

constexpr TextField kProxy = {&TYKO_CommParams::proxy, "proxy"};
constexpr TextField kUserAgent = {&TYKO_CommParams::userAgent, "userAgent"};
constexpr LoginField kHttpLogin = {
    &TYKO_CommParams::authLevel, "authLevel", {&TYKO_CommParams::userNamePassword, "userNamePassword"}};
constexpr LoginField kProxyLogin = {&TYKO_CommParams::proxyAuthLevel,
                                    "proxyAuthLevel",
                                    {&TYKO_CommParams::proxyUsernamePassword, "proxyUsernamePassword"}};

TYKO_CommParams* paramsOf(SetId inSet) { return inSet == kDm ? TYKO_Comm_getDmParams() : TYKO_Comm_getDlParams(); }

// All that a record may show of a secret.
const char* mark(const char* inSecret) { return inSecret != nullptr ? "<set>" : "<not set>"; }

const char* getText(SetId inSet, const TextField& inField) {
  const TYKO_CommParams* params = paramsOf(inSet);
  return params != nullptr ? params->*inField.text : nullptr;
}

TYKO_Error setText(SetId inSet, const TextField& inField, const char* inSetter, const char* inArgument,
                   const char* inText) {
  const LockGuard guard(TYKO_CORE_Mutex_get());
  TYKO_CommParams* params = paramsOf(inSet);
  if (params == nullptr) return TYKO_ERR_INVALID_STATE;
  TYKO_LOG(CORE, VERBOSE, "+%s: %s=%s\n", inSetter, inArgument, orNullWord(inText));
  OwnedText copy;
  const TYKO_Error result = orNoMemory(assignText(copy, inText));
  TYKO_Comm_replaceText(params->*inField.text, std::move(copy));
  TYKO_LOG(CORE, VERBOSE, "-%s returns 0x%x. %s->%s was set to %s\n", inSetter, result, kSetNames[inSet], inField.name,
           orNullWord(params->*inField.text));
  return result;
}

TYKO_Error encodeUsernamePassword(int32_t inLevel, const char* inUserName, const char* inPassword,
                                  OwnedText& outCredential) {
  if (inLevel == TYKO_HTTP_AUTH_NONE) return TYKO_ERR_OK;
  if (inLevel != TYKO_HTTP_AUTH_BASIC) {
    return inLevel == TYKO_HTTP_AUTH_DIGEST ? TYKO_ERR_NOT_SUPPORTED : TYKO_ERR_INVALID_INPUT;
  }
  ByteBuffer text;
  TYKO_TRY(orNoMemory(text.appendAll({orEmpty(inUserName), ":", orEmpty(inPassword)})));
  TYKO_TRY(encodeBase64(text.bytes(), text));
  outCredential = text.release();
  return TYKO_ERR_OK;
}

TYKO_Error setHttpAuthentication(SetId inSet, const LoginField& inField, const char* inSetter, int32_t inLevel,
                                 const char* inUserName, const char* inPassword) {
  const LockGuard guard(TYKO_CORE_Mutex_get());
  TYKO_CommParams* params = paramsOf(inSet);
  if (params == nullptr) return TYKO_ERR_INVALID_STATE;
  TYKO_LOG(CORE, VERBOSE, "+%s: inAuthLevel=%d, inUserName=%s, inPassword=%s\n", inSetter, inLevel,
           orNullWord(inUserName), mark(inPassword));
  OwnedText credential;
  const TYKO_Error result = encodeUsernamePassword(inLevel, inUserName, inPassword, credential);
  // A level outside the three leaves the login in force: a number meant as some other type must not take it away.
  if (inLevel >= TYKO_HTTP_AUTH_NONE && inLevel <= TYKO_HTTP_AUTH_DIGEST) {
    TYKO_Comm_replaceText(params->*inField.credential.text, std::move(credential));
    params->*inField.level = result == TYKO_ERR_OK ? inLevel : TYKO_HTTP_AUTH_NONE;
  }
  TYKO_LOG(CORE, VERBOSE, "-%s returns 0x%x. %s->%s was set to %d, %s->%s was set to %s\n", inSetter, result,
           kSetNames[inSet], inField.levelName, params->*inField.level, kSetNames[inSet], inField.credential.name,
           mark(params->*inField.credential.text));
  return result;
}

void dumpTextAndLogin(SetId inSet, const TextField& inText, const LoginField& inLogin) {
  const TYKO_CommParams& params = *paramsOf(inSet);
  const char* set = kSetNames[inSet];
  TYKO_LOG(CORE, VERBOSE, "%s->%s=%s\n", set, inText.name, orNullWord(params.*inText.text));
  TYKO_LOG(CORE, VERBOSE, "%s->%s=%d\n", set, inLogin.levelName, params.*inLogin.level);
  TYKO_LOG(CORE, VERBOSE, "%s->%s=%s\n", set, inLogin.credential.name, mark(params.*inLogin.credential.text));
}

}  // namespace

void TYKO_Config_dumpCommConfiguration() {
  TYKO_LOG(CORE, VERBOSE, "+TYKO_Config_dumpCommConfiguration\n");
  for (const SetId set : {kDm, kDl}) {
    dumpTextAndLogin(set, kUserAgent, kHttpLogin);
    dumpTextAndLogin(set, kProxy, kProxyLogin);
    TYKO_LOG(CORE, VERBOSE, "%s->connTimeoutMS=%d\n", kSetNames[set], paramsOf(set)->connTimeoutMS);
  }
  TYKO_LOG(CORE, VERBOSE, "-TYKO_Config_dumpCommConfiguration\n");
}

const char* TYKO_Config_getOMADMUserAgentName() { return getText(kDm, kUserAgent); }

TYKO_Error TYKO_Config_setOMADMUserAgentName(const char* inUserAgent) {
  return setText(kDm, kUserAgent, __func__, "inOMADMuserAgentName", inUserAgent);
}

const char* TYKO_Config_getOMADLUserAgentName() { return getText(kDl, kUserAgent); }

TYKO_Error TYKO_Config_setOMADLUserAgentName(const char* inUserAgent) {
  return setText(kDl, kUserAgent, __func__, "inOMADLuserAgentName", inUserAgent);
}

const char* TYKO_Config_getDMProxy() { return getText(kDm, kProxy); }

TYKO_Error TYKO_Config_setDMProxy(const char* inProxy) { return setText(kDm, kProxy, __func__, "inProxy", inProxy); }

const char* TYKO_Config_getDLProxy() { return getText(kDl, kProxy); }

TYKO_Error TYKO_Config_setDLProxy(const char* inProxy) { return setText(kDl, kProxy, __func__, "inProxy", inProxy); }

TYKO_Error TYKO_Config_setDMHttpAuthentication(int32_t inAuthLevel, const char* inUserName, const char* inPassword) {
  return setHttpAuthentication(kDm, kHttpLogin, __func__, inAuthLevel, inUserName, inPassword);
}

TYKO_Error TYKO_Config_setDLHttpAuthentication(int32_t inAuthLevel, const char* inUserName, const char* inPassword) {
  return setHttpAuthentication(kDl, kHttpLogin, __func__, inAuthLevel, inUserName, inPassword);
}

TYKO_Error TYKO_Config_setDMProxyAuthentication(int32_t inAuthLevel, const char* inUserName, const char* inPassword) {
  return setHttpAuthentication(kDm, kProxyLogin, __func__, inAuthLevel, inUserName, inPassword);
}

TYKO_Error TYKO_Config_setDLProxyAuthentication(int32_t inAuthLevel, const char* inUserName, const char* inPassword) {
  return setHttpAuthentication(kDl, kProxyLogin, __func__, inAuthLevel, inUserName, inPassword);
}

TYKO_Error TYKO_Config_setConnIdleTimeout(int32_t inConnTimeoutMS) {
  const LockGuard guard(TYKO_CORE_Mutex_get());
  if (paramsOf(kDm) == nullptr) return TYKO_ERR_INVALID_STATE;
  // No time is shorter than none, and 0 already leaves the time-out to the connection service.
  if (inConnTimeoutMS < 0) return TYKO_ERR_INVALID_INPUT;
  TYKO_LOG(CORE, VERBOSE, "+%s: inConnTimeoutMS=%d\n", __func__, inConnTimeoutMS);
  for (const SetId set : {kDm, kDl}) paramsOf(set)->connTimeoutMS = inConnTimeoutMS;
  TYKO_LOG(CORE, VERBOSE,
           "-%s returns 0x%x. dlParams->connTimeoutMS was set to %d, dmParams->connTimeoutMS was set to %d\n", __func__,
           TYKO_ERR_OK, inConnTimeoutMS, inConnTimeoutMS);
  return TYKO_ERR_OK;
}
