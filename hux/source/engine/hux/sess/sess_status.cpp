#include "sess_status.h"

#include <algorithm>

#include "sess_auth.h"
#include "sess_context.h"
#include "sess_message.h"
#include "sess_outgoing.h"
#include "sess_size.h"
#include "sml.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// By SessCmdType. A type without a name cannot be answered.
constexpr char kCommandNames[SESS_CMD_LAST + 1][sizeof "Sequence"] = {
    "",        "Add",      "Alert", "Atomic", "",        "Copy", "Delete", "Exec", "Get", "Replace",
    "Results", "Sequence", "",      "Status", "SyncHdr", "",     "Put",    "Sync", "",    "Map"};

// What a Status holds besides the reference to its command.
struct Answer {
  uint32_t code;
  const char* targetRef = nullptr;
  const char* sourceRef = nullptr;
  SmlChal* challenge = nullptr;
  SmlItemList* items = nullptr;
};

// An item that has only Data.
struct DataItem {
  SmlItemList* list(SmlPcdata* inData, SmlItemList* inNext = nullptr) {
    item.Data = inData;
    link = {&item, inNext};
    return &link;
  }

  SmlItemList link{};
  SmlItem item{};
  SESS_OutValue value;
  SESS_OutNumber number;
};

class OutRef {
 public:
  SmlRefList* list(const char* inUri) {
    link_.ref = uri_.strToPcdata(inUri);
    return inUri != nullptr ? &link_ : nullptr;
  }

 private:
  SmlRefList link_{};
  SESS_OutValue uri_;
};

// A command whose first item names a next anchor gets it back.
class AnchorEcho {
 public:
  SmlItemList* prepareMetaStatus(SmlItemList* inItems, const SessCmd& inCmd) {
    if (inCmd.items.empty() || !inCmd.items[0].meta || !inCmd.items[0].meta->anchorNext) return inItems;
    anchor_.Next = next_.strToPcdata(inCmd.items[0].meta->anchorNext.get());
    metInf_.Anchor = &anchor_;
    return item_.list(item_.value.metInf(metInf_), inItems);
  }

 private:
  DataItem item_;
  SmlMetInf metInf_{};
  SmlAnchor anchor_{};
  SESS_OutValue next_;
};

class OutChal {
 public:
  SmlChal* of(const SESS_Challenge& inChallenge) {
    metInf_.Format = format_.string("b64");
    metInf_.Type = type_.string(inChallenge.type);
    if (!inChallenge.nextNonce.empty()) metInf_.NextNonce = nonce_.string(inChallenge.nextNonce.c_str());
    chal_.Meta = meta_.metInf(metInf_);
    return &chal_;
  }

 private:
  SmlChal chal_{};
  SmlMetInf metInf_{};
  SESS_OutValue meta_, format_, type_, nonce_;
};

TYKO_Error addStatusCmd(SESS_SessionData& ioSession, const SmlStatus& inStatus) {
  const uint32_t size = SESS_calcSizeOfStatus(inStatus);
  const uint32_t budget = getAvailableBuffer(ioSession);
  HUX_TRACE(SESSION, "addStatusCmd() cmdlen=%u, free=%u\n", size, budget);
  if (size > budget) return SML_ERR_BUFFER_FULL;
  TYKO_TRY(KX_smlStatusCmd(ioSession.instanceId, &inStatus));
  ++ioSession.commandCount;
  return TYKO_ERR_OK;
}

TYKO_Error prepareStatus(SESS_SessionData& ioSession, const SessCmd& inCmd, const Answer& inAnswer) {
  const char* name = kCommandNames[std::min(inCmd.cmdType, SESS_CMD_LAST)];
  if (isNullOrEmpty(name)) return TYKO_ERR_UNSPECIFIED;
  const char* theirId = orEmpty(inCmd.cmdId.get());
  HUX_TRACE(SESSION, "---------- Command %u STATUS(%u:%s)\n", ioSession.nextCmdId, inCmd.msgId, theirId);
  HUX_TRACE(SESSION, " resultCode 0x%x\n", inAnswer.code);

  SESS_OutNumber cmdId, msgRef, code;
  SESS_OutValue cmdRef, cmd;
  OutRef targetRef, sourceRef;
  AnchorEcho echo;
  SmlStatus status{};
  status.kind = SML_PE_STATUS;
  status.CmdID = cmdId.iu32ToPcdata(ioSession.nextCmdId++);
  status.MsgRef = msgRef.iu32ToPcdata(inCmd.msgId);
  status.CmdRef = cmdRef.strToPcdata(theirId);
  status.Cmd = cmd.strToPcdata(name);
  status.targetRefs = targetRef.list(inAnswer.targetRef);
  status.sourceRefs = sourceRef.list(inAnswer.sourceRef);
  status.Chal = inAnswer.challenge;
  status.Data = code.iu32ToPcdata(inAnswer.code);
  status.items = echo.prepareMetaStatus(inAnswer.items, inCmd);
  return addStatusCmd(ioSession, status);
}

