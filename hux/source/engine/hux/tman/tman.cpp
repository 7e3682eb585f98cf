// The tree manager's life cycle, and Get, Delete and Exec.
#include "hux_account_root.h"
#include "tman_internal.h"
#include "tree_internal.h"
#include "tree_tnds.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"
#include "tyko_utl_str.h"

using namespace tyko;

namespace {

struct AccountLayout {
  const char* (*root)();
  const char* serverIdLeaf;
};

// Both layouts count whatever the DM version in force: a server that has an account of either layout is a requester of
// the one tree.
constexpr AccountLayout kAccountLayouts[] = {
    {[] { return TYKO_DM_112_ACCOUNT_ROOT; }, HUX_DM_112_SERVER_ID_LEAF},
    {HUX_Context_getAccRoot, HUX_DM_12_SERVER_ID_LEAF},
};

// Whether the node is `inAncestor` or lies below it.
bool liesIn(const TREE_Node* inNode, const TREE_Node* inAncestor) {
  for (; inNode != nullptr; inNode = inNode->parent) {
    if (inNode == inAncestor) return true;
  }
  return false;
}

// Whether the node lies in one of the deleted subtrees.
bool liesInAny(const TREE_Node* inNode, std::span<TREE_Node* const> inDeleted) {
  return std::any_of(inDeleted.begin(), inDeleted.end(),
                     [&](const TREE_Node* inAncestor) { return liesIn(inNode, inAncestor); });
}

// Appends the paths of the server id leaves of the layout's accounts that lie, or with `inInside` false do not lie,
// in one of the deleted subtrees. An account whose leaf goes alone stops holding its id as well.
TYKO_Error collectIdLeaves(std::span<TREE_Node* const> inDeleted, bool inInside, const AccountLayout& inLayout,
                           Vector<OwnedText>& ioLeaves) {
  const char* rootPath = inLayout.root();
  TREE_Node* root = isNullOrEmpty(rootPath) ? nullptr : TREE_findNode(rootPath);
  if (root == nullptr) return TYKO_ERR_OK;
  const auto take = [&](TREE_Node* inAccount) {
    const TREE_Node* leaf = TREE_findChild(inAccount, inLayout.serverIdLeaf);
    if (leaf == nullptr || !TREE_isLeaf(leaf) || liesInAny(leaf, inDeleted) != inInside) return TYKO_ERR_OK;
    if (inInside) HUX_TRACE(ENGINE, "TMAN_deleteNode is about to delete a DM account\n");
    OwnedText path = TREE_getNodeFullPathDup(leaf);
    return orNoMemory(path && ioLeaves.push(std::move(path)));
  };
  if (TYKO_Config_getDMAccSingle()) return take(root);
  for (TREE_Node* account = root->firstChild; account != nullptr; account = account->nextSibling) {
    TYKO_TRY(take(account));
  }
  return TYKO_ERR_OK;
}

// Appends the ids of the leaves, each up to its first zero byte, as every id that the tree compares ends there. A leaf
// that no handler reads holds no id, as for the lookup of an account.
TYKO_Error readIds(const Vector<OwnedText>& inLeaves, Vector<ByteBuffer>& ioServerIds) {
  for (const OwnedText& path : inLeaves) {
    TREE_Node* leaf = TREE_findNode(path.get());
    if (leaf == nullptr) continue;
    ByteBuffer serverId;
    const TYKO_Error read = TREE_readValue(leaf, serverId);
    if (read == TYKO_ERR_NO_READ_HANDLER) continue;
    TYKO_TRY(read);
    TYKO_TRY(orNoMemory(serverId.resize(upToNul(serverId.view()).size()) && ioServerIds.push(std::move(serverId))));
  }
  return TYKO_ERR_OK;
}

// The ids of the accounts of both layouts that lie, or do not lie, in one of the deleted subtrees. The leaves are all
// found before any is read, as a read handler may change the tree.
TYKO_Error readIdsOf(std::span<TREE_Node* const> inDeleted, bool inInside, Vector<ByteBuffer>& ioServerIds) {
  Vector<OwnedText> leaves;
  for (const AccountLayout& layout : kAccountLayouts) TYKO_TRY(collectIdLeaves(inDeleted, inInside, layout, leaves));
  return readIds(leaves, ioServerIds);
}

// A server whose account goes loses its rights, so that they do not pass to whoever takes its id next.
TYKO_Error pruneAccounts(const char* inPath) {
  Vector<ByteBuffer> serverIds;
  TYKO_TRY(TMAN_readReleasedServerIds({&inPath, 1}, serverIds));
  return serverIds.empty() ? TYKO_ERR_OK : TMAN_pruneAcls({serverIds.begin(), serverIds.end()});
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

TYKO_Error TMAN_readReleasedServerIds(std::span<const char* const> inPaths, Vector<ByteBuffer>& ioServerIds) {
  Vector<TREE_Node*> deleted;
  for (const char* path : inPaths) {
    TREE_Node* node = TREE_findNode(path);
    if (node != nullptr && !deleted.push(node)) return TYKO_ERR_NO_MEMORY;
  }
  if (deleted.empty()) return TYKO_ERR_OK;
  Vector<ByteBuffer> released;
  TYKO_TRY(readIdsOf({deleted.begin(), deleted.end()}, true, released));
  if (released.empty()) return TYKO_ERR_OK;
  // An id that an account outside the deleted subtrees still holds, such as an inactive account's mirror in the other
  // layout, keeps its rights.
  Vector<ByteBuffer> kept;
  TYKO_TRY(readIdsOf({deleted.begin(), deleted.end()}, false, kept));
  for (ByteBuffer& serverId : released) {
    const bool isKept = std::any_of(kept.begin(), kept.end(),
                                    [&](const ByteBuffer& inKept) { return inKept.view() == serverId.view(); });
    if (!isKept && !ioServerIds.push(std::move(serverId))) return TYKO_ERR_NO_MEMORY;
  }
  return TYKO_ERR_OK;
}

TYKO_Error tyko::releaseServerIdsAround(const char* inPath, std::string_view inStaying, TYKO_Error (*inChange)(void*),
                                        void* inContext) {
  Vector<ByteBuffer> serverIds;
  TYKO_TRY(TMAN_readReleasedServerIds({&inPath, 1}, serverIds));
  // A new value is that of one leaf, which releases one id at most.
  if (serverIds.empty() || (serverIds.size() == 1 && serverIds.begin()->view() == upToNul(inStaying))) {
    return inChange(inContext);
  }
  return TMAN_pruneAclsAround({serverIds.begin(), serverIds.end()}, inChange, inContext);
}

bool TMAN_isAccountNode(const TREE_Node* inNode) {
  if (TYKO_Config_getDMAccSingle() || inNode->parent == nullptr) return false;
  return std::any_of(std::begin(kAccountLayouts), std::end(kAccountLayouts), [&](const AccountLayout& inLayout) {
    const char* rootPath = inLayout.root();
    return !isNullOrEmpty(rootPath) && TREE_findNode(rootPath) == inNode->parent;
  });
}

TYKO_Error TMAN_deleteNode(const char* inRequester, const char* inPath) {
  TYKO_TRY(TMAN_validateDelete(inRequester, inPath));
  const TREE_NodeWatch node(TREE_findNode(inPath));
  TYKO_TRY(pruneAccounts(inPath));
  return node.get() != nullptr ? TREE_deleteNode(node.get()) : TYKO_ERR_NODE_MISSING;
}

TYKO_Error TMAN_execNode(const char* inRequester, const char* inPath, const void* inData, uint32_t inSize,
                         const char* inCorrelator) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findPermitted(inRequester, inPath, TREE_FLAG_EXEC, &node));
  return TREE_execNode(node, inData, inSize, inCorrelator);
}
