#include "sess_message.h"

#include "sess_auth.h"
#include "sess_context.h"
#include "sess_outgoing.h"
#include "sml.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// Leaves the credential empty when the header carries none.
TYKO_Error createHeaderCredential(SESS_SessionData& ioSession, ByteBuffer& outCredential) {
  if (ioSession.clientAuthType == SESS_AUTH_BASIC) return SESS_createBasicDigest(ioSession, outCredential);
  if (ioSession.clientAuthType != SESS_AUTH_MD5) return TYKO_ERR_OK;
  const TYKO_Error result = SESS_getClientNonce(ioSession);
  // Without a nonce the client sends nothing, and the server's challenge brings one.
  if (result == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(result);
  return SESS_createMD5Digest(ioSession, ioSession.clientNonce->bytes(), outCredential);
}

class OutCred {
 public:
  SmlCred* SESS_prepareUserCred(const char* inType, const char* inCredential) {
    metInf_.Format = format_.string("b64");
    metInf_.Type = type_.string(inType);
    cred_ = {meta_.metInf(metInf_), data_.string(inCredential)};
    return &cred_;
  }

 private:
  SmlCred cred_{};
  SmlMetInf metInf_{};
  SESS_OutValue meta_, format_, type_, data_;
};

// The header's Meta, which announces the client's limits.
class OutLimits {
 public:
  SmlPcdata* fromConfiguration() {
    const int32_t maxMsgSize = TYKO_Config_getMaxMsgSize();
    const int32_t maxObjSize = TYKO_Config_getMaxObjSize();
    HUX_TRACE(SESSION, "Set maxMsgSize to %d\n", maxMsgSize);
    HUX_TRACE(SESSION, "Set maxObjSize to %d\n", maxObjSize);
    metInf_.MaxMsgSize = maxMsgSize_.iu32ToPcdata(static_cast<uint32_t>(maxMsgSize));
    metInf_.MaxObjSize = maxObjSize_.iu32ToPcdata(static_cast<uint32_t>(maxObjSize));
    return meta_.metInf(metInf_);
  }

 private:
  SmlMetInf metInf_{};
  SESS_OutValue meta_;
  SESS_OutNumber maxMsgSize_, maxObjSize_;
};

TYKO_Error startMessage(const SESS_SessionData& inSession, uint32_t inMsgId, const ByteBuffer& inCredential) {
  SESS_OutValue version, protocol, sessionId, userName;
  SESS_OutNumber msgId;
  SESS_OutAddress target, source;
  OutCred cred;
  OutLimits limits;

  SmlSyncHdr header{};
  header.kind = SML_PE_HEADER;
  header.VerDTD = version.strToPcdata(SESS_Context_getVersionPcdata());
  header.VerProto = protocol.strToPcdata(SESS_Context_getProtoPcdata());
  header.SessionID = sessionId.strToPcdata(inSession.sessionIdText);
  header.MsgID = msgId.iu32ToPcdata(inMsgId);
  header.Target = target.uri(orEmpty(inSession.serverUrl.get()));
  header.Source = source.uri(orEmpty(inSession.deviceId.get()));
  header.Meta = limits.fromConfiguration();
  if (!inCredential.empty()) {
    const bool isMd5 = inSession.clientAuthType == SESS_AUTH_MD5;
    header.Cred = cred.SESS_prepareUserCred(isMd5 ? CONST_auth_md5 : CONST_auth_basic, inCredential.c_str());
    // A digest does not tell the server whose it is.
    if (isMd5) header.Source->LocName = userName.strToPcdata(inSession.userName.c_str());
  }
  const auto smlVersion = static_cast<SmlVersion>(SESS_Context_getVTable().protoToSmlVersion());
  return KX_smlStartMessageExt(inSession.instanceId, &header, smlVersion);
}

TYKO_Error prepareAlert(SESS_SessionData& ioSession, uint32_t inCode, SmlItemList* inItems, const char* inCorrelator) {
  HUX_TRACE(SESSION, "---------- Command %u ALERT(%u)\n", ioSession.nextCmdId, inCode);
  SESS_OutNumber cmdId, code;
  SESS_OutValue correlator;
  SmlAlert alert{};
  alert.kind = SML_PE_ALERT;
  alert.CmdID = cmdId.iu32ToPcdata(ioSession.nextCmdId++);
  alert.Data = code.iu32ToPcdata(inCode);
  alert.items = inItems;
  alert.Correlator = correlator.strToPcdata(inCorrelator);
  return KX_smlAlertCmd(ioSession.instanceId, &alert);
}

// False when memory is short.
bool copyGenericAlertItem(const TYKO_GenericAlertItem& inItem, SessItem& outItem) {
  SessMeta& meta = outItem.meta.emplace();
  return assignText(outItem.sourceURI, inItem.source) && assignText(outItem.targetURI, inItem.target) &&
         assignText(meta.type, inItem.type) && assignText(meta.format, inItem.format) &&
         assignText(meta.mark, inItem.mark) && (inItem.data == nullptr || outItem.data.emplace().assign(inItem.data));
}

TYKO_Error prepareMultipleAlert(SESS_SessionData& ioSession, uint32_t inCode, const TYKO_GenericAlert& inAlert) {
  SessItems items;
  for (const TYKO_GenericAlertItem* item = inAlert.items; item != nullptr; item = item->next) {
    if (!items.push({}) || !copyGenericAlertItem(*item, items.back())) return TYKO_ERR_NO_MEMORY;
  }
  SESS_OutItems converted;
  SmlItemList* list = nullptr;
  TYKO_TRY(converted.convert(items, SESS_CMD_ALERT, list));
  return prepareAlert(ioSession, inCode, list, inAlert.correlator);
}

}  // namespace

