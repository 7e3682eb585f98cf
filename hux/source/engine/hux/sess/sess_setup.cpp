#include "sess_setup.h"

#include <algorithm>

#include "hux_context.h"
#include "hux_dm.h"
#include "sess_account.h"
#include "sess_auth.h"
#include "sess_comms.h"
#include "sess_context.h"
#include "sess_helpers.h"
#include "sess_message.h"
#include "sess_status.h"
#include "tman.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

constexpr uint32_t kMaxSetupMessages = 4;

bool isRefusal(uint32_t inStatus) {
  return inStatus == kStatusUnauthorized || inStatus == kStatusAuthenticationRequired;
}

// ---- Which credentials each side uses ----

TYKO_Error readClientAuthText112(const SESS_SessionData& inSession, ByteBuffer& outText) {
  const TYKO_Error result = fetchAccountValue(inSession.accountPath.c_str(), "AuthPref", outText);
  if (!isUnreadable(result)) return result;
  HUX_TRACE(AUTH, "SESS_setupSession() fetchAccountValue of AAuthPref failed\n");
  return orNoMemory(outText.assign(CONST_auth_hmac));
}

TYKO_Error readClientAuthText12(const SESS_SessionData& inSession, ByteBuffer& outText) {
  TYKO_Error result = fetchAccountValue(inSession.accountPath.c_str(), "AAuthPref", outText);
  if (result == TYKO_ERR_NO_MEMORY || !outText.empty()) return result;
  HUX_TRACE(AUTH, "SESS_setupSession() tree doesnt contain authpref\n");
  result = SESS_getAAuthTypeFromTree(kClientLevel, inSession, outText);
  if (isUnreadable(result)) result = orNoMemory(outText.assign("HMAC"));
  HUX_TRACE(AUTH, "SESS_setupSession() client AAuthType is %s\n", outText.c_str());
  return result;
}

TYKO_Error setClientAuthType(SESS_SessionData& ioSession, bool inIsDm112) {
  ByteBuffer text;
  TYKO_TRY(inIsDm112 ? readClientAuthText112(ioSession, text) : readClientAuthText12(ioSession, text));
  ioSession.clientAuthType = SESS_getTreeAuthType(text.c_str());
  ioSession.preferredClientAuthType = ioSession.clientAuthType;
  HUX_TRACE(AUTH, "SESS_setupSession() initial credentials: %d\n", ioSession.clientAuthType);
  return TYKO_ERR_OK;
}

SESS_AuthType traceAuthType(const char* inOrigin, const char* inText, SESS_AuthType (*inConvert)(const char*)) {
  const SESS_AuthType type = inConvert(inText);
  HUX_TRACE(AUTH, "%s: %s[%d]\n", inOrigin, inText, type);
  return type;
}

