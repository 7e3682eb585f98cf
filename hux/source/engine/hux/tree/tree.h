// The tree store: the management tree in memory. It applies no rights (see tman.h) and takes no lock: its callers hold
// the engine mutex. Nothing here recurses, so a tree may have any depth.
//
// A path is "." for the root, or names joined by "/" with an optional "./" in front; names match exactly. A full path
// starts with the root's name. Getters write no terminator and report the full length, also with
// TYKO_ERR_BUFFER_OVERFLOW; a null buffer has size 0.
//
// A call marked "runs handlers" lets the application change the tree. No node pointer may be used after it, unless a
// TREE_NodeWatch held it.
#pragma once

#include "tyko/tree_types.h"
#include "tyko_utl_buffer.h"

using TREE_NodeFlags = uint32_t;

constexpr TREE_NodeFlags TREE_FLAG_ADD = TYKO_TREE_ACCESS_ADD;
constexpr TREE_NodeFlags TREE_FLAG_COPY = TYKO_TREE_ACCESS_COPY;
constexpr TREE_NodeFlags TREE_FLAG_DELETE = TYKO_TREE_ACCESS_DELETE;
constexpr TREE_NodeFlags TREE_FLAG_EXEC = TYKO_TREE_ACCESS_EXEC;
constexpr TREE_NodeFlags TREE_FLAG_GET = TYKO_TREE_ACCESS_GET;
constexpr TREE_NodeFlags TREE_FLAG_REPLACE = TYKO_TREE_ACCESS_REPLACE;
constexpr TREE_NodeFlags TREE_FLAG_PERMANENT = 0x40;
constexpr TREE_NodeFlags TREE_FLAG_LEAF = 0x100;
constexpr TREE_NodeFlags TREE_FLAG_EXTERNAL = 0x200;
constexpr TREE_NodeFlags TREE_ACCESS_TYPES =
    TREE_FLAG_ADD | TREE_FLAG_COPY | TREE_FLAG_DELETE | TREE_FLAG_EXEC | TREE_FLAG_GET | TREE_FLAG_REPLACE;

template <typename Function>
struct TREE_Handler {
  Function function = nullptr;
  void* context = nullptr;
};

// Others read a node's fields; only the store and the tree manager write them. A text other than the name is null when
// the node has none.
struct TREE_Node {
  TREE_Node* nextSibling = nullptr;
  TREE_Node* parent = nullptr;
  TREE_Node* firstChild = nullptr;  // the chain is owned, and freed by TREE_freeNode
  tyko::OwnedText name;
  tyko::OwnedText acl;  // the node's own
  tyko::OwnedText type;
  tyko::OwnedText format;  // leaves only
  TREE_NodeFlags flags = 0;
  uint32_t dynamicMode = HUX_TREE_NODE_DYNAMIC_MODE_PERSISTENT;

  // A plain leaf's value, without a terminator. While a large object arrives, the block has `preparedSize` bytes and
  // the length is 0.
  tyko::Owned<char> value;
  uint32_t valueLength = 0;
  uint32_t preparedSize = 0;

  TREE_Handler<TYKO_Tree_ExecuteFunc> onExec;
  TREE_Handler<TYKO_Tree_DeleteFunc> onDelete;
  TREE_Handler<TYKO_Tree_AddFunc> onAdd;
  struct External {
    void* context = nullptr;
    TYKO_Tree_ReadExternalCB read = nullptr;
    TYKO_Tree_WriteExternalCB write = nullptr;
  } external;
};

// A pointer to a node that becomes null when the node is freed. It must not outlive the tree's context.
class TREE_NodeWatch {
 public:
  explicit TREE_NodeWatch(TREE_Node* inNode = nullptr);
  TREE_NodeWatch(const TREE_NodeWatch&) = delete;
  TREE_NodeWatch& operator=(const TREE_NodeWatch&) = delete;
  ~TREE_NodeWatch();

  TREE_Node* get() const { return node_; }
  void reset(TREE_Node* inNode = nullptr) { node_ = inNode; }

  // For the store: the node is about to be freed.
  static void forget(TREE_NodeWatch* inFirst, const TREE_Node* inNode);

 private:
  TREE_Node* node_;
  TREE_NodeWatch* next_ = nullptr;
};

