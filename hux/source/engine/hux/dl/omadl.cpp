// The download's state machine.
#include "omadl.h"

#include <algorithm>

#include "hux_context.h"
#include "omadl_state.h"
#include "tyko/trigger.h"
#include "tyko_comm.h"
#include "tyko_core_cancel.h"
#include "tyko_pl_time.h"
#include "tyko_utl_logger.h"

using namespace tyko;
using namespace tyko::dl;

namespace {

// The observer's context word: a label, never read.
constexpr uintptr_t kObserverContext = 2;

void reportState(TYKO_SessionState inState, TYKO_Error inError) {
  HUX_TRG_sessionStateChange(TYKO_SESSION_TYPE_DOWNLOAD, inState, inError, 0);
}

// The setting's name says the opposite of what it does: with it on, failures are notified too.
bool notifiesEveryOutcome() { return TYKO_Config_getInstallNotifySuccessOnly() != 0; }

TYKO_Error initConnection(DlState& ioState) {
  const TYKO_CommParams& settings = *TYKO_Comm_getDlParams();
  const TYKO_Comm_PL_ConnParams params{settings.proxy, settings.userAgent, settings.proxyAuthLevel,
                                       settings.proxyUsernamePassword, settings.connTimeoutMS};
  const TYKO_Comm_PL_ConnObserver observer{reinterpret_cast<void*>(kObserverContext), TYKO_notifyCommOpened,
                                           TYKO_notifyCommTransport, TYKO_notifyCommBroken, TYKO_notifyCommBrokenEx};
  TYKO_Comm_PL_ConnContext* context = nullptr;
  const TYKO_Error result = TYKO_Comm_PL_Conn_init(&context, &observer, &params);
  ioState.connContext.reset(context);
  return result;
}

TYKO_Error sendRequest(DlState& ioState) {
  if (ioState.state == HUL_STATE_RECEIVE_OBJECT) return TYKO_ERR_OPERATION_FAILED;
  if (ioState.state == HUL_STATE_GET_DD && ioState.isAlternative) getResumeInfo(ioState);
  if (!canResume(ioState)) ioState.offset = 0;
  ByteBuffer request;
  TYKO_TRY(createRequest(ioState, request));
  return TYKO_Comm_PL_Conn_send(ioState.connContext.get(), ioState.connId, request.data(), request.size());
}

bool awaitsOnlyTheClose(const DlState& inState) {
  return inState.state == HUL_STATE_RECEIVE_OBJECT && inState.endsAtClose && inState.size != 0 &&
         inState.offset == inState.size;
}

// Whether the connection that broke got beyond all bytes stored before at the least rate of a transfer, over its whole
// life in seconds, at least one. Only such a connection starts the count of reopenings anew: the connection service
// ends one that falls below the rate over a window, and a peer that drips would otherwise get fresh ones for ever.
bool keptLeastRate(const DlState& inState) {
  uint32_t now = inState.openedAt;
  TYKO_PL_getCurrentTime(&now);  // a clock that fails counts the shortest life
  const uint64_t seconds = std::max(now > inState.openedAt ? now - inState.openedAt : 0, 1u);
  const uint32_t gained =
      inState.furthestOffset > inState.furthestAtOpen ? inState.furthestOffset - inState.furthestAtOpen : 0;
  return gained >= seconds * TYKO_CONN_LEAST_BYTES_PER_SECOND;
}

TYKO_Error retry(DlState& ioState) {
  if (ioState.state == HUL_STATE_RECEIVE_OBJECT) ioState.state = HUL_STATE_GET_OBJECT;
  ++ioState.retries;
  const TYKO_Error result = openConn(ioState, currentURL(ioState));
  HUX_TRACE(DOWNLOAD, "HUX_omadlBroken: retry (0x%x, %d)\n", result, ioState.connId);
  return result;
}

// A connection service may have said already why the connection broke, and where; one that has not leaves it to this.
void logBroken(const DlState& inState, TYKO_Error inError) {
  if (TYKO_UTL_Logger_errorsOfThisThread() != inState.errorsAtOpen) return;
  TYKO_LOG(DOWNLOAD, ERROR, "The download from %s failed: the connection broke with 0x%x\n",
           http::LoggedUrl(orEmpty(currentURL(inState))).c_str(), static_cast<uint16_t>(inError));
}

}  // namespace

