#include "sess_account.h"

#include "sess_context.h"
#include "tman.h"
#include "tyko/config.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

// Where an account keeps the credentials of one side.
struct CredentialLeaves {
  const char* name112;
  const char* secret112;
  const char* nonce112;
  const char* level;         // of its AppAuth entry in DM 1.2
  const char* fallbackName;  // the DM 1.2 leaf that stands in for a missing AAuthName
};

constexpr CredentialLeaves kClientLeaves = {"UserName", "ClientPW", "ClientNonce", kClientLevel, "Name"};
constexpr CredentialLeaves kServerLeaves = {"ServerId", "ServerPW", "ServerNonce", kServerLevel, "ServerID"};

const CredentialLeaves& leavesOf(SESS_Side inSide) {
  return inSide == SESS_Side::kClient ? kClientLeaves : kServerLeaves;
}

TYKO_Error joinPath(std::string_view inParent, std::string_view inChild, ByteBuffer& outPath) {
  outPath.clear();
  return orNoMemory(outPath.appendAll({inParent, "/", inChild}));
}

TYKO_Error getFirstEntryValue(const char* inParent, const char* inNode, const char* inLeaf, ByteBuffer& outValue) {
  outValue.clear();
  ByteBuffer entry;
  TYKO_TRY(getFirstEntry(inParent, inNode, entry));
  return fetchAccountValue(entry.c_str(), inLeaf, outValue);
}

// A value that cannot be read matches every text.
TYKO_Error compareAccountValue(const char* inNode, const char* inLeaf, const char* inText, bool& outIsMatch) {
  ByteBuffer value;
  const TYKO_Error result = fetchAccountValue(inNode, inLeaf, value);
  outIsMatch = isUnreadable(result) || TYKO_PL_strcmp(value.c_str(), inText) == 0;
  return isUnreadable(result) ? TYKO_ERR_OK : result;
}

using AppAuthReader = TYKO_Error (*)(const char* inLevel, const SESS_SessionData&, ByteBuffer& outValue);

// Reads a credential leaf in the layout of the session's protocol.
TYKO_Error fetchCredentialLeaf(const SESS_SessionData& inSession, const char* inLeaf112, const char* inLevel,
                               AppAuthReader inRead12, ByteBuffer& outValue) {
  bool isDm112 = false;
  TYKO_TRY(SESS_speaksDm112(isDm112));
  return isDm112 ? fetchAccountValue(inSession.accountPath.c_str(), inLeaf112, outValue)
                 : inRead12(inLevel, inSession, outValue);
}

// A session cannot go on without them, so a failure has its error line, which says where they were looked for.
TYKO_Error readCredentials(const SESS_SessionData& inSession, SESS_Side inSide, SESS_CachedCredentials& outRead) {
  const CredentialLeaves& leaves = leavesOf(inSide);
  TYKO_Error result = SESS_getCredentialName(inSession, inSide, outRead.name);
  if (result == TYKO_ERR_OK) {
    result = fetchCredentialLeaf(inSession, leaves.secret112, leaves.level, SESS_getPswFromTree, outRead.secret);
  }
  if (result == TYKO_ERR_OK || result == TYKO_ERR_NO_MEMORY) return result;
  const char* whose = inSide == SESS_Side::kClient ? "device's" : "server's";
  bool isDm112 = false;
  if (SESS_speaksDm112(isDm112) == TYKO_ERR_OK && isDm112) {
    TYKO_LOG(SESSION, ERROR, "The account %s has no %s credentials: leaf %s or %s cannot be read (error 0x%x)\n",
             inSession.accountPath.c_str(), whose, leaves.name112, leaves.secret112, result);
  } else {
    TYKO_LOG(SESSION, ERROR,
             "The account %s has no %s credentials: no AppAuth entry of level %s with an AAuthSecret (error 0x%x)\n",
             inSession.accountPath.c_str(), whose, leaves.level, result);
  }
  return result;
}

}  // namespace

TYKO_Error fetchTreeValue(const char* inPath, ByteBuffer& outValue) {
  const TYKO_Error result = TMAN_readValue(TMAN_APPLICATION, inPath, outValue);
  if (result != TYKO_ERR_OK) outValue.clear();
  return result;
}

