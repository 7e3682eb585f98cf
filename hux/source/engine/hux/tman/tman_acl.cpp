// Reading and editing ACLs. An ACL is entries joined by "&"; an entry is a command, "=", and ids joined by "+".
#include "tman_internal.h"
#include "tree_internal.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

constexpr std::string_view kEveryone = "*";

struct AclCommand {
  TREE_NodeFlags accessType;
  std::string_view entryStart;
};

// Whoever may read a leaf may copy it.
constexpr AclCommand kAclCommands[] = {
    {TREE_FLAG_ADD, "Add="},   {TREE_FLAG_COPY, "Get="}, {TREE_FLAG_DELETE, "Delete="},
    {TREE_FLAG_EXEC, "Exec="}, {TREE_FLAG_GET, "Get="},  {TREE_FLAG_REPLACE, "Replace="},
};

// The commands that an ACL may name.
constexpr std::string_view kAclCommandNames[] = {"Add", "Delete", "Exec", "Get", "Replace"};

// A command, "=", and ids joined by "+". An id is any text without those separators, "=" included, as the ids that
// TMAN_isLoneAclId takes are.
bool isWellFormedEntry(std::string_view inEntry) {
  ByteReader entry(inEntry);
  std::string_view command;
  if (!entry.takeUntil('=', &command)) return false;
  if (std::find(std::begin(kAclCommandNames), std::end(kAclCommandNames), command) == std::end(kAclCommandNames)) {
    return false;
  }
  do {
    if (entry.takeWhile([](char inChar) { return inChar != '+'; }).empty()) return false;
  } while (entry.consume('+'));
  return true;
}

std::string_view takeId(ByteReader& ioIds) {
  return ioIds.takeWhile([](char inChar) { return inChar != '+'; });
}

// Steps over the next id if it is that one. Ids are compared whole, so one that holds a "+" matches none: it would
// otherwise stand for the servers that the entry lists.
bool consumeId(ByteReader& ioIds, std::string_view inId) {
  ByteReader ahead = ioIds;
  if (takeId(ahead) != inId) return false;
  ioIds = ahead;
  return true;
}

bool lists(ByteReader inIds, std::string_view inId) {
  do {
    if (takeId(inIds) == inId) return true;
  } while (inIds.consume('+'));
  return false;
}

const AclCommand* commandOf(TREE_NodeFlags inAccessType) {
  const auto* command = std::find_if(std::begin(kAclCommands), std::end(kAclCommands),
                                     [=](const AclCommand& inRow) { return inRow.accessType == inAccessType; });
  return command != std::end(kAclCommands) ? command : nullptr;
}

// Whether an entry of the command lists the id.
bool grants(std::string_view inAcl, const AclCommand& inCommand, std::string_view inId) {
  for (ByteReader entries(inAcl); !entries.atEnd();) {
    ByteReader entry(entries.takeField('&'));
    if (entry.consume(inCommand.entryStart) && lists(entry, inId)) return true;
  }
  return false;
}

TYKO_Error checkEffectiveAcl(const TREE_Node* inNode, TREE_NodeFlags inAccessType, std::string_view inRequester) {
  const char* acl = TREE_effectiveAcl(inNode);
  if (acl == nullptr) return TYKO_ERR_ACL_DENIED;
  const AclCommand* command = commandOf(inAccessType);
  if (command == nullptr) return TYKO_ERR_UNSPECIFIED;
  return grants(acl, *command, kEveryone) || grants(acl, *command, inRequester) ? TYKO_ERR_OK : TYKO_ERR_ACL_DENIED;
}

// Takes servers' ids out of every ACL. All that can fail does so in the first pass, before any change; the change that
// releases the ids comes between the passes.
class Pruner {
 public:
  explicit Pruner(std::span<const ByteBuffer> inServerIds) : serverIds_(inServerIds) {}

  TYKO_Error run(TYKO_Error (*inChange)(void*), void* inContext) {
    const TREE_NodeWatch root(TREE_findNode("."));
    TYKO_TRY(TREE_forEachNode(root.get(), [this](TREE_Node* inNode) { return prepare(inNode); }));
    if (inChange != nullptr) TYKO_TRY(inChange(inContext));
    return forEachSurvivingNode(root, [this](TREE_Node* ioNode) { return pruneAcl(ioNode); });
  }

 private:
  TYKO_Error prepare(const TREE_Node* inNode) {
    if (!inNode->acl) return TYKO_ERR_OK;
    HUX_TRACE(ENGINE, "pruneAcl: \"%s\"\n", inNode->acl.get());
    TYKO_TRY(rewrite(inNode));
    return orNoMemory(!hasRemoved_ || notice_.reserve(inNode, pruned_.size()));
  }

  TYKO_Error pruneAcl(TREE_Node* ioNode) {
    if (!ioNode->acl) return TYKO_ERR_OK;
    TYKO_TRY(rewrite(ioNode));
    if (!hasRemoved_) return TYKO_ERR_OK;
    HUX_TRACE(ENGINE, "pruneAcl: PRUNED to \"%s\"\n", pruned_.c_str());
    // Pruning never lengthens an ACL, so its block takes the result.
    TYKO_PL_strcpy(ioNode->acl.get(), pruned_.c_str());
    if (pruned_.empty()) ioNode->acl.reset();
    return notice_.send(ioNode);
  }

