// The commands that change the tree: Add, Replace, Delete, Copy and Exec.
#include <algorithm>

#include "sess_commands.h"
#include "sess_data.h"
#include "sess_helpers.h"
#include "sess_inbox.h"
#include "sess_layout.h"
#include "sess_utils.h"
#include "tman.h"
#include "tree_tnds.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

bool hasOption(const char* inUri) { return parseURI(inUri) != nullptr; }

// A node of such a name could not be addressed again: its path would read as the option.
bool namesOption(std::string_view inName) {
  return inName.find(kPropertyOption) != std::string_view::npos || inName.find(kListOption) != std::string_view::npos;
}

const char* ownTypeOf(const SessItem& inItem) { return inItem.meta ? inItem.meta->type.get() : nullptr; }

uint32_t lengthOf(const SessItem& inItem) { return static_cast<uint32_t>(inItem.bytes().size()); }

// ---- One item ----

// A server may give an account no id whose rights belong to others. The tree's own checks of the command come first,
// so that a server that may not write the leaf learns nothing of the ids in use. The application, and so a bootstrap,
// gives what it likes.
template <typename TreeCheck>
TYKO_Error verifyServerIdWrite(const char* inServerId, const char* inPath, std::string_view inValue,
                               TreeCheck inTreeCheck) {
  if (inServerId[0] == '\0' || !SESS_isServerIdPath(inPath)) return TYKO_ERR_OK;
  TYKO_TRY(inTreeCheck());
  return SESS_verifyServerIdChange(inPath, inValue);
}

constexpr auto kCheckedAlready = [] { return TYKO_ERR_OK; };

TYKO_Error verifyAdd(const char* inServerId, const char* inPath, const SessItem& inItem) {
  return verifyServerIdWrite(inServerId, inPath, asText(inItem.bytes()),
                             [&] { return TMAN_validateAdd(inServerId, inPath); });
}

TYKO_Error verifyReplace(const char* inServerId, const char* inPath, const SessMetaView& inMeta,
                         const SessItem& inItem) {
  return verifyServerIdWrite(inServerId, inPath, asText(inItem.bytes()),
                             [&] { return TMAN_validateReplaceValue(inServerId, inPath, inMeta.type, inMeta.format); });
}

TYKO_Error decodeData(SessItem& ioItem) {
  const TYKO_Error result = decodeItemData(ioItem);
  if (result != TYKO_ERR_OK) HUX_TRACE(SESSION, "decodeItemData returns: %d %x\n", result, result);
  return result;
}

TYKO_Error addNode(const char* inServerId, const SessCmd& inCmd, const SessItem& inItem) {
  const char* target = inItem.targetURI.get();
  if (hasOption(target)) return TYKO_ERR_NOT_ALLOWED;
  const SessMetaView meta = SESS_combineMeta(inCmd.meta, inItem.meta);
  if (std::string_view(orEmpty(meta.format)) == kFormatNode) {
    return TMAN_addNode(inServerId, target, meta.type, nullptr, nullptr, 0, /*inIsLeaf=*/false);
  }
  TYKO_TRY(verifyAdd(inServerId, target, inItem));
  return TMAN_addNode(inServerId, target, meta.type, meta.format, dataToStr(inItem.data), lengthOf(inItem),
                      /*inIsLeaf=*/true);
}

TYKO_Error addItem(const SESS_SessionData& inSession, const SessCmd& inCmd, SessItem& ioItem) {
  TYKO_TRY(decodeData(ioItem));
  if (!ioItem.targetURI) return TYKO_ERR_INVALID_CALL;
  if (SESS_isInboxUri(ioItem.targetURI.get())) TYKO_TRY(SESS_resolveInbox(ownTypeOf(ioItem), ioItem.targetURI));
  return addNode(inSession.serverId.c_str(), inCmd, ioItem);
}

