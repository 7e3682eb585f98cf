// Attaching the application's handlers to nodes, and calling them. What passes through a handler may be a secret, so
// the trace shows its length only.
#include "tree_internal.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

void TREE_registerExternalNode(TREE_Node* ioLeaf, const TREE_Node::External& inHandlers) {
  dropValue(ioLeaf);
  ioLeaf->external = inHandlers;
  ioLeaf->flags &= ~TREE_FLAG_EXTERNAL;
  if (inHandlers.read != nullptr || inHandlers.write != nullptr) ioLeaf->flags |= TREE_FLAG_EXTERNAL;
}

TYKO_Error callRead(TREE_Node* inLeaf, uint32_t inOffset, void* outBuffer, uint32_t inSize, uint32_t* outLength) {
  const HandlerScope scope(inLeaf);
  *outLength = 0;
  return handlerOutcome(inLeaf->external.read(inLeaf->external.context, inOffset, outBuffer, inSize, outLength));
}

TYKO_Error callWrite(TREE_Node* inLeaf, uint32_t inOffset, const void* inData, uint32_t inLength,
                     uint32_t inTotalSize) {
  const HandlerScope scope(inLeaf);
  const TYKO_Error result = inLeaf->external.write(inLeaf->external.context, inOffset, inData, inLength, inTotalSize);
  HUX_TRACE(TREE, "TYKO_Tree_WriteExternalCB returned 0x%x\n", result);
  return handlerOutcome(result);
}

}  // namespace

TYKO_Error tyko::handlerOutcome(TYKO_Error inAnswer) {
  if (inAnswer < TYKO_ERR_SYNCML_STATUS_BASE || inAnswer > TYKO_ERR_SYNCML_STATUS_LAST) return inAnswer;
  const uint32_t hundreds = static_cast<uint32_t>(inAnswer - TYKO_ERR_SYNCML_STATUS_BASE) / 100;
  return hundreds == 2 || hundreds == 12 ? TYKO_ERR_OK : inAnswer;
}

TYKO_Error tyko::readExternal(TREE_Node* inLeaf, uint32_t inOffset, void* outBuffer, uint32_t inSize,
                              uint32_t* outLength) {
  if (inLeaf->external.read == nullptr) return TYKO_ERR_NO_READ_HANDLER;
  HUX_TRACE(TREE, "calling TYKO_Tree_ReadExternalCB: inContext=%p, inOffset=%u, outBuffer=%p, inBufSize=%u\n",
            inLeaf->external.context, inOffset, outBuffer, inSize);
  const TYKO_Error result = callRead(inLeaf, inOffset, outBuffer, inSize, outLength);
  HUX_TRACE(TREE, "TYKO_Tree_ReadExternalCB returned 0x%x. outDataLen=%u, *outBuffer:\n", result, *outLength);
  return result;
}

TYKO_Error tyko::measureExternal(TREE_Node* inLeaf, uint32_t* outLength) {
  if (inLeaf->external.read == nullptr) return TYKO_ERR_NO_READ_HANDLER;
  HUX_TRACE(TREE, "calling TYKO_Tree_ReadExternalCB: inContext=%p, inOffset=0, outBuffer=0, inBufSize=0\n",
            inLeaf->external.context);
  const TYKO_Error result = callRead(inLeaf, 0, nullptr, 0, outLength);
  HUX_TRACE(TREE, "TYKO_Tree_ReadExternalCB returned 0x%x. outDataLen=%u, outBuffer:0\n", result, *outLength);
  return result == TYKO_ERR_BUFFER_OVERFLOW ? TYKO_ERR_OK : result;
}

TYKO_Error tyko::writeExternal(TREE_Node* inLeaf, uint32_t inOffset, const void* inData, uint32_t inLength,
                               uint32_t inTotalSize) {
  if (inLeaf->external.write == nullptr) return TYKO_ERR_NO_WRITE_HANDLER;
  // The handler would take an empty piece for the start of a large object.
  if (inLength == 0 && inTotalSize != 0) return TYKO_ERR_OK;
  HUX_TRACE(TREE,
            "calling TYKO_Tree_WriteExternalCB: inContext=%p, inOffset=%u, inDataLen=%u, inTotalSize=%u, inData:\n",
            inLeaf->external.context, inOffset, inLength, inTotalSize);
  return callWrite(inLeaf, inOffset, inData, inLength, inTotalSize);
}

TYKO_Error tyko::announceExternal(TREE_Node* inLeaf, uint32_t inTotalSize) {
  if (inLeaf->external.write == nullptr) return TYKO_ERR_NO_WRITE_HANDLER;
  HUX_TRACE(TREE,
            "calling TYKO_Tree_WriteExternalCB: inContext=%p, inOffset=0, inDataLen=0, inTotalSize=%u, inData:0\n",
            inLeaf->external.context, inTotalSize);
  return callWrite(inLeaf, 0, nullptr, 0, inTotalSize);
}

