// The tree file: a small XML dialect without declaration, attributes or comments.
//
//   <huxtree><version>1.02</version>
//   <node>
//     <name>.</name>
//     <get/><replace/>
//     <acl>Add=*&amp;Get=*</acl>
//     <leaf>
//       <name>Mode</name>
//       <get/>
//       <format>int</format>
//       <value>3</value>
//     </leaf>
//   </node>
//   </huxtree>
//
// A value of Format "bin" is in base64; in all other text "&", "<" and ">" are escaped and every other byte stands for
// itself.
#pragma once

#include "tree.h"

// A read reports a count of 0 at the end of the input.
using TREE_ReadFunc = TYKO_Error (*)(void* inHandle, void* outBuffer, uint32_t inSize, uint32_t* outCount);
using TREE_WriteFunc = TYKO_Error (*)(void* inHandle, const void* inData, uint32_t inLength);

// Reads a file as the root of an empty tree (else TYKO_ERR_NODE_EXISTS), or as the first child of the interior node
// that its <parent> element names (else TYKO_ERR_PARENT_MISSING or TYKO_ERR_LEAF_NODE). A malformed file, one whose
// root is not named "." among them, or one with a name that TREE_isNodeName refuses, gives TYKO_ERR_INVALID_INPUT. Each
// of these failures is logged at the error level with the line and byte where the file breaks and what was found there.
TYKO_Error TREE_readXml(TREE_ReadFunc inRead, void* inHandle);

// TYKO_ERR_INVALID_CALL for an empty tree, whose file could not be read again.
TYKO_Error TREE_writeXml(TREE_WriteFunc inWrite, void* inHandle);

namespace tyko {

constexpr std::string_view kTreeFileVersion = "1.02";
constexpr std::string_view kBase64Format = "bin";

struct FlagElement {
  std::string_view name;
  TREE_NodeFlags flag;
};

// In the order in which they are written.
inline constexpr FlagElement kFlagElements[] = {
    {"permanent", TREE_FLAG_PERMANENT}, {"add", TREE_FLAG_ADD},   {"copy", TREE_FLAG_COPY},
    {"delete", TREE_FLAG_DELETE},       {"exec", TREE_FLAG_EXEC}, {"get", TREE_FLAG_GET},
    {"replace", TREE_FLAG_REPLACE},
};

struct TreeFileEscape {
  char byte;
  std::string_view name;
};

inline constexpr TreeFileEscape kTreeFileEscapes[] = {{'&', "amp"}, {'<', "lt"}, {'>', "gt"}};

}  // namespace tyko
