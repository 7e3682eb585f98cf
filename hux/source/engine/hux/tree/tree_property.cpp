// Properties, values and ACLs of nodes, and large objects.
#include "tree_internal.h"
#include "tyko_pl_memory.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// Where a node keeps the property, or null when that is not one of its texts.
OwnedText* textOf(TREE_Node* inNode, std::string_view inName) {
  if (inName == TREE_PROPERTY_NAME) return &inNode->name;
  if (inName == TREE_PROPERTY_ACL) return &inNode->acl;
  if (inName == TREE_PROPERTY_TYPE) return &inNode->type;
  if (inName == TREE_PROPERTY_FORMAT && TREE_isLeaf(inNode)) return &inNode->format;
  return nullptr;
}

// A Size has no place in the node, so its digits go to `outDigits`.
TYKO_Error findProperty(TREE_Node* inNode, std::string_view inName, char (&outDigits)[kIU32TextSize],
                        const char** outText) {
  if (const OwnedText* text = textOf(inNode, inName)) {
    *outText = orEmpty(text->get());
  } else if (inName == TREE_PROPERTY_FORMAT) {
    *outText = kInteriorFormat;
  } else if (inName == TREE_PROPERTY_SIZE && TREE_isLeaf(inNode)) {
    uint32_t size = inNode->valueLength;
    if (TREE_isExternal(inNode)) TYKO_TRY(measureExternal(inNode, &size));
    TYKO_PL_IU32toa(size, outDigits, 10);
    *outText = outDigits;
  } else {
    return TYKO_ERR_UNKNOWN_PROPERTY;
  }
  return TYKO_ERR_OK;
}

TYKO_Error copyWhole(const char* inText, char* outBuffer, uint32_t inSize, uint32_t* outLength) {
  const TextWindow window(0, outBuffer, inSize);
  *outLength = TYKO_PL_strlen(inText);
  TYKO_TRY(window.resultFor(*outLength));
  window.offer(0, inText);
  return TYKO_ERR_OK;
}

uint32_t offerChildNames(const TREE_Node* inNode, const TextWindow& inWindow) {
  uint32_t position = 0;
  for (const TREE_Node* child = inNode->firstChild; child != nullptr; child = child->nextSibling) {
    if (child != inNode->firstChild) position = inWindow.offer(position, "/");
    position = inWindow.offer(position, child->name.get());
  }
  return position;
}

bool isSameText(const OwnedText& inOwn, const char* inGiven) {
  return inOwn && inGiven != nullptr ? TYKO_PL_strcmp(inOwn.get(), inGiven) == 0 : inOwn.get() == inGiven;
}

constexpr bool fits(uint32_t inOffset, uint32_t inLength, uint32_t inTotalSize) {
  return inOffset <= inTotalSize && inLength <= inTotalSize - inOffset;
}

// Empties the leaf and gives it a new block. That is zeroed, so that bytes which nobody wrote tell nothing.
TYKO_Error renewBlock(TREE_Node* ioLeaf, uint32_t inSize) {
  if (inSize > ByteBuffer::kMaxSize) return TYKO_ERR_NO_MEMORY;
  Owned<char> block(static_cast<char*>(TYKO_UTL_calloc(inSize)));
  if (!block && inSize != 0) return TYKO_ERR_NO_MEMORY;
  dropValue(ioLeaf);
  ioLeaf->value = std::move(block);
  return TYKO_ERR_OK;
}

void storeBytes(TREE_Node* ioLeaf, uint32_t inOffset, const void* inData, uint32_t inLength) {
  if (inLength != 0) TYKO_PL_memmove(ioLeaf->value.get() + inOffset, inData, inLength);
}

}  // namespace

bool tyko::assignProperty(OwnedText& ioProperty, std::string_view inText) {
  OwnedText copy;
  if (!inText.empty() && inText.front() != '\0') {
    copy = copyText(inText);
    if (!copy) return false;
  }
  ioProperty = std::move(copy);
  return true;
}

void tyko::dropValue(TREE_Node* ioLeaf) {
  ioLeaf->value.reset();
  ioLeaf->valueLength = 0;
  ioLeaf->preparedSize = 0;
}

