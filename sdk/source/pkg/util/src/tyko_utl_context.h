// The component context table. Components keep no globals: each finds its state here by id. The table is a
// TYKO_UTL_DynArray behind the process-wide pointer. It takes no lock, and changes only while the engine is built,
// stopped or destroyed.
#pragma once

#include <memory>
#include <new>

#include "tyko_utl_error.h"

enum TYKO_UTL_ComponentId : int32_t {
  TYKO_CONTEXT_CORE = 0,
  TYKO_CONTEXT_ENGINE = 5,
  TYKO_CONTEXT_TRIGGER = 6,
  TYKO_CONTEXT_SESSION = 7,
  TYKO_CONTEXT_USER_ANSWER = 8,
  TYKO_CONTEXT_TOOLKIT = 10,
  TYKO_CONTEXT_TREE = 11,
  TYKO_CONTEXT_WBXML = 13,
  TYKO_CONTEXT_ADAPTER = 28,
};

// Makes the id's zeroed block. TYKO_ERR_INVALID_CALL when it has one already or there is no table, or
// TYKO_ERR_NO_MEMORY.
TYKO_Error TYKO_UTL_Context_create(TYKO_UTL_ComponentId inId, size_t inSize);

// The same with a heap block of the caller's, which the table owns after success.
TYKO_Error TYKO_UTL_Context_set(TYKO_UTL_ComponentId inId, void* inBlock);

// Null when the id has no block or there is no table.
void* TYKO_UTL_Context_get(TYKO_UTL_ComponentId inId);

// Frees the id's block, if it has one.
TYKO_Error TYKO_UTL_Context_destroy(TYKO_UTL_ComponentId inId);

namespace tyko {

// A component's slot with its type. The block is constructed and destructed, so it may hold scoped owners.
template <typename Context, TYKO_UTL_ComponentId kId>
struct ContextSlot {
  static TYKO_Error create() {
    TYKO_TRY(TYKO_UTL_Context_create(kId, sizeof(Context)));
    new (TYKO_UTL_Context_get(kId)) Context{};
    return TYKO_ERR_OK;
  }

  static Context* get() { return static_cast<Context*>(TYKO_UTL_Context_get(kId)); }

  static void destroy() {
    if (Context* context = get()) std::destroy_at(context);
    TYKO_UTL_Context_destroy(kId);
  }
};

}  // namespace tyko
