#include "sess_mirror.h"

#include "sess_account.h"
#include "sess_auth.h"
#include "sess_layout.h"
#include "sess_transaction.h"
#include "tman.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_str.h"

using tyko::ByteBuffer;
using tyko::orNoMemory;

namespace {

// Where a value is: in a node of the account, or nowhere in the tree.
enum Place : uint8_t {
  kAccount,
  kAddress,  // the first AppAddr entry
  kPort,     // the first port of that entry
  kClient,   // the AppAuth entry of the client's credentials
  kServer,
  kConstant,  // the name itself is the value
  kServerId,
  kAuthType,  // the account's authentication type, in the spelling of the other layout
};

// The longest leaf name of the steps below.
constexpr size_t kMaxStepLeafName = 11;

struct Leaf {
  Place place;
  tyko::InlineText<kMaxStepLeafName> name;
};

enum Need : uint8_t {
  kOptional,     // the copy goes on without it
  kIfLeafThere,  // the target need not have the leaf
  kRequired,
};

struct CopyStep {
  Leaf target;
  Leaf source;
  Need need;
  bool isSecret = false;
};

constexpr bool kSecret = true;

constexpr CopyStep kStepsToDm112[] = {
    {{kAccount, "UserName"}, {kClient, "AAuthName"}, kOptional},
    {{kAccount, "Name"}, {kAccount, "Name"}, kOptional},
    {{kAccount, "Addr"}, {kAddress, "Addr"}, kRequired},
    {{kAccount, "ServerNonce"}, {kServer, "AAuthData"}, kOptional, kSecret},
    {{kAccount, "ClientNonce"}, {kClient, "AAuthData"}, kOptional},
    {{kAccount, "ClientPW"}, {kClient, "AAuthSecret"}, kOptional, kSecret},
    {{kAccount, "ServerPW"}, {kServer, "AAuthSecret"}, kOptional, kSecret},
    {{kAccount, "AuthPref"}, {kAuthType}, kOptional},
    {{kAccount, "PortNbr"}, {kPort, "PortNbr"}, kRequired},
    {{kAccount, "AddrType"}, {kConstant, "1"}, kRequired},
};

constexpr CopyStep kStepsToDm12[] = {
    {{kServer, "AAuthName"}, {kServerId}, kOptional},
    {{kAccount, "Name"}, {kAccount, "UserName"}, kRequired},
    {{kClient, "AAuthName"}, {kAccount, "UserName"}, kOptional},
    {{kAddress, "Addr"}, {kAccount, "Addr"}, kRequired},
    {{kServer, "AAuthData"}, {kAccount, "ServerNonce"}, kOptional, kSecret},
    {{kClient, "AAuthData"}, {kAccount, "ClientNonce"}, kOptional, kSecret},
    {{kServer, "AAuthSecret"}, {kAccount, "ServerPW"}, kOptional, kSecret},
    {{kClient, "AAuthSecret"}, {kAccount, "ClientPW"}, kOptional, kSecret},
    {{kAddress, "AddrType"}, {kConstant, "URI"}, kRequired},
    {{kPort, "PortNbr"}, {kAccount, "PortNbr"}, kRequired},
    {{kAccount, "AAuthPref"}, {kAuthType}, kIfLeafThere},
    {{kClient, "AAuthType"}, {kAuthType}, kRequired},
    {{kServer, "AAuthType"}, {kAuthType}, kRequired},
};

// The longest path and value of the new leaves below.
constexpr size_t kMaxNewLeafPath = 32;
constexpr size_t kMaxNewLeafValue = 7;

// The leaves of a new account, after its server id.
struct NewLeaf {
  tyko::InlineText<kMaxNewLeafPath> path;
  tyko::InlineText<kMaxNewLeafValue> value;
  bool isNonce = false;  // the leaf's Format is kNonceFormat, else it has none
};

constexpr NewLeaf kNewDm112Leaves[] = {
    {"ClientPW"}, {"ClientNonce", "", true},
    {"ServerPW"}, {"ServerNonce", "", true},
    {"UserName"}, {"Name"},
    {"AuthPref"}, {"Addr"},
    {"AddrType"}, {"PortNbr"},
};

constexpr NewLeaf kNewDm12Leaves[] = {
    {"Name"},
    {"AppAuth/CLIENT/AAuthLevel", kClientLevel},
    {"AppAuth/CLIENT/AAuthName"},
    {"AppAuth/CLIENT/AAuthType"},
    {"AppAuth/CLIENT/AAuthSecret"},
    {"AppAuth/CLIENT/AAuthData", "", true},
    {"AppAuth/APPSRV/AAuthLevel", kServerLevel},
    {"AppAuth/APPSRV/AAuthName"},
    {"AppAuth/APPSRV/AAuthType"},
    {"AppAuth/APPSRV/AAuthSecret"},
    {"AppAuth/APPSRV/AAuthData", "", true},
    {"AppAddr/APPSRV/AddrType", "URI"},
    {"AppAddr/APPSRV/Addr"},
    {"AppAddr/APPSRV/Port/Port/PortNbr"},
};

struct Direction {
  SESS_Layout target;
  const char* version;
  std::span<const CopyStep> steps;
  std::span<const NewLeaf> newLeaves;
};

constexpr Direction kToDm112 = {SESS_Layout::kDm112, "1.1.2", kStepsToDm112, kNewDm112Leaves};
constexpr Direction kToDm12 = {SESS_Layout::kDm12, "1.2", kStepsToDm12, kNewDm12Leaves};

// The account that is being mirrored.
struct Source {
  const Direction& direction;
  std::string_view name;
  ByteBuffer path;
  ByteBuffer serverId;
};

// The port node is taken by its kind, not by its name.
TYKO_Error findPortEntry(const char* inAccount, ByteBuffer& outPath) {
  ByteBuffer address;
  TYKO_TRY(getFirstEntry(inAccount, "AppAddr", address));
  const TREE_Node* entry = TREE_findNode(address.c_str());
  const TREE_Node* port = entry != nullptr ? entry->firstChild : nullptr;
  while (port != nullptr && TREE_isLeaf(port)) port = port->nextSibling;
  return port != nullptr ? getFirstEntry(address.c_str(), port->name.get(), outPath) : TYKO_ERR_NODE_MISSING;
}

TYKO_Error findPlace(const char* inAccount, Place inPlace, ByteBuffer& outPath) {
  switch (inPlace) {
    case kAddress:
      return getFirstEntry(inAccount, "AppAddr", outPath);
    case kPort:
      return findPortEntry(inAccount, outPath);
    case kClient:
      return getAuthAccount(kClientLevel, inAccount, outPath);
    case kServer:
      return getAuthAccount(kServerLevel, inAccount, outPath);
    default:
      return orNoMemory(outPath.assign(inAccount));
  }
}

TYKO_Error readAuthType(const Source& inSource, ByteBuffer& outType) {
  const SESS_Layout target = inSource.direction.target;
  const char* account = inSource.path.c_str();
  if (target == SESS_Layout::kDm112) {
    if (fetchAccountValue(account, "AAuthPref", outType) == TYKO_ERR_NO_MEMORY) return TYKO_ERR_NO_MEMORY;
    if (outType.empty()) TYKO_TRY(SESS_getAAuthTypeFromDMAcc(kClientLevel, account, outType));
  } else {
    const TYKO_Error result = fetchAccountValue(account, "AuthPref", outType);
    if (result != TYKO_ERR_NODE_MISSING) TYKO_TRY(result);
    if (outType.empty()) HUX_TRACE(ENGINE, "updating AAuthPref with HMAC \n");
  }
  return orNoMemory(outType.assign(SESS_convertAuthString(outType.view(), target)));
}

TYKO_Error readValue(const Source& inSource, const Leaf& inLeaf, ByteBuffer& outValue) {
  switch (inLeaf.place) {
    case kConstant:
      return orNoMemory(outValue.assign(inLeaf.name.c_str()));
    case kServerId:
      return orNoMemory(outValue.assign(inSource.serverId.view()));
    case kAuthType:
      return readAuthType(inSource, outValue);
    case kAddress:
      return getAccountAddr(inSource.path.c_str(), outValue);
    case kPort:
      return getAccountPortNbr(inSource.path.c_str(), outValue);
    default:
      ByteBuffer parent;
      TYKO_TRY(findPlace(inSource.path.c_str(), inLeaf.place, parent));
      return fetchAccountValue(parent.c_str(), inLeaf.name.c_str(), outValue);
  }
}

// The leaf may be one that a server has prepared in order to read another's secret.
void forbidReading(const char* inParent, const char* inLeaf) {
  TREE_Node* leaf = TREE_findChild(TREE_findNode(inParent), inLeaf);
  if (leaf != nullptr) leaf->flags &= ~(TREE_FLAG_GET | TREE_FLAG_COPY);
}

TYKO_Error copyValue(const Source& inSource, const CopyStep& inStep, const char* inTarget) {
  ByteBuffer value;
  ByteBuffer parent;
  TYKO_TRY(readValue(inSource, inStep.source, value));
  TYKO_TRY(findPlace(inTarget, inStep.target.place, parent));
  if (inStep.isSecret) forbidReading(parent.c_str(), inStep.target.name.c_str());
  return setAccountValue(parent.c_str(), inStep.target.name.c_str(), value.bytes());
}

bool isCredential(const Leaf& inLeaf) { return inLeaf.place == kClient || inLeaf.place == kServer; }

const char* sideOf(const Leaf& inCredential) { return inCredential.place == kClient ? "client" : "server"; }

void traceSkipped(const Source& inSource, const CopyStep& inStep, TYKO_Error inResult) {
  const Leaf& leaf = inStep.target;
  if (inSource.direction.target == SESS_Layout::kDm112) {
    HUX_TRACE(ENGINE, "SESS_UpdateInactiveAccount1_1_2: OPTIONAL %s is missing from Account %s\n", leaf.name.c_str(),
              inSource.path.c_str());
  } else if (isCredential(leaf) && inStep.source.place != kServerId) {
    HUX_TRACE(ENGINE, "updateing OPTIONAL %s %s finished with result (0x%x)\n", sideOf(leaf), leaf.name.c_str(),
              inResult);
  } else {
    HUX_TRACE(ENGINE, "SESS_UpdateInactiveAccount1_2: OPTIONAL %s is missing from Account\n", leaf.name.c_str());
  }
}

void traceFailure(const Leaf& inLeaf, TYKO_Error inResult) {
  if (isCredential(inLeaf)) {
    HUX_TRACE(ENGINE, "updateing  %s %s failed with err (0x%x)\n", sideOf(inLeaf), inLeaf.name.c_str(), inResult);
  } else {
    HUX_TRACE(ENGINE, "updateing %s failed with err (0x%x)\n", inLeaf.name.c_str(), inResult);
  }
}

bool maySkip(Need inNeed, TYKO_Error inFailure) {
  return inNeed == kOptional ? isUnreadable(inFailure) : inNeed == kIfLeafThere && inFailure == TYKO_ERR_NODE_MISSING;
}

TYKO_Error copyAccount(const Source& inSource, const char* inTarget, bool* outReachedSecrets = nullptr) {
  for (const CopyStep& step : inSource.direction.steps) {
    if (step.isSecret && outReachedSecrets != nullptr) *outReachedSecrets = true;
    const TYKO_Error result = copyValue(inSource, step, inTarget);
    if (result == TYKO_ERR_OK) continue;
    if (!maySkip(step.need, result)) {
      traceFailure(step.target, result);
      return result;
    }
    traceSkipped(inSource, step, result);
  }
  return TYKO_ERR_OK;
}

// The counterpart takes the account's name or, when that is in use, the server id.
TYKO_Error chooseCounterpartPath(const Source& inSource, ByteBuffer& outPath) {
  const char* root = SESS_accountRoot(inSource.direction.target);
  TYKO_TRY(orNoMemory(outPath.appendAll({root, "/", inSource.name})));
  if (!HUX_TREE_findNode(outPath.c_str())) return TYKO_ERR_OK;
  if (!SESS_isValidAccountName(inSource.serverId.view())) return TYKO_ERR_INVALID_INPUT;
  outPath.clear();
  return orNoMemory(outPath.appendAll({root, "/", inSource.serverId.view()}));
}

TYKO_Error addLeaves(SESS_Transaction& ioChanges, std::string_view inParent, std::span<const NewLeaf> inLeaves) {
  for (const NewLeaf& leaf : inLeaves) {
    TYKO_TRY(ioChanges.addLeaf(inParent, leaf.path, leaf.isNonce ? kNonceFormat : nullptr, leaf.value));
  }
  return TYKO_ERR_OK;
}

TYKO_Error createCounterpart(const Source& inSource) {
  ByteBuffer path;
  SESS_Transaction creation;
  TYKO_TRY(chooseCounterpartPath(inSource, path));
  TYKO_TRY(creation.addInterior(path.c_str()));
  TYKO_TRY(
      creation.addLeaf(path.view(), SESS_serverIdLeaf(inSource.direction.target), nullptr, inSource.serverId.view()));
  TYKO_TRY(SESS_closeAccount(path.c_str(), inSource.serverId.view()));
  TYKO_TRY(addLeaves(creation, path.view(), inSource.direction.newLeaves));
  // The counterpart of an incomplete account stays incomplete, but one that was left without its passwords goes:
  // anybody could sign a notification with the empty one.
  bool reachedSecrets = false;
  const TYKO_Error result = copyAccount(inSource, path.c_str(), &reachedSecrets);
  if (reachedSecrets && result != TYKO_ERR_NO_MEMORY) creation.commit();
  return result;
}

TYKO_Error mirrorAccount(const Source& inSource) {
  if (!SESS_isValidServerId(inSource.serverId.view())) return TYKO_ERR_INVALID_INPUT;
  const SESS_Layout layout = inSource.direction.target;
  tyko::OwnedText counterpart;
  const TYKO_Error lookup = SESS_findAccount(layout, inSource.serverId.view(), counterpart);
  if (lookup == TYKO_ERR_NODE_MISSING && !TYKO_Config_getDMAccSingle()) return createCounterpart(inSource);
  TYKO_TRY(lookup);
  return copyAccount(inSource, counterpart.get());
}

// The longest part of the path, up to a "/", with which an account root begins. For a single account, which is the root
// itself, and for an account outside the roots that is only an ancestor of a root.
std::string_view findRoot(std::string_view inPath) {
  for (size_t length = inPath.size() - 1; length > 0; --length) {
    if (inPath[length] != '/') continue;
    const std::string_view start(inPath.data(), length);
    for (const SESS_Layout layout : {SESS_Layout::kDm112, SESS_Layout::kDm12}) {
      if (std::string_view(SESS_accountRoot(layout)).starts_with(start)) return start;
    }
  }
  return {};
}

TYKO_Error mirrorAccounts(std::string_view inRoot, std::string_view inNames, const Direction& inDirection) {
  const std::string_view serverIdLeaf = SESS_serverIdLeaf(SESS_otherLayout(inDirection.target));
  TYKO_Error result = TYKO_ERR_OK;
  for (tyko::ByteReader names(inNames); !names.atEnd();) {
    Source source{inDirection, names.takeField('/'), {}, {}};
    TYKO_TRY(orNoMemory(source.path.appendAll({inRoot, "/", source.name})));
    if (source.path.size() + 1 + serverIdLeaf.size() > kMaxAccountPathLength) return TYKO_ERR_BUFFER_OVERFLOW;
    result = fetchAccountValue(source.path.c_str(), serverIdLeaf.data(), source.serverId);
    if (result != TYKO_ERR_OK) continue;
    result = mirrorAccount(source);
    if (result != TYKO_ERR_OK) HUX_TRACE(SESSION, "SESS_UpdateInactiveAccount %s failed\n", inDirection.version);
  }
  return result;
}

}  // namespace

