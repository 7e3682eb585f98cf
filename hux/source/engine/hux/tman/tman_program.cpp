// The tree manager's operations on behalf of a named program.
#include "tman.h"
#include "tyko_utl_error.h"

namespace {

constexpr char kProgramSuffix[] = ".localhost";

template <typename Operation, typename... Arguments>
TYKO_Error asProgram(const char* inProgramName, Operation inOperation, Arguments... inArguments) {
  char requester[TMAN_PROGRAM_ID_SIZE];
  TYKO_TRY(TMAN_programId(requester, inProgramName));
  return inOperation(requester, inArguments...);
}

}  // namespace

size_t TMAN_programIdSize(const char* inProgramName) { return TYKO_PL_strlen(inProgramName) + sizeof(kProgramSuffix); }

TYKO_Error TMAN_programId(char (&outId)[TMAN_PROGRAM_ID_SIZE], const char* inProgramName) {
  outId[0] = '\0';
  if (inProgramName == nullptr) return TYKO_ERR_OK;
  if (TMAN_programIdSize(inProgramName) > sizeof(outId)) return TYKO_ERR_NAME_TOO_LONG;
  TYKO_PL_snprintf(outId, sizeof(outId), "%s%s", inProgramName, kProgramSuffix);
  return TYKO_ERR_OK;
}

TYKO_Error TMAN_HUX_addInterior(const char* inProgramName, const char* inPath, const char* inType) {
  return asProgram(inProgramName, TMAN_addNode, inPath, inType, nullptr, nullptr, 0U, false);
}

TYKO_Error TMAN_HUX_addLeaf(const char* inProgramName, const char* inPath, const char* inType, const char* inFormat,
                            const void* inData, uint32_t inLength) {
  return asProgram(inProgramName, TMAN_addNode, inPath, inType, inFormat, inData, inLength, true);
}

TYKO_Error TMAN_HUX_getValue(const char* inProgramName, const char* inPath, void* outBuffer, uint32_t inSize,
                             uint32_t* outLength) {
  return asProgram(inProgramName, TMAN_getValue, inPath, outBuffer, inSize, outLength);
}

TYKO_Error TMAN_HUX_getProperty(const char* inProgramName, const char* inPath, const char* inName, char* outBuffer,
                                uint32_t inSize, uint32_t* outLength) {
  return asProgram(inProgramName, TMAN_getProperty, inPath, inName, outBuffer, inSize, outLength);
}

TYKO_Error TMAN_HUX_replaceProperty(const char* inProgramName, const char* inPath, const char* inName,
                                    const char* inValue, uint32_t inLength) {
  return asProgram(inProgramName, TMAN_replaceProperty, inPath, inName, inValue, inLength);
}

TYKO_Error TMAN_HUX_replaceValue(const char* inProgramName, const char* inPath, const char* inType,
                                 const char* inFormat, const void* inData, uint32_t inLength) {
  return asProgram(inProgramName, TMAN_replaceValue, inPath, inType, inFormat, inData, inLength);
}

TYKO_Error TMAN_HUX_copyLeaf(const char* inProgramName, const char* inTargetPath, const char* inSourcePath) {
  return asProgram(inProgramName, TMAN_copyLeaf, inTargetPath, inSourcePath);
}

TYKO_Error TMAN_HUX_deleteNode(const char* inProgramName, const char* inPath) {
  return asProgram(inProgramName, TMAN_deleteNode, inPath);
}

TYKO_Error TMAN_HUX_execNode(const char* inProgramName, const char* inPath, const void* inData, uint32_t inSize) {
  return asProgram(inProgramName, TMAN_execNode, inPath, inData, inSize, nullptr);
}
