#include "sess_callbacks.h"

#include <utility>

#include "sess_auth.h"
#include "sess_context.h"
#include "sess_core.h"
#include "sess_items.h"
#include "sess_utils.h"
#include "sml.h"
#include "tyko/config.h"
#include "tyko/trigger.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

SESS_SessionData& sessionOf(void* inUserData) { return *static_cast<SESS_SessionData*>(inUserData); }

// Makes a record, lets `inFill` complete it, and queues it unless that fails. Frees the element, which may be null.
template <typename Fill>
SmlResult queueCmd(void* inUserData, SessCmdType inType, void* inElement, Fill inFill) {
  const OwnedElement<> element(inElement);
  OwnedCmd cmd = SESS_makeCmd(inType, sessionOf(inUserData).incomingMsgId);
  if (!cmd) return TYKO_ERR_NO_MEMORY;
  TYKO_TRY(inFill(*cmd));
  SESS_queueAddTail(SESS_Context_getQueues().command, std::move(cmd));
  return TYKO_ERR_OK;
}

TYKO_Error copyCommonParts(SessCmd& ioCmd, const SmlPcdata* inCmdId, const SmlPcdata* inMeta,
                           const SmlItemList* inItems) {
  TYKO_TRY(pcdataToStr(ioCmd.cmdId, inCmdId));
  TYKO_TRY(pcdataToMeta(ioCmd.meta, inMeta));
  return copyItemList(ioCmd, inItems);
}

// ---- The header ----

TYKO_Error checkSessionId(const SESS_SessionData& inSession, const SmlPcdata* inSessionId) {
  OwnedText text;
  TYKO_TRY(pcdataToStr(text, inSessionId));
  bool isNumber = false;
  const uint32_t id = TYKO_PL_atoIU32(text.get(), SESS_sessionIdBase(), &isNumber);
  if (isNumber && id == inSession.sessionId) return TYKO_ERR_OK;
  HUX_TRACE(SESSION, "Error: Mismatch in session id\n");
  return TYKO_ERR_UNSPECIFIED;
}

TYKO_Error takeVersions(const SmlSyncHdr& inHeader) {
  OwnedText text;
  TYKO_TRY(pcdataToStr(text, inHeader.VerProto));
  SESS_Context_getVTable().verifyProtocol(text.get());
  TYKO_TRY(pcdataToStr(text, inHeader.VerDTD));
  SESS_Context_getVTable().verifyProtocolVersion(text.get());
  return TYKO_ERR_OK;
}

void takeLimits(SESS_SessionData& ioSession, const SessMeta& inMeta) {
  if (inMeta.maxMsgSize != 0) ioSession.serverMaxMsgSize = inMeta.maxMsgSize;
  if (inMeta.maxObjSize != 0) ioSession.serverMaxObjSize = inMeta.maxObjSize;
}

TYKO_Error takeCred(SESS_SessionData& ioSession, const SmlCred* inCred) {
  if (inCred == nullptr && !TYKO_Config_getIsServerAuthRequired()) return TYKO_ERR_OK;
  const SmlCred cred = inCred != nullptr ? *inCred : SmlCred{};
  TYKO_TRY(pcdataToMeta(ioSession.serverCredMeta, cred.Meta));
  return pcdataToData(ioSession.serverCredData, cred.Data);
}

TYKO_Error checkPresent(const char* inName, const SmlSource* inAddress) {
  if (inAddress != nullptr && inAddress->LocURI != nullptr) return TYKO_ERR_OK;
  HUX_TRACE(SESSION, "Error: Missing %s or %s LocURI\n", inName, inName);
  return TYKO_ERR_UNSPECIFIED;
}

TYKO_Error checkEqual(const char* inName, const SmlPcdata* inValue, const char* inExpected) {
  const std::string_view text = textOf(inValue);
  if (text == inExpected) return TYKO_ERR_OK;
  HUX_TRACE(SESSION, "Error: Wrong %s: was '%.*s' expected '%s'\n", inName, static_cast<int>(text.size()),
            orEmpty(text.data()), inExpected);
  return TYKO_ERR_UNSPECIFIED;
}