TYKO_Error SESS_prepareMessage(SESS_SessionData& ioSession) {
  const uint32_t msgId = ioSession.nextMsgId++;
  HUX_TRACE(SESSION, "-------------------- Message %u\n", msgId);
  ioSession.commandCount = 0;

  ByteBuffer credential;
  TYKO_TRY(createHeaderCredential(ioSession, credential));
  TYKO_TRY(SESS_updateClientNonce(ioSession));
  return startMessage(ioSession, msgId, credential);
}

TYKO_Error SESS_endMessage(SESS_SessionData& ioSession, bool inIsFinal) {
  const TYKO_Error result = KX_smlEndMessage(ioSession.instanceId, inIsFinal);
  HUX_TRACE(SESSION, "KX_smlEndMessage returned 0x%x\n", result);
  TYKO_TRY(result);
  return SESS_updateServerNonce(ioSession);
}

uint32_t SESS_protoToSmlVersion() {
  return TYKO_PL_strcmp(SESS_Context_getProtoPcdata(), kProtocolDm112) == 0 ? SML_VERSION_1_1 : SML_VERSION_1_2;
}

TYKO_Error SESS_prepareAlert(SESS_SessionData& ioSession, uint32_t inCode, const char* inTarget) {
  SESS_OutItem out;
  out.item.Target = out.target.uri(inTarget);
  return prepareAlert(ioSession, inCode, inTarget != nullptr ? out.list() : nullptr, nullptr);
}

TYKO_Error SESS_prepareAlertWithIntData(SESS_SessionData& ioSession, uint32_t inCode, const char* inSource,
                                        const char* inMark, const char* inType, uint32_t inData,
                                        const char* inCorrelator) {
  SESS_OutItem out;
  SESS_OutNumber data;
  out.item.Source = out.source.uri(inSource);
  out.item.Meta = out.meta.metaToPcdata("int", inType, inMark);
  out.item.Data = data.iu32ToPcdata(inData);
  return prepareAlert(ioSession, inCode, out.list(), inCorrelator);
}

TYKO_Error SESS_prepareMultipleAlertsWithMultipleItems(SESS_SessionData& ioSession, uint32_t inCode,
                                                       const TYKO_GenericAlert* inAlerts) {
  for (const TYKO_GenericAlert* alert = inAlerts; alert != nullptr; alert = alert->next) {
    TYKO_TRY(prepareMultipleAlert(ioSession, inCode, *alert));
  }
  return TYKO_ERR_OK;
}
