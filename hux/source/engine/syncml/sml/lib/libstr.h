// Where the toolkit's work on terminated texts is bound to the platform.
#pragma once

#include "tyko_pl_string_utils.h"
#include "tyko_utl_owned.h"

// Null when memory is short.
inline char* KX_smlLibStrdup(const char* inText) { return TYKO_UTL_strdup(inText); }

inline char* KX_smlLibStrcpy(char* outText, const char* inText) { return TYKO_PL_strcpy(outText, inText); }
inline char* KX_smlLibStrcat(char* ioText, const char* inTail) { return TYKO_PL_strcat(ioText, inTail); }
inline int KX_smlLibStrcmp(const char* inLeft, const char* inRight) { return TYKO_PL_strcmp(inLeft, inRight); }
inline uint32_t KX_smlLibStrlen(const char* inText) { return TYKO_PL_strlen(inText); }
inline const char* KX_smlLibStrchr(const char* inText, char inChar) { return TYKO_PL_strchr(inText, inChar); }

inline char* KX_smlLibStrncpy(char* outText, const char* inText, size_t inCount) {
  return TYKO_PL_strncpy(outText, inText, inCount);
}

inline int KX_smlLibStrncmp(const char* inLeft, const char* inRight, size_t inCount) {
  return TYKO_PL_strncmp(inLeft, inRight, inCount);
}
