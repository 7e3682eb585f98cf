// The tree manager: reads and changes the tree for a requester, under the rights of OMA DM. The conventions are those
// of tree.h. Whatever reads or writes a value, adds, deletes, executes or replaces an ACL runs handlers.
//
// A requester is a server's id, a program's id, or TMAN_APPLICATION, which passes every check of rights. It is never
// null. A Type or Format is null when there is none. A path that is not well formed (TREE_isWellFormedPath) is refused
// with TYKO_ERR_INVALID_INPUT by every call that takes one. Besides the codes named below, expect
// TYKO_ERR_NODE_MISSING, TYKO_ERR_NOT_ALLOWED (the node's access types lack the command), TYKO_ERR_ACL_DENIED,
// TYKO_ERR_NO_MEMORY and the codes of handlers.
#pragma once

#include "tree.h"

struct TndsMgmtTree;

constexpr const char* TMAN_APPLICATION = "";

TYKO_Error TMAN_init();

// Frees the tree without running handlers.
void TMAN_term();

// --- Rights and paths. ---

enum TMAN_CheckMode {
  TMAN_CHECK_NODE = 0,        // the node's access types and its effective ACL
  TMAN_CHECK_ACL_CHANGE = 1,  // its access types, and its parent's effective ACL or an interior node's own
  TMAN_CHECK_ACL_ONLY = 2,    // its effective ACL
};

// TYKO_ERR_UNSPECIFIED for anything but a single access type.
TYKO_Error TMAN_checkAcl(const TREE_Node* inNode, TREE_NodeFlags inAccessType, TMAN_CheckMode inMode,
                         const char* inRequester);

// Writes "<name>.localhost", or the application's id for a null name. TYKO_ERR_NAME_TOO_LONG above 246 characters.
constexpr size_t TMAN_PROGRAM_ID_SIZE = 257;
TYKO_Error TMAN_programId(char (&outId)[TMAN_PROGRAM_ID_SIZE], const char* inProgramName);
size_t TMAN_programIdSize(const char* inProgramName);

// Whether the text is an ACL: empty, which leaves a node to inherit its parent's, or entries joined by "&", each one
// of Add, Delete, Exec, Get and Replace, "=", and one or more ids joined by "+". Every ACL that a server or the
// application gives is checked with it; the tree file is read as it stands.
bool TMAN_isWellFormedAcl(std::string_view inAcl);

// Whether the own ACL of some node lists the id after one of its commands. "*" stands for everybody, not for an id.
bool TMAN_isNamedByAcl(std::string_view inId);

// Whether the path lies below the prefix; a leading "./" makes no difference. If so, `outRest` (which may be null) is
// what follows the first name below the prefix and its "/", or null when the path ends with that name.
bool TMAN_checkPrefix(const char* inPath, const char* inPrefix, const char** outRest);

// The path's last name.
const char* TMAN_nodeName(const char* inPath);

// --- Add. ---

// Adds a node with the default access types of its path, and before it each missing ancestor, as an interior node of
// the same Type. A failure removes again the ancestors that it added, and runs their delete handlers.
// TYKO_ERR_NODE_EXISTS, TYKO_ERR_LEAF_NODE below a leaf, TYKO_ERR_PARENT_MISSING.
TYKO_Error TMAN_addNode(const char* inRequester, const char* inPath, const char* inType, const char* inFormat,
                        const void* inData, uint32_t inLength, bool inIsLeaf);

// The checks of an Add, against the deepest node that exists on the way.
TYKO_Error TMAN_validateAdd(const char* inRequester, const char* inPath);

// --- Get. ---

TYKO_Error TMAN_getValue(const char* inRequester, const char* inPath, void* outBuffer, uint32_t inSize,
                         uint32_t* outLength);

// The whole value, whatever its length.
TYKO_Error TMAN_readValue(const char* inRequester, const char* inPath, tyko::ByteBuffer& outValue);

TYKO_Error TMAN_getProperty(const char* inRequester, const char* inPath, const char* inName, char* outBuffer,
                            uint32_t inSize, uint32_t* outLength);

// See TREE_TNDS_getTndsTree. Rights refuse nothing here: they leave nodes blank.
TYKO_Error TMAN_TNDS_getValue(const char* inRequester, const char* inPath, uint32_t* outSizeEstimate, uint8_t inMask,
                              TndsMgmtTree* ioTree);

// The full path, without a terminator, of the leaf that TREE_findLeafByValue finds. No rights are checked.
TYKO_Error TMAN_findValue(const char* inPath, const char* inLeafName, const void* inValue, uint32_t inLength,
                          char* outPath, uint32_t inPathSize, uint32_t* outPathLength);

// --- Replace and Copy. TYKO_ERR_INTERIOR_NODE where a leaf is needed; TYKO_ERR_PERMANENT_NODE for another Name, Type
// or Format of such a node. ---

// A Name must be free (TYKO_ERR_NODE_EXISTS) and a node name (TREE_isNodeName; TYKO_ERR_INVALID_INPUT). The root keeps
// its name, and "Add=*" in its ACL (TYKO_ERR_NOT_ALLOWED). An ACL must be well formed (TMAN_isWellFormedAcl;
// TYKO_ERR_INVALID_INPUT).
TYKO_Error TMAN_replaceProperty(const char* inRequester, const char* inPath, const char* inName, const char* inValue,
                                uint32_t inLength);