// A node that takes a new name takes its leaves along: one that lands on a server id's path, as a leaf renamed to a
// server id's name or one below a node renamed to an account root does, brings its value along as the id.
TYKO_Error verifyRename(const char* inServerId, const char* inPath, std::string_view inName) {
  TREE_Node* node = TREE_findNode(inPath);
  if (inServerId[0] == '\0' || node == nullptr || node->parent == nullptr) return TYKO_ERR_OK;
  const OwnedText oldPath = TREE_getNodeFullPathDup(node);
  const OwnedText parentPath = TREE_getNodeFullPathDup(node->parent);
  ByteBuffer newPath;
  if (!oldPath || !parentPath || !newPath.appendAll({parentPath.get(), "/", inName})) return TYKO_ERR_NO_MEMORY;
  const size_t oldLength = TYKO_PL_strlen(oldPath.get());
  return TREE_forEachNode(node, [&](TREE_Node* inNode) {
    if (!TREE_isLeaf(inNode)) return TYKO_ERR_OK;
    const OwnedText leafPath = TREE_getNodeFullPathDup(inNode);
    ByteBuffer movedPath;
    if (!leafPath || !movedPath.appendAll({newPath.view(), std::string_view(leafPath.get()).substr(oldLength)})) {
      return TYKO_ERR_NO_MEMORY;
    }
    if (SESS_isServerIdPath(leafPath.get()) || !SESS_isServerIdPath(movedPath.c_str())) return TYKO_ERR_OK;
    ByteBuffer value;
    TYKO_TRY(TMAN_readValue(TMAN_APPLICATION, leafPath.get(), value));
    return verifyServerIdWrite(inServerId, movedPath.c_str(), value.view(),
                               [&] { return TMAN_checkAcl(node, TREE_FLAG_REPLACE, TMAN_CHECK_NODE, inServerId); });
  });
}

// "?list=" is taken like "?prop=", which is as long.
TYKO_Error replaceProperty(const char* inServerId, const char* inOption, const SessItem& inItem) {
  const char* target = inItem.targetURI.get();
  const OwnedText path = copyText(std::string_view(target, inOption));
  if (!path) return TYKO_ERR_NO_MEMORY;
  const char* name = inOption + kPropertyOption.size();
  if (std::string_view(name) == TREE_PROPERTY_NAME) {
    if (namesOption(asText(inItem.bytes()))) return TYKO_ERR_NOT_ALLOWED;
    TYKO_TRY(verifyRename(inServerId, path.get(), asText(inItem.bytes())));
  }
  return TMAN_replaceProperty(inServerId, path.get(), name, orEmpty(dataToStr(inItem.data)), lengthOf(inItem));
}

TYKO_Error replaceItem(const SESS_SessionData& inSession, const SessCmd& inCmd, SessItem& ioItem) {
  TYKO_TRY(decodeData(ioItem));
  const char* serverId = inSession.serverId.c_str();
  const char* target = ioItem.targetURI.get();
  if (isNullOrEmpty(target)) return TYKO_ERR_NODE_MISSING;
  if (const char* option = parseURI(target)) return replaceProperty(serverId, option, ioItem);
  const SessMetaView meta = SESS_combineMeta(inCmd.meta, ioItem.meta);
  TYKO_TRY(verifyReplace(serverId, target, meta, ioItem));
  return TMAN_replaceValue(serverId, target, meta.type, meta.format, dataToStr(ioItem.data), lengthOf(ioItem));
}

TYKO_Error deleteItem(const SESS_SessionData& inSession, const SessCmd&, SessItem& ioItem) {
  const char* target = ioItem.targetURI.get();
  if (target == nullptr) return TYKO_ERR_NODE_MISSING;
  if (hasOption(target)) return TYKO_ERR_NOT_ALLOWED;
  return TMAN_deleteNode(inSession.serverId.c_str(), target);
}

// The source's value is read with the server's rights, which a Copy needs too.
TYKO_Error verifyCopy(const char* inServerId, const char* inTarget, const char* inSource) {
  if (inServerId[0] == '\0' || !SESS_isServerIdPath(inTarget)) return TYKO_ERR_OK;
  ByteBuffer value;
  TYKO_TRY(TMAN_readValue(inServerId, inSource, value));
  return verifyServerIdWrite(inServerId, inTarget, value.view(), [&] {
    const TREE_Node* target = TREE_findNode(inTarget);
    if (target == nullptr) return TMAN_validateAdd(inServerId, inTarget);
    return TMAN_checkAcl(target, TREE_FLAG_REPLACE, TMAN_CHECK_ACL_ONLY, inServerId);
  });
}