TYKO_Error fetchAccountValue(const char* inAccount, const char* inLeaf, ByteBuffer& outValue) {
  outValue.clear();
  ByteBuffer path;
  TYKO_TRY(joinPath(inAccount, inLeaf, path));
  return fetchTreeValue(path.c_str(), outValue);
}

TYKO_Error setAccountValue(const char* inAccount, const char* inLeaf, Bytes inValue) {
  ByteBuffer path;
  TYKO_TRY(joinPath(inAccount, inLeaf, path));
  return TMAN_setValueOnly(TMAN_APPLICATION, path.c_str(), inValue.data(), static_cast<uint32_t>(inValue.size()));
}

TYKO_Error getFirstEntry(const char* inParent, const char* inNode, ByteBuffer& outPath) {
  TYKO_TRY(joinPath(inParent, inNode, outPath));
  const TREE_Node* node = TREE_findNode(outPath.c_str());
  if (node == nullptr || node->firstChild == nullptr) return TYKO_ERR_NODE_MISSING;
  return orNoMemory(outPath.appendAll({"/", node->firstChild->name.get()}));
}

TYKO_Error SESS_listChildren(const char* inPath, ByteBuffer& outNames) {
  outNames.clear();
  TREE_Node* node = TREE_findNode(inPath);
  return node == nullptr || TREE_isLeaf(node) ? TYKO_ERR_OK : TREE_readValue(node, outNames);
}

TYKO_Error getAccountAddr(const char* inAccount, ByteBuffer& outValue) {
  return getFirstEntryValue(inAccount, "AppAddr", "Addr", outValue);
}

TYKO_Error getAccountAddrType(const char* inAccount, ByteBuffer& outValue) {
  return getFirstEntryValue(inAccount, "AppAddr", "AddrType", outValue);
}

TYKO_Error getAccountPortNbr(const char* inAccount, ByteBuffer& outValue) {
  outValue.clear();
  ByteBuffer address;
  TYKO_TRY(getFirstEntry(inAccount, "AppAddr", address));
  return getFirstEntryValue(address.c_str(), "Port", "PortNbr", outValue);
}

TYKO_Error getAuthAccount(const char* inLevel, const char* inAccount, ByteBuffer& outPath) {
  ByteBuffer appAuth, entries;
  TYKO_TRY(joinPath(inAccount, "AppAuth", appAuth));
  TYKO_TRY(SESS_listChildren(appAuth.c_str(), entries));
  for (ByteReader names(entries.view()); !names.atEnd();) {
    TYKO_TRY(joinPath(appAuth.view(), names.takeField('/'), outPath));
    bool isMatch = false;
    TYKO_TRY(compareAccountValue(outPath.c_str(), "AAuthLevel", inLevel, isMatch));
    if (isMatch) return TYKO_ERR_OK;
  }
  return TYKO_ERR_NODE_MISSING;
}

TYKO_Error getAuthAccountValue(const char* inLevel, const char* inLeaf, const char* inAccount, ByteBuffer& outValue) {
  outValue.clear();
  ByteBuffer entry;
  TYKO_TRY(getAuthAccount(inLevel, inAccount, entry));
  return fetchAccountValue(entry.c_str(), inLeaf, outValue);
}

TYKO_Error setAuthAccountValue(const char* inLevel, const char* inLeaf, const char* inAccount, Bytes inValue) {
  ByteBuffer entry;
  TYKO_TRY(getAuthAccount(inLevel, inAccount, entry));
  return setAccountValue(entry.c_str(), inLeaf, inValue);
}

TYKO_Error SESS_getAAuthTypeFromDMAcc(const char* inLevel, const char* inAccount, ByteBuffer& outValue) {
  return getAuthAccountValue(inLevel, "AAuthType", inAccount, outValue);
}

TYKO_Error SESS_getNameFromDMAcc(const char* inLevel, const char* inAccount, ByteBuffer& outValue) {
  return getAuthAccountValue(inLevel, "AAuthName", inAccount, outValue);
}

TYKO_Error SESS_getPswFromDMAcc(const char* inLevel, const char* inAccount, ByteBuffer& outValue) {
  return getAuthAccountValue(inLevel, "AAuthSecret", inAccount, outValue);
}

TYKO_Error SESS_getNonceFromDMAcc(const char* inLevel, const char* inAccount, ByteBuffer& outValue) {
  return getAuthAccountValue(inLevel, "AAuthData", inAccount, outValue);
}

