#include "hux_dm.h"

#include <algorithm>

#include "hux_context.h"
#include "hux_mmi_answer.h"
#include "sess_context.h"
#include "sess_core.h"
#include "sess_mirror.h"
#include "tree.h"
#include "trg_notification.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_core_account.h"
#include "tyko_nia.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

// Codes with which a session ends when nothing has failed.
bool isNormalEnd(TYKO_Error inCode) {
  return inCode == TYKO_ERR_SESSION_STOPPED || inCode == TYKO_ERR_QUEUE_EMPTY || inCode == TYKO_ERR_STATUS_ALREADY_SET;
}

// Failures that are the result of their step, whatever the tree's write gives.
bool isStepFailure(TYKO_Error inCode) {
  struct Range {
    TYKO_Error first, last;
  };
  // The codes without a name in these ranges can come from the host.
  static constexpr Range kRanges[] = {
      {TYKO_ERR_UNSPECIFIED, TYKO_ERR_INVALID_CALL},
      {SML_ERR_BUFFER_FULL, SML_ERR_BUFFER_FULL},
      {TYKO_ERR_BUFFER_OVERFLOW, TYKO_ERR_BUFFER_OVERFLOW},
      {0x600F, TYKO_ERR_AUTHENTICATION_FAILED},
      {TYKO_ERR_STORAGE_OPEN_FAILED, 0x6017},
      {TYKO_ERR_BOOT_AUTH_FAILED, TYKO_ERR_BOOT_UNKNOWN_PROFILE},
      {TYKO_ERR_UNKNOWN_TRIGGER, TYKO_ERR_UNKNOWN_TRIGGER},
      {TYKO_ERR_OPERATION_FAILED, TYKO_ERR_OPERATION_FAILED},
      {TYKO_ERR_INVALID_STATE, TYKO_ERR_INVALID_STATE},
  };
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [=](const Range& inRange) { return inCode >= inRange.first && inCode <= inRange.last; });
}

void report(TYKO_SessionState inState, TYKO_Error inResult) {
  HUX_TRG_sessionStateChange(TYKO_SESSION_TYPE_DM, inState, inResult, 0);
}

bool isOpening(const DmState& inDm) { return inDm.state == HUX_DM_STATE_SETUP_OPEN || inDm.state == HUX_DM_STATE_OPEN; }

bool isSending(const DmState& inDm) { return inDm.state == HUX_DM_STATE_SETUP_SEND || inDm.state == HUX_DM_STATE_SEND; }

// Whether the live session waits for this trigger. Events of an earlier exchange, and a second answer to the same
// question, are thereby ignored.
bool DmSanity(const DmState& inDm, HUX_TRG_Type inType, int32_t inConnId) {
  const bool isOurs = inConnId == inDm.connId;
  switch (inType) {
    case HUX_TRG_COMM_OPENED:
      return isOurs && isOpening(inDm);
    case HUX_TRG_COMM_RECVD:
      return isOurs && isSending(inDm);
    case HUX_TRG_COMM_BROKEN:
      return isOurs && (isOpening(inDm) || isSending(inDm));
    case HUX_TRG_MMI_NOTI_DATA_HANDLED:
      return inDm.state == HUX_DM_STATE_INIT;
    case HUX_TRG_MMI_USER_SELECT:
      return inDm.state == HUX_DM_STATE_EXECUTE && SESS_hasUserResponse();
    default:
      return false;
  }
}

// Null when memory is short.
DmState* DmStateCreate(const TrgInfo& inInfo) {
  Owned<DmState> dm = make<DmState>();
  if (!dm || !assignText(dm->uri, inInfo.uri) || !assignText(dm->alertType, inInfo.alertType) ||
      !assignText(dm->correlator, inInfo.correlator)) {
    return nullptr;
  }
  dm->info = inInfo;
  dm->info.uri = dm->uri.get();
  dm->info.alertType = dm->alertType.get();
  dm->info.correlator = dm->correlator.get();
  HUX_Context_setDmState(dm.get());
  return dm.release();
}

// Reads the account and opens a connection for package 1.
TYKO_Error beginSession(const DmState& inDm) {
  TYKO_TRY(SESS_init(inDm.info));
  TYKO_TRY(SESS_runSession(inDm.info));
  MoveToNextState(HUX_DM_STATE_SETUP_OPEN);
  return SESS_runSession(inDm.info);
}

// Hands a verified notification to the host. The session begins with the host's go-ahead.
TYKO_Error announceNotification(DmState& ioDm) {
  TrgInfo& info = ioDm.info;
  TYKO_TRY(TRG_parseNotification({info.msg, info.msgLen}, info));
  HUX_TRG_setCurrentAccount(ioDm.accountPath.get());
  return HUX_TRG_setNotificationData({info.uiMode, info.version, info.vendorDataLength, info.vendorData});
}

// The tree as it should be left: without half of a large object, and with the accounts of both layouts alike.
void settleTree(const DmState& inDm, const char* inTracePrefix = "") {
  cancelLargeObject(SESS_Context_getSessionData());
  // Until its notification is verified, a server-initiated session has no account.
  const bool isServerInitiated = inDm.info.type == HUX_TRG_INIT_DM_SERVER;
  SESS_mirrorAccountsIfEnabled(isServerInitiated ? inDm.accountPath.get() : inDm.info.account, inTracePrefix);
}

