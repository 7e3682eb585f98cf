#include "sess_context.h"

#include "sess_account.h"
#include "sess_auth.h"
#include "sess_callbacks.h"
#include "sess_core.h"
#include "sess_message.h"
#include "sess_pkg1.h"
#include "sess_results.h"
#include "sess_setup.h"
#include "tyko_utl_context.h"

using namespace tyko;

namespace {

constexpr SESS_VTable initDefaultVTable() {
  return {
      .initQueues = SESS_initQueues,
      .destroyQueues = SESS_destroyQueues,
      .dumpQueues = SESS_dumpQueues,
      .alertNoEndOfData = SESS_alertNoEndOfData,
      .init = HUX_SESS_init,
      .terminate = HUX_SESS_terminate,
      .getAuthType = SESS_getAuthType,
      .getDevIdUri = SESS_getDevIdUri,
      .getProtoAndVersion = SESS_UTIL_getProtoAndVersion,
      .handleAddCmd = SESS_handleAddCmd,
      .handleOtherAlert = nullptr,
      .handleGetCmd = SESS_handleGetCmd,
      .handleDeleteCmd = SESS_handleDeleteCmd,
      .handleExecCmd = SESS_handleExecCmd,
      .handleLargeObject = SESS_handleLargeObject,
      .handlePkg2StatusCmd = SESS_handlePkg2StatusCmd,
      .handleReplaceCmd = SESS_handleReplaceCmd,
      .handleStatusCmd = SESS_handleStatusCmd,
      .isProtocolDm112 = SESS_isProtocolDm112,
      .handleUnknownCmd = nullptr,
      .validateCmd = SESS_validateCmd,
      .prepareAlertCmd = SESS_prepareAlert,
      .preparePkg1 = SESS_preparePkg1,
      .prepareResult = SESS_prepareResult,
      .prepareResultQ = SESS_prepareResultQ,
      .protoToSmlVersion = SESS_protoToSmlVersion,
      .verifyProtocol = huxVerifyProtocol,
      .verifyProtocolVersion = huxVerifyProtocolVersion,
      .onStatusReceived = nullptr,
  };
}

constexpr SESS_VTable kDefaultVTable = initDefaultVTable();

struct SESS_Context {
  const SESS_VTable* vtable = &kDefaultVTable;
  SessQueues queues;
  SESS_SessionData session;
  const char* protocol = kProtocolDm12;
  const char* version = kVersionDm12;
  Vector<SessMO> objects;  // oldest first
  bool credValid407 = false;
  SESS_Pkg1ReplaceItemsCreator createPkg1ReplaceItems = HUX_createPkg1DevInfoItemsList;
  TYKO_CPObserver cpObserver = nullptr;
  ByteBuffer conNodeUri;
};

using Slot = ContextSlot<SESS_Context, TYKO_CONTEXT_SESSION>;

}  // namespace

void freeGenericAlertList(TYKO_GenericAlert* inAlerts) {
  while (inAlerts != nullptr) {
    const Owned<TYKO_GenericAlert> alert(std::exchange(inAlerts, inAlerts->next));
    TYKO_PL_free(alert->correlator);
    while (alert->items != nullptr) {
      const Owned<TYKO_GenericAlertItem> item(std::exchange(alert->items, alert->items->next));
      for (char* text : {item->source, item->data, item->type, item->format, item->mark, item->target}) {
        TYKO_PL_free(text);
      }
    }
  }
}

TYKO_Error SESS_Context_create() { return Slot::create(); }

void SESS_Context_destroy() { Slot::destroy(); }

bool SESS_Context_exists() { return Slot::get() != nullptr; }

void SESS_Context_setVTable(const SESS_VTable* inTable) {
  if (SESS_Context* context = Slot::get()) context->vtable = inTable != nullptr ? inTable : &kDefaultVTable;
}

const SESS_VTable& SESS_Context_getVTable() { return *Slot::get()->vtable; }

SESS_SessionData& SESS_Context_getSessionData() { return Slot::get()->session; }

SessQueues& SESS_Context_getQueues() { return Slot::get()->queues; }

const char*& SESS_Context_getProtoPcdata() { return Slot::get()->protocol; }

const char*& SESS_Context_getVersionPcdata() { return Slot::get()->version; }

bool& SESS_Context_credValid407() { return Slot::get()->credValid407; }

ByteBuffer& SESS_Context_getConNodeUri() { return Slot::get()->conNodeUri; }

TYKO_Error SESS_Context_appendToMOList(SessMO inObject) {
  return orNoMemory(Slot::get()->objects.push(std::move(inObject)));
}

const Vector<SessMO>& SESS_Context_getMOList() { return Slot::get()->objects; }

const SessMO* SESS_Context_findMO(std::string_view inType) {
  const SessMO* newest = nullptr;
  for (const SessMO& object : SESS_Context_getMOList()) {
    if (inType.starts_with(object.id.get())) newest = &object;
  }
  return newest;
}

void SESS_Context_destroyMOList() { Slot::get()->objects = {}; }

void SESS_Context_setPkg1ReplaceItemsCreator(SESS_Pkg1ReplaceItemsCreator inCreator) {
  if (SESS_Context* context = Slot::get()) context->createPkg1ReplaceItems = inCreator;
}

TYKO_Error SESS_Context_createPkg1ReplaceItems(SessReplaceContents& outContents) {
  const SESS_Pkg1ReplaceItemsCreator create = Slot::get()->createPkg1ReplaceItems;
  return create != nullptr ? create(outContents) : TYKO_ERR_OK;
}

void SESS_Context_registerCPObserver(TYKO_CPObserver inObserver) {
  if (SESS_Context* context = Slot::get()) context->cpObserver = inObserver;
}

TYKO_CPObserver SESS_Context_getCPObserver() { return Slot::get()->cpObserver; }

TYKO_Error SESS_init(const TrgInfo& inInfo) { return SESS_Context_getVTable().init(inInfo); }

void SESS_terminate() { SESS_Context_getVTable().terminate(); }
