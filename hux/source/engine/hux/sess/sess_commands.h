// Executes the server's commands. Everything here runs inside a step of the session, under the engine mutex.
//
// A handler takes the record over, writes the statuses of its items and puts it at the tail of the STATUS queue,
// whatever it returns. A result other than TYKO_ERR_OK fails the Sequence around the command.
#pragma once

#include "sess_cmd.h"
#include "tyko/error.h"

struct SESS_SessionData;

// The Atomic and Sequence blocks that are open. A block inside a failed one has failed too, so one depth tells all.
struct SESS_BlockState {
  uint32_t depth = 0;
  uint32_t failedDepth = 0;  // of the outermost block that has failed; 0 when none has
};

// Executes the COMMAND queue in order. With TYKO_ERR_OK the DM state is OPEN when the queue was emptied, and EXECUTE
// while a screen waits for the user. Any other code ends the session: TYKO_ERR_SERVER_ABORT,
// TYKO_ERR_CLIENT_COMMAND_FAILED or a failure of validateCmd.
TYKO_Error SESS_processCmdQ(SESS_SessionData& ioSession);

// Breaks a pending incoming object off when the command is not its next chunk. Fails only when memory is short.
TYKO_Error SESS_validateCmd(SESS_SessionData& ioSession, const SessCmd& inCmd);

// TYKO_ERR_CLIENT_COMMAND_FAILED unless the server's Status reports success. The record stays the caller's.
TYKO_Error SESS_handleStatusCmd(SESS_SessionData& ioSession, const SessCmd& inStatus);

// These return the first failure among the items, or TYKO_ERR_NODE_MISSING for a command without any.
TYKO_Error SESS_handleAddCmd(SESS_SessionData& ioSession, OwnedCmd inCmd);
TYKO_Error SESS_handleReplaceCmd(SESS_SessionData& ioSession, OwnedCmd inCmd);
TYKO_Error SESS_handleDeleteCmd(SESS_SessionData& ioSession, OwnedCmd inCmd);
TYKO_Error handleCopyCmd(SESS_SessionData& ioSession, OwnedCmd inCmd);

// Returns what the node's handler returned, which may carry a SyncML status.
TYKO_Error SESS_handleExecCmd(SESS_SessionData& ioSession, OwnedCmd inCmd);

// Puts each value, with its Format and Type, into its item. Returns the result of the last item.
TYKO_Error SESS_handleGetCmd(SESS_SessionData& ioSession, OwnedCmd inCmd);

// For the handlers.

// Whether a handler's or an item's result fails the block around the command. What is not supported does not.
bool SESS_failsBlock(TYKO_Error inResult);

// Applies the action, unless the item is only a chunk, and gives the item its status. The result of a refused chunk
// carries that status.
using SESS_ItemAction = TYKO_Error (*)(const SESS_SessionData& inSession, const SessCmd& inCmd, SessItem& ioItem);
TYKO_Error SESS_runItem(SESS_SessionData& ioSession, const SessCmd& inCmd, SessItem& ioItem, SESS_ItemAction inAction);

// Puts the record at the tail of the STATUS queue and returns `inResult`.
TYKO_Error SESS_finishCmd(OwnedCmd inCmd, TYKO_Error inResult);

// The same, after giving the status to the record and to those of its items that have none.
TYKO_Error SESS_answerCmd(OwnedCmd inCmd, uint32_t inStatus, TYKO_Error inResult);
