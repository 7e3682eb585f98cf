// One set of tree handlers on a table of paths.
#include "tree.h"
#include "tyko/tree_handlers.h"
#include "tyko_core_mutex.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

struct HandlerContext {
  void* owner;
  uint32_t index;
};

struct Handlers {
  TYKO_Tree_ReadExternalCB read;
  TYKO_Tree_WriteExternalCB write;
  TYKO_Tree_AddFunc add;
  TYKO_Tree_DeleteFunc del;
};

enum Kind { kExternalStorage, kAdd, kDelete };

constexpr Kind kKinds[] = {kExternalStorage, kAdd, kDelete};
constexpr const char* kKindNames[] = {"ExternalStorage", "Add", "Delete"};

bool isGiven(const Handlers& inHandlers, Kind inKind) {
  if (inKind == kExternalStorage) return inHandlers.read != nullptr || inHandlers.write != nullptr;
  return inKind == kAdd ? inHandlers.add != nullptr : inHandlers.del != nullptr;
}

TYKO_Error registerOne(const char* inUri, const Handlers& inHandlers, Kind inKind, HandlerContext* inContext) {
  if (inUri == nullptr) return TYKO_ERR_OK;
  if (inKind == kAdd) return TYKO_Tree_registerAdd(inUri, inHandlers.add, inContext);
  if (inKind == kDelete) return TYKO_Tree_registerDelete(inUri, inHandlers.del, inContext);
  return TYKO_Tree_registerExternalStorage(inUri, inHandlers.read, inHandlers.write, inContext);
}

bool makeContexts(void* inOwner, uint32_t inCount, Vector<HandlerContext>& outContexts) {
  bool isMade = outContexts.reserve(inCount);
  for (uint32_t i = 0; isMade && i < inCount; ++i) isMade = outContexts.push({inOwner, i});
  return isMade;
}

}  // namespace

// A table for each registration, with a context for each of its paths. The tree points into them.
struct TYKO_Tree_BaseCbObj {
  Vector<Vector<HandlerContext>> tables;
};

TYKO_Tree_BaseCbObj* TYKO_Tree_BaseCbObj_createInstance() { return make<TYKO_Tree_BaseCbObj>().release(); }

// Unregistering goes by path, so it misses the nodes that a server has renamed meanwhile.
void TYKO_Tree_BaseCbObj_destroyInstance(TYKO_Tree_BaseCbObj** ioObject) {
  if (ioObject == nullptr || *ioObject == nullptr) return;
  const Owned<TYKO_Tree_BaseCbObj> object(std::exchange(*ioObject, nullptr));
  const LockGuard guard(TYKO_CORE_Mutex_get());
  for (const Vector<HandlerContext>& table : object->tables) {
    TREE_dropHandlersInto({reinterpret_cast<const uint8_t*>(table.begin()), table.size() * sizeof(HandlerContext)});
  }
}

TYKO_Error TYKO_Tree_BaseCbObj_registerAll(TYKO_Tree_BaseCbObj* ioObject, void* inOwner,
                                           TYKO_Tree_ReadExternalCB inRead, TYKO_Tree_WriteExternalCB inWrite,
                                           TYKO_Tree_AddFunc inAdd, TYKO_Tree_DeleteFunc inDelete,
                                           const char* const* inUris, uint32_t inCount) {
  const Handlers handlers{inRead, inWrite, inAdd, inDelete};
  Vector<HandlerContext> table;
  if (!makeContexts(inOwner, inCount, table) || !ioObject->tables.push(std::move(table))) return TYKO_ERR_NO_MEMORY;

  TYKO_Error firstFailure = TYKO_ERR_OK;
  for (const Kind kind : kKinds) {
    if (!isGiven(handlers, kind)) continue;
    for (HandlerContext& context : ioObject->tables.back()) {
      const char* uri = inUris[context.index];
      const TYKO_Error result = registerOne(uri, handlers, kind, &context);
      if (result == TYKO_ERR_OK) continue;
      TYKO_LOG(CORE, INFO, "TYKO_Tree_BaseCbObj_register%s : cannot register for %s, error 0x%x\n", kKindNames[kind],
               uri, result);
      if (firstFailure == TYKO_ERR_OK) firstFailure = result;
    }
  }
  return firstFailure;
}

// A node refuses the kinds of handler that it cannot have, so the results tell nothing.
void TYKO_Tree_BaseCbObj_unregisterAll(TYKO_Tree_BaseCbObj*, const char* const* inUris, uint32_t inCount) {
  for (const char* uri : std::span(inUris, inCount)) {
    for (const Kind kind : kKinds) registerOne(uri, {}, kind, nullptr);
  }
}

void* TYKO_Tree_BaseCbObj_getInstanceFromContext(const void* inContext) {
  return static_cast<const HandlerContext*>(inContext)->owner;
}

uint32_t TYKO_Tree_BaseCbObj_getIndexFromContext(const void* inContext) {
  return static_cast<const HandlerContext*>(inContext)->index;
}