bool AclNotice::reserve(const TREE_Node* inNode, size_t inAclLength) {
  return TREE_Context_get()->aclNotify == nullptr ||
         texts_.reserve(TREE_calcNodeFullPathSize(inNode) + 1 + inAclLength);
}

TYKO_Error AclNotice::send(const TREE_Node* inNode) {
  const TYKO_Tree_AclNotifyFunc notify = TREE_Context_get()->aclNotify;
  if (notify == nullptr) return TYKO_ERR_OK;
  uint32_t pathLength = TREE_calcNodeFullPathSize(inNode);
  texts_.clear();
  if (!texts_.resize(pathLength + 1) || !texts_.append(orEmpty(inNode->acl.get()))) return TYKO_ERR_NO_MEMORY;
  TREE_getPath(inNode, texts_.chars(), pathLength, &pathLength);
  notify(texts_.c_str(), inNode->acl ? texts_.c_str() + pathLength + 1 : nullptr);
  return TYKO_ERR_OK;
}

TYKO_Error TREE_getProperty(TREE_Node* inNode, std::string_view inName, char* outBuffer, uint32_t inSize,
                            uint32_t* outLength) {
  char digits[kIU32TextSize];
  const char* text = nullptr;
  TYKO_TRY(findProperty(inNode, inName, digits, &text));
  return copyWhole(text, outBuffer, inSize, outLength);
}

TYKO_Error TREE_getPropertyDup(TREE_Node* inNode, std::string_view inName, OwnedText& outCopy) {
  char digits[kIU32TextSize];
  const char* text = nullptr;
  TYKO_TRY(findProperty(inNode, inName, digits, &text));
  return orNoMemory(assignProperty(outCopy, text));
}

TYKO_Error TREE_setProperty(TREE_Node* ioNode, std::string_view inName, const char* inValue, uint32_t inLength) {
  OwnedText* text = textOf(ioNode, inName);
  if (text == nullptr) {
    const bool isKnown = inName == TREE_PROPERTY_FORMAT || (inName == TREE_PROPERTY_SIZE && TREE_isLeaf(ioNode));
    return isKnown ? TYKO_ERR_PROPERTY_NOT_REPLACEABLE : TYKO_ERR_UNKNOWN_PROPERTY;
  }
  const std::string_view value = upToNul({inValue, inValue != nullptr ? inLength : 0});
  if (text == &ioNode->name && value.empty()) return TYKO_ERR_INVALID_INPUT;
  if (text != &ioNode->acl) return orNoMemory(assignProperty(*text, value));

  AclNotice notice;
  if (!notice.reserve(ioNode, value.size()) || !assignProperty(*text, value)) return TYKO_ERR_NO_MEMORY;
  return notice.send(ioNode);
}

const char* TREE_effectiveAcl(const TREE_Node* inNode) {
  for (const TREE_Node* node = inNode; node != nullptr; node = node->parent) {
    if (node->acl) return node->acl.get();
  }
  return nullptr;
}

bool TREE_goesByAcl(const char* inPath, std::string_view inAcl) {
  const TREE_Node* node = TREE_findNode(inPath);
  return node != nullptr && std::string_view(orEmpty(TREE_effectiveAcl(node))) == inAcl;
}

TYKO_Error TREE_getAcl(const TREE_Node* inNode, bool inFromParent, char* outBuffer, uint32_t inSize,
                       uint32_t* outLength) {
  const char* acl = TREE_effectiveAcl(inFromParent ? inNode->parent : inNode);
  return acl != nullptr ? copyWhole(acl, outBuffer, inSize, outLength) : TYKO_ERR_PARENT_MISSING;
}

TYKO_Error TREE_getValue(TREE_Node* inNode, uint32_t inOffset, void* outBuffer, uint32_t inSize, uint32_t* outLength) {
  const TextWindow window(inOffset, outBuffer, inSize);
  if (TREE_isExternal(inNode)) {
    TYKO_TRY(readExternal(inNode, inOffset, outBuffer, outBuffer != nullptr ? inSize : 0, outLength));
  } else {
    *outLength = TREE_isLeaf(inNode) ? window.offer(0, plainValue(inNode)) : offerChildNames(inNode, window);
  }
  return window.resultFor(*outLength);
}

