#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tman.h"
#include "tyko/tree.h"

namespace tyko::test {

using Lines = std::vector<std::string>;

// How the fixture's getters report a failure in place of a value.
std::string failure(TYKO_Error inCode);

// A started engine with an empty tree that is open to everybody.
class TreeTest : public EngineTest {
 protected:
  TreeTest();

  // Stores the file and has the tree read it.
  static TYKO_Error load(const std::string& inFile);

  // As the application. Leaves have Format "chr".
  static void addLeaf(const std::string& inPath, const std::string& inValue = "", const char* inType = nullptr);
  static void addNode(const std::string& inPath, const char* inAcl = nullptr);
  // Gives the node an ACL as a tree file may hold it, which need not be well formed.
  static void storeAcl(const char* inPath, const char* inAcl);
  static std::string property(const char* inPath, const char* inName);

  static std::string value(const std::string& inPath, const char* inRequester = TMAN_APPLICATION);
  static TYKO_Error replace(const char* inRequester, const char* inPath, const std::string& inValue,
                            const char* inFormat = "chr", const char* inType = nullptr);
  static TYKO_Error setProperty(const char* inRequester, const char* inPath, const char* inName,
                                const std::string& inValue);

  // The tree as it would be saved. It needs no memory of the engine's unless a value is "bin".
  static std::string dump();

  // Handlers that write each call into `calls`, run `duringCall`, and return `handlerResult`.
  static TYKO_Error onRead(void*, uint32_t inOffset, void* outBuffer, uint32_t inSize, uint32_t* outLength);
  static TYKO_Error onWrite(void*, uint32_t inOffset, const void* inData, uint32_t inLength, uint32_t inTotal);
  static TYKO_Error onExec(void*, const void* inData, uint32_t inSize, const char* inCorrelator);
  static TYKO_Error onAdd(void*, const void* inData, uint32_t, uint32_t inLength, uint32_t, const char* inFormat,
                          const char* inPath, uint8_t* ioAccessTypes, uint32_t);
  static TYKO_Error onDelete(void*, const char* inPath);
  static void onAcl(const char* inPath, const char* inAcl);
  static TYKO_Error onReplace(const char* inPath, void*, uint32_t inOffset, const void* inData, uint32_t inLength,
                              uint32_t inTotal, const char* inFormat, const char* inType, uint32_t);

  static void addExternal(const char* inPath);
  static Lines takeCalls() { return std::exchange(calls, {}); }

  static inline Lines calls;
  static inline std::function<void()> duringCall;
  static inline TYKO_Error handlerResult;
  static inline std::string externalValue;  // what onRead serves
  static inline uint8_t newAccessTypes;     // what onAdd asks for

 private:
  static TYKO_Error called(std::string inCall);
};

}  // namespace tyko::test