TYKO_Error copyItem(const SESS_SessionData& inSession, const SessItem& inItem) {
  if (inItem.has(kItemIllFormedUri)) return TYKO_ERR_INVALID_INPUT;
  if (isNullOrEmpty(inItem.targetURI.get()) || isNullOrEmpty(inItem.sourceURI.get())) return TYKO_ERR_NODE_MISSING;
  // The target names a leaf to make or to fill, never a property: a leaf named so could not be addressed again.
  if (hasOption(inItem.targetURI.get())) return TYKO_ERR_NOT_ALLOWED;
  if (inItem.meta || inItem.data || inItem.flag != 0) return TYKO_ERR_UNKNOWN_PROPERTY;
  TYKO_TRY(verifyCopy(inSession.serverId.c_str(), inItem.targetURI.get(), inItem.sourceURI.get()));
  const TYKO_Error result = TMAN_copyLeaf(inSession.serverId.c_str(), inItem.targetURI.get(), inItem.sourceURI.get());
  HUX_TRACE(SESSION, "COPY: copy leaf ret value is %d\n", result);
  return result;
}

// A node that cannot be executed is forbidden, whether it is missing or has no handler.
TYKO_Error execItem(const SESS_SessionData& inSession, const SessCmd& inCmd, SessItem& ioItem) {
  const char* target = ioItem.targetURI.get();
  if (target == nullptr) return TYKO_ERR_NO_EXEC_HANDLER;
  if (hasOption(target)) return TYKO_ERR_NOT_ALLOWED;
  TYKO_TRY(decodeData(ioItem));
  const TYKO_Error result = TMAN_execNode(inSession.serverId.c_str(), target, dataToStr(ioItem.data), lengthOf(ioItem),
                                          inCmd.correlator.get());
  return result == TYKO_ERR_NODE_MISSING || result == TYKO_ERR_PARENT_MISSING ? TYKO_ERR_NO_EXEC_HANDLER : result;
}

// ---- A TNDS tree: the first item is its carrier, and the others are its nodes, parents first ----

// Moves the nodes from the inbox to the provider's path. The carrier's Type names the object or, as it usually just
// says TNDS, the top node's does.
TYKO_Error redirectTnds(SessItems& ioItems) {
  OwnedText base;
  TYKO_Error result = SESS_resolveInbox(ownTypeOf(ioItems[0]), base);
  if (result == TYKO_ERR_NODE_MISSING && ioItems.size() > 1) result = SESS_resolveInbox(ownTypeOf(ioItems[1]), base);
  TYKO_TRY(result);
  const size_t inboxLength = TYKO_PL_strlen(ioItems[0].targetURI.get());
  for (SessItem& item : ioItems) {
    ByteBuffer path;
    if (!path.appendAll({base.get(), item.targetURI.get() + inboxLength})) return TYKO_ERR_NO_MEMORY;
    OwnedText target = path.release();
    if (!target) return TYKO_ERR_NO_MEMORY;
    item.targetURI = std::move(target);
  }
  return TYKO_ERR_OK;
}

TREE_ListKind kindOf(SessCmdType inType, const SessItem& inItem) {
  if (inType == SESS_CMD_DELETE) return TREE_LIST_TREE_ONLY;
  const bool isInterior = inItem.has(kItemCarriesTnds) || hasFormat(inItem, kFormatNode);
  if (inType == SESS_CMD_ADD) return isInterior ? TREE_LIST_NEW_INTERIOR : TREE_LIST_NEW_LEAF;
  return isInterior ? TREE_LIST_INTERIOR : TREE_LIST_LEAF;
}

// Null when memory is short.
TREE_OwnedList genTNDSTreeList(SessCmd& ioCmd) {
  TREE_OwnedList list;
  for (SessItem* item = ioCmd.items.end(); item != ioCmd.items.begin();) {
    --item;
    TREE_NodeList* entry = TREE_newListEntry(item->targetURI.get(), kindOf(ioCmd.cmdType, *item), item);
    if (entry == nullptr) return nullptr;
    entry->next = list.release();
    list.reset(entry);
  }
  return list;
}

SessItem& itemOf(const TREE_NodeList& inEntry) { return *static_cast<SessItem*>(inEntry.item); }

bool isLeafKind(TREE_ListKind inKind) { return inKind == TREE_LIST_NEW_LEAF || inKind == TREE_LIST_LEAF; }

std::string_view pathOf(const TREE_NodeList* inEntry) { return inEntry->path.get(); }

