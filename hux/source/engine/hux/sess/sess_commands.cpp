// The dispatcher: runs the COMMAND queue and keeps the rules of blocks.
#include "sess_commands.h"

#include "hux_dm.h"
#include "sess_context.h"
#include "sess_helpers.h"
#include "sess_uialert.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

bool hasFailed(const SESS_BlockState& inBlocks) { return inBlocks.failedDepth != 0; }

// Outside a block the depth is 0, so nothing fails.
void failBlock(SESS_BlockState& ioBlocks) {
  if (!hasFailed(ioBlocks)) ioBlocks.failedDepth = ioBlocks.depth;
}

void endBlock(SESS_BlockState& ioBlocks) {
  if (ioBlocks.failedDepth == ioBlocks.depth) ioBlocks.failedDepth = 0;
  if (ioBlocks.depth > 0) --ioBlocks.depth;
}

// Shows the screen of the next command, if it has one that is still to be shown. True when the user is being asked.
bool askUser(const SESS_SessionData& inSession) {
  SessCmd* next = SESS_queuePeekHead(SESS_Context_getQueues().command);
  if (next == nullptr || !SESS_isUIAlert(*next) || next->resultCode != kStatusUndecided) return false;
  if (hasFailed(inSession.blocks)) return false;
  const TYKO_Error result = handleUIAlert(*next);
  HUX_TRACE(SESSION, "SESS_processCmdQ() - handleUIAlert returned 0x%x\n", result);
  return result == TYKO_ERR_OK;
}

TYKO_Error answerHeader(const SESS_SessionData& inSession, OwnedCmd inHeader) {
  const bool isAccepted = isAuthenticatedForSession(inSession.serverAuthState) &&
                          (!TYKO_Config_getIsServerAuthRequired() || inSession.serverCredData);
  inHeader->resultCode = isAccepted ? kStatusAuthenticationAccepted : kStatusOk;
  SESS_queueAddHead(SESS_Context_getQueues().status, std::move(inHeader));
  return TYKO_ERR_OK;
}

TYKO_Error runUnknownCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  if (const auto hook = SESS_Context_getVTable().handleUnknownCmd) {
    // The command fails its block in any case, so what the hook makes of the flag changes nothing.
    bool isBlockFailed = hasFailed(ioSession.blocks);
    hook(ioSession, *inCmd, isBlockFailed);
  }
  return SESS_answerCmd(std::move(inCmd), kStatusCommandFailed, TYKO_ERR_UNSPECIFIED);
}

TYKO_Error runCopyCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  HUX_TRACE(SESSION, "COPY: process copy command\n");
  const TYKO_Error result = handleCopyCmd(ioSession, std::move(inCmd));
  HUX_TRACE(SESSION, "COPY: copy command returned with status %d\n", result);
  return result;
}

using Handler = TYKO_Error (*)(SESS_SessionData&, OwnedCmd);

// Null for a record that is no command to execute.
Handler handlerOf(SessCmdType inType) {
  const SESS_VTable& table = SESS_Context_getVTable();
  switch (inType) {
    case SESS_CMD_ADD:
      return table.handleAddCmd;
    case SESS_CMD_ALERT:
      return SESS_doAlertCmd;
    case SESS_CMD_COPY:
      return runCopyCmd;
    case SESS_CMD_DELETE:
      return table.handleDeleteCmd;
    case SESS_CMD_EXEC:
      return table.handleExecCmd;
    case SESS_CMD_GET:
      return table.handleGetCmd;
    case SESS_CMD_REPLACE:
      return table.handleReplaceCmd;
    default:
      return nullptr;
  }
}

TYKO_Error runCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  SESS_BlockState& blocks = ioSession.blocks;
  HUX_TRACE(SESSION, "command type: %u\n", inCmd->cmdType);
  if (!inCmd->items.empty() && inCmd->items[0].has(kItemCarriesTnds) && !TYKO_Config_getTndsEnabled()) {
    HUX_TRACE(SESSION, "TNDS Optional feature is disabled: Status code for this item is set to 406.\n");
    return SESS_answerCmd(std::move(inCmd), kStatusNotSupported, TYKO_ERR_OK);
  }
  if (const Handler handler = handlerOf(inCmd->cmdType)) {
    if (!hasFailed(blocks)) return handler(ioSession, std::move(inCmd));
    if (inCmd->cmdType == SESS_CMD_COPY) HUX_TRACE(SESSION, "COPY: sequence failed\n");
    return SESS_answerCmd(std::move(inCmd), kStatusNotExecuted, TYKO_ERR_OK);
  }
  switch (inCmd->cmdType) {
    case SESS_CMD_ATOMIC_START:
      // Nothing can be rolled back, so nothing inside an Atomic may run.
      ++blocks.depth;
      failBlock(blocks);
      return SESS_answerCmd(std::move(inCmd), kStatusNotSupported, TYKO_ERR_OK);
    case SESS_CMD_SEQUENCE_START:
      // A Sequence is answered 200 whatever happens inside it.
      ++blocks.depth;
      return SESS_answerCmd(std::move(inCmd), kStatusOk, TYKO_ERR_OK);
    case SESS_CMD_ATOMIC_END:
    case SESS_CMD_SEQUENCE_END:
      endBlock(blocks);
      return SESS_finishCmd(std::move(inCmd), TYKO_ERR_OK);
    case SESS_CMD_STATUS:
      return SESS_Context_getVTable().handleStatusCmd(ioSession, *inCmd);
    case SESS_CMD_START_MESSAGE:
      return answerHeader(ioSession, std::move(inCmd));
    case SESS_CMD_END_MESSAGE:
      return SESS_finishCmd(std::move(inCmd), TYKO_ERR_OK);
    default:
      return runUnknownCmd(ioSession, std::move(inCmd));
  }
}

