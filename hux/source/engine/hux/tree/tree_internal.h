// What the tree's own files share.
#pragma once

#include <algorithm>

#include "tree.h"

namespace tyko {

constexpr const char* kInteriorFormat = "node";

// Null for a leaf that has none.
inline const char* formatOf(const TREE_Node* inNode) {
  return TREE_isLeaf(inNode) ? inNode->format.get() : kInteriorFormat;
}

constexpr std::string_view upToNul(std::string_view inText) {
  return {inText.data(), std::min(inText.find('\0'), inText.size())};
}

// Replaces a node's text by a copy, or by nothing when the new one is empty. False, with the old one kept, when memory
// is short.
[[nodiscard]] bool assignProperty(OwnedText& ioProperty, std::string_view inText);

// A node that is in no tree yet. Null when memory is short.
Owned<TREE_Node> makeNode(std::string_view inName, TREE_NodeFlags inFlags);

// Hands a node to the tree, in front of the one that the link points to.
TREE_Node* linkNode(Owned<TREE_Node> inNode, TREE_Node* inParent, TREE_Node** ioLink);

inline std::string_view plainValue(const TREE_Node* inLeaf) { return {inLeaf->value.get(), inLeaf->valueLength}; }

// Empties a plain leaf, which also ends a large object that it was receiving.
void dropValue(TREE_Node* ioLeaf);

// What a handler's answer means to the tree: a SyncML status of success (2xx or 12xx), which a handler may give for
// the server, succeeds as TYKO_ERR_OK does and becomes it; any other answer stays as it is. An Exec handler's status
// alone is passed on, since it tells the server that the Exec has ended.
TYKO_Error handlerOutcome(TYKO_Error inAnswer);

// The calls of an external leaf's handlers. Announcing a large object of size 0 abandons the last one.
TYKO_Error readExternal(TREE_Node* inLeaf, uint32_t inOffset, void* outBuffer, uint32_t inSize, uint32_t* outLength);
TYKO_Error measureExternal(TREE_Node* inLeaf, uint32_t* outLength);
TYKO_Error writeExternal(TREE_Node* inLeaf, uint32_t inOffset, const void* inData, uint32_t inLength,
                         uint32_t inTotalSize);
TYKO_Error announceExternal(TREE_Node* inLeaf, uint32_t inTotalSize);

// Names the node whose handler runs during a scope.
class [[nodiscard]] HandlerScope {
 public:
  explicit HandlerScope(TREE_Node* inNode) { TREE_Context_get()->currentNode = inNode; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
  ~HandlerScope() { TREE_Context_get()->currentNode = nullptr; }
};

// Tells the ACL notify of changes. Reserving comes first, so that a lack of memory leaves no change untold.
class AclNotice {
 public:
  [[nodiscard]] bool reserve(const TREE_Node* inNode, size_t inAclLength);

  // Runs handlers.
  [[nodiscard]] TYKO_Error send(const TREE_Node* inNode);

 private:
  ByteBuffer texts_;  // copies of the path and the ACL, since the notify may delete the node
};

// A range of some longer text, and the buffer that is to take it. The text is offered in pieces, in any order.
class TextWindow {
 public:
  TextWindow(uint32_t inOffset, void* outBuffer, uint32_t inSize)
      : buffer_(static_cast<char*>(outBuffer)), begin_(inOffset), end_(begin_ + (outBuffer != nullptr ? inSize : 0)) {}

  // Returns the position behind the piece.
  uint32_t offer(uint32_t inPosition, std::string_view inPiece) const;

  TYKO_Error resultFor(uint32_t inTextLength) const {
    return inTextLength > end_ ? TYKO_ERR_BUFFER_OVERFLOW : TYKO_ERR_OK;
  }

 private:
  char* buffer_;
  uint64_t begin_;
  uint64_t end_;
};

// TREE_forEachNode for a visit that runs handlers and does nothing the second time: when a handler deletes the node in
// hand, the walk starts again with what is left.
template <typename Visit>
TYKO_Error forEachSurvivingNode(const TREE_NodeWatch& inStart, Visit inVisit) {
  while (inStart.get() != nullptr) {
    const TYKO_Error result = TREE_forEachNode(inStart.get(), inVisit);
    if (result != TYKO_ERR_NODE_MISSING) return result;
  }
  return TYKO_ERR_OK;
}

}  // namespace tyko