// Replaces a leaf's value, Type and Format, or none of them, and tells the replace notify. Another value, or another
// name, of an account's server id leaf releases the id as the Delete of the leaf does (TMAN_deleteNode), and so does
// TMAN_setValueOnly and a Copy onto it.
TYKO_Error TMAN_replaceValue(const char* inRequester, const char* inPath, const char* inType, const char* inFormat,
                             const void* inData, uint32_t inLength);
TYKO_Error TMAN_validateReplaceValue(const char* inRequester, const char* inPath, const char* inType,
                                     const char* inFormat);

// Leaves Type and Format alone, and does not tell the replace notify.
TYKO_Error TMAN_setValueOnly(const char* inRequester, const char* inPath, const void* inData, uint32_t inLength);

// Gives the target, which is added when missing, the source's value, Type and Format. A failure leaves it as it was.
TYKO_Error TMAN_copyLeaf(const char* inRequester, const char* inTargetPath, const char* inSourcePath);

// --- Large objects. Rights are checked at the start only. TYKO_ERR_NO_DIRECT_STORAGE asks the caller to collect the
// object and to store it whole. ---

// Adds an empty leaf for the object, without telling the parent's add handler. The abort deletes that leaf.
TYKO_Error TMAN_loAddStart(const char* inRequester, const char* inPath, const char* inType, const char* inFormat,
                           uint32_t inTotalSize);
void TMAN_loAddAbort(const char* inPath);

TYKO_Error TMAN_loReplaceStart(const char* inRequester, const char* inPath, const char* inType, const char* inFormat,
                               uint32_t inTotalSize);
void TMAN_loReplaceAbort(const char* inPath);

// See TREE_loStore. The replace notify is told of each chunk of a Replace.
TYKO_Error TMAN_loStoreData(const char* inPath, uint32_t inOffset, const void* inData, uint32_t inLength,
                            uint32_t inTotalSize, const char* inFormat, const char* inType, bool inIsReplace);

// --- Delete and Exec. ---

// TYKO_ERR_PERMANENT_NODE when the subtree holds one, TYKO_ERR_NOT_ALLOWED for the root.
TYKO_Error TMAN_validateDelete(const char* inRequester, const char* inPath);

// Appends the server ids, each up to its first zero byte, that the Delete of the subtrees at the paths takes out of
// every ACL: those of the accounts whose server id leaves the subtrees hold, less those that some account whose leaf
// lies outside all of them still holds. An account is a child of an account root, or with a single account the root
// itself, that has its own server id leaf: under "./SyncML/DMAcc" a "ServerId", under the DM 1.2 account root a
// "ServerID", whatever the DM version in force. A leaf of that name anywhere else is an ordinary leaf, and one without
// a read handler holds no id. A missing path counts for nothing. Checks no rights; runs read handlers.
TYKO_Error TMAN_readReleasedServerIds(std::span<const char* const> inPaths,
                                      tyko::Vector<tyko::ByteBuffer>& ioServerIds);

// Takes servers' ids out of every ACL, as the Delete of their accounts does. A command that they alone had goes, save
// at the root, where it is given to everybody; a node left without any id keeps its first such command with none, such
// as "Get=", which grants nobody, so that it does not inherit rights that nobody had on it. TYKO_ERR_UNSPECIFIED when
// some ACL has an entry without "="; a failure changes no ACL.
TYKO_Error TMAN_pruneAcls(std::span<const tyko::ByteBuffer> inServerIds);

// The server ids that the subtree releases (TMAN_readReleasedServerIds) are first taken out of every ACL. That
// gives TYKO_ERR_UNSPECIFIED when some ACL has an entry without "="; a failure changes no ACL and deletes nothing.
TYKO_Error TMAN_deleteNode(const char* inRequester, const char* inPath);

TYKO_Error TMAN_execNode(const char* inRequester, const char* inPath, const void* inData, uint32_t inSize,
                         const char* inCorrelator);

// --- The same for a named program, or for the application when the name is null. ---

TYKO_Error TMAN_HUX_addInterior(const char* inProgramName, const char* inPath, const char* inType);
TYKO_Error TMAN_HUX_addLeaf(const char* inProgramName, const char* inPath, const char* inType, const char* inFormat,
                            const void* inData, uint32_t inLength);
TYKO_Error TMAN_HUX_getValue(const char* inProgramName, const char* inPath, void* outBuffer, uint32_t inSize,
                             uint32_t* outLength);
TYKO_Error TMAN_HUX_getProperty(const char* inProgramName, const char* inPath, const char* inName, char* outBuffer,
                                uint32_t inSize, uint32_t* outLength);
TYKO_Error TMAN_HUX_replaceProperty(const char* inProgramName, const char* inPath, const char* inName,
                                    const char* inValue, uint32_t inLength);
TYKO_Error TMAN_HUX_replaceValue(const char* inProgramName, const char* inPath, const char* inType,
                                 const char* inFormat, const void* inData, uint32_t inLength);
TYKO_Error TMAN_HUX_copyLeaf(const char* inProgramName, const char* inTargetPath, const char* inSourcePath);
TYKO_Error TMAN_HUX_deleteNode(const char* inProgramName, const char* inPath);
TYKO_Error TMAN_HUX_execNode(const char* inProgramName, const char* inPath, const void* inData, uint32_t inSize);