// Whether this header Status challenges the server. Moves its state on accordingly.
bool takeChallengeTurn(SESS_AuthState& ioServerState) {
  switch (ioServerState) {
    case SESS_AUTH_STATE_NONE:
    case SESS_AUTH_STATE_CHALLENGED:
      ioServerState = SESS_AUTH_STATE_CHALLENGED;
      return true;
    case SESS_AUTH_STATE_MESSAGE_NONCE_DUE:
      if (!TYKO_Config_getIsServerNoncePerMessage()) ioServerState = SESS_AUTH_STATE_MESSAGE;
      return true;
    case SESS_AUTH_STATE_SESSION_NONCE_DUE:
      ioServerState = SESS_AUTH_STATE_SESSION;
      return true;
    default:
      return false;
  }
}

TYKO_Error generateHeaderStatus(SESS_SessionData& ioSession, const SessCmd& inHeader) {
  Answer answer{inHeader.resultCode, ioSession.deviceId.get(), ioSession.serverSourceUri.get()};
  SESS_Challenge challenge;
  OutChal chal;
  if (takeChallengeTurn(ioSession.serverAuthState)) {
    TYKO_TRY(SESS_prepareChallenge(ioSession, challenge));
    answer.challenge = chal.of(challenge);
  }
  const TYKO_Error result = prepareStatus(ioSession, inHeader, answer);
  HUX_TRACE(SESSION, "KX_smlStatusCmd returned 0x%x\n", result);
  ioSession.freeAfterHeaderStatus = KX_smlGetFreeBuffer(ioSession.instanceId);
  return result;
}

// The items that tell the text that the user entered, or the numbers of the choices made. They live in `outRoom`.
TYKO_Error generateAlertsSmlItemsList(const SessCmd& inAlert, Vector<DataItem>& outRoom, SmlItemList*& outList) {
  const bool isInput = inAlert.alertCode == kAlertTextInput;
  const bool isChoice = inAlert.alertCode == kAlertSingleChoice || inAlert.alertCode == kAlertMultipleChoice;
  if (!isInput && !isChoice) return TYKO_ERR_OK;

  // The items point into themselves, so they must not move.
  const auto isReported = [](const SessItem& inItem) { return inItem.resultCode == kStatusOk; };
  const auto count = std::count_if(inAlert.items.begin(), inAlert.items.end(), isReported);
  if (!outRoom.reserve(static_cast<size_t>(count))) return TYKO_ERR_NO_MEMORY;

  // The options come first, then the prompt, whose place the entered text has taken, and then the choices.
  constexpr size_t kPrompt = 1;
  SmlItemList** tail = &outList;
  for (size_t i = isInput ? kPrompt : kPrompt + 1; i < inAlert.items.size(); ++i) {
    if (!isReported(inAlert.items[i])) continue;
    if (!outRoom.push({})) return TYKO_ERR_NO_MEMORY;
    DataItem& out = outRoom.back();
    *tail = out.list(isInput ? out.value.dataToPcdata(asText(inAlert.items[i].bytes()))
                             : out.number.iu32ToPcdata(static_cast<uint32_t>(i - kPrompt)));
    tail = &(*tail)->next;
  }
  return TYKO_ERR_OK;
}

TYKO_Error generateAlertStatus(SESS_SessionData& ioSession, const SessCmd& inAlert) {
  Answer answer{inAlert.resultCode};
  Vector<DataItem> room;
  if (inAlert.resultCode == kStatusOk) TYKO_TRY(generateAlertsSmlItemsList(inAlert, room, answer.items));
  return prepareStatus(ioSession, inAlert, answer);
}

// One Status for these items, unless an earlier message has had it.
TYKO_Error createStatusCommand(SESS_SessionData& ioSession, const SessCmd& inCmd, uint32_t inCode,
                               std::span<SessItem> ioItems) {
  if (!ioItems.empty() && ioItems[0].has(kItemStatusSent)) return TYKO_ERR_OK;
  Answer answer{inCode};
  if (ioItems.size() == 1) answer = {inCode, ioItems[0].targetURI.get(), ioItems[0].sourceURI.get()};
  TYKO_TRY(prepareStatus(ioSession, inCmd, answer));
  for (SessItem& item : ioItems) item.flag |= kItemStatusSent;
  return TYKO_ERR_OK;
}