TYKO_Error checkAddresses(SESS_SessionData& ioSession, const SmlSyncHdr& inHeader) {
  TYKO_TRY(checkPresent("Source", inHeader.Source));
  TYKO_TRY(pcdataToStr(ioSession.serverSourceUri, inHeader.Source->LocURI));
  if (const SmlPcdata* name = inHeader.Source->LocName) {
    TYKO_TRY(checkEqual("Source LocName", name, ioSession.serverId.c_str()));
  }
  if (ioSession.triggerType == HUX_TRG_BOOTSTRAP && !ioSession.deviceId) return TYKO_ERR_OK;
  TYKO_TRY(checkPresent("Target", inHeader.Target));
  return checkEqual("Target LocURI", inHeader.Target->LocURI, orEmpty(ioSession.deviceId.get()));
}

// A server numbers its messages upwards. One whose number is not above that of the last is a message that the session
// has answered, sent again: while the server's nonce stays the same for the session, its HMAC still verifies.
TYKO_Error takeMsgId(SESS_SessionData& ioSession, const SmlPcdata* inMsgId) {
  uint32_t msgId = 0;
  TYKO_TRY(pcdataToIU32(msgId, inMsgId));
  if (ioSession.hasIncomingMsgId && msgId <= ioSession.incomingMsgId) {
    HUX_TRACE(AUTH, "Error: MsgID %u is not above the last one, %u\n", msgId, ioSession.incomingMsgId);
    return SESS_refuseAuthentication(ioSession, SESS_Side::kServer, ioSession.minServerAuthType,
                                     "a message that was answered before came again");
  }
  ioSession.incomingMsgId = msgId;
  ioSession.hasIncomingMsgId = true;
  return TYKO_ERR_OK;
}

TYKO_Error takeHeader(SESS_SessionData& ioSession, const SmlSyncHdr& inHeader, SessCmd& outCmd) {
  // Taken from a server that has yet to prove itself too: the challenge must reach it where it keeps the session.
  ioSession.replacedAddress.reset();
  if (inHeader.RespURI != nullptr) {
    OwnedText url;
    TYKO_TRY(pcdataToStr(url, inHeader.RespURI));
    ioSession.replacedAddress = SESS_ServerAddress{std::exchange(ioSession.serverUrl, std::move(url)), ioSession.port,
                                                   ioSession.isRespUriProven};
    ioSession.port.reset();
    ioSession.isRespUriProven = false;
    ioSession.isRespUriJudged = false;
  }
  TYKO_TRY(takeMsgId(ioSession, inHeader.MsgID));
  TYKO_TRY(checkSessionId(ioSession, inHeader.SessionID));
  TYKO_TRY(takeVersions(inHeader));
  outCmd.msgId = ioSession.incomingMsgId;
  if (!assignText(outCmd.cmdId, "0")) return TYKO_ERR_NO_MEMORY;
  TYKO_TRY(pcdataToMeta(outCmd.meta, inHeader.Meta));
  if (outCmd.meta) takeLimits(ioSession, *outCmd.meta);
  TYKO_TRY(takeCred(ioSession, inHeader.Cred));
  return checkAddresses(ioSession, inHeader);
}

// Makes `ioCurrent` the known text that equals `inText`. False when neither does.
bool adoptText(const char* inName, const char*& ioCurrent, std::string_view inText, const char* inDm12,
               const char* inDm112) {
  if (inText != inDm12 && inText != inDm112) return false;
  if (inText != ioCurrent) {
    ioCurrent = inText == inDm12 ? inDm12 : inDm112;
    HUX_TRACE(SESSION, "Changing %s to '%s'\n", inName, ioCurrent);
  }
  return true;
}

SmlResult huxStartMessageCmd(SmlInstanceId inId, void* inUserData, SmlSyncHdr* inHeader) {
  HUX_TRACE(SESSION, "Calling huxStartMessageCmd() for instance 0x%x\n", inId);
  return queueCmd(inUserData, SESS_CMD_START_MESSAGE, inHeader,
                  [&](SessCmd& outCmd) { return takeHeader(sessionOf(inUserData), *inHeader, outCmd); });
}

// ---- Blocks and ends ----

SmlResult queueEnd(void* inUserData, SessCmdType inType, bool inIsFinal = false) {
  return queueCmd(inUserData, inType, nullptr, [&](SessCmd& outCmd) {
    outCmd.isFinal = inIsFinal;
    return TYKO_ERR_OK;
  });
}

