#include "sess_layout.h"

#include "hux_context.h"
#include "sess_account.h"
#include "sess_context.h"
#include "tman.h"
#include "tree.h"
#include "tyko/config.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using tyko::ByteBuffer;
using tyko::ByteReader;
using tyko::isNullOrEmpty;
using tyko::orNoMemory;
using tyko::OwnedText;

const char* SESS_accountRoot(SESS_Layout inLayout) {
  return inLayout == SESS_Layout::kDm112 ? TYKO_DM_112_ACCOUNT_ROOT : HUX_Context_getAccRoot();
}

SESS_Layout SESS_activeLayout() {
  return std::string_view(SESS_Context_getProtoPcdata()) == kProtocolDm112 ? SESS_Layout::kDm112 : SESS_Layout::kDm12;
}

TYKO_Error SESS_holdsServerId(const char* inNode, SESS_Layout inLayout, std::string_view inServerId, bool& outHolds) {
  outHolds = false;
  ByteBuffer path;
  TYKO_TRY(orNoMemory(path.appendAll({inNode, "/", SESS_serverIdLeaf(inLayout)})));
  const TREE_Node* leaf = TREE_findNode(path.c_str());
  if (leaf == nullptr || !TREE_isLeaf(leaf)) return TYKO_ERR_OK;
  ByteBuffer value;
  const TYKO_Error result = fetchTreeValue(path.c_str(), value);
  outHolds = result == TYKO_ERR_OK && value.view() == inServerId;
  return result == TYKO_ERR_NODE_MISSING || result == TYKO_ERR_NO_READ_HANDLER ? TYKO_ERR_OK : result;
}

namespace {

// Takes the node at the path when it is the account of the id.
TYKO_Error takeIfAccount(const ByteBuffer& inPath, SESS_Layout inLayout, std::string_view inServerId,
                         OwnedText& outAccount) {
  bool holds = false;
  TYKO_TRY(SESS_holdsServerId(inPath.c_str(), inLayout, inServerId, holds));
  const TREE_Node* node = holds ? TREE_findNode(inPath.c_str()) : nullptr;
  if (node == nullptr) return TYKO_ERR_OK;
  outAccount = TREE_getNodeFullPathDup(node);
  return orNoMemory(outAccount != nullptr);
}

}  // namespace

TYKO_Error SESS_findAccount(SESS_Layout inLayout, std::string_view inServerId, OwnedText& outAccount) {
  outAccount.reset();
  const char* root = SESS_accountRoot(inLayout);
  if (isNullOrEmpty(root)) return TYKO_ERR_NODE_MISSING;
  ByteBuffer path;
  if (TYKO_Config_getDMAccSingle()) {
    TYKO_TRY(orNoMemory(path.assign(root)));
    TYKO_TRY(takeIfAccount(path, inLayout, inServerId, outAccount));
    return outAccount ? TYKO_ERR_OK : TYKO_ERR_NODE_MISSING;
  }
  // A list of names stays good while the handlers that read the ids change the tree.
  ByteBuffer names;
  TYKO_TRY(SESS_listChildren(root, names));
  for (ByteReader reader(names.view()); !reader.atEnd();) {
    path.clear();
    TYKO_TRY(orNoMemory(path.appendAll({root, "/", reader.takeField('/')})));
    TYKO_TRY(takeIfAccount(path, inLayout, inServerId, outAccount));
    if (outAccount) return TYKO_ERR_OK;
  }
  return TYKO_ERR_NODE_MISSING;
}

TYKO_Error SESS_verifyServerIdIsFree(SESS_Layout inLayout, std::string_view inServerId) {
  if (TYKO_Config_getAllowBootstrapOverwriteAccount()) return TYKO_ERR_OK;
  tyko::OwnedText holder;
  const TYKO_Error lookup = SESS_findAccount(inLayout, inServerId, holder);
  if (lookup == TYKO_ERR_NODE_MISSING) return TYKO_ERR_OK;
  TYKO_TRY(lookup);
  return SESS_REFUSE_BOOT("BOOT: serverId already exists in another DMAcc node\n");
}

TYKO_Error SESS_verifyCounterpartIsFree(SESS_Layout inLayout, std::string_view inServerId) {
  return SESS_verifyServerIdIsFree(SESS_otherLayout(inLayout), inServerId);
}

bool SESS_isServerIdPath(const char* inPath) {
  const char* name = TMAN_nodeName(inPath);
  for (const SESS_Layout layout : {SESS_Layout::kDm112, SESS_Layout::kDm12}) {
    const char* root = SESS_accountRoot(layout);
    if (isNullOrEmpty(root) || std::string_view(name) != SESS_serverIdLeaf(layout)) continue;
    const char* rest = nullptr;
    if (!TMAN_checkPrefix(inPath, root, &rest)) continue;
    // Its parent is the root itself, or one of the root's children.
    if (TYKO_Config_getDMAccSingle() ? rest == nullptr : rest != nullptr && TYKO_PL_strchr(rest, '/') == nullptr) {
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
    const TYKO_Error lookup = SESS_findAccount(layout, inValue, holder);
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

TYKO_Error SESS_closeAccount(const char* inAccount, std::string_view inServerId) {
  const TREE_Node* account = TREE_findNode(inAccount);
  if (account == nullptr) return TYKO_ERR_NODE_MISSING;
  if (account->acl) return TYKO_ERR_OK;
  if (!SESS_isValidServerId(inServerId)) return TYKO_ERR_INVALID_INPUT;
  ByteBuffer acl;
  for (const char* command : {"Add=", "Delete=", "Get=", "Replace="}) {
    TYKO_TRY(orNoMemory(acl.appendAll({acl.empty() ? "" : "&", command, inServerId})));
  }
  return TMAN_replaceProperty(TMAN_APPLICATION, inAccount, TREE_PROPERTY_ACL.data(), acl.c_str(),
                              static_cast<uint32_t>(acl.size()));
}
