// Changes to the tree that are kept together or not at all.
#pragma once

#include <array>

#include "tree.h"
#include "tyko_utl_buffer.h"

// What was not committed is rolled back at the end of its life, which must come before that of the tree. Rolling back
// cannot fail, and needs memory only to put back ACLs (see releaseRemovedIds). Every access has the application's
// rights.
class SESS_Transaction {
 public:
  ~SESS_Transaction() { rollBack(); }

  // Announces an Add of the path that someone else is about to make, missing ancestors included.
  TYKO_Error expectAdd(const char* inPath);

  TYKO_Error addInterior(const char* inPath);

  // Adds `inParent`/`inLeaf`. The Format may be null.
  TYKO_Error addLeaf(std::string_view inParent, std::string_view inLeaf, const char* inFormat,
                     std::string_view inValue);

  // Takes an account out of the tree: one of each layout at most, and before anything is added. Its delete handlers
  // run only at the commit, since the host could not undo what they do. False when it cannot be removed, or its server
  // id cannot be read.
  [[nodiscard]] bool removeAccount(const char* inPath);

  // Takes the server ids of the removed accounts that no account in the tree holds now out of every ACL, as their
  // Delete would (see TMAN_pruneAcls), all or nothing. Rolling back puts the ACLs back as a Replace of them would; one
  // that memory does not suffice for keeps the pruned form, which grants less.
  TYKO_Error releaseRemovedIds();

  void commit();
  void rollBack();

 private:
  tyko::Vector<tyko::OwnedText> added_;  // the top of each new subtree
  std::array<TREE_DetachedNode, 2> removed_;
  size_t removedCount_ = 0;
  tyko::Vector<tyko::ByteBuffer> removedIds_;
  tyko::Vector<tyko::OwnedText> keptAcls_;  // the path and the ACL of each node with one, before the ids went

  void putBackAcls();
};