TYKO_Error SESS_getAAuthTypeFromTree(const char* inLevel, const SESS_SessionData& inSession, ByteBuffer& outValue) {
  return SESS_getAAuthTypeFromDMAcc(inLevel, inSession.accountPath.c_str(), outValue);
}

TYKO_Error SESS_getNameFromTree(const char* inLevel, const SESS_SessionData& inSession, ByteBuffer& outValue) {
  return SESS_getNameFromDMAcc(inLevel, inSession.accountPath.c_str(), outValue);
}

TYKO_Error SESS_getPswFromTree(const char* inLevel, const SESS_SessionData& inSession, ByteBuffer& outValue) {
  return SESS_getPswFromDMAcc(inLevel, inSession.accountPath.c_str(), outValue);
}

TYKO_Error SESS_getNonceFromTree(const char* inLevel, const SESS_SessionData& inSession, ByteBuffer& outValue) {
  return SESS_getNonceFromDMAcc(inLevel, inSession.accountPath.c_str(), outValue);
}

TYKO_Error SESS_getCredentialName(const SESS_SessionData& inSession, SESS_Side inSide, ByteBuffer& outName) {
  const CredentialLeaves& leaves = leavesOf(inSide);
  const char* account = inSession.accountPath.c_str();
  bool isDm112 = false;
  TYKO_TRY(SESS_speaksDm112(isDm112));
  if (isDm112) return fetchAccountValue(account, leaves.name112, outName);
  const TYKO_Error result = SESS_getNameFromTree(leaves.level, inSession, outName);
  return isUnreadable(result) ? fetchAccountValue(account, leaves.fallbackName, outName) : result;
}

TYKO_Error SESS_getCredentials(SESS_SessionData& ioSession, SESS_Side inSide, SESS_Credentials& outCredentials) {
  std::optional<SESS_CachedCredentials>& cache =
      inSide == SESS_Side::kClient ? ioSession.clientCredentials : ioSession.serverCredentials;
  if (!cache) {
    SESS_CachedCredentials read;
    TYKO_TRY(readCredentials(ioSession, inSide, read));
    cache = std::move(read);
  }
  outCredentials = {cache->name.c_str(), cache->secret.c_str()};
  return TYKO_ERR_OK;
}

TYKO_Error SESS_getAccountNonce(const SESS_SessionData& inSession, SESS_Side inSide, ByteBuffer& outNonce) {
  const CredentialLeaves& leaves = leavesOf(inSide);
  return fetchCredentialLeaf(inSession, leaves.nonce112, leaves.level, SESS_getNonceFromTree, outNonce);
}

TYKO_Error SESS_setAccountNonce(const SESS_SessionData& inSession, SESS_Side inSide, Bytes inNonce) {
  const CredentialLeaves& leaves = leavesOf(inSide);
  const char* account = inSession.accountPath.c_str();
  bool isDm112 = false;
  TYKO_TRY(SESS_speaksDm112(isDm112));
  return isDm112 ? setAccountValue(account, leaves.nonce112, inNonce)
                 : setAuthAccountValue(leaves.level, "AAuthData", account, inNonce);
}

TYKO_Error SESS_isProtocolDm112(bool& outIsDm112, const char* inProtocol) {
  const std::string_view protocol = orEmpty(inProtocol);
  if (protocol != kProtocolDm112 && protocol != kProtocolDm12) return TYKO_ERR_UNSPECIFIED;
  outIsDm112 = protocol == kProtocolDm112;
  return TYKO_ERR_OK;
}

TYKO_Error SESS_speaksDm112(bool& outIsDm112) {
  return SESS_Context_getVTable().isProtocolDm112(outIsDm112, SESS_Context_getProtoPcdata());
}

uint32_t SESS_UTIL_getProtoAndVersion(const char*& ioProtocol, const char*& ioVersion) {
  const int32_t version = TYKO_Config_getDMVersion();
  if (version == TYKO_DM_VERSION_112 || version == TYKO_DM_VERSION_12) {
    ioProtocol = version == TYKO_DM_VERSION_112 ? kProtocolDm112 : kProtocolDm12;
    ioVersion = version == TYKO_DM_VERSION_112 ? kVersionDm112 : kVersionDm12;
  }
  return static_cast<uint32_t>(version);
}
