// What the session engine keeps between steps. One DM or bootstrap session runs at a time, so one context serves all.
// It takes no lock: callers hold the engine mutex. Unless a function says otherwise, the context must exist.
#pragma once

#include "sess_data.h"
#include "sess_queue.h"
#include "tyko/bootstrap.h"
#include "tyko/inbox.h"

struct SESS_OutResults;
struct SmlStatus;
struct TrgInfo;

// The texts of VerProto and VerDTD.
inline constexpr char kProtocolDm112[] = "DM/1.1";
inline constexpr char kProtocolDm12[] = "DM/1.2";
inline constexpr char kVersionDm112[] = "1.1";
inline constexpr char kVersionDm12[] = "1.2";

// The replaceable steps of a session. Each slot's contract is that of its default, which initDefaultVTable names.
struct SESS_VTable {
  TYKO_Error (*initQueues)();
  void (*destroyQueues)();
  void (*dumpQueues)();  // never called through the table
  TYKO_Error (*alertNoEndOfData)(SESS_SessionData&);
  TYKO_Error (*init)(const TrgInfo&);
  void (*terminate)();
  SESS_AuthType (*getAuthType)(const char*);
  const char* (*getDevIdUri)();
  uint32_t (*getProtoAndVersion)(const char*& ioProtocol, const char*& ioVersion);
  TYKO_Error (*handleAddCmd)(SESS_SessionData&, OwnedCmd);
  TYKO_Error (*handleOtherAlert)(SESS_SessionData&, SessCmd&);  // may be null
  TYKO_Error (*handleGetCmd)(SESS_SessionData&, OwnedCmd);
  TYKO_Error (*handleDeleteCmd)(SESS_SessionData&, OwnedCmd);
  TYKO_Error (*handleExecCmd)(SESS_SessionData&, OwnedCmd);
  TYKO_Error (*handleLargeObject)(SESS_SessionData&, const SessCmd&, SessItem&);  // never called through the table
  TYKO_Error (*handlePkg2StatusCmd)(SESS_SessionData&, const SessCmd&);
  TYKO_Error (*handleReplaceCmd)(SESS_SessionData&, OwnedCmd);
  TYKO_Error (*handleStatusCmd)(SESS_SessionData&, const SessCmd&);
  TYKO_Error (*isProtocolDm112)(bool& outIsDm112, const char* inProtocol);
  TYKO_Error (*handleUnknownCmd)(SESS_SessionData&, SessCmd&, bool& ioBlockFailed);  // may be null
  TYKO_Error (*validateCmd)(SESS_SessionData&, const SessCmd&);
  TYKO_Error (*prepareAlertCmd)(SESS_SessionData&, uint32_t inCode, const char* inTarget);
  TYKO_Error (*preparePkg1)(SESS_SessionData&);
  TYKO_Error (*prepareResult)(SESS_SessionData&, const SessCmd&, SESS_OutResults&);
  TYKO_Error (*prepareResultQ)(SESS_SessionData&);
  uint32_t (*protoToSmlVersion)();
  TYKO_Error (*verifyProtocol)(const char*);
  TYKO_Error (*verifyProtocolVersion)(const char*);
  TYKO_Error (*onStatusReceived)(SessCmd&, const SmlStatus&);  // may be null
};

// A management object that a server may add through "./Inbox".
struct SessMO {
  tyko::OwnedText id;
  HUX_MOProvider provider;
};

// A leaf that package 1 reports. Only the path is always there.
struct SessReplaceItem {
  tyko::OwnedText path;
  std::optional<SessData> value;
  tyko::OwnedText type;
  tyko::OwnedText format;
};

// One list of leaves for each Replace of package 1.
using SessReplaceContents = tyko::Vector<tyko::Vector<SessReplaceItem>>;
using SESS_Pkg1ReplaceItemsCreator = TYKO_Error (*)(SessReplaceContents& outContents);

// TYKO_ERR_INVALID_CALL when it exists already, or TYKO_ERR_NO_MEMORY.
TYKO_Error SESS_Context_create();
void SESS_Context_destroy();
bool SESS_Context_exists();

// The table stays the caller's; null restores the defaults. Does nothing without the context.
void SESS_Context_setVTable(const SESS_VTable* inTable);
const SESS_VTable& SESS_Context_getVTable();

SESS_SessionData& SESS_Context_getSessionData();
SessQueues& SESS_Context_getQueues();

// The content of VerProto and VerDTD: one of the constants above, never null. The protocol decides the account layout.
const char*& SESS_Context_getProtoPcdata();
const char*& SESS_Context_getVersionPcdata();

// Set while the first command of a server without credentials is still to be answered 407.
bool& SESS_Context_credValid407();

// The path of the account's connection node with a closing "/"; empty when it names none.
tyko::ByteBuffer& SESS_Context_getConNodeUri();

// Registrations last until a session ends. The newest whose id begins the Type is found; null when there is none.
TYKO_Error SESS_Context_appendToMOList(SessMO inObject);
const SessMO* SESS_Context_findMO(std::string_view inType);
const tyko::Vector<SessMO>& SESS_Context_getMOList();  // oldest first
void SESS_Context_destroyMOList();

// The two setters do nothing without the context.
void SESS_Context_setPkg1ReplaceItemsCreator(SESS_Pkg1ReplaceItemsCreator inCreator);
TYKO_Error SESS_Context_createPkg1ReplaceItems(SessReplaceContents& outContents);
void SESS_Context_registerCPObserver(TYKO_CPObserver inObserver);
TYKO_CPObserver SESS_Context_getCPObserver();

// Start and end a DM or bootstrap session through the table. The end may be called without a start, or twice.
TYKO_Error SESS_init(const TrgInfo& inInfo);
void SESS_terminate();
