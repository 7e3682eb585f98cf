// The HTTP client's text helpers for terminated texts, which the library exports. Case folding is ASCII only.
#pragma once

#include "tyko/base.h"

TYKO_BEGIN_DECLS

// Finds the host, with its port, and the path of a URL that begins with "http://" or "https://". The path is null when
// there is none; for any other URL so is the host.
TYKO_API void TYKO_HTTP_getHost(const char* inUrl, const char** outHost, uint32_t* outHostLength, const char** outPath);

TYKO_API char TYKO_HTTP_toLower(char inChar);

// The first match, or null. The first two ignore the text's case.
TYKO_API const char* TYKO_HTTP_findNextLowerChar(const char* inText, char inLowerChar);
TYKO_API const char* TYKO_HTTP_findSubString(const char* inText, const char* inPattern);
TYKO_API const char* TYKO_HTTP_findchrN(const char* inBytes, uint32_t inCount, char inChar);

// The text's first word as a decimal number; 0 when it is none.
TYKO_API uint32_t TYKO_HTTP_getDecNumber(const char* inText);

TYKO_END_DECLS
