// Whole subtrees: their export as TNDS, and their comparison with a subtree that a server sent.
#pragma once

#include "tree.h"

struct TndsMgmtTree;

// The properties that an export holds besides names, paths and values. Other bits of a mask mean nothing here.
constexpr uint8_t TREE_TNDS_ACL = 0x04;
constexpr uint8_t TREE_TNDS_FORMAT = 0x08;
constexpr uint8_t TREE_TNDS_TYPE = 0x40;

// Fills an empty TNDS tree, which the caller frees also after a failure. Every node gets its place there. Only those
// that the requester (which may be null: nobody) may read are marked so, filled and counted. Runs handlers.
TYKO_Error TREE_TNDS_getTndsTree(const char* inRequester, TREE_Node* inStart, uint32_t* outSizeEstimate, uint8_t inMask,
                                 TndsMgmtTree* ioTree);

enum TREE_ListKind : uint32_t {
  TREE_LIST_NEW_LEAF = 0,
  TREE_LIST_NEW_INTERIOR = 1,
  TREE_LIST_LEAF = 2,
  TREE_LIST_INTERIOR = 3,
  TREE_LIST_TREE_ONLY = 4,
};

struct TREE_NodeList {
  tyko::OwnedText path;
  TREE_ListKind kind = TREE_LIST_LEAF;
  void* item = nullptr;  // the caller's; null in entries that the tree makes
  TREE_NodeList* next = nullptr;
};

// Frees an entry and all that follow it. Ignores null.
void TREE_FreeList(TREE_NodeList* inList);
using TREE_OwnedList = tyko::OwnedBy<TREE_NodeList, TREE_FreeList>;

// A single entry with a copy of the path, for the caller to link. Null when memory is short.
TREE_NodeList* TREE_newListEntry(std::string_view inPath, TREE_ListKind inKind, void* inItem);

// Lists a subtree with full paths, parents first.
TYKO_Error TREE_generateNodes(const char* inPath, TREE_OwnedList& outList);

// Compares a list of TREE_LIST_LEAF and TREE_LIST_INTERIOR entries (TYKO_ERR_INVALID_CALL for other kinds, or none)
// with the subtree at the path, which may be missing. An entry without a node of its path and kind becomes new. The
// nodes without an entry are appended as TREE_LIST_TREE_ONLY, parents first. A leading "./" makes no difference.
TYKO_Error TREE_CompareListToTree(TREE_NodeList* ioList, const char* inPath);
