// Replacing properties and values, and copying leaves.
#include "tman_internal.h"
#include "tree_internal.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

using OptionalText = std::optional<std::string_view>;

constexpr std::string_view kDefaultFormat = "chr";

OptionalText optionalText(const char* inText) { return inText != nullptr ? OptionalText(inText) : std::nullopt; }

std::string_view textOf(const void* inData, uint32_t inLength) {
  return inData != nullptr ? std::string_view(static_cast<const char*>(inData), inLength) : std::string_view();
}

// Runs the change on the node, if the handlers that read server ids have left it in the tree.
template <typename Change>
TYKO_Error changeWatched(const TREE_NodeWatch& inNode, Change inChange) {
  return inNode.get() != nullptr ? inChange(inNode.get()) : TYKO_ERR_NODE_MISSING;
}

TYKO_Error TMAN_validateReplaceOnPermanentNode(const TREE_Node* inNode, std::string_view inName, OptionalText inValue) {
  if (!TREE_isPermanent(inNode)) return TYKO_ERR_OK;
  bool isKept = true;
  if (inName == TREE_PROPERTY_FORMAT) {
    isKept = inValue.value_or(kDefaultFormat) == optionalText(formatOf(inNode)).value_or(kDefaultFormat);
  } else if (inName == TREE_PROPERTY_TYPE) {
    isKept = inValue == optionalText(inNode->type.get());
  }
  return isKept ? TYKO_ERR_OK : TYKO_ERR_PERMANENT_NODE;
}

TYKO_Error checkRename(TREE_Node* inNode, std::string_view inName) {
  if (inNode->parent == nullptr) return TYKO_ERR_NOT_ALLOWED;
  if (TREE_isPermanent(inNode)) return TYKO_ERR_PERMANENT_NODE;
  if (!TREE_isNodeName(inName)) return TYKO_ERR_INVALID_INPUT;
  if (TREE_findChild(inNode->parent, inName) == nullptr) return TYKO_ERR_OK;
  HUX_TRACE(ENGINE, "TMAN_replaceProperty() New NAME already exists\n");
  return TYKO_ERR_NODE_EXISTS;
}

// Every server must stay able to add at the root: the ACL needs an Add entry that lists "*". The text "Add=*" inside
// another entry, as in Get=Add=* or XAdd=*, grants nobody.
TYKO_Error checkRootAcl(std::string_view inAcl) {
  constexpr std::string_view kRequired = "Add=*";
  if (inAcl.size() < kRequired.size()) {
    HUX_TRACE(ENGINE, "TMAN_replaceProperty() New root ACL too short\n");
  } else if (!TMAN_aclGrantsEveryone(inAcl, TREE_FLAG_ADD)) {
    HUX_TRACE(ENGINE, "TMAN_replaceProperty() New root ACL does not contain Add=*\n");
  } else {
    return TYKO_ERR_OK;
  }
  return TYKO_ERR_NOT_ALLOWED;
}

TYKO_Error checkWritable(const TREE_Node* inNode, const char* inRequester) {
  if (inNode == nullptr) return TYKO_ERR_NODE_MISSING;
  if (!TREE_isLeaf(inNode)) return TYKO_ERR_INTERIOR_NODE;
  return TMAN_checkAcl(inNode, TREE_FLAG_REPLACE, TMAN_CHECK_NODE, inRequester);
}

TYKO_Error checkReplaceable(const TREE_Node* inNode, const char* inRequester, const char* inType,
                            const char* inFormat) {
  TYKO_TRY(checkWritable(inNode, inRequester));
  TYKO_TRY(TMAN_validateReplaceOnPermanentNode(inNode, TREE_PROPERTY_FORMAT, optionalText(inFormat)));
  return TMAN_validateReplaceOnPermanentNode(inNode, TREE_PROPERTY_TYPE, optionalText(inType));
}

// Copies of a Type and a Format. Swapping them with a leaf's needs no memory, so it can always be undone.
struct LeafKind {
  OwnedText type;
  OwnedText format;

  TYKO_Error assign(const char* inType, const char* inFormat) {
    return orNoMemory(assignProperty(type, orEmpty(inType)) && assignProperty(format, orEmpty(inFormat)));
  }

