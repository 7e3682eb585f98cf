// The server's Alerts, among them those that ask the user something. Runs inside a step of the session.
#pragma once

#include "sess_cmd.h"
#include "tyko/error.h"

struct SESS_SessionData;

constexpr bool SESS_isUIAlert(const SessCmd& inCmd) {
  return inCmd.cmdType == SESS_CMD_ALERT && inCmd.alertCode >= kAlertDisplay && inCmd.alertCode <= kAlertMultipleChoice;
}

// Shows the alert's screen. With TYKO_ERR_OK the session must wait for the answer, and the alert has the status 200
// until then; after a failure it has its final status.
TYKO_Error handleUIAlert(SessCmd& ioAlert);

// Gives the alert its status, from the user's answer when it asked for one, and puts it at the tail of the STATUS
// queue. TYKO_ERR_USER_DECLINED when the user did not agree or could not be asked, TYKO_ERR_SERVER_ABORT for Alert
// 1223.
TYKO_Error SESS_doAlertCmd(SESS_SessionData& ioSession, OwnedCmd inAlert);
