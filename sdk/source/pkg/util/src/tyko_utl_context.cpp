#include "tyko_utl_context.h"

#include "tyko_client_pl_global.h"
#include "tyko_utl_dynarray.h"
#include "tyko_utl_logger.h"

namespace {

TYKO_UTL_DynArray* table() { return static_cast<TYKO_UTL_DynArray*>(TYKO_Client_PL_Global_get()); }

TYKO_Error store(TYKO_UTL_ComponentId inId, void* inBlock) {
  if (table() == nullptr) return TYKO_ERR_INVALID_CALL;
  TYKO_TRY(TYKO_UTL_DynArray_setItem(table(), inId, inBlock));
  TYKO_LOG(UTIL, DEBUG, "Context for component %d created successfully\n", inId);
  return TYKO_ERR_OK;
}

}  // namespace

TYKO_Error TYKO_UTL_Context_create(TYKO_UTL_ComponentId inId, size_t inSize) {
  if (TYKO_UTL_Context_get(inId) != nullptr) {
    TYKO_LOG(UTIL, ERROR, "ERROR: Trying to create context for component %d when context already allocated\n", inId);
    return TYKO_ERR_INVALID_CALL;
  }
  void* block = TYKO_UTL_calloc(inSize);
  if (block == nullptr) return TYKO_ERR_NO_MEMORY;
  const TYKO_Error result = store(inId, block);
  if (result != TYKO_ERR_OK) TYKO_PL_free(block);
  return result;
}

TYKO_Error TYKO_UTL_Context_set(TYKO_UTL_ComponentId inId, void* inBlock) {
  if (TYKO_UTL_Context_get(inId) != nullptr) {
    TYKO_LOG(UTIL, ERROR, "ERROR: Trying to create context for component%d when context already allocated\n", inId);
    return TYKO_ERR_INVALID_CALL;
  }
  return store(inId, inBlock);
}

void* TYKO_UTL_Context_get(TYKO_UTL_ComponentId inId) { return TYKO_UTL_DynArray_getItem(table(), inId); }

TYKO_Error TYKO_UTL_Context_destroy(TYKO_UTL_ComponentId inId) {
  void* block = TYKO_UTL_Context_get(inId);
  if (block == nullptr) return TYKO_ERR_OK;
  const TYKO_Error result = TYKO_UTL_DynArray_setItem(table(), inId, nullptr);
  TYKO_PL_free(block);
  return result;
}