namespace tyko::dl {

const char* getObjectURL(const DlState& inState) { return (inState.objectURI ? inState.objectURI : inState.url).get(); }

const char* currentURL(const DlState& inState) {
  if (inState.state == HUL_STATE_GET_DD) return inState.url.get();
  return inState.state == HUL_STATE_INSTALL_NOTIFY ? inState.installNotifyURI.get() : getObjectURL(inState);
}

TYKO_Error openConn(DlState& ioState, const char* inUrl) {
  closeCurrConn(ioState);
  if (!http::isSafeUrl(inUrl)) return TYKO_ERR_BAD_URL;
  ioState.requestSent = false;
  ioState.errorsAtOpen = TYKO_UTL_Logger_errorsOfThisThread();
  ioState.furthestAtOpen = ioState.furthestOffset;
  TYKO_PL_getCurrentTime(&ioState.openedAt);
  const TYKO_Error result = TYKO_Comm_PL_Conn_open(ioState.connContext.get(), &ioState.connId, inUrl);
  if (result == TYKO_ERR_OK) return ioState.connId != TYKO_CONN_ID_NONE ? TYKO_ERR_OK : TYKO_ERR_INVALID_INPUT;
  closeCurrConn(ioState);
  return result;
}

void closeCurrConn(DlState& ioState) {
  if (ioState.connId == TYKO_CONN_ID_NONE) return;
  TYKO_Comm_PL_Conn_close(ioState.connContext.get(), std::exchange(ioState.connId, TYKO_CONN_ID_NONE));
}

TYKO_Error receivePiece(DlState& ioState, std::span<char> outRoom, uint32_t& outLength) {
  const auto room = static_cast<int32_t>(outRoom.size());
  int32_t length = 0;
  TYKO_TRY(TYKO_Comm_PL_Conn_receive(ioState.connContext.get(), ioState.connId, outRoom.data(), room, &length));
  outLength = HUX_TRG_isCancelQueued() ? 0 : std::clamp(length, 0, room);
  return TYKO_ERR_OK;
}

TYKO_Error startDownloadObject(DlState& ioState) {
  if (const TYKO_Error error = openConn(ioState, getObjectURL(ioState))) {
    return reportStatus(ioState, HUL_STATUS_LOADER_ERROR, error);
  }
  ioState.state = HUL_STATE_GET_OBJECT;
  ioState.error = TYKO_ERR_OK;
  ioState.retries = 0;
  // In the alternative mode the HEAD has settled the resume point.
  if (!ioState.isAlternative) getResumeInfo(ioState);
  return TYKO_ERR_OK;
}

TYKO_Error reportStatus(DlState& ioState, HUL_DlotaStatus inStatus, TYKO_Error inError) {
  ioState.statusIndex = inStatus;
  ioState.error = inError;
  if (!ioState.installNotifyURI || (inError != TYKO_ERR_OK && !notifiesEveryOutcome())) {
    completeSession(ioState, inError);
    return TYKO_ERR_OK;
  }
  const TYKO_Error result = openConn(ioState, ioState.installNotifyURI.get());
  if (result == TYKO_ERR_OK) {
    ioState.state = HUL_STATE_INSTALL_NOTIFY;
    ioState.retries = 0;
    return TYKO_ERR_OK;
  }
  // The outcome stands when the connection cannot be had, but a URL that we refuse is the descriptor's fault.
  completeSession(ioState, inError == TYKO_ERR_OK && result == TYKO_ERR_BAD_URL ? result : inError);
  return notifiesEveryOutcome() ? TYKO_ERR_OK : result;
}

TYKO_Error completeSession(DlState& ioState, TYKO_Error inError) {
  closeCurrConn(ioState);
  // Hosts that have every outcome notified leave the notification's fate to the server: once it is under way, the
  // download ends with its own outcome, which a failure of the notification does not change.
  const TYKO_Error error =
      ioState.state == HUL_STATE_INSTALL_NOTIFY && notifiesEveryOutcome() ? ioState.error : inError;
  reportState(error == TYKO_ERR_OK ? TYKO_SESSION_STATE_COMPLETED : TYKO_SESSION_STATE_ABORTED, error);
  HUX_Context_setDlState(nullptr);
  destroy(&ioState);
  return inError;
}

}  // namespace tyko::dl

