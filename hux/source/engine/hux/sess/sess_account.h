// Reads and writes DM accounts, in both layouts. Every access has the application's rights, so it fails only with
// TYKO_ERR_NODE_MISSING, TYKO_ERR_NO_MEMORY or a node handler's code. After a failure the out-value is empty.
#pragma once

#include "tyko/error.h"
#include "tyko_utl_buffer.h"

struct SESS_SessionData;

inline constexpr char kDm112ConnectionRoot[] = "./SyncML/Con";

// The AAuthLevel of the credentials with which the client, and the server, prove themselves.
inline constexpr char kClientLevel[] = "CLCRED";
inline constexpr char kServerLevel[] = "SRVCRED";

TYKO_Error fetchTreeValue(const char* inPath, tyko::ByteBuffer& outValue);

// `inLeaf` is a path below the account, or below any other node. A write keeps the leaf's Type and Format.
TYKO_Error fetchAccountValue(const char* inAccount, const char* inLeaf, tyko::ByteBuffer& outValue);
TYKO_Error setAccountValue(const char* inAccount, const char* inLeaf, tyko::Bytes inValue);

// The full path of the first child of `inParent`/`inNode`. `inParent` must not lie in `outPath`.
TYKO_Error getFirstEntry(const char* inParent, const char* inNode, tyko::ByteBuffer& outPath);

// The names of the node's children, joined by "/": a list that stays good while handlers change the tree. Empty for a
// leaf and for a missing node.
TYKO_Error SESS_listChildren(const char* inPath, tyko::ByteBuffer& outNames);

// DM 1.2: the leaves of the first AppAddr entry, and of its first Port.
TYKO_Error getAccountAddr(const char* inAccount, tyko::ByteBuffer& outValue);
TYKO_Error getAccountAddrType(const char* inAccount, tyko::ByteBuffer& outValue);
TYKO_Error getAccountPortNbr(const char* inAccount, tyko::ByteBuffer& outValue);

// DM 1.2: the full path of the level's first AppAuth entry. One without a readable AAuthLevel serves every level.
TYKO_Error getAuthAccount(const char* inLevel, const char* inAccount, tyko::ByteBuffer& outPath);

// A leaf of that entry: "AAuthType", "AAuthName", "AAuthSecret" or "AAuthData", which is the nonce.
TYKO_Error getAuthAccountValue(const char* inLevel, const char* inLeaf, const char* inAccount,
                               tyko::ByteBuffer& outValue);
TYKO_Error setAuthAccountValue(const char* inLevel, const char* inLeaf, const char* inAccount, tyko::Bytes inValue);

// Those four leaves, of any account and of the session's.
TYKO_Error SESS_getAAuthTypeFromDMAcc(const char* inLevel, const char* inAccount, tyko::ByteBuffer& outValue);
TYKO_Error SESS_getNameFromDMAcc(const char* inLevel, const char* inAccount, tyko::ByteBuffer& outValue);
TYKO_Error SESS_getPswFromDMAcc(const char* inLevel, const char* inAccount, tyko::ByteBuffer& outValue);
TYKO_Error SESS_getNonceFromDMAcc(const char* inLevel, const char* inAccount, tyko::ByteBuffer& outValue);
TYKO_Error SESS_getAAuthTypeFromTree(const char* inLevel, const SESS_SessionData& inSession,
                                     tyko::ByteBuffer& outValue);
TYKO_Error SESS_getNameFromTree(const char* inLevel, const SESS_SessionData& inSession, tyko::ByteBuffer& outValue);
TYKO_Error SESS_getPswFromTree(const char* inLevel, const SESS_SessionData& inSession, tyko::ByteBuffer& outValue);
TYKO_Error SESS_getNonceFromTree(const char* inLevel, const SESS_SessionData& inSession, tyko::ByteBuffer& outValue);

// Whether a failed read leaves the way open for a fallback. A lack of memory says nothing about the account, and must
// not select other credentials or a weaker authentication.
constexpr bool isUnreadable(TYKO_Error inResult) { return inResult != TYKO_ERR_OK && inResult != TYKO_ERR_NO_MEMORY; }

// The running session's account, in the layout of its protocol.

enum class SESS_Side : uint8_t { kClient, kServer };

// The texts live in the session's cache.
struct SESS_Credentials {
  const char* name;
  const char* secret;
};

TYKO_Error SESS_getCredentials(SESS_SessionData& ioSession, SESS_Side inSide, SESS_Credentials& outCredentials);

// The name alone, from the tree.
TYKO_Error SESS_getCredentialName(const SESS_SessionData& inSession, SESS_Side inSide, tyko::ByteBuffer& outName);

// The nonce of that side's digests, as raw bytes.
TYKO_Error SESS_getAccountNonce(const SESS_SessionData& inSession, SESS_Side inSide, tyko::ByteBuffer& outNonce);
TYKO_Error SESS_setAccountNonce(const SESS_SessionData& inSession, SESS_Side inSide, tyko::Bytes inNonce);

// TYKO_ERR_UNSPECIFIED, with the flag unchanged, for a text that is neither protocol's.
TYKO_Error SESS_isProtocolDm112(bool& outIsDm112, const char* inProtocol);

// Asks the operations table that about the protocol in force.
TYKO_Error SESS_speaksDm112(bool& outIsDm112);

// Returns the configured DM version, and gives its texts when it is a known one.
uint32_t SESS_UTIL_getProtoAndVersion(const char*& ioProtocol, const char*& ioVersion);