// What the tree itself shows that cannot be built: two nodes of one name below one parent, a node below a leaf, or an
// interior node with a value, which would be dropped. The entries that the comparison appended are the device's own
// nodes, which the checks of the tree manager see.
TYKO_Error checkShape(const TREE_NodeList* inFirst) {
  Vector<const TREE_NodeList*> nodes;
  for (const TREE_NodeList* entry = inFirst; entry != nullptr; entry = entry->next) {
    if (entry->item == nullptr) continue;
    if (!isLeafKind(entry->kind) && itemOf(*entry).data) return TYKO_ERR_LEAF_NODE;
    if (!nodes.push(entry)) return TYKO_ERR_NO_MEMORY;
  }
  if (nodes.size() < 2) return TYKO_ERR_OK;
  const auto byPath = [](const TREE_NodeList* inLeft, const TREE_NodeList* inRight) {
    return pathOf(inLeft) < pathOf(inRight);
  };
  // A heap sort: n log n at worst, like any, in less code.
  std::make_heap(nodes.begin(), nodes.end(), byPath);
  std::sort_heap(nodes.begin(), nodes.end(), byPath);
  if (std::adjacent_find(nodes.begin(), nodes.end(),
                         [&](auto inLeft, auto inRight) { return !byPath(inLeft, inRight); }) != nodes.end()) {
    return TYKO_ERR_NODE_EXISTS;
  }
  for (const TREE_NodeList* node : nodes) {
    const size_t slash = pathOf(node).rfind('/');
    if (slash == std::string_view::npos) continue;
    const std::string_view parent = pathOf(node).substr(0, slash);
    const auto* found = std::lower_bound(
        nodes.begin(), nodes.end(), parent,
        [](const TREE_NodeList* inEntry, std::string_view inPath) { return pathOf(inEntry) < inPath; });
    if (found != nodes.end() && pathOf(*found) == parent && isLeafKind((*found)->kind)) return TYKO_ERR_LEAF_NODE;
  }
  return TYKO_ERR_OK;
}

// Data is decoded here already, so that bad base64 too refuses the command before any change.
TYKO_Error validateTnds(const char* inServerId, const TREE_NodeList& inEntry) {
  const char* path = inEntry.path.get();
  if (hasOption(path)) return TYKO_ERR_NOT_ALLOWED;
  if (inEntry.kind == TREE_LIST_TREE_ONLY) return TMAN_validateDelete(inServerId, path);
  if (inEntry.kind == TREE_LIST_INTERIOR) return TYKO_ERR_OK;
  SessItem& item = itemOf(inEntry);
  TYKO_TRY(decodeData(item));
  if (inEntry.kind == TREE_LIST_LEAF) {
    TYKO_TRY(
        TMAN_validateReplaceValue(inServerId, path, ownTypeOf(item), item.meta ? item.meta->format.get() : nullptr));
    return verifyServerIdWrite(inServerId, path, asText(item.bytes()), kCheckedAlready);
  }
  // Only a whole tree goes to a provider, and the inbox itself never becomes a node.
  if (SESS_isInboxUri(path)) return TYKO_ERR_NODE_MISSING;
  TYKO_TRY(TMAN_validateAdd(inServerId, path));
  if (inEntry.kind != TREE_LIST_NEW_LEAF) return TYKO_ERR_OK;
  return verifyServerIdWrite(inServerId, path, asText(item.bytes()), kCheckedAlready);
}

// What applying a tree has changed, so that a failure met on the way takes it all back before the Status, which answers
// for the whole tree, is written: the top of each subtree that was added, and what a node had before its value or its
// ACL was replaced. Restoring has the application's rights and goes through the node's handlers and notifies, as the
// change did; an external leaf whose read handler could not give its old value keeps the new one. Deletions are the
// last changes of a tree, made once nothing is left that can fail, and so are never taken back.
class TndsUndo {
 public:
  TndsUndo() = default;
  TndsUndo(const TndsUndo&) = delete;
  TndsUndo& operator=(const TndsUndo&) = delete;
  ~TndsUndo() { rollBack(); }

  // Room for a record of each change, so that a change once made is always recorded.
  [[nodiscard]] bool reserve(size_t inChanges) {
    room_ += inChanges;
    return kept_.reserve(room_);
  }

