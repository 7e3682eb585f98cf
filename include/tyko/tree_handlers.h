/* Serving a management object from the host's own code, without writing tree handlers by hand.
 *
 * The host describes the object's nodes in a table, and names their common path by a template in which each "/<x>"
 * stands for a path parameter:
 *
 *   TYKO_Error getRetries(void* inContext, const char* inAccount, uint32_t* outValue);
 *
 *   const char* account = "home";
 *   TYKO_Tree_fillLeafNode((TYKO_Tree_NodeFunc)getRetries, NULL, NULL, "Retries", TYKO_TREE_VALUE_NUMBER, NULL, &node);
 *   instance = TYKO_Tree_CbHandler_createInstance(&account, 1, "./Mail/<x>", &node, 1, NULL, NULL);
 *
 * The host's functions run like the handlers of tyko/tree_types.h. */
#ifndef TYKO_TREE_HANDLERS_H_
#define TYKO_TREE_HANDLERS_H_

#include "tyko/tree.h"

TYKO_BEGIN_DECLS

#define TYKO_TREE_MAX_PATH_PARAMETERS 3

/* A function of the host, cast to this type. It returns a TYKO_Error, and takes the descriptor's context (void*), one
 * const char* for each path parameter, and then:
 *
 *   get a text                    char* outBuffer, uint32_t inSize, uint32_t inOffset, uint32_t* outWholeLength
 *   get a number or boolean       uint32_t* outValue
 *   replace a text                const char* inData, uint32_t inLength, uint32_t inOffset, uint32_t inTotalSize
 *   replace a number or boolean   uint32_t inValue
 *   add an interior child         const char* inChildName
 *   delete                        nothing more
 *
 * The text forms are those of TYKO_Tree_ReadExternalCB and TYKO_Tree_WriteExternalCB. A malformed number, or a boolean
 * that is not the start of "true" or "false", is refused with TYKO_ERR_INVALID_INPUT before it gets here. */
typedef void (*TYKO_Tree_NodeFunc)(void);

/* Chooses the replace function that takes the value of a new child. The Format, which may be NULL, decides that
 * function's form: a number for "int", a boolean for "bool", else a text. */
typedef TYKO_Tree_NodeFunc (*TYKO_Tree_FormatResolver)(void* inContext, const char* inFormat, const char* inPath);

enum { TYKO_TREE_VALUE_BOOLEAN = 0, TYKO_TREE_VALUE_NUMBER = 1, TYKO_TREE_VALUE_TEXT = 2 };

typedef struct TYKO_Tree_NodeInfo {
  char* name; /* below the template's path; NULL for the node at that path */
  uint32_t isLeaf;
  uint32_t valueKind;
  TYKO_Tree_NodeFunc get;
  TYKO_Tree_NodeFunc replace; /* of an interior node: the resolver's last answer */
  TYKO_Tree_NodeFunc add;
  TYKO_Tree_NodeFunc del;
  void* context;
} TYKO_Tree_NodeInfo;

/* These give each descriptor a copy of its name, for TYKO_PL_free, or fail with TYKO_ERR_NO_MEMORY and keep none. */
TYKO_API TYKO_Error TYKO_Tree_fillLeafNode(TYKO_Tree_NodeFunc inGet, TYKO_Tree_NodeFunc inReplace,
                                           TYKO_Tree_NodeFunc inDelete, const char* inName, uint32_t inValueKind,
                                           void* inContext, TYKO_Tree_NodeInfo* outNode);
TYKO_API TYKO_Error TYKO_Tree_fillInteriorNode(TYKO_Tree_NodeFunc inAdd, TYKO_Tree_NodeFunc inDelete,
                                               const char* inName, void* inContext, TYKO_Tree_NodeInfo* outNode);
TYKO_API TYKO_Error TYKO_Tree_copyNodesArray(const TYKO_Tree_NodeInfo* inNodes, uint32_t inCount,
                                             TYKO_Tree_NodeInfo* outNodes);

