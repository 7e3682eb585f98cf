// The commands that change the tree: Add, Replace, Delete, Copy and Exec.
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

TYKO_Error performTnds(const SESS_SessionData& inSession, const SessCmd& inCmd, const TREE_NodeList& inEntry) {
  const char* serverId = inSession.serverId.c_str();
  if (inEntry.kind == TREE_LIST_INTERIOR) return TYKO_ERR_OK;
  if (inEntry.kind == TREE_LIST_LEAF) return replaceItem(inSession, inCmd, itemOf(inEntry));
  if (inEntry.kind != TREE_LIST_TREE_ONLY) return addNode(serverId, inCmd, itemOf(inEntry));
  // The node was there when it was validated, so one that is missing now went with its ancestor.
  const TYKO_Error result = TMAN_deleteNode(serverId, inEntry.path.get());
  return result == TYKO_ERR_NODE_MISSING ? TYKO_ERR_OK : result;
}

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

  for (const TREE_NodeList* entry = list->next; entry != nullptr; entry = entry->next) {
    TYKO_TRY(validateTnds(inSession.serverId.c_str(), *entry));
  }
  for (const TREE_NodeList* entry = list->next; entry != nullptr; entry = entry->next) {
    const TYKO_Error result = performTnds(inSession, ioCmd, *entry);
    if (result == TYKO_ERR_NOT_SUPPORTED || SESS_failsBlock(result)) return result;
  }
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