// The tree is stored at the end of every session, however it ends, so that the file holds what the memory does. The
// server holds each command that the client answered as done, and a command whose answer never left cannot be undone:
// reading the file back would take the host's handlers off the nodes too. A message whose sender is not proved has
// run nothing. A failed store is logged whatever the ending, since a session that has failed already reports its own
// failure, and a cancel reports the cancel.
TYKO_Error storeTree(const DmState& inDm, const char* inTracePrefix = "") {
  settleTree(inDm, inTracePrefix);
  const TYKO_Error written = TREE_write();
  if (written != TYKO_ERR_OK) TYKO_LOG(SESSION, ERROR, "The DM session's tree was not stored: error 0x%x\n", written);
  return written;
}

// Ends the session, as completed only when `inResult` is TYKO_ERR_OK and the tree is stored. Returns the step's result.
TYKO_Error endSession(DmState& ioDm, TYKO_Error inResult) {
  MoveToNextState(HUX_DM_STATE_END);
  const TYKO_Error written = storeTree(ioDm);
  const TYKO_Error stepResult = isStepFailure(inResult) ? inResult : written;
  ioDm.lastResult = inResult != TYKO_ERR_OK ? inResult : stepResult;
  DmTerm();
  return stepResult;
}

// After a step: the session either waits for its next trigger or ends.
TYKO_Error concludeStep(DmState& ioDm, TYKO_Error inResult) {
  if (ioDm.state == HUX_DM_STATE_END) return endSession(ioDm, isNormalEnd(inResult) ? TYKO_ERR_OK : inResult);
  return inResult == TYKO_ERR_OK ? TYKO_ERR_OK : endSession(ioDm, inResult);
}

TYKO_Error createSession(const TrgInfo& inInfo) {
  DmState* dm = DmStateCreate(inInfo);
  report(TYKO_SESSION_STATE_STARTED, TYKO_ERR_OK);
  if (dm == nullptr) {
    report(TYKO_SESSION_STATE_ABORTED, TYKO_ERR_NO_MEMORY);
    return TYKO_ERR_NO_MEMORY;
  }
  return concludeStep(*dm, inInfo.type == HUX_TRG_INIT_DM_SERVER ? announceNotification(*dm) : beginSession(*dm));
}

TYKO_Error retryExchange(DmState& ioDm, TYKO_Error inReported) {
  // A connection that the peer has closed breaks without a code.
  const TYKO_Error error = inReported != TYKO_ERR_OK ? inReported : TYKO_ERR_COMMS_NON_FATAL;
  const bool hasRetriesLeft = ioDm.retryCount < static_cast<uint32_t>(TYKO_Config_getMaxNetRetries());
  if (!TYKO_UTL_ERR_isCommsErrorNonFatal(error) || !hasRetriesLeft) return error;
  ++ioDm.retryCount;
  MoveToNextState(ioDm.state < HUX_DM_STATE_EXECUTE ? HUX_DM_STATE_SETUP_REOPEN : HUX_DM_STATE_REOPEN);
  return SESS_runSession(ioDm.info);
}

TYKO_Error continueSession(DmState& ioDm, const TrgInfo& inInfo) {
  if (inInfo.type == HUX_TRG_MMI_NOTI_DATA_HANDLED) return beginSession(ioDm);
  if (inInfo.type == HUX_TRG_COMM_BROKEN) return retryExchange(ioDm, static_cast<TYKO_Error>(inInfo.errCode));
  // What the session waited for has come, and the states are numbered in the order in which they follow each other.
  MoveToNextState(static_cast<HUX_DmSessionState>(ioDm.state + 1));
  return SESS_runSession(ioDm.info);
}

}  // namespace

TYKO_Error DmRun(const TrgInfo& inInfo, int32_t inConnId) {
  DmState* dm = HUX_Context_getDmState();
  if (dm == nullptr) {
    const bool isRequest = inInfo.type == HUX_TRG_INIT_DM_SERVER || inInfo.type == HUX_TRG_INIT_DM_CLIENT;
    return isRequest && HUX_Context_getBsState() == nullptr ? createSession(inInfo) : TYKO_ERR_INVALID_STATE;
  }
  if (inInfo.type == HUX_TRG_CMD_CANCEL) {
    const bool isStop = inInfo.errCode == TYKO_ERR_SESSION_STOPPED;
    dm->lastResult = isStop ? TYKO_ERR_SESSION_STOPPED : TYKO_ERR_CANCELLED;
    static_cast<void>(storeTree(*dm, "DmRun: "));  // logged; the session reports its cancel
    DmTerm();
    return TYKO_ERR_INVALID_STATE;
  }
  if (!DmSanity(*dm, inInfo.type, inConnId)) return TYKO_ERR_INVALID_STATE;
  return concludeStep(*dm, continueSession(*dm, inInfo));
}

void MoveToNextState(HUX_DmSessionState inState) {
  DmState& dm = *HUX_Context_getDmState();
  HUX_TRACE(SESSION, "MoveToNextState from : %d forceNewState:%d\n", dm.state, inState);
  dm.state = inState;
  HUX_TRACE(SESSION, "MoveToNextState to: %d \n", dm.state);
}

void DmStop() {
  if (DmState* dm = HUX_Context_getDmState()) endSession(*dm, TYKO_ERR_SESSION_STOPPED);
}

void DmTerm() {
  const Owned<DmState> dm(HUX_Context_getDmState());
  if (!dm) return;
  SESS_terminate();
  report(dm->lastResult == TYKO_ERR_OK ? TYKO_SESSION_STATE_COMPLETED : TYKO_SESSION_STATE_ABORTED, dm->lastResult);
  HUX_Context_setDmState(nullptr);
}
