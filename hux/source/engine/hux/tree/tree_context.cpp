// The tree's context, and the lifetime of its nodes.
#include "tree_internal.h"
#include "tyko_utl_context.h"

using namespace tyko;

namespace {

using Slot = ContextSlot<TREE_Context, TYKO_CONTEXT_TREE>;

// The link that points to a child; for null, the end of the chain.
TREE_Node** linkTo(TREE_Node* inParent, const TREE_Node* inChild) {
  TREE_Node** link = &inParent->firstChild;
  while (*link != nullptr && *link != inChild) link = &(*link)->nextSibling;
  return link;
}

void unlinkNode(TREE_Node* ioNode) {
  TREE_Context* context = TREE_Context_get();
  if (ioNode == context->root) context->root = nullptr;
  if (ioNode->parent != nullptr) *linkTo(ioNode->parent, ioNode) = ioNode->nextSibling;
  ioNode->parent = nullptr;
  ioNode->nextSibling = nullptr;
}

void freeUnlinked(TREE_Node* inTop) {
  TREE_Context* context = TREE_Context_get();
  for (TREE_Node* node = inTop; node != nullptr;) {
    if (TREE_Node* child = node->firstChild) {
      node->firstChild = child->nextSibling;
      node = child;
      continue;
    }
    if (context->currentNode == node) context->currentNode = nullptr;
    TREE_NodeWatch::forget(context->watches, node);
    destroy(std::exchange(node, node->parent));
  }
}

// The handler comes off its node first, so it runs once even if it deletes that node itself.
TYKO_Error runDeleteHandler(TREE_Node* ioNode) {
  const auto handler = std::exchange(ioNode->onDelete, {});
  if (handler.function == nullptr) return TYKO_ERR_OK;
  if (const OwnedText path = TREE_getNodeFullPathDup(ioNode)) {
    const HandlerScope scope(ioNode);
    handler.function(handler.context, path.get());
  }
  return TYKO_ERR_OK;
}

}  // namespace

TYKO_Error TREE_Context_create() { return Slot::create(); }

TREE_Context* TREE_Context_get() { return Slot::get(); }

void TREE_Context_destroy() {
  TREE_term();
  Slot::destroy();
}

TYKO_Error TREE_init() { return TYKO_ERR_OK; }

void TREE_term() {
  const TREE_Context* context = TREE_Context_get();
  if (context != nullptr && context->root != nullptr) TREE_freeNode(context->root, false);
}

TREE_NodeWatch::TREE_NodeWatch(TREE_Node* inNode) : node_(inNode) {
  if (TREE_Context* context = TREE_Context_get()) next_ = std::exchange(context->watches, this);
}

TREE_NodeWatch::~TREE_NodeWatch() {
  TREE_Context* context = TREE_Context_get();
  if (context == nullptr) return;
  TREE_NodeWatch** link = &context->watches;
  while (*link != nullptr && *link != this) link = &(*link)->next_;
  if (*link != nullptr) *link = next_;
}

void TREE_NodeWatch::forget(TREE_NodeWatch* inFirst, const TREE_Node* inNode) {
  for (TREE_NodeWatch* watch = inFirst; watch != nullptr; watch = watch->next_) {
    if (watch->node_ == inNode) watch->reset();
  }
}

Owned<TREE_Node> tyko::makeNode(std::string_view inName, TREE_NodeFlags inFlags) {
  Owned<TREE_Node> node = make<TREE_Node>();
  if (!node) return nullptr;
  node->name = copyText(inName);
  node->flags = inFlags;
  return node->name ? std::move(node) : nullptr;
}

TREE_Node* tyko::linkNode(Owned<TREE_Node> inNode, TREE_Node* inParent, TREE_Node** ioLink) {
  inNode->parent = inParent;
  inNode->nextSibling = *ioLink;
  *ioLink = inNode.release();
  return *ioLink;
}

TYKO_Error TREE_addNode(TREE_Node* ioParent, std::string_view inName, bool inIsLeaf, uint8_t inAccessTypes,
                        TREE_Node** outNode) {
  if (TREE_isLeaf(ioParent)) return TYKO_ERR_LEAF_NODE;
  Owned<TREE_Node> node =
      makeNode(inName, inIsLeaf ? (inAccessTypes & ~TREE_FLAG_ADD) | TREE_FLAG_LEAF : inAccessTypes);
  if (!node) return TYKO_ERR_NO_MEMORY;
  *outNode = linkNode(std::move(node), ioParent, &ioParent->firstChild);
  return TYKO_ERR_OK;
}

TYKO_Error TREE_deleteNode(TREE_Node* inNode) {
  if (inNode->parent == nullptr) return TYKO_ERR_NOT_ALLOWED;
  TREE_freeNode(inNode, true);
  return TYKO_ERR_OK;
}

void TREE_freeNode(TREE_Node* inNode, bool inCallHandlers) {
  const TREE_NodeWatch top(inNode);
  if (inCallHandlers) forEachSurvivingNode(top, runDeleteHandler);
  if (top.get() == nullptr) return;
  unlinkNode(inNode);
  freeUnlinked(inNode);
}

void TREE_DetachedNode::detach(TREE_Node* inNode) {
  restore();
  node_ = inNode;
  parent_.reset(inNode->parent);
  nextSibling_.reset(inNode->nextSibling);
  unlinkNode(inNode);
}

void TREE_DetachedNode::restore() {
  if (node_ == nullptr) return;
  TREE_Node* node = std::exchange(node_, nullptr);
  if (TREE_Node* parent = parent_.get()) {
    linkNode(Owned<TREE_Node>(node), parent, linkTo(parent, nextSibling_.get()));
  } else {
    freeUnlinked(node);
  }
}

// The delete handlers are owed their nodes' full paths, so the subtree goes back for the moment.
void TREE_DetachedNode::discard() {
  const TREE_NodeWatch node(node_);
  restore();
  if (node.get() != nullptr) TREE_freeNode(node.get(), true);
}