  // Makes the node's pruned ACL, and notes whether that differs.
  TYKO_Error rewrite(const TREE_Node* inNode) {
    pruned_.clear();
    hasRemoved_ = false;
    std::string_view closed;
    for (ByteReader entries(inNode->acl.get()); !entries.atEnd();) {
      TYKO_TRY(rewriteEntry(ByteReader(entries.takeField('&')), inNode->parent == nullptr, closed));
    }
    // Without an ACL of its own the node would inherit its parent's, and with it rights that nobody had on it. It keeps
    // the first command that lost its last id, with no id, which grants nobody. That is shorter than what it replaces.
    if (pruned_.empty() && !closed.empty()) return orNoMemory(pruned_.appendAll({closed, "="}));
    return TYKO_ERR_OK;
  }

  // `ioClosed` takes the command of the first entry that a node other than the root lost whole.
  TYKO_Error rewriteEntry(ByteReader inEntry, bool inIsRoot, std::string_view& ioClosed) {
    std::string_view command;
    if (!inEntry.takeUntil('=', &command)) return TYKO_ERR_UNSPECIFIED;
    bool isFirst = true;
    const auto keep = [&](std::string_view inId) {
      if (!std::exchange(isFirst, false)) return orNoMemory(pruned_.appendAll({"+", inId}));
      return orNoMemory(pruned_.appendAll({pruned_.empty() ? "" : "&", command, "=", inId}));
    };
    do {
      if (consumeServer(inEntry)) {
        hasRemoved_ = true;
      } else {
        TYKO_TRY(keep(takeId(inEntry)));
      }
    } while (inEntry.consume('+'));
    if (!isFirst) return TYKO_ERR_OK;
    // The root has nobody to inherit from, so a command that only this server had would be lost to all.
    if (inIsRoot) return keep(kEveryone);
    if (ioClosed.empty()) ioClosed = command;
    return TYKO_ERR_OK;
  }

  // Steps over the next id if it is one of the servers'. "*" and the empty id name no server.
  bool consumeServer(ByteReader& ioIds) const {
    return std::any_of(serverIds_.begin(), serverIds_.end(), [&](const ByteBuffer& inServerId) {
      const std::string_view id = inServerId.view();
      return !id.empty() && id != kEveryone && consumeId(ioIds, id);
    });
  }

  std::span<const ByteBuffer> serverIds_;
  ByteBuffer pruned_;
  bool hasRemoved_ = false;
  AclNotice notice_;
};

}  // namespace

TYKO_Error TMAN_checkAcl(const TREE_Node* inNode, TREE_NodeFlags inAccessType, TMAN_CheckMode inMode,
                         const char* inRequester) {
  if (inRequester[0] == '\0') return TYKO_ERR_OK;
  if (inMode != TMAN_CHECK_ACL_ONLY && !TREE_isAllowed(inNode, inAccessType)) return TYKO_ERR_NOT_ALLOWED;
  if (inMode != TMAN_CHECK_ACL_CHANGE) return checkEffectiveAcl(inNode, inAccessType, inRequester);
  if (!TREE_isLeaf(inNode) && checkEffectiveAcl(inNode, inAccessType, inRequester) == TYKO_ERR_OK) return TYKO_ERR_OK;
  return checkEffectiveAcl(inNode->parent, inAccessType, inRequester);
}

TYKO_Error tyko::findNode(const char* inPath, TREE_Node** outNode) {
  *outNode = nullptr;
  if (!TREE_isWellFormedPath(inPath)) return TYKO_ERR_INVALID_INPUT;
  *outNode = TREE_findNode(inPath);
  return *outNode != nullptr ? TYKO_ERR_OK : TYKO_ERR_NODE_MISSING;
}

TYKO_Error tyko::findPermitted(const char* inRequester, const char* inPath, TREE_NodeFlags inAccessType,
                               TREE_Node** outNode) {
  TYKO_TRY(findNode(inPath, outNode));
  return TMAN_checkAcl(*outNode, inAccessType, TMAN_CHECK_NODE, inRequester);
}

TYKO_Error TMAN_pruneAcls(std::span<const ByteBuffer> inServerIds) { return Pruner(inServerIds).run(nullptr, nullptr); }

TYKO_Error TMAN_pruneAclsAround(std::span<const ByteBuffer> inServerIds, TYKO_Error (*inChange)(void*),
                                void* inContext) {
  return Pruner(inServerIds).run(inChange, inContext);
}

bool TMAN_aclGrantsEveryone(std::string_view inAcl, TREE_NodeFlags inAccessType) {
  const AclCommand* command = commandOf(inAccessType);
  return command != nullptr && grants(inAcl, *command, kEveryone);
}

bool TMAN_isWellFormedAcl(std::string_view inAcl) {
  if (inAcl.empty()) return true;
  // The tree keeps an ACL as a terminated text, which would end at a NUL byte.
  if (inAcl.find('\0') != std::string_view::npos) return false;
  for (size_t start = 0;;) {
    const size_t end = inAcl.find('&', start);
    if (!isWellFormedEntry(inAcl.substr(start, end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool TMAN_isLoneAclId(std::string_view inId) {
  return inId != kEveryone && inId.find_first_of("+&") == std::string_view::npos;
}

bool TMAN_isNamedByAcl(std::string_view inId) {
  if (inId == kEveryone) return false;
  constexpr TYKO_Error kFound = TYKO_ERR_NODE_EXISTS;
  const auto names = [inId](const TREE_Node* inNode) {
    if (!inNode->acl) return TYKO_ERR_OK;
    for (ByteReader entries(inNode->acl.get()); !entries.atEnd();) {
      ByteReader entry(entries.takeField('&'));
      std::string_view command;
      if (entry.takeUntil('=', &command) && lists(entry, inId)) return kFound;
    }
    return TYKO_ERR_OK;
  };
  return TREE_forEachNode(TREE_findNode("."), names) == kFound;
}
