/* The handlers that an application attaches to the management tree.
 *
 * A handler runs on the thread that reads or changes the tree, with the engine mutex held, and may call the tree API.
 * `inContext` is the pointer given at its registration. Texts and data are valid only during the call. A handler's
 * failure code reaches the caller unchanged; one from TYKO_ERR_SYNCML_STATUS_BASE on names the status for the server.
 * A SyncML status of success (2xx or 12xx) succeeds as TYKO_ERR_OK does; an Exec handler's is also sent as it is.
 */
#ifndef TYKO_TREE_TYPES_H_
#define TYKO_TREE_TYPES_H_

#include "tyko/error.h"

TYKO_BEGIN_DECLS

/* The commands that a node admits from servers at all. Its ACL then says from which servers. */
#define TYKO_TREE_ACCESS_ADD 0x01
#define TYKO_TREE_ACCESS_COPY 0x02
#define TYKO_TREE_ACCESS_DELETE 0x04
#define TYKO_TREE_ACCESS_EXEC 0x08
#define TYKO_TREE_ACCESS_GET 0x10
#define TYKO_TREE_ACCESS_REPLACE 0x20
#define TYKO_TREE_ACCESS_DEFAULT 0xFF /* see TYKO_Tree_AddFunc */

/* Copies at most `inBufSize` bytes of an external leaf's value from `inOffset` on, and sets `outDataLen` to the length
 * of the whole value. A NULL buffer asks only for that length. When the value does not fit, it may return either
 * TYKO_ERR_OK or TYKO_ERR_BUFFER_OVERFLOW. */
typedef TYKO_Error (*TYKO_Tree_ReadExternalCB)(void* inContext, uint32_t inOffset, void* outBuffer, uint32_t inBufSize,
                                               uint32_t* outDataLen);

/* Stores an external leaf's value. It is called in four forms:
 *
 *                           inOffset  inData     inDataLen  inTotalSize
 *   a whole value           0         the value  n          n             n may be 0, and the data NULL then
 *   a large object starts   0         NULL       0          its size
 *   a chunk of it           any       the chunk  not 0      its size
 *   it is abandoned         0         NULL       0          0             the result is ignored */
typedef TYKO_Error (*TYKO_Tree_WriteExternalCB)(void* inContext, uint32_t inOffset, const void* inData,
                                                uint32_t inDataLen, uint32_t inTotalSize);

/* Carries out an Exec. The correlator may be NULL. */
typedef TYKO_Error (*TYKO_Tree_ExecuteFunc)(void* inContext, const void* inData, uint32_t inSize,
                                            const char* inCorrelator);

/* Told of a new child of an interior node; a failure removes the child again. The data is a new leaf's whole value.
 * `inFormat` is the leaf's Format (or NULL), or "node". `inPath` is spelt as whoever added the child spelt it.
 * `ioAccessTypes` arrives as TYKO_TREE_ACCESS_DEFAULT; any other value becomes the child's access types. */
typedef TYKO_Error (*TYKO_Tree_AddFunc)(void* inContext, const void* inData, uint32_t inOffset, uint32_t inDataLen,
                                        uint32_t inTotalSize, const char* inFormat, const char* inPath,
                                        uint8_t* ioAccessTypes, uint32_t inReserved);

/* Told that a node is about to be deleted, parents before their children. It cannot prevent that: the result is
 * ignored. It must not change the subtree that is being deleted. */
typedef TYKO_Error (*TYKO_Tree_DeleteFunc)(void* inContext, const char* inFullPath);

/* Told of every change of a node's own ACL. `inAcl` is NULL when the node inherits again. */
typedef void (*TYKO_Tree_AclNotifyFunc)(const char* inFullPath, const char* inAcl);

/* Told of every replaced leaf value, and of each chunk when it is replaced by a large object. Format and Type may be
 * NULL. The result is ignored. */
typedef TYKO_Error (*TYKO_Tree_ReplaceNotifyFunc)(const char* inPath, void* inContext, uint32_t inOffset,
                                                  const void* inData, uint32_t inDataLen, uint32_t inTotalSize,
                                                  const char* inFormat, const char* inType, uint32_t inReserved);

/* Only persistent nodes below persistent ancestors are written to the tree file. */
typedef enum HUX_TREE_NODE_DYNAMIC_MODE {
  HUX_TREE_NODE_DYNAMIC_MODE_PERSISTENT = 0,
  HUX_TREE_NODE_DYNAMIC_MODE_NON_PERSISTENT = 1,
  HUX_TREE_NODE_DYNAMIC_MODE_ROLLBACKABLE = 2
} HUX_TREE_NODE_DYNAMIC_MODE;

TYKO_END_DECLS

#endif /* TYKO_TREE_TYPES_H_ */