// Items that all fared alike share one Status.
TYKO_Error generateStatusCommands(SESS_SessionData& ioSession, SessCmd& ioCmd) {
  HUX_TRACE(SESSION, " cPtr->resultCode = 0x%x\n", ioCmd.resultCode);
  const std::span<SessItem> items(ioCmd.items.begin(), ioCmd.items.size());
  if (items.empty() || ioCmd.cmdType == SESS_CMD_SYNC_START) {
    return createStatusCommand(ioSession, ioCmd, ioCmd.resultCode, items);
  }
  const uint32_t first = items[0].resultCode;
  if (std::all_of(items.begin(), items.end(), [=](const SessItem& inItem) { return inItem.resultCode == first; })) {
    return createStatusCommand(ioSession, ioCmd, first, items);
  }
  for (SessItem& item : items) TYKO_TRY(createStatusCommand(ioSession, ioCmd, item.resultCode, {&item, 1}));
  return TYKO_ERR_OK;
}

TYKO_Error answerRecord(SESS_SessionData& ioSession, SessCmd& ioCmd) {
  switch (ioCmd.cmdType) {
    case SESS_CMD_START_MESSAGE:
      HUX_TRACE(SESSION, "handle START\n");
      return generateHeaderStatus(ioSession, ioCmd);
    case SESS_CMD_END_MESSAGE:
      HUX_TRACE(SESSION, "handle End\n");
      if (ioCmd.isFinal) ioSession.isFinalReceived = true;
      return TYKO_ERR_OK;
    case SESS_CMD_ATOMIC_END:
    case SESS_CMD_SEQUENCE_END:
    case SESS_CMD_SYNC_END:
      HUX_TRACE(SESSION, "handle Atomic/Sequence/Sync End\n");
      return TYKO_ERR_OK;
    case SESS_CMD_STATUS:
      HUX_TRACE(SESSION, "handle STATUS\n");
      if (ioCmd.challengeType != SESS_AUTH_UNKNOWN) return TYKO_ERR_OK;
      return prepareStatus(ioSession, ioCmd, {kStatusNotSupported});
    case SESS_CMD_ALERT:
      return generateAlertStatus(ioSession, ioCmd);
    default:
      HUX_TRACE(SESSION, "handle %s\n",
                ioCmd.cmdType == SESS_CMD_GET ? "GET" : (ioCmd.cmdType == SESS_CMD_COPY ? "Copy" : "generic case"));
      return generateStatusCommands(ioSession, ioCmd);
  }
}

// Whether the record can come from a message that only asks for the client's next one.
bool isPartOfRequestForMore(const SessCmd& inCmd) {
  return inCmd.cmdType == SESS_CMD_START_MESSAGE || inCmd.cmdType == SESS_CMD_END_MESSAGE ||
         (inCmd.cmdType == SESS_CMD_ALERT && inCmd.alertCode == kAlertNextMessage);
}

}  // namespace

TYKO_Error SESS_processStatusQ(SESS_SessionData& ioSession) {
  HUX_TRACE(SESSION, "SESS_processStatusQ()\n");
  if (const TYKO_Error result = SESS_prepareMessage(ioSession); result != TYKO_ERR_OK) {
    HUX_TRACE(SESSION, "SESS_prepareMessage returned 0x%x\n", result);
    return result;
  }
  SessQueues& queues = SESS_Context_getQueues();
  bool isOnlyAskedForMore = true;
  while (SessCmd* head = SESS_queuePeekHead(queues.status)) {
    isOnlyAskedForMore = isOnlyAskedForMore && isPartOfRequestForMore(*head);
    const TYKO_Error result = answerRecord(ioSession, *head);
    // Every message brings a new request. If one cannot answer two of them, the two sides would go on for ever.
    if (result == SML_ERR_BUFFER_FULL && isOnlyAskedForMore && ioSession.commandCount == 2) return TYKO_ERR_UNSPECIFIED;
    TYKO_TRY(result);
    OwnedCmd answered = SESS_queueGetHead(queues.status);
    if (answered->cmdType == SESS_CMD_GET) SESS_queueAddTail(queues.result, std::move(answered));
  }
  return TYKO_ERR_OK;
}