TYKO_Error HUL_download(const char* inUrl) {
  auto record = make<DlState>();
  if (!record || !assignText(record->url, orEmpty(inUrl))) return TYKO_ERR_NO_MEMORY;
  DlState& state = *record.release();
  state.isAlternative = TYKO_Config_getAlternativeDL() != 0;
  HUX_Context_setDlState(&state);
  reportState(TYKO_SESSION_STATE_STARTED, TYKO_ERR_OK);
  TYKO_Error result = initConnection(state);
  if (result == TYKO_ERR_OK) result = openConn(state, state.url.get());
  return result == TYKO_ERR_OK ? result : completeSession(state, result);
}

bool HUL_ownsConnection(int32_t inConnId) {
  const DlState* state = HUX_Context_getDlState();
  return state != nullptr && state->connId == inConnId && inConnId != TYKO_CONN_ID_NONE;
}

TYKO_Error HUL_onOpened() {
  DlState& state = *HUX_Context_getDlState();
  if (state.requestSent) return TYKO_ERR_INVALID_INPUT;
  if (const TYKO_Error error = sendRequest(state)) return completeSession(state, error);
  state.requestSent = true;
  state.bytesInBuf = 0;
  state.headerStart = 0;
  state.headerLen = 0;
  return TYKO_ERR_OK;
}

TYKO_Error HUL_onReceived() {
  DlState& state = *HUX_Context_getDlState();
  if (!state.requestSent) return TYKO_ERR_OK;
  return state.state == HUL_STATE_RECEIVE_OBJECT ? recvObjectBodyData(state) : recvHeaderData(state);
}

TYKO_Error HUL_onBroken(TYKO_Error inError) {
  DlState& state = *HUX_Context_getDlState();
  closeCurrConn(state);
  if (inError == TYKO_ERR_OK && state.state == HUL_STATE_INSTALL_NOTIFY) {
    // The server has the notification and hangs up without a word.
    completeSession(state, state.error);
    return TYKO_ERR_OK;
  }
  if (inError == TYKO_ERR_OK && awaitsOnlyTheClose(state)) return reportStatus(state, HUL_STATUS_SUCCESS, TYKO_ERR_OK);

  // Anywhere else an orderly close has cut a response short.
  const TYKO_Error error = inError != TYKO_ERR_OK ? inError : TYKO_ERR_COMMS_NON_FATAL;
  if (keptLeastRate(state)) state.retries = 0;
  TYKO_Error reopenResult = TYKO_ERR_OK;
  if (TYKO_UTL_ERR_isCommsErrorNonFatal(error) && state.retries < TYKO_Config_getMaxNetRetries()) {
    reopenResult = retry(state);
    if (reopenResult == TYKO_ERR_OK) return TYKO_ERR_OK;
  }
  logBroken(state, error);
  if (state.state == HUL_STATE_GET_OBJECT || state.state == HUL_STATE_RECEIVE_OBJECT) {
    return reportStatus(state, HUL_STATUS_LOSS_OF_SERVICE, error);
  }
  completeSession(state, error);
  return reopenResult;
}

TYKO_Error HUL_onContinue() {
  DlState* state = HUX_Context_getDlState();
  // Going on before the descriptor has come would store the descriptor as the object.
  if (state == nullptr || (state->state == HUL_STATE_GET_DD && state->connId != TYKO_CONN_ID_NONE)) {
    return TYKO_ERR_INVALID_STATE;
  }
  return startDownloadObject(*state);
}

void HUL_onAbort(bool inUserCancelled) {
  DlState* state = HUX_Context_getDlState();
  if (state == nullptr) return;
  const bool isCancelled = inUserCancelled || state->error == TYKO_ERR_CANCELLED;
  reportStatus(*state, inUserCancelled ? HUL_STATUS_USER_CANCELLED : HUL_STATUS_DEVICE_ABORTED,
               isCancelled ? TYKO_ERR_CANCELLED : TYKO_ERR_SESSION_STOPPED);
}

void HUL_term() {
  if (DlState* state = HUX_Context_getDlState()) completeSession(*state, TYKO_ERR_SESSION_STOPPED);
}
