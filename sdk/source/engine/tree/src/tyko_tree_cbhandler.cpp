// Turns the tree's handler calls into calls of a management object's own functions.
#include "tman.h"
#include "tree_internal.h"
#include "tyko/tree_handlers.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

using Parameters = std::span<const char* const>;

void destroyBase(TYKO_Tree_BaseCbObj* inObject) { TYKO_Tree_BaseCbObj_destroyInstance(&inObject); }

// The leaves or the interior nodes of an instance: the owner in their handlers' contexts.
struct NodeGroup {
  const TYKO_Tree_CbHandler* instance = nullptr;
  Vector<TYKO_Tree_NodeInfo*> nodes;
  Vector<OwnedText> ownedUris;
  Vector<const char*> uris;  // the same, as the base object takes them
  OwnedBy<TYKO_Tree_BaseCbObj, destroyBase> base;
  bool isRegistered = false;
};

}  // namespace

struct TYKO_Tree_CbHandler {
  Vector<OwnedText> parameters;
  TYKO_Tree_FormatResolver resolver = nullptr;
  void* resolverContext = nullptr;
  NodeGroup leaves;
  NodeGroup interiors;
};

namespace {

// The node that a handler was called for.
class ServedNode {
 public:
  explicit ServedNode(const void* inContext)
      : group_(*static_cast<const NodeGroup*>(TYKO_Tree_BaseCbObj_getInstanceFromContext(inContext))),
        info_(*group_.nodes[TYKO_Tree_BaseCbObj_getIndexFromContext(inContext)]) {}

  TYKO_Tree_NodeInfo& info() const { return info_; }
  const TYKO_Tree_CbHandler& instance() const { return *group_.instance; }
  bool isCallable() const { return instance().parameters.size() <= TYKO_TREE_MAX_PATH_PARAMETERS; }

  // The arguments' types must be exactly those that tyko/tree_handlers.h promises.
  template <typename... Arguments>
  TYKO_Error call(TYKO_Tree_NodeFunc inFunction, Arguments... inArguments) const {
    const auto with = [&](auto... inPath) {
      using Function = TYKO_Error (*)(void*, decltype(inPath)..., Arguments...);
      return reinterpret_cast<Function>(inFunction)(info_.context, inPath..., inArguments...);
    };
    switch (instance().parameters.size()) {
      case 0:
        return with();
      case 1:
        return with(parameter(0));
      case 2:
        return with(parameter(0), parameter(1));
      case 3:
        return with(parameter(0), parameter(1), parameter(2));
      default:
        return TYKO_ERR_INVALID_CALL;
    }
  }

 private:
  const char* parameter(size_t inIndex) const { return instance().parameters[inIndex].get(); }