SmlResult queueBlockStart(void* inUserData, SessCmdType inType, SmlAtomic* inBlock) {
  return queueCmd(inUserData, inType, inBlock,
                  [&](SessCmd& outCmd) { return copyCommonParts(outCmd, inBlock->CmdID, inBlock->Meta, nullptr); });
}

SmlResult huxEndMessageCmd(SmlInstanceId, void* inUserData, bool inIsFinal) {
  HUX_TRACE(SESSION, "Calling huxEndMessageCmd()\n");
  return queueEnd(inUserData, SESS_CMD_END_MESSAGE, inIsFinal);
}

SmlResult huxStartAtomic(SmlInstanceId, void* inUserData, SmlAtomic* inBlock) {
  HUX_TRACE(SESSION, "Calling huxStartAtomic()\n");
  return queueBlockStart(inUserData, SESS_CMD_ATOMIC_START, inBlock);
}

SmlResult huxEndAtomic(SmlInstanceId, void* inUserData) {
  HUX_TRACE(SESSION, "Calling huxEndAtomic()\n");
  return queueEnd(inUserData, SESS_CMD_ATOMIC_END);
}

SmlResult huxStartSequence(SmlInstanceId, void* inUserData, SmlAtomic* inBlock) {
  HUX_TRACE(SESSION, "Calling huxStartSequence()\n");
  return queueBlockStart(inUserData, SESS_CMD_SEQUENCE_START, inBlock);
}

SmlResult huxEndSequence(SmlInstanceId, void* inUserData) {
  HUX_TRACE(SESSION, "Calling huxEndSequence()\n");
  return queueEnd(inUserData, SESS_CMD_SEQUENCE_END);
}

// ---- Commands ----

SmlResult handleGenericCmd(void* inUserData, SessCmdType inType, SmlGenericCmd* inCmd) {
  return queueCmd(inUserData, inType, inCmd,
                  [&](SessCmd& outCmd) { return copyCommonParts(outCmd, inCmd->CmdID, inCmd->Meta, inCmd->items); });
}

SmlResult huxAddCmd(SmlInstanceId, void* inUserData, SmlGenericCmd* inCmd) {
  HUX_TRACE(SESSION, "Calling huxAddCmd()\n");
  return handleGenericCmd(inUserData, SESS_CMD_ADD, inCmd);
}

SmlResult huxDeleteCmd(SmlInstanceId, void* inUserData, SmlGenericCmd* inCmd) {
  HUX_TRACE(SESSION, "Calling huxDeleteCmd()\n");
  return handleGenericCmd(inUserData, SESS_CMD_DELETE, inCmd);
}

SmlResult huxReplaceCmd(SmlInstanceId, void* inUserData, SmlGenericCmd* inCmd) {
  HUX_TRACE(SESSION, "Calling huxReplaceCmd()\n");
  return handleGenericCmd(inUserData, SESS_CMD_REPLACE, inCmd);
}

SmlResult huxCopyCmd(SmlInstanceId, void* inUserData, SmlGenericCmd* inCmd) {
  HUX_TRACE(SESSION, "Calling huxCopyCmd()\n");
  return handleGenericCmd(inUserData, SESS_CMD_COPY, inCmd);
}

SmlResult huxAlertCmd(SmlInstanceId, void* inUserData, SmlAlert* inAlert) {
  HUX_TRACE(SESSION, "Calling huxAlertCmd()\n");
  return queueCmd(inUserData, SESS_CMD_ALERT, inAlert, [&](SessCmd& outCmd) {
    TYKO_TRY(copyCommonParts(outCmd, inAlert->CmdID, nullptr, inAlert->items));
    return pcdataToIU32(outCmd.alertCode, inAlert->Data);
  });
}

SmlResult huxGetCmd(SmlInstanceId inId, void* inUserData, SmlGetPut* inGet) {
  HUX_TRACE(SESSION, "Calling huxGetCmd() for instance 0x%x\n", inId);
  return queueCmd(inUserData, SESS_CMD_GET, inGet,
                  [&](SessCmd& outCmd) { return copyCommonParts(outCmd, inGet->CmdID, inGet->Meta, inGet->items); });
}

