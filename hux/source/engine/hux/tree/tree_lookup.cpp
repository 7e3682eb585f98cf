// Paths, searches and walks.
#include "tree_internal.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_pl_memory.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// The path comes from the node upwards, so it is offered from its end.
void offerPath(const TREE_Node* inNode, uint32_t inLength, const TextWindow& inWindow) {
  uint32_t position = inLength;
  for (const TREE_Node* node = inNode; node != nullptr; node = node->parent) {
    position -= TYKO_PL_strlen(node->name.get());
    inWindow.offer(position, node->name.get());
    if (node->parent != nullptr) inWindow.offer(--position, "/");
  }
}

// A leaf that cannot be read for want of a handler holds no value that anyone seeks.
TYKO_Error compareValue(TREE_Node* inLeaf, std::string_view inSought, ByteBuffer& ioScratch, bool* outEqual) {
  uint32_t length = 0;
  const TYKO_Error result = TREE_getValue(inLeaf, 0, ioScratch.data(), ioScratch.size(), &length);
  *outEqual = result == TYKO_ERR_OK && length == inSought.size() && ioScratch.view() == inSought;
  return result == TYKO_ERR_BUFFER_OVERFLOW || result == TYKO_ERR_NO_READ_HANDLER ? TYKO_ERR_OK : result;
}

TYKO_Error TREE_findChildValue(TREE_Node* inStart, const char* inLeafName, std::string_view inSought,
                               TREE_Node** outNode) {
  ByteBuffer scratch;
  if (!scratch.resize(inSought.size())) return TYKO_ERR_NO_MEMORY;

  constexpr TYKO_Error kStopWalk = TYKO_ERR_NODE_EXISTS;
  TREE_NodeWatch candidate;
  bool found = false;
  const TYKO_Error result = TREE_forEachNode(inStart, [&](TREE_Node* inNode) {
    if (!TREE_isLeaf(inNode) || TYKO_PL_strcmp(inNode->name.get(), inLeafName) != 0) return TYKO_ERR_OK;
    candidate.reset(inNode);
    TYKO_TRY(compareValue(inNode, inSought, scratch, &found));
    return found ? kStopWalk : TYKO_ERR_OK;
  });
  if (!found && result != TYKO_ERR_OK) return result;
  if (!found || candidate.get() == nullptr) return TYKO_ERR_NODE_MISSING;
  *outNode = candidate.get();
  return TYKO_ERR_OK;
}

}  // namespace

uint32_t TextWindow::offer(uint32_t inPosition, std::string_view inPiece) const {
  const uint64_t pieceEnd = uint64_t{inPosition} + inPiece.size();
  const uint64_t from = std::max<uint64_t>(inPosition, begin_);
  const uint64_t to = std::min(pieceEnd, end_);
  if (from < to) {
    TYKO_PL_memcpy(buffer_ + (from - begin_), inPiece.data() + (from - inPosition), static_cast<size_t>(to - from));
  }
  return static_cast<uint32_t>(pieceEnd);
}

bool TREE_isAllowed(const TREE_Node* inNode, TREE_NodeFlags inAccessType) {
  const bool isSingle = (inAccessType & (inAccessType - 1)) == 0;
  return isSingle && (inNode->flags & inAccessType & TREE_ACCESS_TYPES) != 0;
}

std::string_view TREE_relativePath(std::string_view inPath) {
  if (inPath.starts_with("./")) inPath.remove_prefix(2);
  return inPath;
}

bool TREE_isNodeName(std::string_view inName) {
  constexpr std::string_view kNotInName("/\0", 2);
  return !inName.empty() && inName != "." && inName != ".." &&
         inName.find_first_of(kNotInName) == std::string_view::npos;
}

