// Loading and saving the tree, and choosing what is saved.
#include "tree_file.h"

#include "tyko_client_pl_huxdebug.h"
#include "tyko_tree_storage.h"
#include "tyko_utl_error.h"

namespace {

constexpr const char* kDynamicModeNames[] = {
    "HUX_TREE_NODE_DYNAMIC_MODE_PERSISTENT",
    "HUX_TREE_NODE_DYNAMIC_MODE_NON_PERSISTENT",
    "HUX_TREE_NODE_DYNAMIC_MODE_ROLLBACKABLE",
};

TYKO_Error reported(const char* inStep, TYKO_Error inResult) {
  if (inResult != TYKO_ERR_OK) HUX_DIAG_ALWAYS("Failed to %s tree: error 0x%x\n", inStep, inResult);
  return inResult;
}

TYKO_Error closeAfter(TYKO_Error inResult, void* inHandle, bool inCommit) {
  const TYKO_Error closed = reported("close", HUX_TREE_storageClose(inHandle, inCommit));
  return inResult != TYKO_ERR_OK ? inResult : closed;
}

}  // namespace

TYKO_Error TREE_read() {
  TREE_term();
  TREE_ReadFunc read = nullptr;
  void* handle = nullptr;
  TYKO_TRY(reported("open", HUX_TREE_storageOpenForRead(&read, &handle)));
  return closeAfter(reported("read", TREE_readXml(read, handle)), handle, false);
}

TYKO_Error TREE_write() {
  if (TREE_findNode(".") == nullptr) return TYKO_ERR_INVALID_CALL;
  TREE_WriteFunc write = nullptr;
  void* handle = nullptr;
  TYKO_TRY(reported("open", HUX_TREE_storageOpenForWrite(&write, &handle)));
  const TYKO_Error written = reported("write", TREE_writeXml(write, handle));
  return closeAfter(written, handle, written == TYKO_ERR_OK);
}

TYKO_Error TREE_setDynamicMode(const char* inPath, uint32_t inMode) {
  TREE_Node* start = TREE_findNode(inPath);
  if (start != nullptr && TREE_isLeaf(start)) return TYKO_ERR_OK;
  return TREE_forEachNode(start, [inMode](TREE_Node* ioNode) {
    if (inMode < std::size(kDynamicModeNames)) {
      HUX_TRACE(TREE, "set node %s dynamic mode to %s\n", ioNode->name.get(), kDynamicModeNames[inMode]);
    }
    ioNode->dynamicMode = inMode;
    return TYKO_ERR_OK;
  });
}
