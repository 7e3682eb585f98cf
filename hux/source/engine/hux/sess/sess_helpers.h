// Small rules that the whole session engine shares.
#pragma once

#include "sess_cmd.h"
#include "tyko/error.h"

// The meta that holds for an item. It borrows the texts of the two metas it was made of.
struct SessMetaView {
  uint32_t maxMsgSize = 0;
  uint32_t maxObjSize = 0;
  uint32_t size = 0;
  const char* type = nullptr;
  const char* format = nullptr;
  const char* nextNonce = nullptr;
  const char* anchorNext = nullptr;
  const char* anchorLast = nullptr;
};

// The command's meta, overridden by the fields that the item's sets.
SessMetaView SESS_combineMeta(const std::optional<SessMeta>& inCmdMeta, const std::optional<SessMeta>& inItemMeta);

// Whether the code carries a SyncML status.
constexpr bool isSynchronousExec(TYKO_Error inCode) {
  return inCode >= TYKO_ERR_SYNCML_STATUS_BASE && inCode <= TYKO_ERR_SYNCML_STATUS_LAST;
}

// Whether a status, or the one that a result code carries, is 2xx or 12xx.
bool SESS_UTIL_isSuccessRange(uint32_t inCode);

// Gives the item the SyncML status of a tree operation's result. A code that has none gives 500.
void SESS_mapErrorCodeToSyncML(TYKO_Error inCode, SessItem& outItem);

// Gives the status to every item that has none yet.
void setResultCodes(SessItems& ioItems, uint32_t inStatus);

// Where the last "?prop=" or "?list=" of the last segment begins; null when it has none.
const char* parseURI(std::string_view inUri);

// Undoes "+" and "%XX". `outText` needs room for the text and its terminator, and may be the text itself.
void decodeRFC2396format(char* outText, const char* inText);
