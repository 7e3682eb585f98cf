// The session's own records of commands, items, metas and data. Each owns all that it refers to.
#pragma once

#include <optional>

#include "sess_codes.h"
#include "tyko_utl_buffer.h"

// The result code of a command or an item that has not been decided yet.
constexpr uint32_t kStatusUndecided = 0;

enum SessCmdType : uint32_t {
  SESS_CMD_UNDEFINED,
  SESS_CMD_ADD,
  SESS_CMD_ALERT,
  SESS_CMD_ATOMIC_START,
  SESS_CMD_ATOMIC_END,
  SESS_CMD_COPY,
  SESS_CMD_DELETE,
  SESS_CMD_EXEC,
  SESS_CMD_GET,
  SESS_CMD_REPLACE,
  SESS_CMD_RESULTS,
  SESS_CMD_SEQUENCE_START,
  SESS_CMD_SEQUENCE_END,
  SESS_CMD_STATUS,
  SESS_CMD_START_MESSAGE,
  SESS_CMD_END_MESSAGE,
  SESS_CMD_PUT,
  SESS_CMD_SYNC_START,
  SESS_CMD_SYNC_END,
  SESS_CMD_MAP,
  SESS_CMD_LAST,
};

// A number that is 0 and a text that is null are absent.
struct SessMeta {
  uint32_t maxMsgSize = 0;
  uint32_t maxObjSize = 0;
  uint32_t size = 0;
  tyko::OwnedText type;
  tyko::OwnedText format;
  tyko::OwnedText nextNonce;
  tyko::OwnedText mark;
  tyko::OwnedText anchorNext;
  tyko::OwnedText anchorLast;
};

using SessData = tyko::ByteBuffer;

// The bits of SessItem::flag.
constexpr uint32_t kItemMoreData = 0x01;
constexpr uint32_t kItemStatusSent = 0x02;
constexpr uint32_t kItemResultsSent = 0x04;
constexpr uint32_t kItemSourceHasName = 0x08;
constexpr uint32_t kItemTargetHasName = 0x10;
constexpr uint32_t kItemFromTnds = 0x20;     // a node of a TNDS tree, its carrier, or the result of a TNDS Get
constexpr uint32_t kItemCarriesTnds = 0x40;  // the only item of an Add, Replace or Delete, with a TNDS tree
constexpr uint32_t kItemRefusedTnds = 0x80;  // has a TNDS tree that cannot be applied, and is answered 406
// A LocURI, or a node name of its TNDS tree, holds NUL or a control character: an ill-formed URI, answered as one.
constexpr uint32_t kItemIllFormedUri = 0x100;

struct SessItem {
  tyko::OwnedText sourceURI;
  tyko::OwnedText targetURI;
  std::optional<SessMeta> meta;  // its set fields override the command's
  std::optional<SessData> data;  // a server's empty Data is none; the result of a Get may be present and empty
  tyko::OwnedText acl;  // the ACL that a node of a TNDS tree gives itself, maybe empty; null when it gives none
  uint32_t flag = 0;
  uint32_t resultCode = kStatusUndecided;

  bool has(uint32_t inFlag) const { return (flag & inFlag) != 0; }
  tyko::Bytes bytes() const { return data ? data->bytes() : tyko::Bytes(); }
};

using SessItems = tyko::Vector<SessItem>;

struct SessCmd {
  SessCmdType cmdType = SESS_CMD_UNDEFINED;
  tyko::OwnedText cmdId;                   // "0" for the message header, null for the end records
  uint32_t msgId = 0;                      // of the server's message that carried the command
  uint32_t resultCode = kStatusUndecided;  // the answer; in a STATUS record, the code that the server sent
  SessItems items;
  std::optional<SessMeta> meta;

  uint32_t alertCode = 0;                        // ALERT
  tyko::OwnedText alertText;                     // ALERT of the client's own: the Target of its item
  tyko::OwnedText correlator;                    // EXEC
  SESS_AuthType challengeType = SESS_AUTH_NONE;  // STATUS: the type of its Chal
  std::optional<SessMeta> heldChallenge;         // STATUS: a Chal for less than the client prefers, not yet obeyed
  bool isFinal = false;                          // END_MESSAGE

  SessCmd* next = nullptr;  // the link of the queue that owns the record
};

using OwnedCmd = tyko::Owned<SessCmd>;

// Null when memory is short.
inline OwnedCmd SESS_makeCmd(SessCmdType inType, uint32_t inMsgId) {
  OwnedCmd cmd = tyko::make<SessCmd>();
  if (cmd) {
    cmd->cmdType = inType;
    cmd->msgId = inMsgId;
  }
  return cmd;
}