  // Each runs `inChange`, and records what it changed when it succeeded.
  template <typename Change>
  TYKO_Error add(const char* inPath, Change inChange) {
    Kept kept{.what = Kept::kAddedSubtree};
    TYKO_TRY(TREE_firstMissingPath(inPath, kept.path));
    return record(std::move(kept), inChange());
  }
  // A server id that the new value releases leaves the ACLs at once, and comes back into them with the old value.
  template <typename Change>
  TYKO_Error replaceValue(const char* inPath, Change inChange) {
    Kept kept{.what = Kept::kLeaf};
    TYKO_TRY(keepLeaf(inPath, kept));
    Vector<Kept> acls;
    if (SESS_isServerIdPath(inPath)) TYKO_TRY(keepAllAcls(acls));
    TYKO_TRY(orNoMemory(reserve(acls.size())));
    TYKO_TRY(record(std::move(kept), inChange()));
    for (Kept& acl : acls) TYKO_TRY(record(std::move(acl), TYKO_ERR_OK));
    return TYKO_ERR_OK;
  }
  template <typename Change>
  TYKO_Error replaceAcl(const char* inPath, Change inChange) {
    Kept kept{.what = Kept::kAcl};
    TYKO_TRY(keepAcl(inPath, kept));
    return record(std::move(kept), inChange());
  }

  void commit() { kept_.clear(); }

 private:
  struct Kept {
    enum What : uint8_t { kAddedSubtree, kLeaf, kAcl } what;
    OwnedText path;
    OwnedText type, format, acl;
    std::optional<ByteBuffer> value;  // none when it could not be read
  };

  TYKO_Error record(Kept inKept, TYKO_Error inResult) {
    if (inResult != TYKO_ERR_OK) return inResult;
    return orNoMemory(kept_.push(std::move(inKept)));  // cannot fail: the room is there
  }

  static bool copyIfSet(OwnedText& outCopy, const OwnedText& inText) {
    if (inText) outCopy = copyText(inText.get());
    return !inText || outCopy != nullptr;
  }

  static TYKO_Error keepLeaf(const char* inPath, Kept& ioKept) {
    const TREE_Node* leaf = TREE_findNode(inPath);
    if (leaf == nullptr) return TYKO_ERR_NODE_MISSING;
    ioKept.path = copyText(inPath);
    TYKO_TRY(orNoMemory(ioKept.path && copyIfSet(ioKept.type, leaf->type) && copyIfSet(ioKept.format, leaf->format)));
    ByteBuffer value;
    const TYKO_Error read = TREE_readValue(TREE_findNode(inPath), value);
    if (read == TYKO_ERR_NO_MEMORY) return read;
    if (read == TYKO_ERR_OK) ioKept.value = std::move(value);
    return TYKO_ERR_OK;
  }

  static TYKO_Error keepAcl(const char* inPath, Kept& ioKept) {
    const TREE_Node* node = TREE_findNode(inPath);
    if (node == nullptr) return TYKO_ERR_NODE_MISSING;
    ioKept.path = copyText(inPath);
    return orNoMemory(ioKept.path && copyIfSet(ioKept.acl, node->acl));
  }

  static TYKO_Error keepAllAcls(Vector<Kept>& outAcls) {
    return TREE_forEachNode(TREE_findNode("."), [&](const TREE_Node* inNode) {
      if (!inNode->acl) return TYKO_ERR_OK;
      Kept kept{.what = Kept::kAcl, .path = TREE_getNodeFullPathDup(inNode)};
      return orNoMemory(kept.path && copyIfSet(kept.acl, inNode->acl) && outAcls.push(std::move(kept)));
    });
  }

  static void restore(const Kept& inKept) {
    TREE_Node* node = TREE_findNode(inKept.path.get());
    if (node == nullptr) return;
    TYKO_Error result = TYKO_ERR_OK;
    if (inKept.what == Kept::kAddedSubtree) {
      result = TREE_deleteNode(node);
    } else if (inKept.what == Kept::kAcl) {
      const char* acl = orEmpty(inKept.acl.get());
      if (std::string_view(acl) == orEmpty(node->acl.get())) return;
      result = TREE_setProperty(node, TREE_PROPERTY_ACL, acl, static_cast<uint32_t>(TYKO_PL_strlen(acl)));
    } else if (inKept.value) {
      result = TMAN_replaceValue(TMAN_APPLICATION, inKept.path.get(), inKept.type.get(), inKept.format.get(),
                                 inKept.value->c_str(), inKept.value->size());
    } else {
      result = TYKO_ERR_NO_READ_HANDLER;
    }
    if (result != TYKO_ERR_OK) HUX_TRACE(SESSION, "TNDS: %s not restored: 0x%x\n", inKept.path.get(), result);
  }

