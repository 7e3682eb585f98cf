// Decides what fits the message that is being built. An estimate is an element's length in XML, also for WBXML, which
// is shorter.
#pragma once

#include "sess_data.h"
#include "tyko/syncml.h"

// The bytes that the next command may take, within the limits of both sides and with room for the message's end.
uint32_t getAvailableBuffer(const SESS_SessionData& inSession);

uint32_t SESS_calcSizeOfStatus(const SmlStatus& inStatus);
uint32_t SESS_calcSizeOfResults(const SmlResults& inResults);
uint32_t SESS_calcSizeOfItem(const SmlItem& inItem);

// Of the Alert that SESS_prepareAlert writes.
uint32_t SESS_calcSizeOfAlert(uint32_t inCmdId, uint32_t inCode, const char* inTarget);
