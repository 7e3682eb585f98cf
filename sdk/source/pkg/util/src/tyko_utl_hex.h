// Hexadecimal text.
#pragma once

#include "tyko/error.h"

// Writes two upper-case digits for each of the `inLength` bytes, and no terminator.
void TYKO_UTL_hexEncode(const uint8_t* inBytes, char* outText, uint32_t inLength);

// Writes a byte for each two of the `inTextLength` digits, which may be of either case. TYKO_ERR_INVALID_INPUT for an
// odd length or any other character.
TYKO_Error TYKO_UTL_hexDecode(const char* inText, uint8_t* outBytes, uint32_t inTextLength);
