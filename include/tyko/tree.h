/* The management tree, as the application reads and changes it.
 *
 * A path is "." for the root, or names joined by "/" with an optional "./" in front. A name is never empty, ".", or
 * "..": a path with such a name gives TYKO_ERR_INVALID_INPUT, as a NULL path does. No ACL or access type holds the
 * application back; the other rules of the tree, such as those for permanent nodes, do. Every call holds the engine
 * mutex, so it may come from any thread, and from a handler.
 *
 * The tree is empty until TYKO_start has read the tree file, and again after TYKO_stop. Handlers go with their nodes:
 * register them after every start.
 *
 * Unless stated otherwise a NULL pointer gives TYKO_ERR_INVALID_INPUT (data of length 0, a Type, a Format, a buffer, a
 * handler and its context may be NULL), and a path without a node gives TYKO_ERR_NODE_MISSING.
 *
 * A getter with `ioLength` takes the buffer's size there and leaves the full length, also with
 * TYKO_ERR_BUFFER_OVERFLOW; so a NULL buffer asks for the length. It writes no terminator. */
#ifndef TYKO_TREE_H_
#define TYKO_TREE_H_

#include "tyko/tree_types.h"

TYKO_BEGIN_DECLS

/* Adding. The new node becomes its parent's first child. Missing ancestors are added too, and go again if the node
 * itself fails. TYKO_ERR_NODE_EXISTS, TYKO_ERR_LEAF_NODE below a leaf, TYKO_ERR_INVALID_INPUT for an empty name, or the
 * code of the parent's add handler. */
TYKO_API TYKO_Error TYKO_Tree_addLeafNode(const char* inPath, const char* inFormat, const char* inType,
                                          const void* inData, uint32_t inLength);
TYKO_API TYKO_Error TYKO_Tree_addChildLeafNode(const char* inParentPath, const char* inName, const char* inFormat,
                                               const char* inType, const void* inData, uint32_t inLength);
TYKO_API TYKO_Error TYKO_Tree_addInteriorNode(const char* inPath, const char* inType);
TYKO_API TYKO_Error TYKO_Tree_addInteriorChildNode(const char* inParentPath, const char* inName, const char* inType);

/* Deletes a subtree; for a DM account or its server id leaf, the server id also leaves every ACL, as it does when a
 * Replace gives that leaf another value or name (see the integration guide). TYKO_ERR_PERMANENT_NODE when the subtree
 * holds such a node, TYKO_ERR_NOT_ALLOWED for the root. */
TYKO_API TYKO_Error TYKO_Tree_deleteNode(const char* inPath);

/* False also for NULL. */
TYKO_API bool TYKO_Tree_nodeExists(const char* inPath);

/* A leaf's value, or the names of an interior node's children joined by "/". The two are the same. */
TYKO_API TYKO_Error TYKO_Tree_getStringValue(const char* inPath, char* outBuffer, uint32_t* ioLength);
TYKO_API TYKO_Error TYKO_Tree_getBinValue(const char* inPath, void* outBuffer, uint32_t* ioLength);

/* The value with a terminator, for TYKO_PL_free. NULL for an empty value and after a failure; `outResult`, which may
 * be NULL, tells which. */
TYKO_API char* TYKO_Tree_getStringValueDup(const char* inPath, TYKO_Error* outResult);

/* The number that the value's leading digits spell. TYKO_ERR_LEAF_NODE for an empty value or a number outside the
 * type's range, TYKO_ERR_BUFFER_OVERFLOW for more than 11 characters. A failure leaves `outValue` as it is. */
TYKO_API TYKO_Error TYKO_Tree_getUintValue(const char* inPath, uint32_t* outValue);
TYKO_API TYKO_Error TYKO_Tree_getIntValue(const char* inPath, int32_t* outValue);

/* "true" or "false" in any case. Otherwise TYKO_ERR_LEAF_NODE, or TYKO_ERR_BUFFER_OVERFLOW above 6 characters. */
TYKO_API TYKO_Error TYKO_Tree_getBoolValue(const char* inPath, bool* outValue);

/* Replacing a leaf's value. Its Format becomes "chr", "bin", "int" or "bool" (TYKO_ERR_PERMANENT_NODE when that would
 * change a permanent leaf's), and its Type stays (TYKO_ERR_BUFFER_OVERFLOW when that has 255 characters or more). A
 * NULL text is an empty one. */
TYKO_API TYKO_Error TYKO_Tree_replaceStringValue(const char* inPath, const char* inText);
TYKO_API TYKO_Error TYKO_Tree_replaceBinValue(const char* inPath, const void* inData, uint32_t inLength);
TYKO_API TYKO_Error TYKO_Tree_replaceUintValue(const char* inPath, uint32_t inValue);
TYKO_API TYKO_Error TYKO_Tree_replaceIntValue(const char* inPath, int32_t inValue);
TYKO_API TYKO_Error TYKO_Tree_replaceBoolValue(const char* inPath, bool inValue);

