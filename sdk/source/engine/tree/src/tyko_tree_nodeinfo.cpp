// The descriptors of a management object's nodes.
#include "tyko/tree_handlers.h"
#include "tyko_utl_error.h"
#include "tyko_utl_owned.h"

using namespace tyko;

namespace {

TYKO_Error fill(const TYKO_Tree_NodeInfo& inFields, const char* inName, TYKO_Tree_NodeInfo* outNode) {
  OwnedText name;
  const bool isCopied = assignText(name, inName);
  *outNode = inFields;
  outNode->name = name.release();
  return orNoMemory(isCopied);
}

}  // namespace

TYKO_Error TYKO_Tree_fillLeafNode(TYKO_Tree_NodeFunc inGet, TYKO_Tree_NodeFunc inReplace, TYKO_Tree_NodeFunc inDelete,
                                  const char* inName, uint32_t inValueKind, void* inContext,
                                  TYKO_Tree_NodeInfo* outNode) {
  return fill({nullptr, true, inValueKind, inGet, inReplace, nullptr, inDelete, inContext}, inName, outNode);
}

TYKO_Error TYKO_Tree_fillInteriorNode(TYKO_Tree_NodeFunc inAdd, TYKO_Tree_NodeFunc inDelete, const char* inName,
                                      void* inContext, TYKO_Tree_NodeInfo* outNode) {
  return fill({nullptr, false, TYKO_TREE_VALUE_TEXT, nullptr, nullptr, inAdd, inDelete, inContext}, inName, outNode);
}

TYKO_Error TYKO_Tree_copyNodesArray(const TYKO_Tree_NodeInfo* inNodes, uint32_t inCount, TYKO_Tree_NodeInfo* outNodes) {
  for (uint32_t i = 0; i < inCount; ++i) {
    if (fill(inNodes[i], inNodes[i].name, &outNodes[i]) == TYKO_ERR_OK) continue;
    while (i > 0) TYKO_PL_free(std::exchange(outNodes[--i].name, nullptr));
    return TYKO_ERR_NO_MEMORY;
  }
  return TYKO_ERR_OK;
}

TYKO_Tree_NodeInfo* TYKO_Tree_createLeafNode(TYKO_Tree_NodeFunc inGet, TYKO_Tree_NodeFunc inReplace,
                                             TYKO_Tree_NodeFunc inDelete, const char* inName, uint32_t inValueKind,
                                             void* inContext) {
  if (inGet == nullptr && inReplace == nullptr && inDelete == nullptr) return nullptr;
  Owned<TYKO_Tree_NodeInfo> node = make<TYKO_Tree_NodeInfo>();
  const bool isFilled = node && TYKO_Tree_fillLeafNode(inGet, inReplace, inDelete, inName, inValueKind, inContext,
                                                       node.get()) == TYKO_ERR_OK;
  return isFilled ? node.release() : nullptr;
}

TYKO_Tree_NodeInfo* TYKO_Tree_createInteriorNode(TYKO_Tree_NodeFunc inAdd, TYKO_Tree_NodeFunc inDelete,
                                                 const char* inName, void* inContext) {
  if (inAdd == nullptr && inDelete == nullptr) return nullptr;
  Owned<TYKO_Tree_NodeInfo> node = make<TYKO_Tree_NodeInfo>();
  const bool isFilled =
      node && TYKO_Tree_fillInteriorNode(inAdd, inDelete, inName, inContext, node.get()) == TYKO_ERR_OK;
  return isFilled ? node.release() : nullptr;
}
