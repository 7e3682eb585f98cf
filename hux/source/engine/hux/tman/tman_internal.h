// What the files of the tree manager share.
#pragma once

#include "tman.h"
#include "tyko_utl_error.h"

// The default access types of a new node.
uint8_t getInteriorFlags(const char* inPath);
uint8_t getLeafFlags(const char* inPath);

// Whether the ACL text has an entry for the access type's command that lists "*".
bool TMAN_aclGrantsEveryone(std::string_view inAcl, TREE_NodeFlags inAccessType);

// Whether the id, written after a command's "=", stands for itself alone. One that holds "+" or "&" reads as other
// servers' ids or as further entries, and "*" as everybody.
bool TMAN_isLoneAclId(std::string_view inId);

// TMAN_pruneAcls, with the change that releases the ids made after every check and before any ACL changes. A failure
// of the change is returned, and changes no ACL.
TYKO_Error TMAN_pruneAclsAround(std::span<const tyko::ByteBuffer> inServerIds, TYKO_Error (*inChange)(void*),
                                void* inContext);

// Whether the node is a child of an account root, which it stays under another name.
bool TMAN_isAccountNode(const TREE_Node* inNode);

namespace tyko {

// Makes the change of the node at the path, after which no leaf at or below it holds an account's server id, save that
// leaf itself when it holds `inStaying`; and takes the ids that this releases, as the Delete of the node would
// (TMAN_readReleasedServerIds), out of every ACL: all of it, or nothing when the change or the pruning fails.
TYKO_Error releaseServerIdsAround(const char* inPath, std::string_view inStaying, TYKO_Error (*inChange)(void*),
                                  void* inContext);

template <typename Change>
TYKO_Error releaseServerIdsAround(const char* inPath, std::string_view inStaying, Change inChange) {
  return releaseServerIdsAround(
      inPath, inStaying, [](void* inContext) { return (*static_cast<Change*>(inContext))(); }, &inChange);
}

// The node at the path. TYKO_ERR_INVALID_INPUT when the path is not well formed (see TREE_isWellFormedPath), so that an
// ill-formed path is refused alike whether or not some node would match it.
TYKO_Error findNode(const char* inPath, TREE_Node** outNode);

// The node at the path, if the requester may use the command on it.
TYKO_Error findPermitted(const char* inRequester, const char* inPath, TREE_NodeFlags inAccessType, TREE_Node** outNode);

}  // namespace tyko
