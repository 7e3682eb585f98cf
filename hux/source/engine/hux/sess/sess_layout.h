// The two layouts of DM accounts, for the code that finds and creates accounts (notifications, bootstrap and
// mirroring) and for the checks of a server's commands on server ids.
#pragma once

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
  return inLayout == SESS_Layout::kDm112 ? "ServerId" : "ServerID";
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

// Whether a leaf at the path would be an account's server id: it has the server id's name of a layout and lies at any
// depth below that layout's root, where the search for an account by its server id looks.
bool SESS_isServerIdPath(const char* inPath);

// For a server's command that would make `inValue` the value of the leaf at the path. A server id decides whose rights
// a session has, so a server may not give an account one that the bootstraps refuse (TYKO_ERR_NOT_ALLOWED), nor one
// that another account holds or an ACL names (TYKO_ERR_NODE_EXISTS): that account's or that ACL's rights would pass to
// it. TYKO_ERR_OK for a path that is no server id's, and for the value that the leaf holds already.
TYKO_Error SESS_verifyServerIdChange(const char* inPath, std::string_view inValue);

// The full path of the first node, at or below `inRoot`, whose server id leaf has that value. TYKO_ERR_NODE_MISSING
// when there is none.
TYKO_Error SESS_findAccount(const char* inRoot, SESS_Layout inLayout, std::string_view inServerId,
                            tyko::OwnedText& outAccount);

// Whether the path is the layout's root while that holds many accounts. A server id leaf that was put right below it
// must not make all of them pass for one.
bool SESS_isRootOfMany(const char* inPath, SESS_Layout inLayout);

// For a bootstrap: TYKO_ERR_BOOT_BAD_MESSAGE when an account of the layout has that server id and may not be replaced.
TYKO_Error SESS_verifyServerIdIsFree(SESS_Layout inLayout, std::string_view inServerId);

// The same for the other layout. Both layouts' ids are requesters of one tree, so a new account of either would carry
// the rights of the server that holds the id in the other, whether or not the mirroring would copy over it.
TYKO_Error SESS_verifyCounterpartIsFree(SESS_Layout inLayout, std::string_view inServerId);

// Prints why a bootstrap is refused, whatever the debug flags, and evaluates to TYKO_ERR_BOOT_BAD_MESSAGE.
#define SESS_REFUSE_BOOT(...) (HUX_TRACE_ALWAYS(__VA_ARGS__), TYKO_ERR_BOOT_BAD_MESSAGE)
