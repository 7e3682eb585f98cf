// The public tree API: each call checks its arguments, takes the engine mutex and acts as the application.
#include "tman.h"
#include "tyko/tree.h"
#include "tyko_core_mutex.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

constexpr const char* kNoProgram = nullptr;

// Refused before the lock is taken, like a null path.
bool isPath(const char* inPath) { return inPath != nullptr && TREE_isWellFormedPath(inPath); }

constexpr bool isData(const void* inData, uint32_t inLength) { return inData != nullptr || inLength == 0; }

// Runs an operation of the tree on valid arguments.
template <typename Operation, typename... Arguments>
TYKO_Error locked(bool inIsValid, Operation inOperation, Arguments... inArguments) {
  if (!inIsValid) return TYKO_ERR_INVALID_INPUT;
  const LockGuard guard(TYKO_CORE_Mutex_get());
  return inOperation(inArguments...);
}

TYKO_Error joinPath(const char* inParentPath, const char* inName, OwnedText& outPath) {
  if (inParentPath == nullptr || inName == nullptr) return TYKO_ERR_INVALID_INPUT;
  outPath.reset(TYKO_PL_strjoin("/", inParentPath, inName, nullptr));
  return orNoMemory(outPath != nullptr);
}

TYKO_Error replaceKeepingType(const char* inPath, const char* inFormat, const void* inData, uint32_t inLength) {
  constexpr uint32_t kMaxTypeLength = 254;
  char type[kMaxTypeLength + 1] = {};
  uint32_t typeLength = 0;
  TYKO_TRY(TMAN_HUX_getProperty(kNoProgram, inPath, TREE_PROPERTY_TYPE.data(), type, kMaxTypeLength, &typeLength));
  return TMAN_HUX_replaceValue(kNoProgram, inPath, typeLength != 0 ? type : nullptr, inFormat, inData, inLength);
}

TYKO_Error replaceText(const char* inPath, const char* inFormat, const char* inText) {
  return locked(isPath(inPath), replaceKeepingType, inPath, inFormat, inText, TYKO_PL_strlen(inText));
}

// Reads the sign and the leading digits; whatever follows them is ignored.
TYKO_Error getNumber(const char* inPath, int64_t inLowest, int64_t inHighest, int64_t* outValue) {
  char text[sizeof("-2147483648") - 1];
  uint32_t length = sizeof(text);
  TYKO_TRY(TYKO_Tree_getStringValue(inPath, text, &length));
  if (length == 0) return TYKO_ERR_LEAF_NODE;

  ByteReader number(std::string_view(text, length));
  const bool isNegative = number.consume('-');
  const std::string_view digits = number.takeWhile(isDigit);
  const std::optional<uint32_t> magnitude = digits.empty() ? 0 : parseNumber(digits);
  if (!magnitude) return TYKO_ERR_LEAF_NODE;
  *outValue = isNegative ? -int64_t{*magnitude} : int64_t{*magnitude};
  return *outValue >= inLowest && *outValue <= inHighest ? TYKO_ERR_OK : TYKO_ERR_LEAF_NODE;
}

TYKO_Error getEffectiveAcl(const char* inPath, char* outBuffer, uint32_t* ioLength) {
  const TREE_Node* node = TREE_findNode(inPath);
  if (node == nullptr) return TYKO_ERR_NODE_MISSING;
  const TYKO_Error result = TREE_getAcl(node, false, outBuffer, *ioLength, ioLength);
  if (result != TYKO_ERR_PARENT_MISSING) return result;
  *ioLength = 0;
  return node->parent != nullptr ? TYKO_ERR_OK : TYKO_ERR_NODE_MISSING;
}

TYKO_Error getDynamicMode(const char* inPath, HUX_TREE_NODE_DYNAMIC_MODE* outMode) {
  const TREE_Node* node = TREE_findNode(inPath);
  if (node == nullptr) return TYKO_ERR_NODE_MISSING;
  *outMode = static_cast<HUX_TREE_NODE_DYNAMIC_MODE>(node->dynamicMode);
  return TYKO_ERR_OK;
}

}  // namespace

TYKO_Error TYKO_Tree_addLeafNode(const char* inPath, const char* inFormat, const char* inType, const void* inData,
                                 uint32_t inLength) {
  return locked(isPath(inPath) && isData(inData, inLength), TMAN_HUX_addLeaf, kNoProgram, inPath, inType, inFormat,
                inData, inLength);
}

