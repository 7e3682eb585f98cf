// The tree manager's life cycle, and Get, Delete and Exec.
#include "hux_account_root.h"
#include "tman_internal.h"
#include "tree_internal.h"
#include "tree_tnds.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// A server whose account goes loses its rights, so that they do not pass to whoever takes its id next.
TYKO_Error pruneIfAccount(const char* inPath) {
  bool hasId = false;
  ByteBuffer serverId;
  TYKO_TRY(TMAN_readAccountServerId(inPath, &hasId, serverId));
  return hasId ? TMAN_pruneAcls(serverId.view()) : TYKO_ERR_OK;
}

}  // namespace

TYKO_Error TMAN_init() { return TREE_init(); }

void TMAN_term() { TREE_term(); }

TYKO_Error TMAN_getValue(const char* inRequester, const char* inPath, void* outBuffer, uint32_t inSize,
                         uint32_t* outLength) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findPermitted(inRequester, inPath, TREE_FLAG_GET, &node));
  return TREE_getValue(node, 0, outBuffer, inSize, outLength);
}

TYKO_Error TMAN_readValue(const char* inRequester, const char* inPath, ByteBuffer& outValue) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findPermitted(inRequester, inPath, TREE_FLAG_GET, &node));
  return TREE_readValue(node, outValue);
}

TYKO_Error TMAN_getProperty(const char* inRequester, const char* inPath, const char* inName, char* outBuffer,
                            uint32_t inSize, uint32_t* outLength) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findPermitted(inRequester, inPath, TREE_FLAG_GET, &node));
  return TREE_getProperty(node, inName, outBuffer, inSize, outLength);
}

TYKO_Error TMAN_TNDS_getValue(const char* inRequester, const char* inPath, uint32_t* outSizeEstimate, uint8_t inMask,
                              TndsMgmtTree* ioTree) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findNode(inPath, &node));
  return TREE_TNDS_getTndsTree(inRequester, node, outSizeEstimate, inMask, ioTree);
}

TYKO_Error TMAN_findValue(const char* inPath, const char* inLeafName, const void* inValue, uint32_t inLength,
                          char* outPath, uint32_t inPathSize, uint32_t* outPathLength) {
  TREE_Node* leaf = nullptr;
  TYKO_TRY(TREE_findLeafByValue(inPath, inLeafName, inValue, inLength, &leaf));
  return TREE_getPath(leaf, outPath, inPathSize, outPathLength);
}

TYKO_Error TMAN_validateDelete(const char* inRequester, const char* inPath) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findNode(inPath, &node));
  if (node->parent == nullptr) return TYKO_ERR_NOT_ALLOWED;
  TYKO_TRY(TMAN_checkAcl(node, TREE_FLAG_DELETE, TMAN_CHECK_NODE, inRequester));
  return TREE_forEachNode(
      node, [](const TREE_Node* inNode) { return TREE_isPermanent(inNode) ? TYKO_ERR_PERMANENT_NODE : TYKO_ERR_OK; });
}

TYKO_Error TMAN_readAccountServerId(const char* inPath, bool* outHasId, ByteBuffer& outServerId) {
  *outHasId = false;
  const bool isDm11 = TYKO_Config_getDMVersion() == TYKO_DM_VERSION_112;
  const char* rest = nullptr;
  if (!TMAN_checkPrefix(inPath, isDm11 ? TYKO_DM_112_ACCOUNT_ROOT : HUX_Context_getAccRoot(), &rest) ||
      rest != nullptr) {
    return TYKO_ERR_OK;
  }
  HUX_TRACE(ENGINE, "TMAN_deleteNode is about to delete a DM account\n");
  TREE_Node* account = TREE_findNode(inPath);
  TREE_Node* leaf = account != nullptr ? TREE_findChild(account, isDm11 ? "ServerId" : "ServerID") : nullptr;
  if (leaf == nullptr || !TREE_isLeaf(leaf)) return TYKO_ERR_OK;
  TYKO_TRY(TREE_readValue(leaf, outServerId));
  *outHasId = true;
  // An id ends at its first zero byte, as every id that the tree compares does.
  return orNoMemory(outServerId.resize(upToNul(outServerId.view()).size()));
}

TYKO_Error TMAN_deleteNode(const char* inRequester, const char* inPath) {
  TYKO_TRY(TMAN_validateDelete(inRequester, inPath));
  const TREE_NodeWatch node(TREE_findNode(inPath));
  TYKO_TRY(pruneIfAccount(inPath));
  return node.get() != nullptr ? TREE_deleteNode(node.get()) : TYKO_ERR_NODE_MISSING;
}

TYKO_Error TMAN_execNode(const char* inRequester, const char* inPath, const void* inData, uint32_t inSize,
                         const char* inCorrelator) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findPermitted(inRequester, inPath, TREE_FLAG_EXEC, &node));
  return TREE_execNode(node, inData, inSize, inCorrelator);
}