  void rollBack() {
    for (; !kept_.empty(); kept_.pop()) restore(kept_.back());
  }

  Vector<Kept> kept_;
  size_t room_ = 0;
};

// The most records that applying one entry leaves: one for its value and one for its ACL.
constexpr size_t kMostChangesOfAnEntry = 2;

// The ACL that a node of the tree gives itself is set as a Replace of its ACL property by the same server would set
// it. A node that the tree added goes with its ACL when the tree is taken back. An export gives each node the ACL that
// it goes by, its own or an ancestor's; the same ACL sent back changes nothing, needs no right and leaves a node that
// inherits it inheriting.
TYKO_Error replaceTndsAcl(const char* inServerId, const TREE_NodeList& inEntry, TndsUndo& ioUndo) {
  const char* acl = itemOf(inEntry).acl.get();
  if (acl == nullptr) return TYKO_ERR_OK;
  const char* path = inEntry.path.get();
  if (TREE_goesByAcl(path, acl)) return TYKO_ERR_OK;
  const auto replace = [&] {
    return TMAN_replaceProperty(inServerId, path, TREE_PROPERTY_ACL.data(), acl,
                                static_cast<uint32_t>(TYKO_PL_strlen(acl)));
  };
  const bool isNew = inEntry.kind == TREE_LIST_NEW_LEAF || inEntry.kind == TREE_LIST_NEW_INTERIOR;
  return isNew ? replace() : ioUndo.replaceAcl(path, replace);
}

TYKO_Error performTnds(const SESS_SessionData& inSession, const SessCmd& inCmd, const TREE_NodeList& inEntry,
                       TndsUndo& ioUndo) {
  const char* serverId = inSession.serverId.c_str();
  const char* path = inEntry.path.get();
  switch (inEntry.kind) {
    case TREE_LIST_NEW_LEAF:
    case TREE_LIST_NEW_INTERIOR:
      TYKO_TRY(ioUndo.add(path, [&] { return addNode(serverId, inCmd, itemOf(inEntry)); }));
      return replaceTndsAcl(serverId, inEntry, ioUndo);
    case TREE_LIST_LEAF:
      TYKO_TRY(ioUndo.replaceValue(path, [&] { return replaceItem(inSession, inCmd, itemOf(inEntry)); }));
      return replaceTndsAcl(serverId, inEntry, ioUndo);
    case TREE_LIST_INTERIOR:
      return replaceTndsAcl(serverId, inEntry, ioUndo);
    case TREE_LIST_TREE_ONLY: {
      // The Delete was validated and its account's rights released already. A node that is missing now went with its
      // ancestor.
      TREE_Node* node = TREE_findNode(path);
      return node != nullptr ? TREE_deleteNode(node) : TYKO_ERR_OK;
    }
  }
  return TYKO_ERR_UNSPECIFIED;
}

// The accounts that the subtrees of the deleted nodes hold, from `inFirstDelete` on, take their servers' ids out of
// every ACL before any node goes, as their Delete would, save the ids that an account left in the tree still holds.
// All ids are read before any ACL changes, so that a failure here leaves every node of the tree where it was. What is
// left of a deletion after that cannot fail.
TYKO_Error releaseDeletedAccounts(const TREE_NodeList* inFirstDelete) {
  Vector<const char*> paths;
  for (const TREE_NodeList* entry = inFirstDelete; entry != nullptr; entry = entry->next) {
    if (!paths.push(entry->path.get())) return TYKO_ERR_NO_MEMORY;
  }
  Vector<ByteBuffer> serverIds;
  TYKO_TRY(TMAN_readReleasedServerIds({paths.begin(), paths.end()}, serverIds));
  return serverIds.empty() ? TYKO_ERR_OK : TMAN_pruneAcls({serverIds.begin(), serverIds.end()});
}