TYKO_Error SESS_UpdateInactiveAccount(const char* inAccountPath) {
  HUX_TRACE(SESSION, "SESS_UpdateInactiveAccount\n");
  if (tyko::isNullOrEmpty(inAccountPath)) return TYKO_ERR_NODE_MISSING;
  ByteBuffer root;
  TYKO_TRY(orNoMemory(root.assign(findRoot(inAccountPath))));
  if (root.empty()) return TYKO_ERR_INVALID_INPUT;

  bool isDm112 = false;
  if (SESS_speaksDm112(isDm112) != TYKO_ERR_OK) return TYKO_ERR_INVALID_INPUT;
  const Direction& direction = isDm112 ? kToDm12 : kToDm112;
  if (root.view() != SESS_accountRoot(SESS_Layout::kDm112) && root.view() != SESS_accountRoot(SESS_Layout::kDm12)) {
    // Its neighbours are no accounts, whatever leaves a bootstrap or a server has given them.
    const char* name = TMAN_nodeName(inAccountPath);
    return mirrorAccounts({inAccountPath, name - 1}, name, direction);
  }

  ByteBuffer names;
  TYKO_TRY(SESS_listChildren(root.c_str(), names));
  if (names.empty()) return TMAN_addNode(TMAN_APPLICATION, root.c_str(), nullptr, nullptr, nullptr, 0, false);
  return mirrorAccounts(root.view(), names.view(), direction);
}

void SESS_mirrorAccountsIfEnabled(const char* inAccountPath, const char* inTracePrefix) {
  if (TYKO_Config_isDmAccountsLocked() && SESS_UpdateInactiveAccount(inAccountPath) != TYKO_ERR_OK) {
    HUX_TRACE(SESSION, "%sSESS_UpdateInactiveAccount failed\n", inTracePrefix);
  }
}