struct TREE_Context {
  TREE_Node* root = nullptr;         // null while the tree is empty
  TREE_Node* currentNode = nullptr;  // the node whose handler is running
  TYKO_Tree_AclNotifyFunc aclNotify = nullptr;
  TREE_Handler<TYKO_Tree_ReplaceNotifyFunc> replaceNotify;
  TREE_NodeWatch* watches = nullptr;
};

// Life cycle. Destroying the context and TREE_term free the tree without running handlers.
TYKO_Error TREE_Context_create();
TREE_Context* TREE_Context_get();
void TREE_Context_destroy();
TYKO_Error TREE_init();
void TREE_term();

// --- Lookup. Null stands for "no such node". ---

inline bool TREE_isLeaf(const TREE_Node* inNode) { return (inNode->flags & TREE_FLAG_LEAF) != 0; }
inline bool TREE_isExternal(const TREE_Node* inNode) { return (inNode->flags & TREE_FLAG_EXTERNAL) != 0; }
inline bool TREE_isPermanent(const TREE_Node* inNode) { return (inNode->flags & TREE_FLAG_PERMANENT) != 0; }

// False for anything but a single access type.
bool TREE_isAllowed(const TREE_Node* inNode, TREE_NodeFlags inAccessType);

// The path without its leading "./", if it has one. The view ends where the path does.
std::string_view TREE_relativePath(std::string_view inPath);

// Whether a node may bear the name: one segment that is neither empty nor "." nor "..", and holds no "/" or NUL. A
// resolver of paths, or a host that maps node paths to files, would read "." and ".." as steps, not as nodes.
bool TREE_isNodeName(std::string_view inName);

// Whether each name of the path, after its optional "./", is a node name; "." alone, the root, is well formed too.
// Every command and every call of the tree manager refuses any other path with TYKO_ERR_INVALID_INPUT.
bool TREE_isWellFormedPath(std::string_view inPath);

TREE_Node* TREE_findNode(const char* inPath);
bool HUX_TREE_findNode(const char* inPath);

// The node that all names but the last lead to; `outRest` is that last name. When one of them is missing: null if
// strict, else the deepest node found (maybe a leaf), with `outRest` starting at the missing name.
TREE_Node* TREE_findParent(const char* inPath, const char** outRest, bool inStrict);
TREE_Node* TREE_findParentNode(const char* inPath, bool inStrict);

// The path, in the form given, of the first node on the way to the path that is missing: the node that an Add of the
// path makes first, with the rest below it. The path itself when only its last name is missing, or nothing is.
TYKO_Error TREE_firstMissingPath(const char* inPath, tyko::OwnedText& outPath);

// The named child, or the link that points to it. `inNode` may be null.
TREE_Node* TREE_findChild(TREE_Node* inNode, std::string_view inName);
TREE_Node** TREE_findChildPtr(TREE_Node* inNode, const char* inName);
TREE_Node** TREE_findChildPtrN(TREE_Node* inNode, const char* inName, size_t inLength);

// The first leaf of that name and value below an interior node, or TYKO_ERR_NODE_MISSING. Runs handlers.
TYKO_Error TREE_findLeafByValue(const char* inPath, const char* inLeafName, const void* inValue, uint32_t inLength,
                                TREE_Node** outNode);

// A node's full path. The buffer takes as much as fits; the copy is null for a null node or when memory is short.
uint32_t TREE_calcNodeFullPathSize(const TREE_Node* inNode);
TYKO_Error TREE_getPath(const TREE_Node* inNode, char* outBuffer, uint32_t inSize, uint32_t* outLength);
tyko::OwnedText TREE_getNodeFullPathDup(const TREE_Node* inNode);

// --- Walks: depth first, children in order. A visitor's failure ends the walk and is its result. A missing start, or
// a visit that deletes its own node, gives TYKO_ERR_NODE_MISSING. ---

enum TREE_WalkKind { TREE_WALK_LEAF = 0, TREE_WALK_INTERIOR_BEFORE = 1, TREE_WALK_INTERIOR_AFTER = 2 };
using TREE_WalkFunc = TYKO_Error (*)(TREE_Node* inNode, TREE_WalkKind inKind, void* inUserData);

