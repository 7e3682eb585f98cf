#include "sess_comms.h"

#include "hux_context.h"
#include "hux_dm.h"
#include "sess_account.h"
#include "sess_auth.h"
#include "sess_context.h"
#include "sml.h"
#include "tyko/connection_node.h"
#include "tyko/engine.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_comm.h"
#include "tyko_core_cancel.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

constexpr size_t kMaxConnectionPathLength = 255;

// The pieces of the node's path, with the closing "/".
TYKO_Error setConnectionNode(std::initializer_list<std::string_view> inPieces) {
  ByteBuffer path;
  if (!path.appendAll(inPieces)) return TYKO_ERR_NO_MEMORY;
  if (path.size() > kMaxConnectionPathLength) return TYKO_ERR_BUFFER_OVERFLOW;
  HUX_TRACE(CONNECTION_NODE, "HUX> connNodeName=%s\n", path.c_str());
  SESS_Context_getConNodeUri() = std::move(path);
  return TYKO_ERR_OK;
}

TYKO_Error openComms112(const char* inAccount, ByteBuffer& outAddrType) {
  TYKO_TRY(fetchAccountValue(inAccount, "AddrType", outAddrType));
  if (parseNumber(outAddrType.c_str()).value_or(UINT32_MAX) > UINT16_MAX) return TYKO_ERR_UNSPECIFIED;

  ByteBuffer name;
  const TYKO_Error result = fetchAccountValue(inAccount, "ConRef", name);
  if (result == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(result);
  return setConnectionNode({kDm112ConnectionRoot, "/", name.c_str(), "/"});
}

// The path of the ToConRef entry that a DM 1.2 account prefers, or else of its first.
TYKO_Error findConRefEntry(const char* inAccount, ByteBuffer& outPath) {
  ByteBuffer preferred;
  const TYKO_Error result = fetchAccountValue(inAccount, "PrefConRef", preferred);
  if (result == TYKO_ERR_NODE_MISSING) return getFirstEntry(inAccount, "ToConRef", outPath);
  TYKO_TRY(result);
  return orNoMemory(outPath.appendAll({inAccount, "/ToConRef/", preferred.c_str()}));
}

TYKO_Error openCommsDefault(const char* inAccount, ByteBuffer& outAddrType) {
  TYKO_TRY(getAccountAddrType(inAccount, outAddrType));

  ByteBuffer entry, node;
  const TYKO_Error result = findConRefEntry(inAccount, entry);
  if (result == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(result);
  TYKO_TRY(fetchAccountValue(entry.c_str(), "ConRef", node));
  if (node.empty()) return TYKO_ERR_OK;
  return setConnectionNode({node.c_str(), node.view().ends_with('/') ? "" : "/"});
}

TYKO_Error readTransportSettings(const char* inAccount, ByteBuffer& outAddrType) {
  bool isDm112 = false;
  TYKO_TRY(SESS_speaksDm112(isDm112));
  SESS_Context_getConNodeUri().clear();
  const TYKO_Error result = isDm112 ? openComms112(inAccount, outAddrType) : openCommsDefault(inAccount, outAddrType);
  HUX_TRACE(SESSION, isDm112 ? "openComms112 returns=%d\n" : "openComms default=%d\n", result);
  return result;
}

// Leaves the mac empty when the client does not sign its messages, or has no nonce to do it with yet.
TYKO_Error signMessage(SESS_SessionData& ioSession, Bytes inMessage, ByteBuffer& outMac, const char*& outName) {
  if (ioSession.clientAuthType != SESS_AUTH_HMAC) return TYKO_ERR_OK;
  const TYKO_Error result = SESS_getClientNonce(ioSession);
  if (result == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(result);
  return SESS_createHMACDigest(ioSession, ioSession.clientNonce->bytes(), inMessage, outMac, outName);
}

// What stands before and behind a URL's port, or the place of one.
struct UrlParts {
  std::string_view schemeAndHost;
  std::string_view path;  // "/" at the least
};

UrlParts breakURI(std::string_view inUrl) {
  constexpr size_t npos = std::string_view::npos;
  constexpr std::string_view kSchemeEnd = "://";
  const size_t colon = inUrl.find(':');
  const size_t hostStart = colon != npos && inUrl.find(kSchemeEnd) == colon ? colon + kSchemeEnd.size() : 0;
  const size_t slash = inUrl.find('/', hostStart);
  const std::string_view origin = inUrl.substr(0, slash);

  // The colons of an IPv6 address stand in brackets.
  const size_t bracket = origin.find(']', hostStart);
  const size_t hostEnd = origin.find(':', bracket != npos ? bracket : hostStart);
  return {origin.substr(0, hostEnd), slash != npos ? inUrl.substr(slash) : "/"};
}

uint32_t lengthOf(const DmState& inDm) { return static_cast<uint32_t>(inDm.message.size()); }

// The HTTP login goes to the account's own origin, and to the origin of a RespURI only when the message that gave it
// proved its server: a forged reply could otherwise have it sent wherever it chose.
const char* loginUrlOf(SESS_SessionData& ioSession) {
  if (!std::exchange(ioSession.isRespUriJudged, true)) ioSession.isRespUriProven = ioSession.isMessageProven;
  return (ioSession.isRespUriProven ? ioSession.serverUrl : ioSession.accountUrl).get();
}

// Opens an exchange for the record's message.
TYKO_Error SESS_HUX_COMMS_open(SESS_SessionData& ioSession, DmState& ioDm) {
  ByteBuffer mac;
  TYKO_HTTP_HMAC hmac{};
  TYKO_TRY(signMessage(ioSession, ioDm.message, mac, hmac.username));
  hmac.mac = mac.c_str();
  if (ioSession.port) TYKO_TRY(recombineURI(ioSession.serverUrl, *ioSession.port));

  TYKO_TRY(TYKO_HTTP_Config_setLoginUrl(ioDm.http, loginUrlOf(ioSession)));
  const char* url = orEmpty(ioSession.serverUrl.get());
  const uint32_t encoding = TYKO_Config_getEncodeWBXMLMsg() ? 1 : 0;
  HUX_TRACE(SESSION, "Calling TYKO_Comm_PL_HTTP_open: inContext=%p, inAddr=%s, inMsgLen=%u, inMimeType=%u, ",
            static_cast<void*>(ioDm.http), url, lengthOf(ioDm), encoding);
  const TYKO_Error result =
      TYKO_Comm_PL_HTTP_open(ioDm.http, &ioDm.connId, url, lengthOf(ioDm), encoding, mac.empty() ? nullptr : &hmac);
  HUX_TRACE(SESSION, "TYKO_Comm_PL_HTTP_open returned 0x%x. outConnId=%d\n", result, ioDm.connId);
  return result;
}

void closeExchange(DmState& ioDm) {
  if (ioDm.connId == TYKO_CONN_ID_NONE) return;
  TYKO_Comm_PL_HTTP_close(ioDm.http, std::exchange(ioDm.connId, TYKO_CONN_ID_NONE));
}

TYKO_Error openExchange(SESS_SessionData& ioSession, DmState& ioDm) {
  HUX_TRACE(SESSION, "-------------------- Send message\n");
  uint8_t* message = nullptr;
  uint32_t length = 0;
  TYKO_TRY(KX_smlLockReadBuffer(ioSession.instanceId, &message, &length));
  ioDm.message = {message, length};
  // Messages hold credentials and the values of the tree, so only their lengths are traced.
  HUX_TRACE(MESSAGE, "Data to write out... %u bytes\n", length);
  return SESS_HUX_COMMS_open(ioSession, ioDm);
}

TYKO_Error reopenExchange(SESS_SessionData& ioSession, DmState& ioDm, HUX_DmSessionState inOpenState) {
  closeExchange(ioDm);
  MoveToNextState(inOpenState);
  return SESS_HUX_COMMS_open(ioSession, ioDm);
}

// The reply takes the sent message's place in the workspace.
TYKO_Error receiveReply(SESS_SessionData& ioSession, DmState& ioDm) {
  TYKO_TRY(KX_smlUnlockReadBuffer(ioSession.instanceId, lengthOf(ioDm)));
  ioDm.message = {};

  uint8_t* reply = nullptr;
  uint32_t room = 0;
  uint32_t length = 0;
  TYKO_HTTP_HMAC hmac{};
  TYKO_TRY(KX_smlLockWriteBuffer(ioSession.instanceId, &reply, &room));
  const TYKO_Error received = TYKO_Comm_PL_HTTP_receive(ioDm.http, ioDm.connId, reply, room, &length, &hmac);
  const TYKO_Error unlocked = KX_smlUnlockWriteBuffer(ioSession.instanceId, length);
  TYKO_TRY(received);
  TYKO_TRY(unlocked);
  if (length == 0) return TYKO_ERR_COMMS_NON_FATAL;
  HUX_TRACE(MESSAGE, "Data read in... %u bytes\n", length);

  TYKO_TRY(SESS_checkHMACCredentials(ioSession, hmac.username, hmac.mac, hmac.algorithm, {reply, length}));
  // Only the set-up can refuse a message's commands and challenge the server again. Later they would simply run.
  const bool isForged = ioDm.state == HUX_DM_STATE_RECEIVE && !isAuthenticated(ioSession.serverAuthState);
  if (!isForged) return TYKO_ERR_OK;
  return SESS_refuseAuthentication(ioSession, SESS_Side::kServer, ioSession.minServerAuthType,
                                   "a later message does not prove its server");
}

// A cancel that came while the answer was awaited ends the session with the cancel, and nothing of the answer runs.
TYKO_Error finishExchange(SESS_SessionData& ioSession, DmState& ioDm) {
  const TYKO_Error result = receiveReply(ioSession, ioDm);
  closeExchange(ioDm);
  ioDm.retryCount = 0;
  return HUX_TRG_isCancelQueued() ? TYKO_ERR_CANCELLED : result;
}

TYKO_Error fetchConnectionValue(const char* inLeaf, ByteBuffer& outValue) {
  if (!SESS_Context_exists() || SESS_Context_getConNodeUri().empty()) {
    HUX_TRACE(CONNECTION_NODE, "ERR: ConRef node name didn't exist\n");
    return TYKO_ERR_NODE_MISSING;
  }
  ByteBuffer path;
  if (!path.appendAll({SESS_Context_getConNodeUri().view(), inLeaf})) return TYKO_ERR_NO_MEMORY;
  if (path.size() > kMaxConnectionPathLength) {
    HUX_TRACE(CONNECTION_NODE, "ERR: ConRef node name length too large\n");
    return TYKO_ERR_INVALID_INPUT;
  }
  return fetchTreeValue(path.c_str(), outValue);
}

}  // namespace

TYKO_Error SESS_openComms(SESS_SessionData& ioSession) {
  static constexpr TYKO_Comm_PL_ConnObserver kObserver = {nullptr, TYKO_notifyCommOpened, TYKO_notifyCommTransport,
                                                          TYKO_notifyCommBroken, TYKO_notifyCommBrokenEx};
  ByteBuffer addrType;
  TYKO_TRY(readTransportSettings(ioSession.accountPath.c_str(), addrType));
  SESS_Context_getVTable().getProtoAndVersion(SESS_Context_getProtoPcdata(), SESS_Context_getVersionPcdata());

  TYKO_HTTP_Context*& http = HUX_Context_getDmState()->http;
  HUX_TRACE(SESSION, "Calling TYKO_Comm_PL_HTTP_init: inAddrType=%s\n", addrType.c_str());
  const TYKO_Error result = TYKO_Comm_PL_HTTP_init(
      &http, addrType.c_str(), static_cast<uint32_t>(TYKO_Config_getMaxMsgSize()), &kObserver, TYKO_Comm_getDmParams());
  HUX_TRACE(SESSION, "TYKO_Comm_PL_HTTP_init returned 0x%x. outContext=%p\n", result, static_cast<void*>(http));
  HUX_TRACE(SESSION, "openComms returns=%d\n", result);
  return result;
}

TYKO_Error SESS_sendPkg(SESS_SessionData& ioSession) {
  DmState& dm = *HUX_Context_getDmState();
  switch (dm.state) {
    case HUX_DM_STATE_SETUP_OPEN:
    case HUX_DM_STATE_OPEN:
      return openExchange(ioSession, dm);
    case HUX_DM_STATE_SETUP_SEND:
    case HUX_DM_STATE_SEND:
      return TYKO_Comm_PL_HTTP_send(dm.http, dm.connId, dm.message.data(), lengthOf(dm));
    case HUX_DM_STATE_SETUP_RECEIVE:
    case HUX_DM_STATE_RECEIVE:
      return finishExchange(ioSession, dm);
    case HUX_DM_STATE_SETUP_REOPEN:
      return reopenExchange(ioSession, dm, HUX_DM_STATE_SETUP_OPEN);
    case HUX_DM_STATE_REOPEN:
      return reopenExchange(ioSession, dm, HUX_DM_STATE_OPEN);
    default:
      return TYKO_ERR_OK;
  }
}

TYKO_Error SESS_decodeReply(SESS_SessionData& ioSession) {
  const uint32_t errorsBefore = TYKO_UTL_Logger_errorsOfThisThread();
  const TYKO_Error result = KX_smlProcessData(ioSession.instanceId, SML_ALL_COMMANDS);
  if (result != TYKO_ERR_OK) {
    // A callback that refused the message has said why; the toolkit's decoder says nothing of its own.
    if (TYKO_UTL_Logger_errorsOfThisThread() == errorsBefore) {
      TYKO_LOG(SESSION, ERROR, "The server's message was refused: error 0x%x\n", result);
    }
    return result;
  }
  // What follows the closing tag, such as a newline, would otherwise go out in front of the next message.
  return KX_mgrResetWorkspace(ioSession.instanceId);
}

void SESS_releaseComms() {
  DmState* dm = HUX_Context_getDmState();
  if (dm == nullptr) return;
  closeExchange(*dm);
  HUX_TRACE(SESSION, "Calling TYKO_Comm_PL_HTTP_term: inContext=%p\n", static_cast<void*>(dm->http));
  const TYKO_Error result = TYKO_Comm_PL_HTTP_term(std::exchange(dm->http, nullptr));
  HUX_TRACE(SESSION, "TYKO_Comm_PL_HTTP_term returned 0x%x\n", result);
}

TYKO_Error recombineURI(OwnedText& ioUrl, uint16_t inPort) {
  const auto [schemeAndHost, path] = breakURI(orEmpty(ioUrl.get()));
  ByteBuffer joined;
  if (!joined.appendAll({schemeAndHost, ":", DecimalText(inPort).view(), path})) return TYKO_ERR_NO_MEMORY;
  ioUrl = joined.release();
  return TYKO_ERR_OK;
}

TYKO_Error COMMS_HUX_fetchValue(const char* inLeaf, char** outValue, uint32_t* outLength) {
  if (inLeaf == nullptr || outValue == nullptr || outLength == nullptr) return TYKO_ERR_INVALID_INPUT;
  *outValue = nullptr;
  *outLength = 0;

  ByteBuffer value;
  if (!TYKO_lockMutex()) return TYKO_ERR_NODE_MISSING;
  const TYKO_Error result = fetchConnectionValue(inLeaf, value);
  TYKO_releaseMutex();
  TYKO_TRY(result);

  *outLength = value.size();
  *outValue = value.release().release();
  return orNoMemory(*outValue != nullptr);
}