// The tree is taken whole or not at all: first every check that can be made before a change, then the changes, which
// are taken back at the first failure.
TYKO_Error handleTNDSCmd(const SESS_SessionData& inSession, SessCmd& ioCmd) {
  const OwnedText& target = ioCmd.items[0].targetURI;
  if (ioCmd.cmdType == SESS_CMD_ADD && SESS_isInboxUri(target.get())) TYKO_TRY(redirectTnds(ioCmd.items));
  if (hasOption(target.get())) return TYKO_ERR_NOT_ALLOWED;
  if (!TREE_isWellFormedPath(target.get())) return TYKO_ERR_INVALID_INPUT;
  const bool isReplace = ioCmd.cmdType == SESS_CMD_REPLACE;
  if (isReplace && TREE_findNode(target.get()) == nullptr) return TYKO_ERR_NODE_MISSING;

  const TREE_OwnedList list = genTNDSTreeList(ioCmd);
  if (!list) return TYKO_ERR_NO_MEMORY;
  if (isReplace) TYKO_TRY(TREE_CompareListToTree(list.get(), target.get()));

  if (ioCmd.cmdType != SESS_CMD_DELETE) TYKO_TRY(checkShape(list->next));
  size_t count = 0;
  for (const TREE_NodeList* entry = list->next; entry != nullptr; entry = entry->next, ++count) {
    TYKO_TRY(validateTnds(inSession.serverId.c_str(), *entry));
  }
  TndsUndo undo;
  if (!undo.reserve(kMostChangesOfAnEntry * count)) return TYKO_ERR_NO_MEMORY;
  bool hasReleasedAccounts = false;
  for (const TREE_NodeList* entry = list->next; entry != nullptr; entry = entry->next) {
    // The deletions come after every other change of the tree.
    if (entry->kind == TREE_LIST_TREE_ONLY && !std::exchange(hasReleasedAccounts, true)) {
      TYKO_TRY(releaseDeletedAccounts(entry));
    }
    const TYKO_Error result = performTnds(inSession, ioCmd, *entry, undo);
    if (result == TYKO_ERR_NOT_SUPPORTED || SESS_failsBlock(result)) return result;
  }
  undo.commit();
  return TYKO_ERR_OK;
}

// ---- Whole commands ----

// A result that lets a Sequence go on must not hide a later one that stops it.
void keepFirstFailure(TYKO_Error& ioResult, TYKO_Error inItemResult) {
  if (ioResult == TYKO_ERR_OK || (!SESS_failsBlock(ioResult) && SESS_failsBlock(inItemResult))) ioResult = inItemResult;
}

TYKO_Error runItems(SESS_SessionData& ioSession, OwnedCmd inCmd, SESS_ItemAction inAction) {
  SessItems& items = inCmd->items;
  if (items.empty()) return SESS_answerCmd(std::move(inCmd), kStatusNotFound, TYKO_ERR_NODE_MISSING);
  if (items[0].has(kItemCarriesTnds)) {
    const TYKO_Error result = handleTNDSCmd(ioSession, *inCmd);
    SESS_mapErrorCodeToSyncML(result, items[0]);
    return SESS_answerCmd(std::move(inCmd), items[0].resultCode, result);
  }
  TYKO_Error result = TYKO_ERR_OK;
  for (SessItem& item : items) keepFirstFailure(result, SESS_runItem(ioSession, *inCmd, item, inAction));
  return SESS_finishCmd(std::move(inCmd), result);
}

}  // namespace

TYKO_Error SESS_handleAddCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  HUX_TRACE(SESSION, "Handle add command\n");
  return runItems(ioSession, std::move(inCmd), addItem);
}

TYKO_Error SESS_handleReplaceCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  return runItems(ioSession, std::move(inCmd), replaceItem);
}

TYKO_Error SESS_handleDeleteCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  return runItems(ioSession, std::move(inCmd), deleteItem);
}

TYKO_Error handleCopyCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  if (inCmd->items.empty()) return SESS_answerCmd(std::move(inCmd), kStatusNotFound, TYKO_ERR_NODE_MISSING);
  TYKO_Error result = TYKO_ERR_OK;
  for (SessItem& item : inCmd->items) {
    const TYKO_Error itemResult = copyItem(ioSession, item);
    SESS_mapErrorCodeToSyncML(itemResult, item);
    keepFirstFailure(result, itemResult);
  }
  return SESS_finishCmd(std::move(inCmd), result);
}

TYKO_Error SESS_handleExecCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  if (inCmd->items.empty()) return SESS_answerCmd(std::move(inCmd), kStatusForbidden, TYKO_ERR_NO_EXEC_HANDLER);
  SessItem& item = inCmd->items[0];
  const TYKO_Error result = SESS_runItem(ioSession, *inCmd, item, execItem);
  // A handler that names no status has only started its work.
  if (item.resultCode == kStatusOk && !isSynchronousExec(result)) item.resultCode = kStatusAccepted;
  return SESS_finishCmd(std::move(inCmd), result);
}
