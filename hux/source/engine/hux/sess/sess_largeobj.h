// Receives a value that the server sends in chunks, over several messages.
#pragma once

#include <array>

#include "sess_cmd.h"
#include "tyko/error.h"

struct SESS_SessionData;

// The object that is being received. Sizes count decoded bytes.
struct SESS_LargeObject {
  bool isPending() const { return cmdType != SESS_CMD_UNDEFINED; }

  SessCmdType cmdType = SESS_CMD_UNDEFINED;
  SessMeta meta;  // the first chunk's
  tyko::OwnedText path;
  tyko::OwnedText madeTop;         // of an Add straight into the leaf: the first node that it made
  std::optional<SessData> buffer;  // none while the chunks go straight into the leaf
  uint32_t received = 0;
  uint32_t expected = 0;
  bool isBase64 = false;
  uint8_t carriedCount = 0;  // the characters of a base64 group that the next chunk completes
  std::array<char, 4> carried{};
};

// Called for every item before it is applied. TYKO_ERR_OK: apply the item, which is no chunk or now holds the whole
// object. TYKO_ERR_STATUS_ALREADY_SET: it was a chunk, and has its status. Any other code is the item's failure.
TYKO_Error SESS_handleLargeObject(SESS_SessionData& ioSession, const SessCmd& inCmd, SessItem& ioItem);

// Cancels the pending object and queues Alert 1225 for it. The object is gone also after TYKO_ERR_NO_MEMORY.
TYKO_Error SESS_alertNoEndOfData(SESS_SessionData& ioSession);

// Drops the pending object, if there is one, and what the tree has of it. Must run at every end of a session, before
// the tree is written.
void cancelLargeObject(SESS_SessionData& ioSession);