  const NodeGroup& group_;
  TYKO_Tree_NodeInfo& info_;
};

std::optional<uint32_t> parseValue(uint32_t inKind, std::string_view inText) {
  constexpr size_t kMaxLength = 255;
  if (inText.empty() || inText.size() > kMaxLength) return std::nullopt;
  if (inKind == TYKO_TREE_VALUE_NUMBER) return parseNumber(inText);
  if (startsWithIgnoreCase("true", inText)) return 1;
  if (startsWithIgnoreCase("false", inText)) return 0;
  return std::nullopt;
}

uint32_t kindOfFormat(std::string_view inFormat) {
  if (inFormat == "int") return TYKO_TREE_VALUE_NUMBER;
  return inFormat == "bool" ? TYKO_TREE_VALUE_BOOLEAN : TYKO_TREE_VALUE_TEXT;
}

TYKO_Error replaceAs(uint32_t inKind, const ServedNode& inNode, uint32_t inOffset, const void* inData,
                     uint32_t inLength, uint32_t inTotalSize) {
  const char* text = static_cast<const char*>(inData);
  if (inKind == TYKO_TREE_VALUE_TEXT) return inNode.call(inNode.info().replace, text, inLength, inOffset, inTotalSize);
  if (inKind > TYKO_TREE_VALUE_TEXT) return TYKO_ERR_OK;
  const std::optional<uint32_t> value = parseValue(inKind, {text, inLength});
  return value ? inNode.call(inNode.info().replace, *value) : TYKO_ERR_INVALID_INPUT;
}

TYKO_Error TYKO_Tree_CbHandler_get(void* inContext, uint32_t inOffset, void* outBuffer, uint32_t inSize,
                                   uint32_t* outLength) {
  const ServedNode node(inContext);
  const TYKO_Tree_NodeInfo& info = node.info();
  if (info.get == nullptr) {
    TYKO_LOG(CORE, ERROR, "TYKO_Tree_CbHandler_get: get function for node %s not registered\n", orNullWord(info.name));
    return TYKO_ERR_UNSPECIFIED;
  }
  const uint32_t kind = info.valueKind;
  if (kind == TYKO_TREE_VALUE_TEXT) {
    return node.call(info.get, static_cast<char*>(outBuffer), inSize, inOffset, outLength);
  }
  if (kind > TYKO_TREE_VALUE_TEXT) return TYKO_ERR_OK;

  uint32_t value = 0;
  TYKO_TRY(handlerOutcome(node.call(info.get, &value)));
  const DecimalText number(value);
  const char* boolean = value != 0 ? "true" : "false";
  const char* text = kind == TYKO_TREE_VALUE_NUMBER ? number.c_str() : boolean;
  *outLength = TYKO_PL_strlen(text);
  if (*outLength <= inSize) TYKO_PL_memcpy(outBuffer, text, *outLength);
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Tree_CbHandler_replace(void* inContext, uint32_t inOffset, const void* inData, uint32_t inLength,
                                       uint32_t inTotalSize) {
  const ServedNode node(inContext);
  if (node.info().replace == nullptr) {
    TYKO_LOG(CORE, ERROR, "TYKO_Tree_CbHandler_replace: replace function for node %s not registered\n",
             orNullWord(node.info().name));
    return TYKO_ERR_UNSPECIFIED;
  }
  return replaceAs(node.info().valueKind, node, inOffset, inData, inLength, inTotalSize);
}

TYKO_Error TYKO_Tree_CbObj_add(const ServedNode& inNode, const char* inChildName) {
  if (inNode.info().add == nullptr) {
    TYKO_LOG(CORE, ERROR, "TYKO_Tree_CbObj_add: add function not registered\n");
    return TYKO_ERR_OK;
  }
  return inNode.isCallable() ? inNode.call(inNode.info().add, inChildName) : TYKO_ERR_OK;
}

TYKO_Error TYKO_Tree_CbHandler_add(void* inContext, const void* inData, uint32_t inOffset, uint32_t inLength,
                                   uint32_t inTotalSize, const char* inFormat, const char* inPath, uint8_t*, uint32_t) {
  const ServedNode node(inContext);
  const std::string_view format = orEmpty(inFormat);
  uint32_t kind = TYKO_TREE_VALUE_TEXT;
  if (node.instance().resolver != nullptr) {
    node.info().replace = node.instance().resolver(node.instance().resolverContext, inFormat, inPath);
    kind = kindOfFormat(format);
  }
  if (format == kInteriorFormat) TYKO_TRY(TYKO_Tree_CbObj_add(node, TMAN_nodeName(inPath)));
  if (inLength == 0 || node.info().replace == nullptr) return TYKO_ERR_OK;
  return replaceAs(kind, node, inOffset, inData, inLength, inTotalSize);
}

TYKO_Error TYKO_Tree_CbHandler_delete(void* inContext, const char*) {
  const ServedNode node(inContext);
  if (node.info().del != nullptr) return node.call(node.info().del);
  TYKO_LOG(CORE, ERROR, "TYKO_Tree_CbObj_delete: delete function not registered\n");
  return TYKO_ERR_INVALID_CALL;
}

TYKO_Error TYKO_Tree_CbObj_createConcretePath(Parameters inParameters, const char* inUriTemplate, ByteBuffer& outPath) {
  if (inUriTemplate == nullptr) return TYKO_ERR_INVALID_INPUT;
  ByteReader pieces(inUriTemplate);
  for (const char* parameter : inParameters) {
    std::string_view piece;
    if (parameter == nullptr || !pieces.takeUntil("/<x>", &piece)) return TYKO_ERR_INVALID_INPUT;
    if (!outPath.appendAll({piece, "/", parameter})) return TYKO_ERR_NO_MEMORY;
  }
  return orNoMemory(outPath.append(pieces.restText()));
}

bool copyParameters(Parameters inParameters, Vector<OwnedText>& outCopies) {
  return std::all_of(inParameters.begin(), inParameters.end(), [&outCopies](const char* inParameter) {
    OwnedText copy = copyText(inParameter);
    return copy && outCopies.push(std::move(copy));
  });
}

bool TYKO_Tree_CbObj_prepareUriTable(const char* inBase, std::span<TYKO_Tree_NodeInfo> inNodes,
                                     TYKO_Tree_CbHandler& ioInstance) {
  for (TYKO_Tree_NodeInfo& node : inNodes) {
    NodeGroup& group = node.isLeaf != 0 ? ioInstance.leaves : ioInstance.interiors;
    OwnedText uri(TYKO_PL_strjoin("/", inBase, node.name, nullptr));
    if (!uri || !group.nodes.push(&node) || !group.uris.push(uri.get()) || !group.ownedUris.push(std::move(uri))) {
      return false;
    }
  }
  return true;
}

// Only a lack of memory counts as a failure: the nodes that exist are served whatever happens to the others.
bool serve(const TYKO_Tree_CbHandler& inInstance, NodeGroup& ioGroup, TYKO_Tree_ReadExternalCB inRead,
           TYKO_Tree_WriteExternalCB inWrite, TYKO_Tree_AddFunc inAdd) {
  ioGroup.instance = &inInstance;
  ioGroup.base.reset(TYKO_Tree_BaseCbObj_createInstance());
  ioGroup.isRegistered =
      ioGroup.base && TYKO_Tree_BaseCbObj_registerAll(ioGroup.base.get(), &ioGroup, inRead, inWrite, inAdd,
                                                      TYKO_Tree_CbHandler_delete, ioGroup.uris.begin(),
                                                      static_cast<uint32_t>(ioGroup.uris.size())) != TYKO_ERR_NO_MEMORY;
  return ioGroup.isRegistered;
}

void destroyInstance(TYKO_Tree_CbHandler* inInstance) {
  for (NodeGroup* group : {&inInstance->leaves, &inInstance->interiors}) {
    if (!group->isRegistered) continue;
    TYKO_Tree_BaseCbObj_unregisterAll(group->base.get(), group->uris.begin(),
                                      static_cast<uint32_t>(group->uris.size()));
  }
  destroy(inInstance);
}

}  // namespace

TYKO_Tree_CbHandler* TYKO_Tree_CbHandler_createInstance(const char* const* inParameters, uint32_t inParameterCount,
                                                        const char* inUriTemplate, TYKO_Tree_NodeInfo* ioNodes,
                                                        uint32_t inNodeCount, TYKO_Tree_FormatResolver inResolver,
                                                        void* inResolverContext) {
  const Parameters parameters(inParameters, inParameterCount);
  ByteBuffer base;
  if (TYKO_Tree_CbObj_createConcretePath(parameters, inUriTemplate, base) != TYKO_ERR_OK) return nullptr;
  OwnedBy<TYKO_Tree_CbHandler, destroyInstance> instance(make<TYKO_Tree_CbHandler>().release());
  if (!instance) return nullptr;
  instance->resolver = inResolver;
  instance->resolverContext = inResolverContext;

  // The leaves come last: serving them drops their stored values, which a later failure could not bring back.
  const bool isServing =
      copyParameters(parameters, instance->parameters) &&
      TYKO_Tree_CbObj_prepareUriTable(base.c_str(), {ioNodes, inNodeCount}, *instance) &&
      serve(*instance, instance->interiors, nullptr, nullptr, TYKO_Tree_CbHandler_add) &&
      serve(*instance, instance->leaves, TYKO_Tree_CbHandler_get, TYKO_Tree_CbHandler_replace, nullptr);
  return isServing ? instance.release() : nullptr;
}

void TYKO_Tree_CbHandler_destroyInstance(TYKO_Tree_CbHandler** ioInstance) {
  if (ioInstance != nullptr && *ioInstance != nullptr) destroyInstance(std::exchange(*ioInstance, nullptr));
}

TYKO_Error TYKO_Tree_CbObj_getListItems(const char* const* inParameters, uint32_t inParameterCount,
                                        const char* inUriTemplate, char** outItems) {
  ByteBuffer path;
  TYKO_TRY(TYKO_Tree_CbObj_createConcretePath({inParameters, inParameterCount}, inUriTemplate, path));
  TYKO_Error result = TYKO_ERR_OK;
  *outItems = TYKO_Tree_getStringValueDup(path.c_str(), &result);
  return result;
}
