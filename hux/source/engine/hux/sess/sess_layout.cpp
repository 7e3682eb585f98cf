#include "sess_layout.h"

#include "hux_context.h"
#include "sess_account.h"
#include "sess_auth_types.h"
#include "sess_context.h"
#include "tree.h"
#include "tyko/config.h"
#include "tyko_utl_error.h"

namespace {

struct AuthSpellings {
  const char* dm12;
  const char* brief;
  const char* dm112;
};

constexpr AuthSpellings kNone = {"NONE", "auth-none", CONST_auth_none};
constexpr AuthSpellings kBasic = {"BASIC", "auth-basic", CONST_auth_basic};
constexpr AuthSpellings kDigest = {"DIGEST", "auth-md5", CONST_auth_md5};
constexpr AuthSpellings kHmac = {"HMAC", "auth-MAC", CONST_auth_hmac};

bool isSyncmlSpelling(std::string_view inText, const AuthSpellings& inType) {
  return tyko::equalsIgnoreCase(inText, inType.brief) || tyko::equalsIgnoreCase(inText, inType.dm112);
}

}  // namespace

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

TYKO_Error SESS_listChildren(const char* inPath, tyko::ByteBuffer& outNames) {
  outNames.clear();
  TREE_Node* node = TREE_findNode(inPath);
  return node == nullptr || TREE_isLeaf(node) ? TYKO_ERR_OK : TREE_readValue(node, outNames);
}

const char* SESS_convertAuthString(std::string_view inType, SESS_Layout inLayout) {
  if (inLayout == SESS_Layout::kDm112) {
    for (const AuthSpellings& type : {kNone, kBasic, kDigest}) {
      if (isSyncmlSpelling(inType, type) || tyko::equalsIgnoreCase(inType, type.dm12)) return type.dm112;
    }
    return kHmac.dm112;
  }
  // A DM 1.2 account always authenticates, so the weakest type there is stands in for none.
  if (isSyncmlSpelling(inType, kNone)) return kBasic.dm12;
  for (const AuthSpellings& type : {kBasic, kDigest}) {
    if (isSyncmlSpelling(inType, type) || inType == type.dm12) return type.dm12;
  }
  return kHmac.dm12;
}
