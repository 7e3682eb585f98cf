#include "sess_transaction.h"

#include "sess_account.h"
#include "sess_layout.h"
#include "tman.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using tyko::orNoMemory;

TYKO_Error SESS_Transaction::expectAdd(const char* inPath) {
  const char* rest = nullptr;
  TREE_Node* deepest = TREE_findParent(inPath, &rest, false);
  if (deepest == nullptr) return TYKO_ERR_PARENT_MISSING;
  const std::string_view name = tyko::ByteReader(std::string_view(rest)).takeField('/');
  if (TREE_findChild(deepest, name) != nullptr) return TYKO_ERR_OK;

  const std::string_view top(inPath, static_cast<size_t>(rest - inPath) + name.size());
  if (!added_.empty() && top == added_.back().get()) return TYKO_ERR_OK;
  tyko::OwnedText copy = tyko::copyText(top);
  return orNoMemory(copy && added_.push(std::move(copy)));
}

TYKO_Error SESS_Transaction::addInterior(const char* inPath) {
  TYKO_TRY(expectAdd(inPath));
  return TMAN_addNode(TMAN_APPLICATION, inPath, nullptr, nullptr, nullptr, 0, false);
}

TYKO_Error SESS_Transaction::addLeaf(std::string_view inParent, std::string_view inLeaf, const char* inFormat,
                                     std::string_view inValue) {
  tyko::ByteBuffer path;
  TYKO_TRY(orNoMemory(path.appendAll({inParent, "/", inLeaf})));
  TYKO_TRY(expectAdd(path.c_str()));
  return TMAN_addNode(TMAN_APPLICATION, path.c_str(), nullptr, inFormat, inValue.data(),
                      static_cast<uint32_t>(inValue.size()), true);
}

bool SESS_Transaction::removeAccount(const char* inPath) {
  TREE_Node* account = TREE_findNode(inPath);
  if (account == nullptr || account->parent == nullptr || removedCount_ == removed_.size()) return false;
  for (const SESS_Layout layout : {SESS_Layout::kDm112, SESS_Layout::kDm12}) {
    tyko::ByteBuffer leaf;
    tyko::ByteBuffer serverId;
    if (!leaf.appendAll({inPath, "/", SESS_serverIdLeaf(layout)})) return false;
    if (!SESS_isServerIdPath(leaf.c_str()) || TREE_findNode(leaf.c_str()) == nullptr) continue;
    if (fetchTreeValue(leaf.c_str(), serverId) != TYKO_ERR_OK || !removedIds_.push(std::move(serverId))) return false;
  }
  removed_[removedCount_++].detach(account);
  return true;
}

TYKO_Error SESS_Transaction::releaseRemovedIds() {
  tyko::Vector<tyko::ByteBuffer> released;
  for (const tyko::ByteBuffer& serverId : removedIds_) {
    bool isHeld = false;
    for (const SESS_Layout layout : {SESS_Layout::kDm112, SESS_Layout::kDm12}) {
      tyko::OwnedText holder;
      const TYKO_Error lookup = SESS_findAccount(layout, serverId.view(), holder);
      if (lookup != TYKO_ERR_NODE_MISSING) TYKO_TRY(lookup);
      isHeld = isHeld || holder;
    }
    tyko::ByteBuffer copy;
    if (!isHeld && !(copy.assign(serverId.view()) && released.push(std::move(copy)))) return TYKO_ERR_NO_MEMORY;
  }
  if (released.empty()) return TYKO_ERR_OK;
  TYKO_TRY(TREE_forEachNode(TREE_findNode("."), [this](const TREE_Node* inNode) {
    if (!inNode->acl) return TYKO_ERR_OK;
    tyko::OwnedText path = TREE_getNodeFullPathDup(inNode);
    tyko::OwnedText acl = tyko::copyText(inNode->acl.get());
    return orNoMemory(path && acl && keptAcls_.push(std::move(path)) && keptAcls_.push(std::move(acl)));
  }));
  return TMAN_pruneAcls({released.begin(), released.end()});
}

void SESS_Transaction::putBackAcls() {
  for (size_t pathAt = 0; pathAt + 1 < keptAcls_.size(); pathAt += 2) {
    TREE_Node* node = TREE_findNode(keptAcls_[pathAt].get());
    const char* acl = keptAcls_[pathAt + 1].get();
    if (node == nullptr || std::string_view(tyko::orEmpty(node->acl.get())) == acl) continue;
    TREE_setProperty(node, TREE_PROPERTY_ACL, acl, static_cast<uint32_t>(TYKO_PL_strlen(acl)));
  }
  keptAcls_.clear();
}

void SESS_Transaction::commit() {
  added_.clear();
  removedIds_.clear();
  keptAcls_.clear();
  while (removedCount_ > 0) removed_[--removedCount_].discard();
}

void SESS_Transaction::rollBack() {
  for (; !added_.empty(); added_.pop()) {
    if (TREE_Node* node = TREE_findNode(added_.back().get())) TREE_deleteNode(node);
  }
  putBackAcls();
  while (removedCount_ > 0) removed_[--removedCount_].restore();
  removedIds_.clear();
}