bool TREE_isWellFormedPath(std::string_view inPath) {
  if (inPath == ".") return true;
  for (std::string_view names = TREE_relativePath(inPath);;) {
    const size_t slash = names.find('/');
    if (!TREE_isNodeName(names.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    names.remove_prefix(slash + 1);
  }
}

TREE_Node** TREE_findChildPtrN(TREE_Node* inNode, const char* inName, size_t inLength) {
  if (inNode == nullptr || inLength == 0) return nullptr;
  for (TREE_Node** link = &inNode->firstChild; *link != nullptr; link = &(*link)->nextSibling) {
    if (std::string_view(inName, inLength) == (*link)->name.get()) return link;
  }
  return nullptr;
}

TREE_Node** TREE_findChildPtr(TREE_Node* inNode, const char* inName) {
  return TREE_findChildPtrN(inNode, inName, TYKO_PL_strlen(inName));
}

TREE_Node* TREE_findChild(TREE_Node* inNode, std::string_view inName) {
  TREE_Node** link = TREE_findChildPtrN(inNode, inName.data(), inName.size());
  return link != nullptr ? *link : nullptr;
}

TREE_Node* TREE_findParent(const char* inPath, const char** outRest, bool inStrict) {
  const TREE_Context* context = TREE_Context_get();
  TREE_Node* node = context != nullptr ? context->root : nullptr;
  *outRest = TREE_relativePath(inPath).data();
  while (const char* slash = TYKO_PL_strchr(*outRest, '/')) {
    TREE_Node* child = TREE_findChild(node, std::string_view(*outRest, slash));
    if (child == nullptr) return inStrict ? nullptr : node;
    node = child;
    *outRest = slash + 1;
  }
  return node;
}

TREE_Node* TREE_findParentNode(const char* inPath, bool inStrict) {
  const char* rest = nullptr;
  return TREE_findParent(inPath, &rest, inStrict);
}

TYKO_Error TREE_firstMissingPath(const char* inPath, OwnedText& outPath) {
  const char* rest = nullptr;
  if (TREE_findParent(inPath, &rest, false) == nullptr) rest = inPath;
  const char* end = TYKO_PL_strchr(rest, '/');
  outPath = copyText(std::string_view(inPath, end != nullptr ? end : rest + TYKO_PL_strlen(rest)));
  return orNoMemory(outPath != nullptr);
}

TREE_Node* TREE_findNode(const char* inPath) {
  const TREE_Context* context = TREE_Context_get();
  if (context == nullptr) return nullptr;
  if (TYKO_PL_strcmp(inPath, ".") == 0) return context->root;

  const char* name = nullptr;
  TREE_Node* parent = TREE_findParent(inPath, &name, true);
  TREE_Node* node = TREE_findChild(parent, name);
  if (node == nullptr) HUX_TRACE(TREE, "Warning: Could not find node:\t%s.\n", inPath);
  return node;
}

bool HUX_TREE_findNode(const char* inPath) { return inPath != nullptr && TREE_findNode(inPath) != nullptr; }

TYKO_Error TREE_findLeafByValue(const char* inPath, const char* inLeafName, const void* inValue, uint32_t inLength,
                                TREE_Node** outNode) {
  TREE_Node* start = TREE_findNode(inPath);
  if (start == nullptr || TREE_isLeaf(start)) return TYKO_ERR_NODE_MISSING;
  return TREE_findChildValue(start, inLeafName, {static_cast<const char*>(inValue), inLength}, outNode);
}

uint32_t TREE_calcNodeFullPathSize(const TREE_Node* inNode) {
  uint32_t length = 0;
  for (const TREE_Node* node = inNode; node != nullptr; node = node->parent) {
    length += TYKO_PL_strlen(node->name.get()) + (node->parent != nullptr ? 1 : 0);
  }
  return length;
}

TYKO_Error TREE_getPath(const TREE_Node* inNode, char* outBuffer, uint32_t inSize, uint32_t* outLength) {
  const TextWindow window(0, outBuffer, inSize);
  *outLength = TREE_calcNodeFullPathSize(inNode);
  offerPath(inNode, *outLength, window);
  return window.resultFor(*outLength);
}

OwnedText TREE_getNodeFullPathDup(const TREE_Node* inNode) {
  ByteBuffer path;
  if (inNode == nullptr || !path.resize(TREE_calcNodeFullPathSize(inNode))) return nullptr;
  offerPath(inNode, path.size(), TextWindow(0, path.data(), path.size()));
  return path.release();
}

// Watching the node in hand is enough: deleting one of its ancestors frees it too.
TYKO_Error TREE_walkNodes(TREE_Node* inStart, bool inVisitAfter, TREE_WalkFunc inVisitor, void* inUserData) {
  if (inStart == nullptr) return TYKO_ERR_NODE_MISSING;
  TREE_NodeWatch inHand;
  const auto visit = [&](TREE_Node* inNode, TREE_WalkKind inKind) {
    inHand.reset(inNode);
    TYKO_TRY(inVisitor(inNode, inKind, inUserData));
    return inHand.get() != nullptr ? TYKO_ERR_OK : TYKO_ERR_NODE_MISSING;
  };

  for (TREE_Node* node = inStart;;) {
    TYKO_TRY(visit(node, TREE_isLeaf(node) ? TREE_WALK_LEAF : TREE_WALK_INTERIOR_BEFORE));
    if (node->firstChild != nullptr) {
      node = node->firstChild;
      continue;
    }
    for (;; node = node->parent) {
      if (inVisitAfter && !TREE_isLeaf(node)) TYKO_TRY(visit(node, TREE_WALK_INTERIOR_AFTER));
      if (node == inStart) return TYKO_ERR_OK;
      if (node->nextSibling != nullptr) break;
    }
    node = node->nextSibling;
  }
}

TYKO_Error TREE_walkTree(const char* inPath, TREE_WalkFunc inVisitor, void* inUserData) {
  return TREE_walkNodes(TREE_findNode(inPath), true, inVisitor, inUserData);
}

TYKO_Error TREE_walkTreeOnce(const char* inPath, TREE_WalkFunc inVisitor, void* inUserData) {
  return TREE_walkNodes(TREE_findNode(inPath), false, inVisitor, inUserData);
}