TYKO_Error TYKO_Tree_addChildLeafNode(const char* inParentPath, const char* inName, const char* inFormat,
                                      const char* inType, const void* inData, uint32_t inLength) {
  OwnedText path;
  TYKO_TRY(joinPath(inParentPath, inName, path));
  return TYKO_Tree_addLeafNode(path.get(), inFormat, inType, inData, inLength);
}

TYKO_Error TYKO_Tree_addInteriorNode(const char* inPath, const char* inType) {
  return locked(isPath(inPath), TMAN_HUX_addInterior, kNoProgram, inPath, inType);
}

TYKO_Error TYKO_Tree_addInteriorChildNode(const char* inParentPath, const char* inName, const char* inType) {
  OwnedText path;
  TYKO_TRY(joinPath(inParentPath, inName, path));
  return TYKO_Tree_addInteriorNode(path.get(), inType);
}

TYKO_Error TYKO_Tree_deleteNode(const char* inPath) {
  return locked(isPath(inPath), TMAN_HUX_deleteNode, kNoProgram, inPath);
}

bool TYKO_Tree_nodeExists(const char* inPath) {
  if (!isPath(inPath)) return false;
  const LockGuard guard(TYKO_CORE_Mutex_get());
  return HUX_TREE_findNode(inPath);
}

TYKO_Error TYKO_Tree_getBinValue(const char* inPath, void* outBuffer, uint32_t* ioLength) {
  if (ioLength == nullptr) return TYKO_ERR_INVALID_INPUT;
  return locked(isPath(inPath), TMAN_HUX_getValue, kNoProgram, inPath, outBuffer, *ioLength, ioLength);
}

TYKO_Error TYKO_Tree_getStringValue(const char* inPath, char* outBuffer, uint32_t* ioLength) {
  return TYKO_Tree_getBinValue(inPath, outBuffer, ioLength);
}

char* TYKO_Tree_getStringValueDup(const char* inPath, TYKO_Error* outResult) {
  ByteBuffer value;
  const TYKO_Error result = locked(isPath(inPath), [&] { return TMAN_readValue(TMAN_APPLICATION, inPath, value); });
  if (outResult != nullptr) *outResult = result;
  return result == TYKO_ERR_OK && !value.empty() ? value.release().release() : nullptr;
}

