/*
 * Implements the fixture the tree tests share: helpers that build and read a tree, and handlers
 * that record how the engine calls them. The helpers turn results into strings, with a failure as
 * text, so a test can compare either in one line. The handlers pass a description of their call to
 * called, which stores it, runs a pending action and gives back the result the test has chosen.
 * They are static functions without access to a fixture object, so that state is static too.
 */
#include "tree_fixture.h"

#include "tree_file.h"

namespace tyko::test {
namespace {

// Null data and empty data stay distinct, as null and ''. The explicit length keeps NUL bytes.
std::string shown(const void* inData, uint32_t inLength) {
  return inData != nullptr ? "'" + std::string(static_cast<const char*>(inData), inLength) + "'" : "null";
}

// For example, the last 4 bytes of a 10-byte value give 'ghij' at 6 of 10.
std::string shownPiece(uint32_t inOffset, const void* inData, uint32_t inLength, uint32_t inTotal) {
  return shown(inData, inLength) + " at " + std::to_string(inOffset) + " of " + std::to_string(inTotal);
}

}  // namespace

std::string failure(TYKO_Error inCode) { return "failed with " + std::to_string(inCode); }

TreeTest::TreeTest() {
  // Static members outlive a test, so each one is set back here before the engine starts, or a
  // leftover action or error would reach the next test.
  calls.clear();
  duringCall = nullptr;
  handlerResult = TYKO_ERR_OK;
  externalValue = "outside";
  newAccessTypes = TYKO_TREE_ACCESS_DEFAULT;
  start();
}

TYKO_Error TreeTest::load(const std::string& inFile) {
  setStoredItem(TYKO_STORAGE_TYPE_TREE, inFile);
  return TREE_read();
}

void TreeTest::addLeaf(const std::string& inPath, const std::string& inValue, const char* inType) {
  // A failed ASSERT leaves only this helper, and the test goes on. The macro also needs a function
  // that returns void.
  ASSERT_EQ(TYKO_Tree_addLeafNode(inPath.c_str(), "chr", inType, inValue.data(), inValue.size()), TYKO_ERR_OK)
      << inPath;
}

void TreeTest::addNode(const std::string& inPath, const char* inAcl) {
  ASSERT_EQ(TYKO_Tree_addInteriorNode(inPath.c_str(), nullptr), TYKO_ERR_OK) << inPath;
  if (inAcl == nullptr) return;
  ASSERT_EQ(TYKO_Tree_replaceACL(inPath.c_str(), inAcl), TYKO_ERR_OK);
}

void TreeTest::storeAcl(const char* inPath, const char* inAcl) {
  // Sets the property on the node itself instead of going through TYKO_Tree_replaceACL as addNode
  // does.
  TREE_Node* node = TREE_findNode(inPath);
  ASSERT_NE(node, nullptr) << inPath;
  ASSERT_EQ(TREE_setProperty(node, TREE_PROPERTY_ACL, inAcl, TYKO_PL_strlen(inAcl)), TYKO_ERR_OK);
}

void TreeTest::addExternal(const char* inPath) {
  // The stored text differs from externalValue, so a result shows which of the two was read.
  addLeaf(inPath, "dropped");
  ASSERT_EQ(TYKO_Tree_registerExternalStorage(inPath, onRead, onWrite, nullptr), TYKO_ERR_OK);
}

std::string TreeTest::property(const char* inPath, const char* inName) {
  char text[300];
  // Goes in as the room available and comes back as the length of the text. A property over 300
  // bytes would be reported as a failure.
  uint32_t length = sizeof(text);
  const TYKO_Error result = TYKO_Tree_getProperty(inPath, inName, text, &length);
  return result == TYKO_ERR_OK ? std::string(text, length) : failure(result);
}

std::string TreeTest::value(const std::string& inPath, const char* inRequester) {
  ByteBuffer bytes;
  const TYKO_Error result = TMAN_readValue(inRequester, inPath.c_str(), bytes);
  return result == TYKO_ERR_OK ? std::string(bytes.view()) : failure(result);
}

TYKO_Error TreeTest::replace(const char* inRequester, const char* inPath, const std::string& inValue,
                             const char* inFormat, const char* inType) {
  // The engine takes the type before the format, the reverse of this helper's order. Both are
  // plain strings, so the compiler would not notice a swap.
  return TMAN_replaceValue(inRequester, inPath, inType, inFormat, inValue.data(), inValue.size());
}

TYKO_Error TreeTest::setProperty(const char* inRequester, const char* inPath, const char* inName,
                                 const std::string& inValue) {
  return TMAN_replaceProperty(inRequester, inPath, inName, inValue.data(), inValue.size());
}

std::string TreeTest::dump() {
  const auto append = [](void* ioText, const void* inData, uint32_t inLength) {
    static_cast<std::string*>(ioText)->append(static_cast<const char*>(inData), inLength);
    return TYKO_ERR_OK;
  };
  std::string text;
  // EXPECT rather than ASSERT, because the function returns a value.
  EXPECT_EQ(TREE_writeXml(append, &text), TYKO_ERR_OK);
  return text;
}

TYKO_Error TreeTest::called(std::string inCall) {
  calls.push_back(std::move(inCall));
  // The action is taken out before it runs, so it happens once, and a handler called from within
  // it does not start it again. It may change handlerResult, which is read afterwards.
  if (const auto action = std::exchange(duringCall, nullptr)) action();
  return handlerResult;
}

TYKO_Error TreeTest::onRead(void*, uint32_t inOffset, void* outBuffer, uint32_t inSize, uint32_t* outLength) {
  // The length reported is that of the whole value, not of the piece: with "outside", offset 4 and
  // size 3 copy "ide" and report 7. A null buffer only asks for the length. The offset must not
  // exceed the value's length, or copy throws.
  if (outBuffer != nullptr) externalValue.copy(static_cast<char*>(outBuffer), inSize, inOffset);
  *outLength = externalValue.size();
  return called("read " + std::to_string(inSize));
}

TYKO_Error TreeTest::onWrite(void*, uint32_t inOffset, const void* inData, uint32_t inLength, uint32_t inTotal) {
  return called("write " + shownPiece(inOffset, inData, inLength, inTotal));
}

TYKO_Error TreeTest::onExec(void*, const void* inData, uint32_t inSize, const char* inCorrelator) {
  return called("exec " + shown(inData, inSize) + " " + orNullWord(inCorrelator));
}

// The access types are set before the call is recorded, so a duringCall action that changes
// newAccessTypes affects later additions only.
TYKO_Error TreeTest::onAdd(void*, const void* inData, uint32_t, uint32_t inLength, uint32_t, const char* inFormat,
                           const char* inPath, uint8_t* ioAccessTypes, uint32_t) {
  *ioAccessTypes = newAccessTypes;
  return called(std::string("add ") + inPath + " " + orNullWord(inFormat) + " " + shown(inData, inLength));
}

TYKO_Error TreeTest::onDelete(void*, const char* inPath) { return called(std::string("delete ") + inPath); }

void TreeTest::onAcl(const char* inPath, const char* inAcl) {
  // This handler returns nothing, so handlerResult has no effect here, though duringCall still
  // runs.
  called(std::string("acl ") + inPath + " " + orNullWord(inAcl));
}

TYKO_Error TreeTest::onReplace(const char* inPath, void*, uint32_t inOffset, const void* inData, uint32_t inLength,
                               uint32_t inTotal, const char* inFormat, const char* inType, uint32_t) {
  return called(std::string("replaced ") + inPath + " " + shownPiece(inOffset, inData, inLength, inTotal) + " " +
                orNullWord(inFormat) + " " + orNullWord(inType));
}

}  // namespace tyko::test