/* The same in a new block, also for TYKO_PL_free. NULL when all functions are NULL or memory is short. */
TYKO_API TYKO_Tree_NodeInfo* TYKO_Tree_createLeafNode(TYKO_Tree_NodeFunc inGet, TYKO_Tree_NodeFunc inReplace,
                                                      TYKO_Tree_NodeFunc inDelete, const char* inName,
                                                      uint32_t inValueKind, void* inContext);
TYKO_API TYKO_Tree_NodeInfo* TYKO_Tree_createInteriorNode(TYKO_Tree_NodeFunc inAdd, TYKO_Tree_NodeFunc inDelete,
                                                          const char* inName, void* inContext);

typedef struct TYKO_Tree_CbHandler TYKO_Tree_CbHandler;

/* Starts serving the nodes; one that is not in the tree yet is logged and stays unserved. The descriptors must outlive
 * the instance. The resolver may be NULL. Returns NULL when a parameter is NULL or has no "/<x>" left to stand for, or
 * when memory is short. With more than TYKO_TREE_MAX_PATH_PARAMETERS no function of the host is ever called. */
TYKO_API TYKO_Tree_CbHandler* TYKO_Tree_CbHandler_createInstance(const char* const* inParameters,
                                                                 uint32_t inParameterCount, const char* inUriTemplate,
                                                                 TYKO_Tree_NodeInfo* ioNodes, uint32_t inNodeCount,
                                                                 TYKO_Tree_FormatResolver inResolver,
                                                                 void* inResolverContext);

/* Removes the handlers, also from nodes that were renamed, which leaves the leaves plain and empty, and clears the
 * pointer. Ignores NULL. Call it before the engine is destroyed. */
TYKO_API void TYKO_Tree_CbHandler_destroyInstance(TYKO_Tree_CbHandler** ioInstance);

/* TYKO_Tree_getStringValueDup of the template's path: for an interior node, the names of its children. */
TYKO_API TYKO_Error TYKO_Tree_CbObj_getListItems(const char* const* inParameters, uint32_t inParameterCount,
                                                 const char* inUriTemplate, char** outItems);

/* ---- The layer below: one set of tree handlers on a table of paths. ---- */

typedef struct TYKO_Tree_BaseCbObj TYKO_Tree_BaseCbObj;

/* NULL when memory is short. Destroying removes the handlers that the object still has, and clears the pointer. */
TYKO_API TYKO_Tree_BaseCbObj* TYKO_Tree_BaseCbObj_createInstance(void);
TYKO_API void TYKO_Tree_BaseCbObj_destroyInstance(TYKO_Tree_BaseCbObj** ioObject);

/* Registers the handlers that are not NULL on every path that is not NULL. It goes on after a failure, and returns the
 * first; TYKO_ERR_NO_MEMORY means that nothing was registered. */
TYKO_API TYKO_Error TYKO_Tree_BaseCbObj_registerAll(TYKO_Tree_BaseCbObj* ioObject, void* inOwner,
                                                    TYKO_Tree_ReadExternalCB inRead, TYKO_Tree_WriteExternalCB inWrite,
                                                    TYKO_Tree_AddFunc inAdd, TYKO_Tree_DeleteFunc inDelete,
                                                    const char* const* inUris, uint32_t inCount);

/* Removes the read, write, add and delete handlers of those paths, whoever registered them. */
TYKO_API void TYKO_Tree_BaseCbObj_unregisterAll(TYKO_Tree_BaseCbObj* ioObject, const char* const* inUris,
                                                uint32_t inCount);

/* What a handler's context holds: the owner, and the index of the handler's path. */
TYKO_API void* TYKO_Tree_BaseCbObj_getInstanceFromContext(const void* inContext);
TYKO_API uint32_t TYKO_Tree_BaseCbObj_getIndexFromContext(const void* inContext);

TYKO_END_DECLS

#endif /* TYKO_TREE_HANDLERS_H_ */
