// Sends the values that the server asked for, in chunks where one is larger than a message.
#pragma once

#include "sess_data.h"
#include "sess_outgoing.h"

struct SESS_OutResults {
  SmlResults results{};
  SESS_OutNumber cmdId, msgRef;
  SESS_OutValue cmdRef;
};

// Writes the RESULT queue into the message. SML_ERR_BUFFER_FULL when the next message must go on with it;
// TYKO_ERR_UNSPECIFIED when a message has no room for even one byte of a value.
TYKO_Error SESS_processResultQ(SESS_SessionData& ioSession);

// Gives the Results its id and the reference to the Get.
TYKO_Error SESS_prepareResult(SESS_SessionData& ioSession, const SessCmd& inGet, SESS_OutResults& outResults);
