// Writes the header and the Alerts of the client's messages into the toolkit's workspace. Failures are the toolkit's,
// SML_ERR_BUFFER_FULL among them, or those of sess_auth.h.
#pragma once

#include "sess_data.h"

// Starts the next message. Its header carries the client's Basic or MD5 credentials; an HMAC travels in HTTP.
TYKO_Error SESS_prepareMessage(SESS_SessionData& ioSession);

// Ends the message, and stores the nonce that it hands the server.
TYKO_Error SESS_endMessage(SESS_SessionData& ioSession, bool inIsFinal);

// The SmlVersion of the session's protocol.
uint32_t SESS_protoToSmlVersion();

// An Alert with one item that has the Target, or with no item for null.
TYKO_Error SESS_prepareAlert(SESS_SessionData& ioSession, uint32_t inCode, const char* inTarget);

// An Alert whose item reports a number. The source and the correlator may be null.
TYKO_Error SESS_prepareAlertWithIntData(SESS_SessionData& ioSession, uint32_t inCode, const char* inSource,
                                        const char* inMark, const char* inType, uint32_t inData,
                                        const char* inCorrelator);

// One Alert for each of the list, up to the first failure.
TYKO_Error SESS_prepareMultipleAlertsWithMultipleItems(SESS_SessionData& ioSession, uint32_t inCode,
                                                       const TYKO_GenericAlert* inAlerts);
