// The log sink: builds one record at a time and hands it to the platform's log. The record is shared by all threads,
// so a writer holds the logger's lock from the prefix to the message. Most code logs through TYKO_LOG or HUX_TRACE.
#pragma once

#include <cstdarg>

#include "tyko_pl_string_utils.h"

struct TYKO_UTL_Logger;

// A record is cut to fit this size, terminator included.
constexpr size_t kLogRecordSize = 2048;

// The sink only keeps the logger for its users to find.
bool TYKO_Client_PL_logInit(TYKO_UTL_Logger* inLogger);
void TYKO_Client_PL_logTerm();
TYKO_UTL_Logger* TYKO_Client_PL_logGetContext();

// Starts a record at `inLevel`, which stays the current level. Returns the formatted length.
int TYKO_Client_PL_logPrefix(int32_t inLevel, const char* inFormat, ...) TYKO_PRINTF(2, 3);

// Changes the current level and keeps what the record holds.
void TYKO_Client_PL_logSetLevel(int32_t inLevel);

// Appends to the record, writes it at the current level unless it is empty, and empties it.
void TYKO_Client_PL_logMsg(const char* inFormat, ...) TYKO_PRINTF(1, 2);
void TYKO_Client_PL_logMsgV(const char* inFormat, va_list inArguments) TYKO_PRINTF(1, 0);

// The platform's log. `inPriority` is Android's: 2 (verbose) to 6 (error).
extern "C" void TYKO_PL_writeLog(int inPriority, const char* inTag, const char* inRecord);