  void swapWith(TREE_Node* ioLeaf) {
    type.swap(ioLeaf->type);
    format.swap(ioLeaf->format);
  }
};

// The kind changes first, so that a write handler finds the Format of the value it is given.
TYKO_Error replaceLeaf(TREE_Node* ioLeaf, LeafKind& ioKind, const void* inData, uint32_t inLength) {
  const TREE_NodeWatch leaf(ioLeaf);
  ioKind.swapWith(ioLeaf);
  const TYKO_Error result = TREE_setValue(ioLeaf, 0, inData, inLength, inLength);
  if (leaf.get() == nullptr) return TYKO_ERR_NODE_MISSING;
  if (result != TYKO_ERR_OK) ioKind.swapWith(ioLeaf);
  return result;
}

TYKO_Error addCopy(const char* inRequester, const char* inPath, const LeafKind& inKind, const ByteBuffer& inValue) {
  TYKO_TRY(TMAN_addNode(inRequester, inPath, inKind.type.get(), inKind.format.get(), nullptr, 0, true));
  const TREE_NodeWatch leaf(TREE_findNode(inPath));
  if (leaf.get() == nullptr) return TYKO_ERR_NODE_MISSING;
  const TYKO_Error result = TREE_setValue(leaf.get(), 0, inValue.c_str(), inValue.size(), inValue.size());
  if (leaf.get() == nullptr) return TYKO_ERR_NODE_MISSING;
  if (result != TYKO_ERR_OK) TREE_deleteNode(leaf.get());
  return result;
}

void notifyReplace(const char* inPath, uint32_t inOffset, const void* inData, uint32_t inLength, uint32_t inTotalSize,
                   const char* inFormat, const char* inType) {
  const auto notify = TREE_Context_get()->replaceNotify;
  if (notify.function == nullptr) return;
  notify.function(inPath, notify.context, inOffset, inData, inLength, inTotalSize, inFormat, inType, 0);
}

}  // namespace

TYKO_Error TMAN_replaceProperty(const char* inRequester, const char* inPath, const char* inName, const char* inValue,
                                uint32_t inLength) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findNode(inPath, &node));
  const OptionalText value = inValue != nullptr ? OptionalText({inValue, inLength}) : std::nullopt;
  const bool isAcl = inName == TREE_PROPERTY_ACL;

  if (inName == TREE_PROPERTY_NAME) TYKO_TRY(checkRename(node, value.value_or("")));
  if (isAcl && node->parent == nullptr) TYKO_TRY(checkRootAcl(upToNul(value.value_or(""))));
  if (isAcl && !TMAN_isWellFormedAcl(value.value_or(""))) {
    HUX_TRACE(ENGINE, "TMAN_replaceProperty() New ACL is not well formed\n");
    return TYKO_ERR_INVALID_INPUT;
  }
  TYKO_TRY(TMAN_checkAcl(node, TREE_FLAG_REPLACE, isAcl ? TMAN_CHECK_ACL_CHANGE : TMAN_CHECK_NODE, inRequester));
  TYKO_TRY(TMAN_validateReplaceOnPermanentNode(node, inName, value));
  const TREE_NodeWatch watch(node);
  const auto change = [&] {
    return changeWatched(watch, [&](TREE_Node* ioNode) { return TREE_setProperty(ioNode, inName, inValue, inLength); });
  };
  // Under another name a server id leaf, or an account root with all below it, holds no id; an account stays one.
  if (inName != TREE_PROPERTY_NAME || TMAN_isAccountNode(node)) return change();
  return releaseServerIdsAround(inPath, {}, change);
}

TYKO_Error TMAN_validateReplaceValue(const char* inRequester, const char* inPath, const char* inType,
                                     const char* inFormat) {
  TREE_Node* leaf = nullptr;
  TYKO_TRY(findNode(inPath, &leaf));
  return checkReplaceable(leaf, inRequester, inType, inFormat);
}

