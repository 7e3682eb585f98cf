#include "sess_core.h"

#include "hux_context.h"
#include "hux_dm.h"
#include "hux_mmi_answer.h"
#include "sess_account.h"
#include "sess_callbacks.h"
#include "sess_comms.h"
#include "sess_context.h"
#include "sess_message.h"
#include "sess_plainboot.h"
#include "sess_results.h"
#include "sess_setup.h"
#include "sess_status.h"
#include "sess_wapboot.h"
#include "sml.h"
#include "tman.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

// ---- The session id ----

void setSessionId(SESS_SessionData& ioSession, uint32_t inId) {
  ioSession.sessionId = inId;
  TYKO_PL_IU32toa(inId, ioSession.sessionIdText, SESS_sessionIdBase());
}

// Takes the id after the one last used. A failure to store it costs no more than an id that is used twice, so the
// session goes on; a tree that cannot be written is told all the same.
void takeNextSessionId(SESS_SessionData& ioSession) {
  constexpr char kPath[] = "./Ext/LastSessionID";
  constexpr uint32_t kAssumedLastId = 42;
  constexpr uint32_t kHighestId = 127;

  char last[5] = {};
  uint32_t length = 0;
  const TYKO_Error read = TMAN_getValue(TMAN_APPLICATION, kPath, last, sizeof last - 1, &length);
  if (read != TYKO_ERR_OK) HUX_TRACE(ENGINE, "TYKO_ERR_NODE_MISSING (0x%x)\n", read);
  const uint32_t lastId = read == TYKO_ERR_OK ? TYKO_PL_atoIU32(last, SESS_sessionIdBase(), nullptr) : kAssumedLastId;
  setSessionId(ioSession, lastId < kHighestId ? lastId + 1 : 1);

  const char* text = ioSession.sessionIdText;
  length = TYKO_PL_strlen(text);
  const TYKO_Error stored = read == TYKO_ERR_OK
                                ? TMAN_replaceValue(TMAN_APPLICATION, kPath, nullptr, nullptr, text, length)
                                : TMAN_addNode(TMAN_APPLICATION, kPath, nullptr, nullptr, text, length, true);
  HUX_TRACE(ENGINE, "TYKO_ERR_OK (0x%x)\n", stored);
  const TYKO_Error written = TREE_write();
  if (written != TYKO_ERR_OK) {
    TYKO_LOG(SESSION, ERROR, "The tree holding the new session id was not stored: error 0x%x\n", written);
  }
}

// ---- The toolkit ----

void traceToolkitEnd(const char* inCall, SmlResult inResult) {
  if (inResult != SML_ERR_OK) HUX_TRACE(ENGINE, "%s error (0x%x)\n", inCall, inResult);
}

TYKO_Error startToolkit(SESS_SessionData& ioSession) {
  const auto size = static_cast<uint32_t>(TYKO_Config_getMaxMsgSize());
  const SmlOptions options = {0, size};
  TYKO_TRY(KX_smlInit(&options));

  const SmlCallbacks callbacks = SESS_getCallbacks();
  const SmlInstanceOptions instance = {TYKO_Config_getEncodeWBXMLMsg() ? SML_ENCODING_WBXML : SML_ENCODING_XML, size,
                                       "HUX"};
  const TYKO_Error result = KX_smlInitInstance(&callbacks, &instance, &ioSession, &ioSession.instanceId);
  if (result != TYKO_ERR_OK) {
    traceToolkitEnd("KX_smlTerminate", KX_smlTerminate());
    ioSession.instanceId = 0;
  }
  return result;
}

// ---- The account ----

TYKO_Error setPort(SESS_SessionData& ioSession, const ByteBuffer& inText) {
  const std::optional<uint32_t> port = parseNumber(inText.c_str());
  if (!port || *port > UINT16_MAX) return TYKO_ERR_UNSPECIFIED;
  ioSession.port = static_cast<uint16_t>(*port);
  return TYKO_ERR_OK;
}

TYKO_Error readAddress112(SESS_SessionData& ioSession, ByteBuffer& outUrl) {
  const char* account = ioSession.accountPath.c_str();
  ByteBuffer port;
  TYKO_TRY(fetchAccountValue(account, "Addr", outUrl));
  TYKO_TRY(fetchAccountValue(account, "PortNbr", port));
  return setPort(ioSession, port);
}

