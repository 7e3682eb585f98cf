// What the files of the tree manager share.
#pragma once

#include "tman.h"

// The default access types of a new node.
uint8_t getInteriorFlags(const char* inPath);
uint8_t getLeafFlags(const char* inPath);

// Whether the ACL text has an entry for the access type's command that lists "*".
bool TMAN_aclGrantsEveryone(std::string_view inAcl, TREE_NodeFlags inAccessType);

// Whether the id, written after a command's "=", stands for itself alone. One that holds "+" or "&" reads as other
// servers' ids or as further entries, and "*" as everybody.
bool TMAN_isLoneAclId(std::string_view inId);

namespace tyko {

// The node at the path. TYKO_ERR_INVALID_INPUT when the path is not well formed (see TREE_isWellFormedPath), so that an
// ill-formed path is refused alike whether or not some node would match it.
TYKO_Error findNode(const char* inPath, TREE_Node** outNode);

// The node at the path, if the requester may use the command on it.
TYKO_Error findPermitted(const char* inRequester, const char* inPath, TREE_NodeFlags inAccessType, TREE_Node** outNode);

}  // namespace tyko
