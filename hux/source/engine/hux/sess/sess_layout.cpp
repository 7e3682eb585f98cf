#include "sess_layout.h"

#include "hux_context.h"
#include "sess_context.h"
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