TYKO_Error TYKO_Tree_getUintValue(const char* inPath, uint32_t* outValue) {
  if (outValue == nullptr) return TYKO_ERR_INVALID_INPUT;
  int64_t value = 0;
  TYKO_TRY(getNumber(inPath, 0, UINT32_MAX, &value));
  *outValue = static_cast<uint32_t>(value);
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Tree_getIntValue(const char* inPath, int32_t* outValue) {
  if (outValue == nullptr) return TYKO_ERR_INVALID_INPUT;
  int64_t value = 0;
  TYKO_TRY(getNumber(inPath, INT32_MIN, INT32_MAX, &value));
  *outValue = static_cast<int32_t>(value);
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Tree_getBoolValue(const char* inPath, bool* outValue) {
  if (outValue == nullptr) return TYKO_ERR_INVALID_INPUT;
  char text[sizeof("false")];
  uint32_t length = sizeof(text);
  TYKO_TRY(TYKO_Tree_getStringValue(inPath, text, &length));
  const bool isTrue = equalsIgnoreCase({text, length}, "true");
  if (!isTrue && !equalsIgnoreCase({text, length}, "false")) return TYKO_ERR_LEAF_NODE;
  *outValue = isTrue;
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_Tree_replaceStringValue(const char* inPath, const char* inText) {
  return replaceText(inPath, "chr", orEmpty(inText));
}

TYKO_Error TYKO_Tree_replaceBinValue(const char* inPath, const void* inData, uint32_t inLength) {
  return locked(isPath(inPath) && isData(inData, inLength), replaceKeepingType, inPath, "bin", inData, inLength);
}

TYKO_Error TYKO_Tree_replaceUintValue(const char* inPath, uint32_t inValue) {
  return replaceText(inPath, "int", DecimalText(inValue).c_str());
}

TYKO_Error TYKO_Tree_replaceIntValue(const char* inPath, int32_t inValue) {
  char text[sizeof("-2147483648")];
  TYKO_PL_snprintf(text, sizeof(text), "%d", inValue);
  return replaceText(inPath, "int", text);
}

TYKO_Error TYKO_Tree_replaceBoolValue(const char* inPath, bool inValue) {
  return replaceText(inPath, "bool", inValue ? "true" : "false");
}

TYKO_Error TYKO_Tree_getProperty(const char* inPath, const char* inName, char* outBuffer, uint32_t* ioLength) {
  if (ioLength == nullptr) return TYKO_ERR_INVALID_INPUT;
  return locked(isPath(inPath) && inName != nullptr, TMAN_HUX_getProperty, kNoProgram, inPath, inName, outBuffer,
                *ioLength, ioLength);
}

TYKO_Error TYKO_Tree_replaceProperty(const char* inPath, const char* inName, const char* inValue, uint32_t inLength) {
  return locked(isPath(inPath) && inName != nullptr && isData(inValue, inLength), TMAN_HUX_replaceProperty, kNoProgram,
                inPath, inName, inValue, inLength);
}

TYKO_Error TYKO_Tree_getACL(const char* inPath, char* outBuffer, uint32_t* ioLength) {
  return locked(isPath(inPath) && ioLength != nullptr, getEffectiveAcl, inPath, outBuffer, ioLength);
}

TYKO_Error TYKO_Tree_replaceACL(const char* inPath, const char* inAcl) {
  if (inAcl == nullptr) return TYKO_ERR_INVALID_INPUT;
  return TYKO_Tree_replaceProperty(inPath, TREE_PROPERTY_ACL.data(), inAcl, TYKO_PL_strlen(inAcl));
}

TYKO_Error TYKO_Tree_registerExternalStorage(const char* inPath, TYKO_Tree_ReadExternalCB inRead,
                                             TYKO_Tree_WriteExternalCB inWrite, void* inContext) {
  return locked(isPath(inPath), TREE_HUX_registerExternal, inPath, inContext, inRead, inWrite);
}

TYKO_Error TYKO_Tree_registerExternalStorageSubtree(const char* inPath, TYKO_Tree_ReadExternalCB inRead,
                                                    TYKO_Tree_WriteExternalCB inWrite, void* inContext) {
  return locked(isPath(inPath), TREE_HUX_registerExternalSubtree, inPath, inContext, inRead, inWrite);
}

TYKO_Error TYKO_Tree_registerExecute(const char* inPath, TYKO_Tree_ExecuteFunc inHandler, void* inContext) {
  return locked(isPath(inPath), TREE_HUX_registerExecute, inPath, inHandler, inContext);
}

TYKO_Error TYKO_Tree_registerDelete(const char* inPath, TYKO_Tree_DeleteFunc inHandler, void* inContext) {
  return locked(isPath(inPath), TREE_HUX_registerDelete, inPath, inHandler, inContext);
}

TYKO_Error TYKO_Tree_registerDeleteSubtree(const char* inPath, TYKO_Tree_DeleteFunc inHandler, void* inContext) {
  return locked(isPath(inPath), TREE_HUX_registerDeleteSubtree, inPath, inContext, inHandler);
}

TYKO_Error TYKO_Tree_registerAdd(const char* inPath, TYKO_Tree_AddFunc inHandler, void* inContext) {
  return locked(isPath(inPath), TREE_HUX_registerAdd, inPath, inHandler, inContext);
}

TYKO_Error TYKO_Tree_registerAddSubtree(const char* inPath, TYKO_Tree_AddFunc inHandler, void* inContext) {
  return locked(isPath(inPath), TREE_HUX_registerAddSubtree, inPath, inContext, inHandler);
}

TYKO_Error TYKO_Tree_registerAclNotify(TYKO_Tree_AclNotifyFunc inNotify) {
  return locked(true, TREE_HUX_registerAclNotify, inNotify);
}

TYKO_Error TYKO_Tree_registerReplaceNotify(TYKO_Tree_ReplaceNotifyFunc inNotify, void* inContext) {
  return locked(true, TREE_HUX_registerReplaceNotify, inNotify, inContext);
}

char* TYKO_Tree_getExternalNodeURIDup() {
  const LockGuard guard(TYKO_CORE_Mutex_get());
  return TREE_HUX_getExternalNodeURIDup().release();
}

TYKO_Error HUX_TREE_getNodeDynamicMode(const char* inPath, HUX_TREE_NODE_DYNAMIC_MODE* outMode) {
  return locked(isPath(inPath) && outMode != nullptr, getDynamicMode, inPath, outMode);
}

TYKO_Error HUX_TREE_setNodeDynamicMode(const char* inPath, HUX_TREE_NODE_DYNAMIC_MODE inMode) {
  return locked(isPath(inPath), TREE_setDynamicMode, inPath, inMode);
}

TYKO_Error TYKO_Tree_writeToPersistentStorage() { return locked(true, TREE_write); }