// A DM 1.2 account may name the one type that its server must use.
TYKO_Error readAccountServerAuthType(SESS_SessionData& ioSession) {
  ByteBuffer text;
  const TYKO_Error result = fetchAccountValue(ioSession.accountPath.c_str(), "AppAuth/APPSRV/AAuthType", text);
  if (result == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(result);
  ioSession.minServerAuthType = traceAuthType("Account AAuthType", text.c_str(), SESS_getTreeAuthType);
  ioSession.maxServerAuthType = ioSession.minServerAuthType;
  return TYKO_ERR_OK;
}

TYKO_Error readMinServerAuthType(SESS_AuthType& outType) {
  constexpr char kPath[] = "./Ext/MinServerAuth";
  constexpr char kOrigin[] = "Ext minAuthType";
  char text[30] = {};
  uint32_t length = 0;
  TYKO_Error result = TMAN_HUX_getValue("HUX", kPath, text, sizeof text - 1, &length);
  if (!isUnreadable(result)) {
    TYKO_TRY(result);
    outType = traceAuthType(kOrigin, text, SESS_getTreeAuthType);
    return TYKO_ERR_OK;
  }
  outType = traceAuthType("Default minAuthType", TYKO_Config_getMinServerAuthType(), SESS_getAuthType);

  // A leaf that its ACL hides from the engine, or that is too long, may still demand more than the default.
  ByteBuffer demand;
  result = fetchTreeValue(kPath, demand);
  if (result == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(result);
  outType = std::max(outType, traceAuthType(kOrigin, demand.c_str(), SESS_getTreeAuthType));
  return TYKO_ERR_OK;
}

// Only a leaf that is absent gives way to a default. One that cannot be read ends the session.
TYKO_Error setServerAuthType(SESS_SessionData& ioSession, bool inIsDm112) {
  if (!inIsDm112) TYKO_TRY(readAccountServerAuthType(ioSession));
  if (ioSession.minServerAuthType == SESS_AUTH_UNKNOWN) {
    TYKO_TRY(readMinServerAuthType(ioSession.minServerAuthType));
    ioSession.maxServerAuthType =
        traceAuthType("Default maxAuthType", TYKO_Config_getMaxServerAuthType(), SESS_getAuthType);
  }
  HUX_TRACE(AUTH, "SESS_setupSession() min auth: %d\n", ioSession.minServerAuthType);
  HUX_TRACE(AUTH, "SESS_setupSession() max auth: %d\n", ioSession.maxServerAuthType);
  return TYKO_ERR_OK;
}

TYKO_Error chooseAuthTypes(SESS_SessionData& ioSession) {
  bool isDm112 = false;
  TYKO_TRY(SESS_speaksDm112(isDm112));
  TYKO_TRY(setClientAuthType(ioSession, isDm112));
  return setServerAuthType(ioSession, isDm112);
}

// ---- The head of the server's reply ----

TYKO_Error giveUp(const SESS_SessionData& inSession, SESS_Side inRefused, SESS_AuthType inType, const char* inReason) {
  HUX_TRACE(AUTH, "handleStarts() ABORT - %s\n", inReason);
  return SESS_refuseAuthentication(inSession, inRefused, inType, inReason);
}

TYKO_Error answerHeader(SessCmd& outHeader, uint32_t inStatus, const char* inReason) {
  HUX_TRACE(AUTH, "handleStarts() %s\n", inReason);
  outHeader.resultCode = inStatus;
  return TYKO_ERR_OK;
}

TYKO_Error judgeServerCred(SESS_SessionData& ioSession, SessCmd& outHeader) {
  const bool wasChallenged = ioSession.serverAuthState == SESS_AUTH_STATE_CHALLENGED;
  const char* typeText = ioSession.serverCredMeta ? ioSession.serverCredMeta->type.get() : nullptr;
  const SESS_AuthType type = typeText != nullptr ? SESS_getAuthType(typeText) : SESS_AUTH_BASIC;
  if (type < ioSession.minServerAuthType || type > ioSession.maxServerAuthType) {
    if (wasChallenged) return giveUp(ioSession, SESS_Side::kServer, type, "a type not accepted, after a challenge");
    return answerHeader(outHeader, kStatusUnauthorized, "incorrect type of server credentials");
  }

  ioSession.minServerAuthType = ioSession.maxServerAuthType = type;
  TYKO_TRY(SESS_checkCredentials(ioSession, type));
  if (isAuthenticated(ioSession.serverAuthState)) {
    return answerHeader(outHeader, kStatusAuthenticationAccepted, "server session authenticated");
  }
  if (wasChallenged) return giveUp(ioSession, SESS_Side::kServer, type, "no match after a challenge");
  return answerHeader(outHeader, kStatusUnauthorized, "wrong server credentials");
}

// Gives the server's header the status that its credentials deserve.
TYKO_Error judgeServer(SESS_SessionData& ioSession, SessCmd& outHeader) {
  const bool hasCred = ioSession.serverCredData.has_value();
  const uint32_t acceptedWithoutCred =
      TYKO_Config_getIsServerAuthRequired() ? kStatusOk : kStatusAuthenticationAccepted;
  if (isAuthenticatedForSession(ioSession.serverAuthState)) {
    outHeader.resultCode = hasCred ? kStatusAuthenticationAccepted : acceptedWithoutCred;
    return TYKO_ERR_OK;
  }
  if (isAuthenticated(ioSession.serverAuthState)) {
    return answerHeader(outHeader, kStatusOk, "server message authenticated");
  }
  if (hasCred) return judgeServerCred(ioSession, outHeader);

  if (ioSession.minServerAuthType == SESS_AUTH_NONE) {
    ioSession.serverAuthState = SESS_AUTH_STATE_SESSION;
    return answerHeader(outHeader, acceptedWithoutCred, "no server authentication required");
  }
  if (ioSession.serverAuthState == SESS_AUTH_STATE_CHALLENGED) {
    return giveUp(ioSession, SESS_Side::kServer, ioSession.minServerAuthType, "none came after a challenge");
  }
  SESS_Context_credValid407() = true;
  return answerHeader(outHeader, kStatusAuthenticationRequired, "no server credentials");
}

// Takes the server's verdict on the client's credentials.
TYKO_Error takeVerdict(SESS_SessionData& ioSession, const SessCmd& inHeaderStatus) {
  const uint32_t status = inHeaderStatus.resultCode;
  SESS_AuthState& state = ioSession.clientAuthState;
  const bool keepsSigning = ioSession.clientAuthType == SESS_AUTH_HMAC && TYKO_Config_getIsAllow212WithHMAC();
  if (isRefusal(status)) {
    HUX_TRACE(AUTH, "handleStarts() client not authenticated %u\n", status);
    const SESS_AuthType type = ioSession.clientAuthType;
    if (state == SESS_AUTH_STATE_CHALLENGED) {
      return giveUp(ioSession, SESS_Side::kClient, type, "refused again after a challenge");
    }
    if (state != SESS_AUTH_STATE_NONE || inHeaderStatus.challengeType == SESS_AUTH_NONE) {
      return giveUp(ioSession, SESS_Side::kClient, type, "refused without a challenge");
    }
    state = SESS_AUTH_STATE_CHALLENGED;
  } else if (status == kStatusOk || (status == kStatusAuthenticationAccepted && keepsSigning)) {
    HUX_TRACE(AUTH, "handleStarts() client message authenticated\n");
    state = SESS_AUTH_STATE_MESSAGE;
  } else if (status == kStatusAuthenticationAccepted) {
    HUX_TRACE(AUTH, "handleStarts() client session authenticated\n");
    state = SESS_AUTH_STATE_SESSION;
    ioSession.clientAuthType = SESS_AUTH_NONE;
  } else {
    if (isTraceOn(HUX_DEBUG_AUTH | HUX_DEBUG_SESSION)) {
      HUX_TRACE_ALWAYS("handleStarts() ABORT - unexpected header status (%u)\n", status);
    }
    return SESS_refuseAuthentication(ioSession, SESS_Side::kClient, ioSession.clientAuthType,
                                     "its verdict is no status of authentication");
  }
  return TYKO_ERR_OK;
}

// A challenge for less than the client prefers has waited for the server's credentials to be judged. Without proof the
// client keeps its type, and answers the Status as one whose challenge it cannot meet. Nor does it follow that
// message's RespURI: its next credentials would be sent where the forger chose.
void settleChallenge(SESS_SessionData& ioSession, SessCmd& ioStatus) {
  if (!ioStatus.heldChallenge) return;
  std::optional<SessMeta> meta = std::exchange(ioStatus.heldChallenge, std::nullopt);
  if (ioSession.isMessageProven) {
    SESS_obeyChallenge(ioSession, ioStatus.challengeType, std::move(meta));
    return;
  }
  HUX_TRACE(AUTH, "handleStarts() challenge for the weaker type %d refused\n", ioStatus.challengeType);
  ioStatus.challengeType = SESS_AUTH_UNKNOWN;
  if (ioSession.replacedAddress) {
    ioSession.serverUrl = std::move(ioSession.replacedAddress->url);
    ioSession.port = ioSession.replacedAddress->port;
    ioSession.isRespUriProven = ioSession.replacedAddress->isProven;
    ioSession.isRespUriJudged = true;
    ioSession.replacedAddress.reset();
  }
}

// Null when the COMMAND queue begins with anything else.
OwnedCmd takeCommand(SessCmdType inType) {
  SessQueue& queue = SESS_Context_getQueues().command;
  const SessCmd* head = SESS_queuePeekHead(queue);
  return head != nullptr && head->cmdType == inType ? SESS_queueGetHead(queue) : nullptr;
}

// A reply begins with the server's header, and then its Status for the client's.
TYKO_Error handleStarts(SESS_SessionData& ioSession) {
  SessQueue& answers = SESS_Context_getQueues().status;
  OwnedCmd header = takeCommand(SESS_CMD_START_MESSAGE);
  if (!header) return TYKO_ERR_MISSING_HEADER;
  TYKO_TRY(judgeServer(ioSession, *header));
  SESS_queueAddTail(answers, std::move(header));

  OwnedCmd status = takeCommand(SESS_CMD_STATUS);
  if (!status) return TYKO_ERR_MISSING_HEADER_STATUS;
  settleChallenge(ioSession, *status);
  TYKO_TRY(takeVerdict(ioSession, *status));
  if (status->challengeType == SESS_AUTH_UNKNOWN) {
    HUX_TRACE(AUTH, "handleStarts() unknown challenge\n");
    SESS_queueAddTail(answers, std::move(status));
  }
  return TYKO_ERR_OK;
}

// ---- The rest of the reply ----

bool discardEndOfMessage() {
  if (!takeCommand(SESS_CMD_END_MESSAGE)) return false;
  HUX_TRACE(AUTH, "SESS_setupSession() discard end message\n");
  return true;
}

void reject(OwnedCmd inCmd) {
  HUX_TRACE(AUTH, "SESS_setupSession() reject command (type %u)\n", inCmd->cmdType);
  const bool lacksCredentials = std::exchange(SESS_Context_credValid407(), false);
  inCmd->resultCode = lacksCredentials ? kStatusAuthenticationRequired : kStatusUnauthorized;
  for (SessItem& item : inCmd->items) item.resultCode = inCmd->resultCode;
  SESS_queueAddTail(SESS_Context_getQueues().status, std::move(inCmd));
}

// Answers the commands of a server that has not proved itself, up to the end of the reply, without running them.
TYKO_Error rejectCommands() {
  while (!discardEndOfMessage()) {
    OwnedCmd cmd = SESS_queueGetHead(SESS_Context_getQueues().command);
    if (!cmd) return TYKO_ERR_QUEUE_EMPTY;
    reject(std::move(cmd));
  }
  return TYKO_ERR_OK;
}

// A proven server's commands that came beside a challenge of the client wait in COMMAND while the client answers it.
// They are taken out before the next reply is decoded, so that this reply is judged from its own header. Their end is
// dropped: the answer follows the Final flag of the reply that it answers.
void takeKeptCommands(SessQueue& outKept) {
  while (OwnedCmd cmd = SESS_queueGetHead(SESS_Context_getQueues().command)) {
    if (cmd->cmdType != SESS_CMD_END_MESSAGE) SESS_queueAddTail(outKept, std::move(cmd));
  }
}

// Puts the kept commands back in front of this reply's, so that all are run and answered in the order received.
void restoreKeptCommands(SessQueue& ioKept) {
  SessQueue& command = SESS_Context_getQueues().command;
  while (OwnedCmd cmd = SESS_queueGetHead(command)) SESS_queueAddTail(ioKept, std::move(cmd));
  while (OwnedCmd cmd = SESS_queueGetHead(ioKept)) SESS_queueAddTail(command, std::move(cmd));
}

// Statuses may come behind the server's commands, and challenge the client as well. Their challenges are settled once
// the server's credentials have been judged, like those of the Statuses in front.
void settleLaterChallenges(SESS_SessionData& ioSession) {
  for (SessCmd* cmd = SESS_queuePeekHead(SESS_Context_getQueues().command); cmd != nullptr;
       cmd = SESS_queuePeekNext(*cmd)) {
    if (cmd->cmdType == SESS_CMD_STATUS) settleChallenge(ioSession, *cmd);
  }
}

// Whether all that is left of the reply is the end of a message without Final: more of the package is to come.
bool endsWithoutFinal() {
  const SessCmd* head = SESS_queuePeekHead(SESS_Context_getQueues().command);
  return head != nullptr && head->cmdType == SESS_CMD_END_MESSAGE && !head->isFinal;
}

TYKO_Error judgeReply(SESS_SessionData& ioSession) {
  SessQueue kept("KEPT");
  takeKeptCommands(kept);
  TYKO_TRY(SESS_decodeReply(ioSession));
  SESS_dumpQueues();
  TYKO_TRY(handleStarts(ioSession));
  while (const OwnedCmd status = takeCommand(SESS_CMD_STATUS)) {
    settleChallenge(ioSession, *status);
    TYKO_TRY(SESS_Context_getVTable().handlePkg2StatusCmd(ioSession, *status));
  }
  settleLaterChallenges(ioSession);

  // Once the client is accepted, the end of a message without Final goes on to be answered like a command: it asks for
  // the rest of the package. Behind kept commands the end stays too, and its Final flag with it.
  const bool isPackageOpen = isAuthenticated(ioSession.clientAuthState) && endsWithoutFinal();
  const bool isEndTaken = !isPackageOpen && SESS_queuePeekHead(kept) == nullptr && discardEndOfMessage();
  if (isEndTaken) {
    if (!isAuthenticated(ioSession.clientAuthState)) return TYKO_ERR_OK;
    // Such a reply ends the session, which only a server that has proved itself may end as completed: a forger could
    // otherwise have a report taken as delivered.
    if (!isAuthenticated(ioSession.serverAuthState)) {
      return giveUp(ioSession, SESS_Side::kServer, ioSession.minServerAuthType,
                    "a reply without proof ends the session");
    }
    TYKO_TRY(SESS_updateClientNonce(ioSession));
    HUX_TRACE(AUTH, "SESS_setupSession() ABORT - nothing to do\n");
    return TYKO_ERR_SESSION_STOPPED;
  }

  restoreKeptCommands(kept);
  const SessCmd* first = SESS_queuePeekHead(SESS_Context_getQueues().command);
  if (first == nullptr) return TYKO_ERR_QUEUE_EMPTY;
  if (isAuthenticated(ioSession.serverAuthState)) {
    HUX_TRACE(AUTH, "SESS_setupSession() requeue command (type %u)\n", first->cmdType);
    return TYKO_ERR_OK;
  }
  HUX_TRACE(AUTH, "SESS_setupSession() serverAuth (type %u)\n", first->cmdType);
  return rejectCommands();
}

// ---- The client's messages ----

// A server that has not accepted the client has ignored package 1, and so gets it again.
bool needsPackage1(const SESS_SessionData& inSession, const DmState& inDm) {
  if (inDm.setupCount == 1) return true;
  return !isAuthenticated(inSession.clientAuthState) &&
         (isAuthenticated(inSession.serverAuthState) || !TYKO_Config_getAllowChallengeWithPkg1());
}

TYKO_Error prepareSetupMessage(SESS_SessionData& ioSession, const DmState& inDm) {
  if (needsPackage1(ioSession, inDm)) {
    HUX_TRACE(AUTH, "SESS_setupSession() >>> prepare package1\n");
    TYKO_TRY(SESS_Context_getVTable().preparePkg1(ioSession));
  } else {
    HUX_TRACE(AUTH, "SESS_setupSession() >>> new message\n");
    TYKO_TRY(SESS_processStatusQ(ioSession));
  }
  HUX_TRACE(AUTH, "SESS_setupSession() <<< send message\n");
  return SESS_endMessage(ioSession, true);
}

// Whether the message stopped for want of room while it answered the reply. Messages too small for the answer ever to
// shrink are told from other failures of the same code by the answer's being part made: some of it is in the message,
// the rest waits in STATUS.
bool hasRunOutOfRoom(const SESS_SessionData& inSession, TYKO_Error inResult) {
  if (inResult == SML_ERR_BUFFER_FULL) return true;
  return inResult == TYKO_ERR_UNSPECIFIED && inSession.commandCount != 0 &&
         SESS_queuePeekHead(SESS_Context_getQueues().status) != nullptr;
}

// The answer to a reply whose server has not proved itself challenges it and refuses its commands. A reply may hold
// more than one message can refuse, whatever it says of the client's credentials: the session then ends as it ends
// when the same server answers the challenge without proof.
TYKO_Error refuseUnprovedReply(const SESS_SessionData& inSession, TYKO_Error inResult) {
  if (!hasRunOutOfRoom(inSession, inResult) || isAuthenticated(inSession.serverAuthState)) return inResult;
  HUX_TRACE(AUTH, "SESS_setupSession() ABORT - server did not prove itself, and its reply is too large to refuse\n");
  return SESS_refuseAuthentication(inSession, SESS_Side::kServer, inSession.minServerAuthType,
                                   "it did not prove itself, and its reply is too large to refuse");
}

TYKO_Error startSetupExchange(SESS_SessionData& ioSession, DmState& ioDm) {
  if (++ioDm.setupCount > kMaxSetupMessages) {
    HUX_TRACE(AUTH, "SESS_setupSession() ABORT - too many retries\n");
    // The side that is still not accepted is the one refused.
    const bool isClientRefused = !isAuthenticated(ioSession.clientAuthState);
    return SESS_refuseAuthentication(ioSession, isClientRefused ? SESS_Side::kClient : SESS_Side::kServer,
                                     isClientRefused ? ioSession.clientAuthType : ioSession.minServerAuthType,
                                     "still not accepted when the set-up had used all its messages");
  }
  const TYKO_Error prepared = prepareSetupMessage(ioSession, ioDm);
  // Package 1 answers no reply.
  TYKO_TRY(ioDm.setupCount == 1 ? prepared : refuseUnprovedReply(ioSession, prepared));
  return SESS_sendPkg(ioSession);
}

TYKO_Error finishSetupExchange(SESS_SessionData& ioSession, DmState& ioDm) {
  TYKO_Error result = SESS_sendPkg(ioSession);
  if (result == TYKO_ERR_OK) result = judgeReply(ioSession);
  HUX_TRACE(AUTH, "SESS_setupSession() loop %u end: %s=0x%x clientAuth=%d serverAuth=%d\n", ioDm.setupCount,
            result != TYKO_ERR_OK ? "error" : "result", result, ioSession.clientAuthState, ioSession.serverAuthState);
  TYKO_TRY(result);

  const bool isDone = isAuthenticated(ioSession.clientAuthState) && isAuthenticated(ioSession.serverAuthState);
  MoveToNextState(isDone ? HUX_DM_STATE_EXECUTE : HUX_DM_STATE_SETUP_OPEN);
  return isDone ? TYKO_ERR_OK : startSetupExchange(ioSession, ioDm);
}

}  // namespace

TYKO_Error SESS_setupSession(SESS_SessionData& ioSession) {
  DmState& dm = *HUX_Context_getDmState();
  switch (dm.state) {
    case HUX_DM_STATE_INIT:
      return chooseAuthTypes(ioSession);
    case HUX_DM_STATE_SETUP_OPEN:
      return startSetupExchange(ioSession, dm);
    case HUX_DM_STATE_SETUP_RECEIVE:
      return finishSetupExchange(ioSession, dm);
    default:
      return SESS_sendPkg(ioSession);
  }
}

TYKO_Error SESS_handlePkg2StatusCmd(SESS_SessionData&, const SessCmd& inStatus) {
  const uint32_t status = inStatus.resultCode;
  if (TYKO_Config_getAbortIfClientCommandFailed() && !SESS_UTIL_isSuccessRange(status) && !isRefusal(status)) {
    HUX_TRACE(AUTH, "SESS_setupSession() status (result code %u) - Aborting session\n", status);
    return TYKO_ERR_CLIENT_COMMAND_FAILED;
  }
  HUX_TRACE(AUTH, "SESS_setupSession() discard status (result code %u)\n", status);
  return TYKO_ERR_OK;
}