TYKO_Error readAddress12(SESS_SessionData& ioSession, ByteBuffer& outUrl) {
  ByteBuffer address, portEntry, port;
  TYKO_TRY(getFirstEntry(ioSession.accountPath.c_str(), "AppAddr", address));
  TYKO_TRY(fetchAccountValue(address.c_str(), "Addr", outUrl));
  const TYKO_Error result = getFirstEntry(address.c_str(), "Port", portEntry);
  if (result == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(result);
  TYKO_TRY(fetchAccountValue(portEntry.c_str(), "PortNbr", port));
  return setPort(ioSession, port);
}

TYKO_Error SESS_initAccount(SESS_SessionData& ioSession, const TrgInfo& inInfo) {
  if (!ioSession.accountPath.assign(inInfo.account)) return TYKO_ERR_NO_MEMORY;
  bool isDm112 = false;
  TYKO_TRY(SESS_speaksDm112(isDm112));

  TYKO_TRY(fetchAccountValue(inInfo.account, isDm112 ? "ServerId" : "ServerID", ioSession.serverId));
  // The empty id is the application's, and would give this server every right.
  if (isNullOrEmpty(ioSession.serverId.c_str())) return TYKO_ERR_NODE_MISSING;

  // The session has started, and ends with the failure of any of these, which its error line names.
  ByteBuffer url, deviceId;
  const char* what = "account's address or port";
  TYKO_Error result = isDm112 ? readAddress112(ioSession, url) : readAddress12(ioSession, url);
  if (result == TYKO_ERR_OK) {
    what = "account's user name";
    result = SESS_getCredentialName(ioSession, SESS_Side::kClient, ioSession.userName);
  }
  if (result == TYKO_ERR_OK) {
    what = "device id";
    result = fetchTreeValue(SESS_Context_getVTable().getDevIdUri(), deviceId);
  }
  if (result != TYKO_ERR_OK && result != TYKO_ERR_NO_MEMORY) {
    TYKO_LOG(SESSION, ERROR, "A session with the account %s cannot start: the %s cannot be read (error 0x%x)\n",
             inInfo.account, what, result);
  }
  TYKO_TRY(result);
  ioSession.serverUrl = url.release();
  ioSession.deviceId = deviceId.release();
  TYKO_TRY(orNoMemory(ioSession.serverUrl && ioSession.deviceId));
  ioSession.accountUrl = copyText(ioSession.serverUrl.get());
  TYKO_TRY(orNoMemory(ioSession.accountUrl != nullptr));
  return ioSession.port ? recombineURI(ioSession.accountUrl, *ioSession.port) : TYKO_ERR_OK;
}

// ---- The management phase ----

// Builds the answer to the commands that have run, and opens a connection for it.
TYKO_Error answerServer(SESS_SessionData& ioSession) {
  const TYKO_Error result = SESS_Context_getVTable().prepareResultQ(ioSession);
  const bool isComplete = result != SML_ERR_BUFFER_FULL;
  if (isComplete) TYKO_TRY(result);

  if (ioSession.commandCount < 2) {
    // After the server's last message, an answer that holds only the header Status ends the session.
    if (!isComplete || ioSession.isFinalReceived) {
      HUX_TRACE(SESSION, "-------------------- Discard message\n");
      MoveToNextState(HUX_DM_STATE_END);
      return result;
    }
    // A message without Final leaves the server's package unfinished, and the server sends the rest only when asked.
    // Amid an incoming large object the message asks already.
    if (!ioSession.incoming.isPending()) {
      TYKO_TRY(SESS_Context_getVTable().prepareAlertCmd(ioSession, kAlertNextMessage, nullptr));
    }
  }
  TYKO_TRY(SESS_endMessage(ioSession, isComplete && std::exchange(ioSession.isFinalReceived, false)));
  return SESS_sendPkg(ioSession);
}

TYKO_Error manageSession(SESS_SessionData& ioSession, const DmState& inDm) {
  if (inDm.state == HUX_DM_STATE_SEND || inDm.state == HUX_DM_STATE_REOPEN) return SESS_sendPkg(ioSession);
  if (inDm.state == HUX_DM_STATE_RECEIVE) {
    TYKO_TRY(SESS_sendPkg(ioSession));
    TYKO_TRY(SESS_decodeReply(ioSession));
    MoveToNextState(HUX_DM_STATE_EXECUTE);
  }

  const TYKO_Error result = SESS_processCmdQ(ioSession);
  const bool waitsForUser = result == TYKO_ERR_OK && inDm.state == HUX_DM_STATE_EXECUTE;
  if (waitsForUser) return TYKO_ERR_OK;
  SESS_dumpQueues();
  TYKO_TRY(result);
  return answerServer(ioSession);
}

bool isInSetup(const DmState& inDm) {
  return inDm.state < HUX_DM_STATE_EXECUTE || inDm.state == HUX_DM_STATE_SETUP_REOPEN;
}

TYKO_Error runStep(SESS_SessionData& ioSession, const DmState& inDm) {
  if (isInSetup(inDm)) {
    TYKO_TRY(SESS_setupSession(ioSession));
    if (isInSetup(inDm)) return TYKO_ERR_OK;
  }
  HUX_TRACE(SESSION, "About to handle management session\n");
  const TYKO_Error result = manageSession(ioSession, inDm);
  if (result != TYKO_ERR_OK || inDm.state == HUX_DM_STATE_END) {
    HUX_TRACE(SESSION, "management session ended with 0x%x\n", result);
  }
  return result;
}

TYKO_Error processBootMessage(SESS_SessionData& ioSession, const TrgInfo& inInfo) {
  if (inInfo.profile == HUX_BOOT_PROFILE_PLAIN) return SESS_processPlainBoot(ioSession, inInfo);
  if (inInfo.profile == HUX_BOOT_PROFILE_WAP) return SESS_processWAPBoot(ioSession, inInfo);
  HUX_DIAG_ALWAYS("Unknown boot profile %d\n", static_cast<int>(inInfo.profile));
  return TYKO_ERR_BOOT_UNKNOWN_PROFILE;
}

}  // namespace