/* The properties are "Name", "ACL" (the node's own), "Type", "Format" and a leaf's "Size", which cannot be replaced.
 * Any other gives TYKO_ERR_UNKNOWN_PROPERTY. An empty value clears a property; a name must be new among its siblings,
 * not empty and without "/". */
TYKO_API TYKO_Error TYKO_Tree_getProperty(const char* inPath, const char* inName, char* outBuffer, uint32_t* ioLength);
TYKO_API TYKO_Error TYKO_Tree_replaceProperty(const char* inPath, const char* inName, const char* inValue,
                                              uint32_t inLength);

/* An ACL reads like "Get=*&Replace=server1+server2": entries joined by "&", each one of Add, Delete, Exec, Get and
 * Replace, "=", and one or more server ids joined by "+", "*" standing for every server. Any other text is refused
 * with TYKO_ERR_INVALID_INPUT and the ACL stays as it was; an empty one makes the node inherit again. The getter gives
 * the node's own, or else that of its nearest ancestor with one. Without any the length is 0, but the root itself then
 * gives TYKO_ERR_NODE_MISSING. The root's ACL must keep "Add=*" (TYKO_ERR_NOT_ALLOWED). A node whose ACL lost its
 * last server id with that id's account keeps a command with no id, such as "Get=", which grants nobody. */
TYKO_API TYKO_Error TYKO_Tree_getACL(const char* inPath, char* outBuffer, uint32_t* ioLength);
TYKO_API TYKO_Error TYKO_Tree_replaceACL(const char* inPath, const char* inAcl);

/* Drops a leaf's value and leaves it to the handlers from now on; with neither handler the leaf is plain and empty.
 * TYKO_ERR_INTERIOR_NODE for an interior node. The second form does so for every leaf of a subtree. */
TYKO_API TYKO_Error TYKO_Tree_registerExternalStorage(const char* inPath, TYKO_Tree_ReadExternalCB inRead,
                                                      TYKO_Tree_WriteExternalCB inWrite, void* inContext);
TYKO_API TYKO_Error TYKO_Tree_registerExternalStorageSubtree(const char* inPath, TYKO_Tree_ReadExternalCB inRead,
                                                             TYKO_Tree_WriteExternalCB inWrite, void* inContext);

/* A node has one handler of each kind, which NULL removes. Add handlers are for interior nodes (TYKO_ERR_LEAF_NODE).
 * The subtree forms reach the nodes that exist now. */
TYKO_API TYKO_Error TYKO_Tree_registerExecute(const char* inPath, TYKO_Tree_ExecuteFunc inHandler, void* inContext);
TYKO_API TYKO_Error TYKO_Tree_registerDelete(const char* inPath, TYKO_Tree_DeleteFunc inHandler, void* inContext);
TYKO_API TYKO_Error TYKO_Tree_registerDeleteSubtree(const char* inPath, TYKO_Tree_DeleteFunc inHandler,
                                                    void* inContext);
TYKO_API TYKO_Error TYKO_Tree_registerAdd(const char* inPath, TYKO_Tree_AddFunc inHandler, void* inContext);
TYKO_API TYKO_Error TYKO_Tree_registerAddSubtree(const char* inPath, TYKO_Tree_AddFunc inHandler, void* inContext);

/* One of each for the whole tree. TYKO_ERR_INVALID_CALL without an engine. */
TYKO_API TYKO_Error TYKO_Tree_registerAclNotify(TYKO_Tree_AclNotifyFunc inNotify);
TYKO_API TYKO_Error TYKO_Tree_registerReplaceNotify(TYKO_Tree_ReplaceNotifyFunc inNotify, void* inContext);

/* For a node handler: its node's full path, for TYKO_PL_free. NULL outside a handler, and once the handler has caused
 * another one to run. */
TYKO_API char* TYKO_Tree_getExternalNodeURIDup(void);

/* Setting reaches every node of an interior node's subtree; a leaf is left as it is. Modes are not stored: every node
 * is persistent after a start. */
TYKO_API TYKO_Error HUX_TREE_getNodeDynamicMode(const char* inPath, HUX_TREE_NODE_DYNAMIC_MODE* outMode);
TYKO_API TYKO_Error HUX_TREE_setNodeDynamicMode(const char* inPath, HUX_TREE_NODE_DYNAMIC_MODE inMode);

/* Writes the tree file now. After a failure the old file stays. TYKO_ERR_INVALID_CALL while the tree is empty. */
TYKO_API TYKO_Error TYKO_Tree_writeToPersistentStorage(void);

TYKO_END_DECLS

#endif /* TYKO_TREE_H_ */
