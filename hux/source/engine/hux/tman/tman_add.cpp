// Adding nodes.
#include "tman_internal.h"
#include "tree_internal.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

struct NewNode {
  const char* requester;
  const char* path;
  const char* type;
  bool isLeaf = false;
  const char* format = nullptr;
  const void* data = nullptr;
  uint32_t length = 0;
  bool isLargeObject = false;  // then `length` is its size, and there is no data yet
};

TYKO_Error checkParent(const TREE_Node* inParent, const char* inRequester) {
  if (inParent == nullptr) return TYKO_ERR_PARENT_MISSING;
  if (TREE_isLeaf(inParent)) return TYKO_ERR_LEAF_NODE;
  return TMAN_checkAcl(inParent, TREE_FLAG_ADD, TMAN_CHECK_NODE, inRequester);
}

// A server that cannot replace the parent would otherwise have no say over the interior node it made.
TYKO_Error grantCreator(TREE_Node* ioNode, const char* inRequester) {
  const TYKO_Error inherited = TMAN_checkAcl(ioNode->parent, TREE_FLAG_REPLACE, TMAN_CHECK_ACL_ONLY, inRequester);
  if (inherited != TYKO_ERR_ACL_DENIED) return inherited;
  // An ACL of such an id would hand the node to other servers, or to all: then it only has its parent's rights.
  if (!TMAN_isLoneAclId(inRequester)) return TYKO_ERR_OK;
  ByteBuffer acl;
  if (!acl.appendAll({"Add=", inRequester, "&Delete=", inRequester, "&Replace=", inRequester})) {
    return TYKO_ERR_NO_MEMORY;
  }
  return TREE_setProperty(ioNode, TREE_PROPERTY_ACL, acl.c_str(), acl.size());
}

TYKO_Error fill(TREE_Node* ioNode, const NewNode& inNew) {
  if (!assignProperty(ioNode->type, orEmpty(inNew.type))) return TYKO_ERR_NO_MEMORY;
  if (!inNew.isLeaf) return grantCreator(ioNode, inNew.requester);
  if (!assignProperty(ioNode->format, orEmpty(inNew.format))) return TYKO_ERR_NO_MEMORY;
  if (inNew.isLargeObject) return TREE_loPrepare(ioNode, inNew.type, inNew.format, inNew.length);
  return TREE_setValue(ioNode, 0, inNew.data, inNew.length, inNew.length);
}

TYKO_Error runAddHandler(const TREE_NodeWatch& inNode, const NewNode& inNew) {
  const auto handler = inNode.get()->parent->onAdd;
  if (handler.function == nullptr || inNew.isLargeObject) return TYKO_ERR_OK;

  uint8_t accessTypes = TYKO_TREE_ACCESS_DEFAULT;
  const HandlerScope scope(inNode.get());
  // A status of success keeps the node, so that no command reports a success for a node that is not there.
  TYKO_TRY(
      handlerOutcome(handler.function(handler.context, inNew.data, 0, inNew.length, inNew.length,
                                      inNew.isLeaf ? inNew.format : kInteriorFormat, inNew.path, &accessTypes, 0)));
  if (inNode.get() != nullptr && accessTypes != TYKO_TREE_ACCESS_DEFAULT) {
    const TREE_NodeFlags possible = inNew.isLeaf ? TREE_ACCESS_TYPES & ~TREE_FLAG_ADD : TREE_ACCESS_TYPES;
    inNode.get()->flags = (inNode.get()->flags & ~TREE_ACCESS_TYPES) | (accessTypes & possible);
  }
  return TYKO_ERR_OK;
}

TYKO_Error addChild(TREE_Node* ioParent, const NewNode& inNew, TREE_Node** outNode) {
  const char* name = TMAN_nodeName(inNew.path);
  TYKO_TRY(checkParent(ioParent, inNew.requester));
  if (TYKO_PL_strcmp(inNew.path, ".") == 0 || TREE_findChild(ioParent, name) != nullptr) return TYKO_ERR_NODE_EXISTS;
  const uint8_t accessTypes = inNew.isLeaf ? getLeafFlags(inNew.path) : getInteriorFlags(inNew.path);
  TYKO_TRY(TREE_addNode(ioParent, name, inNew.isLeaf, accessTypes, outNode));

  const TREE_NodeWatch node(*outNode);
  TYKO_Error result = fill(node.get(), inNew);
  if (result == TYKO_ERR_OK && node.get() != nullptr) result = runAddHandler(node, inNew);
  if (node.get() == nullptr) return TYKO_ERR_NODE_MISSING;
  if (result != TYKO_ERR_OK) TREE_deleteNode(node.get());
  return result;
}

// Adds the missing ancestors from the top down, each like an Add of its own. `ioTopMade` gets the first of them.
TYKO_Error provideParent(const NewNode& inNew, TREE_Node** outParent, TREE_NodeWatch& ioTopMade) {
  const char* rest = nullptr;
  *outParent = TREE_findParent(inNew.path, &rest, false);
  ByteBuffer path;
  while (const char* slash = TYKO_PL_strchr(rest, '/')) {
    // The add handler that was told of the last ancestor may have made this one.
    if (TREE_Node* existing = TREE_findChild(*outParent, std::string_view(rest, slash))) {
      *outParent = existing;
    } else {
      if (!path.append(std::string_view(inNew.path + path.size(), slash))) return TYKO_ERR_NO_MEMORY;
      TYKO_TRY(addChild(*outParent, {inNew.requester, path.c_str(), inNew.type}, outParent));
      if (ioTopMade.get() == nullptr) ioTopMade.reset(*outParent);
    }
    rest = slash + 1;
  }
  return TYKO_ERR_OK;
}

// A refused Add leaves none of the ancestors that it made: the requester is told that nothing changed, and an empty
// node below an accounts' root would be taken for an account.
TYKO_Error add(const NewNode& inNew) {
  if (!TREE_isWellFormedPath(inNew.path)) return TYKO_ERR_INVALID_INPUT;
  TREE_Node* node = nullptr;
  TREE_NodeWatch topMade;
  TYKO_Error result = provideParent(inNew, &node, topMade);
  if (result == TYKO_ERR_OK) result = addChild(node, inNew, &node);
  if (result != TYKO_ERR_OK && topMade.get() != nullptr) TREE_deleteNode(topMade.get());
  return result;
}

}  // namespace

TYKO_Error TMAN_addNode(const char* inRequester, const char* inPath, const char* inType, const char* inFormat,
                        const void* inData, uint32_t inLength, bool inIsLeaf) {
  return add({inRequester, inPath, inType, inIsLeaf, inFormat, inData, inLength});
}

TYKO_Error TMAN_validateAdd(const char* inRequester, const char* inPath) {
  if (!TREE_isWellFormedPath(inPath)) return TYKO_ERR_INVALID_INPUT;
  if (TREE_findNode(inPath) != nullptr) return TYKO_ERR_NODE_EXISTS;
  return checkParent(TREE_findParentNode(inPath, false), inRequester);
}

TYKO_Error TMAN_loAddStart(const char* inRequester, const char* inPath, const char* inType, const char* inFormat,
                           uint32_t inTotalSize) {
  return add({.requester = inRequester,
              .path = inPath,
              .type = inType,
              .isLeaf = true,
              .format = inFormat,
              .length = inTotalSize,
              .isLargeObject = true});
}

void TMAN_loAddAbort(const char* inPath) {
  TREE_Node* node = TREE_findNode(inPath);
  if (node != nullptr && TREE_isLeaf(node)) TREE_deleteNode(node);
}