TYKO_Error HUX_SESS_init(const TrgInfo& inInfo) {
  SESS_SessionData& session = SESS_Context_getSessionData();
  session = {};
  session.triggerType = inInfo.type;
  if (inInfo.type == HUX_TRG_INIT_DM_SERVER) {
    setSessionId(session, inInfo.sessionId);
  } else {
    takeNextSessionId(session);
  }
  return startToolkit(session);
}

void HUX_SESS_terminate() {
  SESS_SessionData& session = SESS_Context_getSessionData();
  SESS_releaseComms();
  if (session.instanceId != 0) {
    traceToolkitEnd("KX_smlTerminateInstance", KX_smlTerminateInstance(session.instanceId));
    traceToolkitEnd("KX_smlTerminate", KX_smlTerminate());
  }
  cancelLargeObject(session);
  getUserResponse();  // A screen that is still up has nobody left to answer to.
  session = {};
  SESS_Context_destroyMOList();
  SESS_Context_getVTable().destroyQueues();
}

TYKO_Error SESS_runSession(const TrgInfo& inInfo) {
  SESS_SessionData& session = SESS_Context_getSessionData();
  const DmState& dm = *HUX_Context_getDmState();
  if (dm.state == HUX_DM_STATE_END) return dm.lastResult;
  if (dm.state == HUX_DM_STATE_INIT) {
    TYKO_TRY(SESS_initAccount(session, inInfo));
    TYKO_TRY(SESS_openComms(session));
    TYKO_TRY(SESS_Context_getVTable().initQueues());
  }

  const TYKO_Error result = runStep(session, dm);
  if (result != TYKO_ERR_OK || dm.state == HUX_DM_STATE_END) {
    SESS_Context_getVTable().destroyQueues();
    MoveToNextState(HUX_DM_STATE_END);
  }
  return result;
}

TYKO_Error SESS_bootstrap(const TrgInfo& inInfo) {
  SESS_SessionData& session = SESS_Context_getSessionData();
  session.serverId.clear();
  setSessionId(session, 0);
  TYKO_TRY(SESS_Context_getVTable().initQueues());

  HUX_TRACE(SESSION, "About to handle bootstrap session\n");
  const TYKO_Error result = processBootMessage(session, inInfo);
  HUX_TRACE(SESSION, "Bootstrap session ended with 0x%x\n", result);
  SESS_Context_getVTable().destroyQueues();
  return result;
}

TYKO_Error SESS_prepareResultQ(SESS_SessionData& ioSession) {
  TYKO_Error result = SESS_processStatusQ(ioSession);
  SESS_dumpQueues();
  TYKO_TRY(result);
  result = SESS_processResultQ(ioSession);
  SESS_dumpQueues();
  return result;
}

uint8_t SESS_sessionIdBase() { return TYKO_Config_getSessionIDAsDec() ? 10 : 16; }

const char* SESS_getDevIdUri() { return "./DevInfo/DevId"; }

const char* getDmaccountRoot(const char* inVersion) {
  const std::string_view version = orEmpty(inVersion);
  if (version != kVersionDm112 && version != kVersionDm12) return nullptr;
  const bool isDm112 = version == kVersionDm112;
  const int32_t wanted = isDm112 ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12;
  if (TYKO_Config_getDMVersionExclusive() && TYKO_Config_getDMVersion() != wanted) {
    HUX_DIAG_ALWAYS("Exclusive is TRUE and version is %s \n", inVersion);
    return nullptr;
  }
  return isDm112 ? TYKO_DM_112_ACCOUNT_ROOT : HUX_Context_getAccRoot();
}
