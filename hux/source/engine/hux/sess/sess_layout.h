// The two layouts of DM accounts, for the code that finds and creates accounts (notifications, bootstrap and
// mirroring) and for the checks of a server's commands on server ids.
#pragma once

#include "hux_account_root.h"
#include "tyko/error.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_buffer.h"

constexpr size_t kMaxAccountPathLength = 255;

// The Format of a nonce.
inline constexpr char kNonceFormat[] = "bin";

enum class SESS_Layout : uint8_t { kDm112, kDm12 };

constexpr SESS_Layout SESS_otherLayout(SESS_Layout inLayout) {
  return inLayout == SESS_Layout::kDm112 ? SESS_Layout::kDm12 : SESS_Layout::kDm112;
}

constexpr const char* SESS_serverIdLeaf(SESS_Layout inLayout) {
  return inLayout == SESS_Layout::kDm112 ? HUX_DM_112_SERVER_ID_LEAF : HUX_DM_12_SERVER_ID_LEAF;
}

const char* SESS_accountRoot(SESS_Layout inLayout);

// The layout of the session's protocol text.
SESS_Layout SESS_activeLayout();

// A server id is the requester of its sessions' tree operations: the empty requester passes every access check, and
// one made of ACL syntax ("a+b", "*") would read as the ids of other servers.
constexpr bool SESS_isValidServerId(std::string_view inServerId) {
  return !inServerId.empty() && inServerId.find('\0') == std::string_view::npos &&
         inServerId.find_first_of("+&=*") == std::string_view::npos;
}

// Whether it can be the name of an account node.
constexpr bool SESS_isValidAccountName(std::string_view inName) {
  return !inName.empty() && inName.find('\0') == std::string_view::npos && inName.find('/') == std::string_view::npos;
}

// An account of a layout is a child of its root (or, with a single account, the root itself), and its server id is that
// node's own leaf of the layout's name. Accounts are found by their ids only there, and a bootstrap replaces or removes
// no other node: a leaf of that name anywhere else is an ordinary leaf. It lies inside some server's account, or beside
// the accounts, where whoever may write there would otherwise claim an id, or hide an account, that is not theirs.

// Whether a leaf at the path would be an account's server id.
bool SESS_isServerIdPath(const char* inPath);

// For a server's command that would make `inValue` the value of the leaf at the path. A server id decides whose rights
// a session has, so a server may not give an account one that the bootstraps refuse (TYKO_ERR_NOT_ALLOWED), nor one
// that another account holds or an ACL names (TYKO_ERR_NODE_EXISTS): that account's or that ACL's rights would pass to
// it. TYKO_ERR_OK for a path that is no server id's, and for the value that the leaf holds already.
TYKO_Error SESS_verifyServerIdChange(const char* inPath, std::string_view inValue);

// The full path of the layout's first account whose server id has that value. TYKO_ERR_NODE_MISSING when there is none.
// Runs handlers.
TYKO_Error SESS_findAccount(SESS_Layout inLayout, std::string_view inServerId, tyko::OwnedText& outAccount);

// Whether the node's own server id leaf of the layout holds that value; a leaf that cannot be read holds none. Runs
// handlers.
TYKO_Error SESS_holdsServerId(const char* inNode, SESS_Layout inLayout, std::string_view inServerId, bool& outHolds);

// For a bootstrap: TYKO_ERR_BOOT_BAD_MESSAGE when an account of the layout has that server id and may not be replaced.
TYKO_Error SESS_verifyServerIdIsFree(SESS_Layout inLayout, std::string_view inServerId);

// The same for the other layout. Both layouts' ids are requesters of one tree, so a new account of either would carry
// the rights of the server that holds the id in the other, whether or not the mirroring would copy over it.
TYKO_Error SESS_verifyCounterpartIsFree(SESS_Layout inLayout, std::string_view inServerId);

// Gives the account node, which a bootstrap or the mirroring has just made, an ACL that names its server alone for
// every command that touches an account, unless it has one of its own already. Under a root that admits every server,
// another one would otherwise rewrite its address and secrets and take over its sessions. The application keeps every
// right. TYKO_ERR_INVALID_INPUT for an id that an ACL cannot name.
TYKO_Error SESS_closeAccount(const char* inAccount, std::string_view inServerId);

// Prints why a bootstrap is refused, whatever the debug flags, and evaluates to TYKO_ERR_BOOT_BAD_MESSAGE.
#define SESS_REFUSE_BOOT(...) (HUX_TRACE_ALWAYS(__VA_ARGS__), TYKO_ERR_BOOT_BAD_MESSAGE)