bool endsSession(TYKO_Error inResult) {
  return inResult == TYKO_ERR_SERVER_ABORT ||
         (inResult == TYKO_ERR_CLIENT_COMMAND_FAILED && TYKO_Config_getAbortIfClientCommandFailed());
}

bool continuesObject(const SESS_LargeObject& inObject, const SessCmd& inCmd) {
  if (inCmd.cmdType != inObject.cmdType || inCmd.items.empty()) return false;
  const SessItem& first = inCmd.items[0];
  if (first.has(kItemCarriesTnds | kItemRefusedTnds)) return false;
  return !first.targetURI || std::string_view(first.targetURI.get()) == inObject.path.get();
}

}  // namespace

TYKO_Error SESS_processCmdQ(SESS_SessionData& ioSession) {
  HUX_TRACE(SESSION, "SESS_processCmdQ()\n");
  while (!askUser(ioSession)) {
    OwnedCmd cmd = SESS_queueGetHead(SESS_Context_getQueues().command);
    if (!cmd) {
      MoveToNextState(HUX_DM_STATE_OPEN);
      return TYKO_ERR_OK;
    }
    TYKO_TRY(SESS_Context_getVTable().validateCmd(ioSession, *cmd));
    const TYKO_Error result = runCmd(ioSession, std::move(cmd));
    if (SESS_failsBlock(result)) failBlock(ioSession.blocks);
    if (endsSession(result)) return result;
  }
  MoveToNextState(HUX_DM_STATE_EXECUTE);
  return TYKO_ERR_OK;
}

TYKO_Error SESS_validateCmd(SESS_SessionData& ioSession, const SessCmd& inCmd) {
  if (!ioSession.incoming.isPending() || inCmd.cmdType == SESS_CMD_STATUS || inCmd.cmdType == SESS_CMD_START_MESSAGE ||
      inCmd.cmdType == SESS_CMD_END_MESSAGE || continuesObject(ioSession.incoming, inCmd)) {
    return TYKO_ERR_OK;
  }
  HUX_TRACE(SESSION, "LARGE OBJECT: Command or item mismatch\n");
  return SESS_alertNoEndOfData(ioSession);
}

TYKO_Error SESS_handleStatusCmd(SESS_SessionData&, const SessCmd& inStatus) {
  return SESS_UTIL_isSuccessRange(inStatus.resultCode) ? TYKO_ERR_OK : TYKO_ERR_CLIENT_COMMAND_FAILED;
}

bool SESS_failsBlock(TYKO_Error inResult) {
  if (isSynchronousExec(inResult)) return !SESS_UTIL_isSuccessRange(inResult);
  return inResult != TYKO_ERR_OK && inResult != TYKO_ERR_NOT_SUPPORTED;
}

TYKO_Error SESS_runItem(SESS_SessionData& ioSession, const SessCmd& inCmd, SessItem& ioItem, SESS_ItemAction inAction) {
  TYKO_Error result = TYKO_ERR_NOT_SUPPORTED;
  if (ioItem.has(kItemIllFormedUri)) {
    result = TYKO_ERR_INVALID_INPUT;
  } else if (!ioItem.has(kItemRefusedTnds)) {
    result = SESS_handleLargeObject(ioSession, inCmd, ioItem);
    HUX_TRACE(SESSION, "Handle large object returns: %d %x\n", result, result);
  }
  if (result == TYKO_ERR_STATUS_ALREADY_SET) {
    if (SESS_UTIL_isSuccessRange(ioItem.resultCode)) return TYKO_ERR_OK;
    return static_cast<TYKO_Error>(TYKO_ERR_SYNCML_STATUS_BASE + ioItem.resultCode);
  }
  if (result == TYKO_ERR_OK) result = inAction(ioSession, inCmd, ioItem);
  SESS_mapErrorCodeToSyncML(result, ioItem);
  return result;
}

TYKO_Error SESS_finishCmd(OwnedCmd inCmd, TYKO_Error inResult) {
  SESS_queueAddTail(SESS_Context_getQueues().status, std::move(inCmd));
  return inResult;
}

TYKO_Error SESS_answerCmd(OwnedCmd inCmd, uint32_t inStatus, TYKO_Error inResult) {
  inCmd->resultCode = inStatus;
  setResultCodes(inCmd->items, inStatus);
  return SESS_finishCmd(std::move(inCmd), inResult);
}