TYKO_Error TMAN_replaceValue(const char* inRequester, const char* inPath, const char* inType, const char* inFormat,
                             const void* inData, uint32_t inLength) {
  TREE_Node* leaf = nullptr;
  TYKO_TRY(findNode(inPath, &leaf));
  TYKO_TRY(checkReplaceable(leaf, inRequester, inType, inFormat));
  LeafKind kind;
  TYKO_TRY(kind.assign(inType, inFormat));
  const TREE_NodeWatch watch(leaf);
  TYKO_TRY(releaseServerIdsAround(inPath, textOf(inData, inLength), [&] {
    return changeWatched(watch, [&](TREE_Node* ioLeaf) { return replaceLeaf(ioLeaf, kind, inData, inLength); });
  }));
  notifyReplace(inPath, 0, inData, inLength, inLength, inFormat, inType);
  return TYKO_ERR_OK;
}

TYKO_Error TMAN_setValueOnly(const char* inRequester, const char* inPath, const void* inData, uint32_t inLength) {
  TREE_Node* leaf = nullptr;
  TYKO_TRY(findNode(inPath, &leaf));
  TYKO_TRY(checkWritable(leaf, inRequester));
  const TREE_NodeWatch watch(leaf);
  return releaseServerIdsAround(inPath, textOf(inData, inLength), [&] {
    return changeWatched(watch,
                         [&](TREE_Node* ioLeaf) { return TREE_setValue(ioLeaf, 0, inData, inLength, inLength); });
  });
}

TYKO_Error TMAN_copyLeaf(const char* inRequester, const char* inTargetPath, const char* inSourcePath) {
  if (!TREE_isWellFormedPath(inTargetPath)) return TYKO_ERR_INVALID_INPUT;
  const TREE_NodeWatch target(TREE_findNode(inTargetPath));
  const bool isNew = target.get() == nullptr;
  TREE_Node* source = nullptr;
  TYKO_TRY(findNode(inSourcePath, &source));
  if (!TREE_isLeaf(source) || (!isNew && !TREE_isLeaf(target.get()))) return TYKO_ERR_INTERIOR_NODE;
  TYKO_TRY(TMAN_checkAcl(source, TREE_FLAG_COPY, TMAN_CHECK_NODE, inRequester));
  TYKO_TRY(isNew ? TMAN_validateAdd(inRequester, inTargetPath)
                 : checkReplaceable(target.get(), inRequester, source->type.get(), source->format.get()));

  // All of the source is in hand before the target changes; the two may be one leaf.
  LeafKind kind;
  ByteBuffer value;
  TYKO_TRY(kind.assign(source->type.get(), source->format.get()));
  TYKO_TRY(TREE_readValue(source, value));
  if (isNew) return addCopy(inRequester, inTargetPath, kind, value);
  if (target.get() == nullptr) return TYKO_ERR_NODE_MISSING;
  return releaseServerIdsAround(inTargetPath, value.view(), [&] {
    return changeWatched(target,
                         [&](TREE_Node* ioLeaf) { return replaceLeaf(ioLeaf, kind, value.c_str(), value.size()); });
  });
}

TYKO_Error TMAN_loReplaceStart(const char* inRequester, const char* inPath, const char* inType, const char* inFormat,
                               uint32_t inTotalSize) {
  TREE_Node* node = nullptr;
  TYKO_TRY(findPermitted(inRequester, inPath, TREE_FLAG_REPLACE, &node));
  return TREE_loPrepare(node, inType, inFormat, inTotalSize);
}

void TMAN_loReplaceAbort(const char* inPath) {
  if (TREE_Node* node = TREE_findNode(inPath)) TREE_loAbort(node);
}

TYKO_Error TMAN_loStoreData(const char* inPath, uint32_t inOffset, const void* inData, uint32_t inLength,
                            uint32_t inTotalSize, const char* inFormat, const char* inType, bool inIsReplace) {
  TREE_Node* node = TREE_findNode(inPath);
  if (node == nullptr) return TYKO_ERR_NODE_MISSING;
  TYKO_TRY(TREE_loStore(node, inOffset, inData, inLength, inTotalSize));
  if (inIsReplace) notifyReplace(inPath, inOffset, inData, inLength, inTotalSize, inFormat, inType);
  return TYKO_ERR_OK;
}
