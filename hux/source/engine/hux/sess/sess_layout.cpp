#include "sess_layout.h"

#include "hux_context.h"
#include "sess_context.h"
#include "tman.h"
#include "tree.h"
#include "tyko/config.h"
#include "tyko_utl_error.h"

const char* SESS_accountRoot(SESS_Layout inLayout) {
  return inLayout == SESS_Layout::kDm112 ? TYKO_DM_112_ACCOUNT_ROOT : HUX_Context_getAccRoot();
}

SESS_Layout SESS_activeLayout() {
  return std::string_view(SESS_Context_getProtoPcdata()) == kProtocolDm112 ? SESS_Layout::kDm112 : SESS_Layout::kDm12;
}

TYKO_Error SESS_findAccount(const char* inRoot, SESS_Layout inLayout, std::string_view inServerId,
                            tyko::OwnedText& outAccount) {
  TREE_Node* leaf = nullptr;
  TYKO_TRY(TREE_findLeafByValue(inRoot, SESS_serverIdLeaf(inLayout), inServerId.data(),
                                static_cast<uint32_t>(inServerId.size()), &leaf));
  outAccount = TREE_getNodeFullPathDup(leaf->parent);
  return tyko::orNoMemory(outAccount != nullptr);
}

bool SESS_isRootOfMany(const char* inPath, SESS_Layout inLayout) {
  return !TYKO_Config_getDMAccSingle() && TREE_relativePath(inPath) == TREE_relativePath(SESS_accountRoot(inLayout));
}

TYKO_Error SESS_verifyServerIdIsFree(SESS_Layout inLayout, std::string_view inServerId) {
  if (TYKO_Config_getAllowBootstrapOverwriteAccount()) return TYKO_ERR_OK;
  tyko::OwnedText holder;
  const TYKO_Error lookup = SESS_findAccount(SESS_accountRoot(inLayout), inLayout, inServerId, holder);
  if (lookup == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(lookup);
  return SESS_REFUSE_BOOT("BOOT: serverId already exists in another DMAcc node\n");
}

TYKO_Error SESS_verifyCounterpartIsFree(SESS_Layout inLayout, std::string_view inServerId) {
  return SESS_verifyServerIdIsFree(SESS_otherLayout(inLayout), inServerId);
}

bool SESS_isServerIdPath(const char* inPath) {
  for (const SESS_Layout layout : {SESS_Layout::kDm112, SESS_Layout::kDm12}) {
    if (TMAN_checkPrefix(inPath, SESS_accountRoot(layout), nullptr) &&
        std::string_view(TMAN_nodeName(inPath)) == SESS_serverIdLeaf(layout)) {
      return true;
    }
  }
  return false;
}

TYKO_Error SESS_verifyServerIdChange(const char* inPath, std::string_view inValue) {
  if (!SESS_isServerIdPath(inPath)) return TYKO_ERR_OK;
  // The form that a WAP bootstrap asks of an id that also names the account.
  if (!SESS_isValidServerId(inValue) || !SESS_isValidAccountName(inValue)) {
    HUX_TRACE(SESSION, "Refused server id for %s: ill-formed\n", inPath);
    return TYKO_ERR_NOT_ALLOWED;
  }
  tyko::ByteBuffer current;
  TREE_Node* leaf = TREE_findNode(inPath);
  if (leaf != nullptr && TREE_isLeaf(leaf) && TREE_readValue(leaf, current) == TYKO_ERR_OK &&
      current.view() == inValue) {
    return TYKO_ERR_OK;
  }
  for (const SESS_Layout layout : {SESS_Layout::kDm112, SESS_Layout::kDm12}) {
    tyko::OwnedText holder;
    const TYKO_Error lookup = SESS_findAccount(SESS_accountRoot(layout), layout, inValue, holder);
    if (lookup == TYKO_ERR_OK) {
      HUX_TRACE(SESSION, "Refused server id for %s: held by %s\n", inPath, holder.get());
      return TYKO_ERR_NODE_EXISTS;
    }
    if (lookup != TYKO_ERR_NODE_MISSING) return lookup;
  }
  if (!TMAN_isNamedByAcl(inValue)) return TYKO_ERR_OK;
  HUX_TRACE(SESSION, "Refused server id for %s: named by an ACL\n", inPath);
  return TYKO_ERR_NODE_EXISTS;
}