// TREE_walkTreeOnce leaves the TREE_WALK_INTERIOR_AFTER visits out.
TYKO_Error TREE_walkTree(const char* inPath, TREE_WalkFunc inVisitor, void* inUserData);
TYKO_Error TREE_walkTreeOnce(const char* inPath, TREE_WalkFunc inVisitor, void* inUserData);
TYKO_Error TREE_walkNodes(TREE_Node* inStart, bool inVisitAfter, TREE_WalkFunc inVisitor, void* inUserData);

// Calls `inVisit(TREE_Node*)`, which returns a code, for each node of a subtree, parents first.
template <typename Visit>
TYKO_Error TREE_forEachNode(TREE_Node* inStart, Visit inVisit) {
  const auto call = [](TREE_Node* inNode, TREE_WalkKind, void* inCallable) -> TYKO_Error {
    return (*static_cast<Visit*>(inCallable))(inNode);
  };
  return TREE_walkNodes(inStart, false, call, &inVisit);
}

// --- Creation and removal. ---

// Makes the parent's new first child, without looking for a sibling of that name. A leaf never gets the Add access
// type. TYKO_ERR_LEAF_NODE when the parent is a leaf.
TYKO_Error TREE_addNode(TREE_Node* ioParent, std::string_view inName, bool inIsLeaf, uint8_t inAccessTypes,
                        TREE_Node** outNode);

// Removes a subtree. Runs handlers: the delete handlers, parents first, while the nodes are still in the tree.
// TYKO_ERR_NOT_ALLOWED for the root, and no other failure.
TYKO_Error TREE_deleteNode(TREE_Node* inNode);

// The same for any node, with or without the delete handlers.
void TREE_freeNode(TREE_Node* inNode, bool inCallHandlers);

// A deletion that can be undone. None of its steps needs memory or fails. To get the old order of children back,
// restore several of them in the reverse order of detaching.
class TREE_DetachedNode {
 public:
  TREE_DetachedNode() = default;
  ~TREE_DetachedNode() { restore(); }

  // Takes a subtree, not the root, out of the tree without running handlers. One that was held is restored first.
  void detach(TREE_Node* inNode);

  // Null when nothing is held. The node has no parent meanwhile.
  TREE_Node* get() const { return node_; }

  // Puts the subtree back where it was, with its ACLs and handlers. Remove a successor of the same name first.
  void restore();

  // Deletes the subtree for good. Runs handlers.
  void discard();

 private:
  TREE_Node* node_ = nullptr;
  TREE_NodeWatch parent_;
  TREE_NodeWatch nextSibling_;
};

// --- Properties, values and ACLs. ---

constexpr std::string_view TREE_PROPERTY_NAME = "Name";
constexpr std::string_view TREE_PROPERTY_ACL = "ACL";
constexpr std::string_view TREE_PROPERTY_TYPE = "Type";
constexpr std::string_view TREE_PROPERTY_FORMAT = "Format";
constexpr std::string_view TREE_PROPERTY_SIZE = "Size";

// An absent property is empty, and an interior node's Format is "node". Nothing is copied unless all fits.
// TYKO_ERR_UNKNOWN_PROPERTY. Size runs handlers.
TYKO_Error TREE_getProperty(TREE_Node* inNode, std::string_view inName, char* outBuffer, uint32_t inSize,
                            uint32_t* outLength);

// The copy is null for an empty property.
TYKO_Error TREE_getPropertyDup(TREE_Node* inNode, std::string_view inName, tyko::OwnedText& outCopy);

// An empty value clears the property; the Name must not be cleared. TYKO_ERR_UNKNOWN_PROPERTY or
// TYKO_ERR_PROPERTY_NOT_REPLACEABLE. The ACL runs handlers.
TYKO_Error TREE_setProperty(TREE_Node* ioNode, std::string_view inName, const char* inValue, uint32_t inLength);

// The node's own ACL, or else its nearest ancestor's. Null when there is none, or no node.
const char* TREE_effectiveAcl(const TREE_Node* inNode);

// Whether a node is at the path and goes by that ACL already, as an export writes it.
bool TREE_goesByAcl(const char* inPath, std::string_view inAcl);

// A copy of that, for the node or its parent. TYKO_ERR_PARENT_MISSING when there is none.
TYKO_Error TREE_getAcl(const TREE_Node* inNode, bool inFromParent, char* outBuffer, uint32_t inSize,
                       uint32_t* outLength);