TYKO_Error TREE_execNode(TREE_Node* inNode, const void* inData, uint32_t inSize, const char* inCorrelator) {
  HUX_TRACE(TREE, "TREE_execNode() %s\n", inNode->name.get());
  if (inNode->onExec.function == nullptr) return TYKO_ERR_NO_EXEC_HANDLER;
  HUX_TRACE(TREE, "calling TYKO_Tree_ExecuteFunc: inContext=%p, inSize=%u, inCorrelator=%s, inData:\n",
            inNode->onExec.context, inSize, orNullWord(inCorrelator));
  const HandlerScope scope(inNode);
  const TYKO_Error result = inNode->onExec.function(inNode->onExec.context, inData, inSize, inCorrelator);
  HUX_TRACE(TREE, "TYKO_Tree_ExecuteFunc returned 0x%x\n", result);
  return result;
}

OwnedText TREE_HUX_getExternalNodeURIDup() {
  const TREE_Context* context = TREE_Context_get();
  return TREE_getNodeFullPathDup(context != nullptr ? context->currentNode : nullptr);
}

TYKO_Error TREE_HUX_registerExecute(const char* inPath, TYKO_Tree_ExecuteFunc inHandler, void* inContext) {
  HUX_TRACE(TREE, "TREE_HUX_registerExecute() %s. func=%p, context=%p\n", inPath, reinterpret_cast<void*>(inHandler),
            inContext);
  TREE_Node* node = TREE_findNode(inPath);
  if (node == nullptr) return TYKO_ERR_NODE_MISSING;
  node->onExec = {inHandler, inContext};
  return TYKO_ERR_OK;
}

TYKO_Error TREE_HUX_registerDelete(const char* inPath, TYKO_Tree_DeleteFunc inHandler, void* inContext) {
  TREE_Node* node = TREE_findNode(inPath);
  if (node == nullptr) return TYKO_ERR_NODE_MISSING;
  node->onDelete = {inHandler, inContext};
  return TYKO_ERR_OK;
}

TYKO_Error TREE_HUX_registerDeleteSubtree(const char* inPath, void* inContext, TYKO_Tree_DeleteFunc inHandler) {
  return TREE_forEachNode(TREE_findNode(inPath), [&](TREE_Node* ioNode) {
    ioNode->onDelete = {inHandler, inContext};
    return TYKO_ERR_OK;
  });
}

TYKO_Error TREE_HUX_registerAdd(const char* inPath, TYKO_Tree_AddFunc inHandler, void* inContext) {
  TREE_Node* node = TREE_findNode(inPath);
  if (node == nullptr) return TYKO_ERR_NODE_MISSING;
  if (TREE_isLeaf(node)) return TYKO_ERR_LEAF_NODE;
  node->onAdd = {inHandler, inContext};
  return TYKO_ERR_OK;
}

TYKO_Error TREE_HUX_registerAddSubtree(const char* inPath, void* inContext, TYKO_Tree_AddFunc inHandler) {
  TYKO_TRY(TREE_HUX_registerAdd(inPath, inHandler, inContext));
  return TREE_forEachNode(TREE_findNode(inPath), [&](TREE_Node* ioNode) {
    if (!TREE_isLeaf(ioNode)) ioNode->onAdd = {inHandler, inContext};
    return TYKO_ERR_OK;
  });
}

TYKO_Error TREE_HUX_registerExternal(const char* inPath, void* inContext, TYKO_Tree_ReadExternalCB inRead,
                                     TYKO_Tree_WriteExternalCB inWrite) {
  TREE_Node* node = TREE_findNode(inPath);
  if (node == nullptr) return TYKO_ERR_NODE_MISSING;
  if (!TREE_isLeaf(node)) return TYKO_ERR_INTERIOR_NODE;
  TREE_registerExternalNode(node, {inContext, inRead, inWrite});
  return TYKO_ERR_OK;
}

TYKO_Error TREE_HUX_registerExternalSubtree(const char* inPath, void* inContext, TYKO_Tree_ReadExternalCB inRead,
                                            TYKO_Tree_WriteExternalCB inWrite) {
  return TREE_forEachNode(TREE_findNode(inPath), [&](TREE_Node* ioNode) {
    if (TREE_isLeaf(ioNode)) TREE_registerExternalNode(ioNode, {inContext, inRead, inWrite});
    return TYKO_ERR_OK;
  });
}

void TREE_dropHandlersInto(Bytes inContexts) {
  const auto isInside = [inContexts](const void* inContext) {
    return reinterpret_cast<uintptr_t>(inContext) - reinterpret_cast<uintptr_t>(inContexts.data()) < inContexts.size();
  };
  TREE_forEachNode(TREE_findNode("."), [&](TREE_Node* ioNode) {
    if (TREE_isExternal(ioNode) && isInside(ioNode->external.context)) TREE_registerExternalNode(ioNode, {});
    if (isInside(ioNode->onAdd.context)) ioNode->onAdd = {};
    if (isInside(ioNode->onDelete.context)) ioNode->onDelete = {};
    return TYKO_ERR_OK;
  });
}

TYKO_Error TREE_HUX_registerAclNotify(TYKO_Tree_AclNotifyFunc inNotify) {
  TREE_Context* context = TREE_Context_get();
  if (context == nullptr) return TYKO_ERR_INVALID_CALL;
  context->aclNotify = inNotify;
  return TYKO_ERR_OK;
}

TYKO_Error TREE_HUX_registerReplaceNotify(TYKO_Tree_ReplaceNotifyFunc inNotify, void* inContext) {
  TREE_Context* context = TREE_Context_get();
  if (context == nullptr) return TYKO_ERR_INVALID_CALL;
  context->replaceNotify = {inNotify, inContext};
  return TYKO_ERR_OK;
}