TYKO_Error TREE_readValue(TREE_Node* inNode, ByteBuffer& outValue) {
  const TREE_NodeWatch node(inNode);
  uint32_t length = 0;
  TYKO_Error result = TREE_getValue(inNode, 0, nullptr, 0, &length);
  if (result == TYKO_ERR_BUFFER_OVERFLOW && node.get() != nullptr) {
    if (!outValue.resize(length)) return TYKO_ERR_NO_MEMORY;
    result = TREE_getValue(inNode, 0, outValue.data(), outValue.size(), &length);
  }
  if (node.get() == nullptr) return TYKO_ERR_NODE_MISSING;
  TYKO_TRY(result);
  return orNoMemory(outValue.resize(length));
}

TYKO_Error TREE_setValue(TREE_Node* ioLeaf, uint32_t inOffset, const void* inData, uint32_t inLength,
                         uint32_t inTotalSize) {
  if (!TREE_isLeaf(ioLeaf)) return TYKO_ERR_INTERIOR_NODE;
  if (!fits(inOffset, inLength, inTotalSize)) return TYKO_ERR_INVALID_CALL;
  if (TREE_isExternal(ioLeaf)) return writeExternal(ioLeaf, inOffset, inData, inLength, inTotalSize);

  if (ioLeaf->valueLength != inTotalSize || ioLeaf->preparedSize != 0) {
    TYKO_TRY(renewBlock(ioLeaf, inTotalSize));
    ioLeaf->valueLength = inTotalSize;
  }
  storeBytes(ioLeaf, inOffset, inData, inLength);
  return TYKO_ERR_OK;
}

TYKO_Error TREE_loPrepare(TREE_Node* ioNode, const char* inType, const char* inFormat, uint32_t inTotalSize) {
  if (!TREE_isLeaf(ioNode)) return TYKO_ERR_INTERIOR_NODE;
  if (!isSameText(ioNode->type, inType) || !isSameText(ioNode->format, inFormat)) return TYKO_ERR_NO_DIRECT_STORAGE;
  if (TREE_isExternal(ioNode)) return announceExternal(ioNode, inTotalSize);
  if (ioNode->valueLength != 0) return TYKO_ERR_NO_DIRECT_STORAGE;

  TYKO_TRY(renewBlock(ioNode, inTotalSize));
  ioNode->preparedSize = inTotalSize;
  return TYKO_ERR_OK;
}

TYKO_Error TREE_loStore(TREE_Node* ioNode, uint32_t inOffset, const void* inData, uint32_t inLength,
                        uint32_t inTotalSize) {
  if (!TREE_isLeaf(ioNode) || !fits(inOffset, inLength, inTotalSize)) return TYKO_ERR_INVALID_CALL;
  if (TREE_isExternal(ioNode)) {
    return inLength != 0 ? writeExternal(ioNode, inOffset, inData, inLength, inTotalSize) : TYKO_ERR_OK;
  }
  // A server may send every byte first, and then close the object with an empty chunk.
  if (inOffset == inTotalSize && ioNode->valueLength == inTotalSize) return TYKO_ERR_OK;
  if (ioNode->preparedSize == 0 || ioNode->preparedSize < inTotalSize) return TYKO_ERR_INVALID_CALL;

  storeBytes(ioNode, inOffset, inData, inLength);
  if (inOffset + inLength == inTotalSize) {
    // The block may be larger: base64 text is announced by its own length.
    ioNode->valueLength = inTotalSize;
    ioNode->preparedSize = 0;
  }
  return TYKO_ERR_OK;
}

void TREE_loAbort(TREE_Node* ioNode) {
  if (TREE_isExternal(ioNode)) {
    announceExternal(ioNode, 0);
  } else if (ioNode->preparedSize != 0) {
    dropValue(ioNode);
  }
}