// Reads from an offset as much as fits: a leaf's value, or the names of an interior node's children joined by "/".
// TYKO_ERR_NO_READ_HANDLER, or the handler's code. Runs handlers.
TYKO_Error TREE_getValue(TREE_Node* inNode, uint32_t inOffset, void* outBuffer, uint32_t inSize, uint32_t* outLength);

// The whole value, whatever its length. TYKO_ERR_NODE_MISSING when a handler deleted the node. Runs handlers.
TYKO_Error TREE_readValue(TREE_Node* inNode, tyko::ByteBuffer& outValue);

// Writes a piece of a leaf's value; a new total size drops the old bytes. A failure leaves a plain leaf as it was.
// TYKO_ERR_NO_WRITE_HANDLER, or the handler's code. Runs handlers.
TYKO_Error TREE_setValue(TREE_Node* ioLeaf, uint32_t inOffset, const void* inData, uint32_t inLength,
                         uint32_t inTotalSize);

// --- Large objects. All three run handlers. ---

// TYKO_ERR_NO_DIRECT_STORAGE unless Type and Format are the leaf's own and a plain leaf is empty.
TYKO_Error TREE_loPrepare(TREE_Node* ioNode, const char* inType, const char* inFormat, uint32_t inTotalSize);

// A plain leaf reads as empty until its last chunk is stored. The total may turn out smaller than was prepared, as
// with base64 padding. TYKO_ERR_INVALID_CALL when the leaf is no longer prepared or the chunk does not fit.
TYKO_Error TREE_loStore(TREE_Node* ioNode, uint32_t inOffset, const void* inData, uint32_t inLength,
                        uint32_t inTotalSize);

// Tells an external leaf's handler, or empties a plain leaf that is still prepared.
void TREE_loAbort(TREE_Node* ioNode);

// --- Handlers. The contracts are those of tyko/tree.h. ---

TYKO_Error TREE_HUX_registerExecute(const char* inPath, TYKO_Tree_ExecuteFunc inHandler, void* inContext);
TYKO_Error TREE_HUX_registerDelete(const char* inPath, TYKO_Tree_DeleteFunc inHandler, void* inContext);
TYKO_Error TREE_HUX_registerDeleteSubtree(const char* inPath, void* inContext, TYKO_Tree_DeleteFunc inHandler);
TYKO_Error TREE_HUX_registerAdd(const char* inPath, TYKO_Tree_AddFunc inHandler, void* inContext);
TYKO_Error TREE_HUX_registerAddSubtree(const char* inPath, void* inContext, TYKO_Tree_AddFunc inHandler);
TYKO_Error TREE_HUX_registerExternal(const char* inPath, void* inContext, TYKO_Tree_ReadExternalCB inRead,
                                     TYKO_Tree_WriteExternalCB inWrite);
TYKO_Error TREE_HUX_registerExternalSubtree(const char* inPath, void* inContext, TYKO_Tree_ReadExternalCB inRead,
                                            TYKO_Tree_WriteExternalCB inWrite);
TYKO_Error TREE_HUX_registerAclNotify(TYKO_Tree_AclNotifyFunc inNotify);
TYKO_Error TREE_HUX_registerReplaceNotify(TYKO_Tree_ReplaceNotifyFunc inNotify, void* inContext);
tyko::OwnedText TREE_HUX_getExternalNodeURIDup();

// Removes the read, write, add and delete handlers whose context lies in that memory, wherever their nodes are now.
void TREE_dropHandlersInto(tyko::Bytes inContexts);

// The exec handler's result, or TYKO_ERR_NO_EXEC_HANDLER. Runs handlers.
TYKO_Error TREE_execNode(TREE_Node* inNode, const void* inData, uint32_t inSize, const char* inCorrelator);

// --- The tree file. ---

// See HUX_TREE_setNodeDynamicMode.
TYKO_Error TREE_setDynamicMode(const char* inPath, uint32_t inMode);

// Replaces the tree by the stored one. TYKO_ERR_INVALID_INPUT for a malformed file, or the storage's code; the nodes
// read until then stay.
TYKO_Error TREE_read();

// Stores the persistent nodes; after a failure the old file stays. TYKO_ERR_INVALID_CALL for an empty tree.
TYKO_Error TREE_write();