SmlResult huxExecCmd(SmlInstanceId, void* inUserData, SmlExec* inExec) {
  HUX_TRACE(SESSION, "Calling huxExecCmd()\n");
  return queueCmd(inUserData, SESS_CMD_EXEC, inExec, [&](SessCmd& outCmd) {
    const SmlItemList items = {inExec->item, nullptr};
    TYKO_TRY(copyCommonParts(outCmd, inExec->CmdID, inExec->Meta, &items));
    return pcdataToStr(outCmd.correlator, inExec->Correlator);
  });
}

// A challenge for less than the client prefers waits in its Status until the server's proof is known: the set-up judges
// the Cred of the header after the whole message has been read. Later, only an HMAC proves a message, and that is
// known.
TYKO_Error takeChallenge(SESS_SessionData& ioSession, const SmlChal& inChal, SessCmd& ioStatus) {
  std::optional<SessMeta> meta;
  TYKO_TRY(pcdataToMeta(meta, inChal.Meta));
  const char* type = meta ? meta->type.get() : nullptr;
  ioStatus.challengeType = type != nullptr ? SESS_Context_getVTable().getAuthType(type) : SESS_AUTH_UNKNOWN;
  if (SESS_isWeakerChallenge(ioSession, ioStatus.challengeType) && !ioSession.isMessageProven) {
    HUX_TRACE(AUTH, "huxStatusCmd() challenge for the weaker type %d waits for proof\n", ioStatus.challengeType);
    ioStatus.heldChallenge = std::move(meta);
    return TYKO_ERR_OK;
  }
  SESS_obeyChallenge(ioSession, ioStatus.challengeType, std::move(meta));
  return TYKO_ERR_OK;
}

SmlResult huxStatusCmd(SmlInstanceId inId, void* inUserData, SmlStatus* inStatus) {
  HUX_TRACE(SESSION, "Calling huxStatusCmd() for instance 0x%x\n", inId);
  return queueCmd(inUserData, SESS_CMD_STATUS, inStatus, [&](SessCmd& outCmd) {
    TYKO_TRY(copyCommonParts(outCmd, inStatus->CmdID, nullptr, inStatus->items));
    TYKO_TRY(pcdataToIU32(outCmd.resultCode, inStatus->Data));
    if (const auto hook = SESS_Context_getVTable().onStatusReceived) TYKO_TRY(hook(outCmd, *inStatus));
    return inStatus->Chal != nullptr ? takeChallenge(sessionOf(inUserData), *inStatus->Chal, outCmd) : TYKO_ERR_OK;
  });
}

}  // namespace

SmlCallbacks SESS_getCallbacks() {
  SmlCallbacks callbacks{};
  callbacks.startMessage = huxStartMessageCmd;
  callbacks.endMessage = huxEndMessageCmd;
  callbacks.startAtomic = huxStartAtomic;
  callbacks.endAtomic = huxEndAtomic;
  callbacks.startSequence = huxStartSequence;
  callbacks.endSequence = huxEndSequence;
  callbacks.addCmd = huxAddCmd;
  callbacks.alertCmd = huxAlertCmd;
  callbacks.deleteCmd = huxDeleteCmd;
  callbacks.getCmd = huxGetCmd;
  callbacks.statusCmd = huxStatusCmd;
  callbacks.replaceCmd = huxReplaceCmd;
  callbacks.copyCmd = huxCopyCmd;
  callbacks.execCmd = huxExecCmd;
  return callbacks;
}

TYKO_Error huxVerifyProtocol(const char* inProtocol) {
  const char* text = orEmpty(inProtocol);
  if (!adoptText("proto", SESS_Context_getProtoPcdata(), text, kProtocolDm12, kProtocolDm112)) {
    HUX_TRACE(SESSION, "Proto was '%s' expected '%s' or '%s' !!!!\n", text, kProtocolDm12, kProtocolDm112);
  }
  return TYKO_ERR_OK;
}

TYKO_Error huxVerifyProtocolVersion(const char* inVersion) {
  const char* text = orEmpty(inVersion);
  if (!adoptText("version", SESS_Context_getVersionPcdata(), text, kVersionDm12, kVersionDm112)) {
    HUX_TRACE(SESSION, "Version was '%s' expected '%s' or '%s' !!!!\n", text, kVersionDm12, kVersionDm112);
  }
  return TYKO_ERR_OK;
}
