#include "tree_tnds.h"

#include "hux_base64.h"
#include "sml_owned.h"
#include "tman.h"
#include "tree_internal.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

constexpr std::string_view kDtdVersion = "1.2";
constexpr std::string_view kDtdPublicId = "-//OMA//DTD-DM-DDF 1.2//EN";
constexpr std::string_view kTravelsInBase64Format = "b64";

// Builds the TNDS tree along a walk. Each node is linked before it is filled, so the tree owns all that was made.
class Exporter {
 public:
  Exporter(const char* inRequester, uint8_t inMask, uint32_t* outEstimate)
      : requester_(inRequester), mask_(inMask), estimate_(outEstimate) {}

  TYKO_Error TREE_TNDS_buildTree(TREE_Node* inStart, TndsMgmtTree* ioTree) {
    *estimate_ = 0;
    TYKO_TRY(setText(ioTree->VerDTD, kDtdVersion));
    if (!TREE_isLeaf(inStart)) count(kDtdPublicId);
    link_ = &ioTree->firstNode;
    const auto visitor = [](TREE_Node* inNode, TREE_WalkKind inKind, void* inSelf) {
      return static_cast<Exporter*>(inSelf)->visit(inNode, inKind);
    };
    return TREE_walkNodes(inStart, true, visitor, this);
  }

 private:
  TYKO_Error visit(TREE_Node* inNode, TREE_WalkKind inKind) {
    if (inKind == TREE_WALK_INTERIOR_AFTER) {
      link_ = &parent_->nextSibling;
      parent_ = parent_->parent;
      return TYKO_ERR_OK;
    }
    TndsNode* made = *link_ = make<TndsNode>().release();
    if (made == nullptr) return TYKO_ERR_NO_MEMORY;
    made->parent = parent_;
    if (inKind == TREE_WALK_LEAF) {
      link_ = &made->nextSibling;
    } else {
      parent_ = made;
      link_ = &made->firstChild;
    }
    return TREE_TNDS_buildNode(inNode, made);
  }

  // A node that the requester may not read stays blank and uncounted: a server chooses the limit that the estimate is
  // held against, and could learn the length of a secret from it.
  TYKO_Error TREE_TNDS_buildNode(TREE_Node* inNode, TndsNode* outNode) {
    outNode->isInterior = !TREE_isLeaf(inNode);
    outNode->getAllowed =
        requester_ != nullptr && TMAN_checkAcl(inNode, TREE_FLAG_GET, TMAN_CHECK_NODE, requester_) == TYKO_ERR_OK;
    if (!outNode->getAllowed) return TYKO_ERR_OK;
    if (inNode->parent != nullptr) {
      const OwnedText path = TREE_getNodeFullPathDup(inNode->parent);
      TYKO_TRY(path ? setText(outNode->Path, path.get()) : TYKO_ERR_NO_MEMORY);
    }
    TYKO_TRY(setText(outNode->NodeName, inNode->name.get()));
    TYKO_TRY(setProperty(TREE_TNDS_ACL, outNode->ACL, TREE_effectiveAcl(inNode)));
    TYKO_TRY(setProperty(TREE_TNDS_FORMAT, outNode->Format, formatOf(inNode)));
    TYKO_TRY(setProperty(TREE_TNDS_TYPE, outNode->Type, inNode->type.get()));
    return TREE_isLeaf(inNode) ? setValue(inNode, outNode) : TYKO_ERR_OK;
  }

  // A leaf of Format "b64" holds its bytes, and the Format tells the reader to decode the Value, so it goes in base64.
  TYKO_Error setValue(TREE_Node* inLeaf, TndsNode* outNode) {
    ByteBuffer value;
    TYKO_TRY(TREE_readValue(inLeaf, value));
    if (value.empty()) return TYKO_ERR_OK;
    if (std::string_view(orEmpty(formatOf(inLeaf))) == kTravelsInBase64Format) {
      TYKO_TRY(encodeBase64(value.bytes(), value));
    }
    return setText(outNode->Value, value.view());
  }

  TYKO_Error setProperty(uint8_t inMaskBit, SmlPcdata*& outField, const char* inText) {
    return (mask_ & inMaskBit) != 0 && inText != nullptr ? setText(outField, inText) : TYKO_ERR_OK;
  }

  // A WBXML string would end at the first NUL.
  TYKO_Error setText(SmlPcdata*& outField, std::string_view inText) {
    count(inText);
    return orNoMemory(setPcdata(outField, inText, upToNul(inText) == inText ? SML_PCDATA_STRING : SML_PCDATA_OPAQUE));
  }

  void count(std::string_view inText) {
    constexpr uint32_t kFraming = 2;
    *estimate_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{*estimate_} + inText.size() + kFraming, UINT32_MAX));
  }

  const char* requester_;
  uint8_t mask_;
  uint32_t* estimate_;

  // Where the next node goes.
  TndsNode* parent_ = nullptr;
  TndsNode** link_ = nullptr;
};

constexpr TREE_ListKind asNew(TREE_ListKind inKind) {
  return inKind == TREE_LIST_LEAF ? TREE_LIST_NEW_LEAF : TREE_LIST_NEW_INTERIOR;
}

// Marks the incoming entry, if there is one, that stands for a node of the tree.
bool markPresent(TREE_NodeList* ioIncoming, const TREE_NodeList& inPresent) {
  const char* path = inPresent.path.get();
  const std::string_view sought = TREE_relativePath(path);
  for (TREE_NodeList* entry = ioIncoming; entry != nullptr; entry = entry->next) {
    if (TREE_relativePath(entry->path.get()) != sought) continue;
    if (entry->kind == asNew(inPresent.kind)) {
      entry->kind = inPresent.kind;
      HUX_TRACE(TREE, "masking out node %s\n", path);
      return true;
    }
    HUX_TRACE(TREE, "different types of nodes, when comparing node %s, source:%u, mask:%u\n", path, entry->kind,
              inPresent.kind);
  }
  HUX_TRACE(TREE, "node %s found only in mask, removing\n", path);
  return false;
}

// Returns what is left of the tree's list: the nodes without an incoming entry.
TREE_NodeList* TREE_compareLists(TREE_NodeList* ioIncoming, TREE_OwnedList inPresent) {
  TREE_NodeList* left = inPresent.release();
  for (TREE_NodeList** link = &left; *link != nullptr;) {
    if (markPresent(ioIncoming, **link)) {
      destroy(std::exchange(*link, (*link)->next));
    } else {
      (*link)->kind = TREE_LIST_TREE_ONLY;
      link = &(*link)->next;
    }
  }
  return left;
}

}  // namespace

TYKO_Error TREE_TNDS_getTndsTree(const char* inRequester, TREE_Node* inStart, uint32_t* outSizeEstimate, uint8_t inMask,
                                 TndsMgmtTree* ioTree) {
  return Exporter(inRequester, inMask, outSizeEstimate).TREE_TNDS_buildTree(inStart, ioTree);
}

void TREE_FreeList(TREE_NodeList* inList) {
  while (inList != nullptr) destroy(std::exchange(inList, inList->next));
}

TREE_NodeList* TREE_newListEntry(std::string_view inPath, TREE_ListKind inKind, void* inItem) {
  OwnedText path = copyText(inPath);
  return path ? make<TREE_NodeList>(std::move(path), inKind, inItem).release() : nullptr;
}

TYKO_Error TREE_generateNodes(const char* inPath, TREE_OwnedList& outList) {
  TREE_NodeList* first = nullptr;
  TREE_NodeList** link = &first;
  const TYKO_Error result = TREE_forEachNode(TREE_findNode(inPath), [&link](TREE_Node* inNode) {
    OwnedText path = TREE_getNodeFullPathDup(inNode);
    if (!path) return TYKO_ERR_NO_MEMORY;
    HUX_TRACE(TREE, "walking node %s(%s)\n", inNode->name.get(), path.get());
    *link = make<TREE_NodeList>(std::move(path), TREE_isLeaf(inNode) ? TREE_LIST_LEAF : TREE_LIST_INTERIOR).release();
    if (*link == nullptr) return TYKO_ERR_NO_MEMORY;
    link = &(*link)->next;
    return TYKO_ERR_OK;
  });
  outList.reset(first);
  if (result != TYKO_ERR_OK) outList.reset();
  return result;
}

TYKO_Error TREE_CompareListToTree(TREE_NodeList* ioList, const char* inPath) {
  TREE_NodeList* last = nullptr;
  for (TREE_NodeList* entry = ioList; entry != nullptr; entry = entry->next) {
    if (entry->kind != TREE_LIST_LEAF && entry->kind != TREE_LIST_INTERIOR) return TYKO_ERR_INVALID_CALL;
    entry->kind = asNew(entry->kind);
    last = entry;
  }
  if (last == nullptr) return TYKO_ERR_INVALID_CALL;

  HUX_TRACE(TREE, "generating list of nodes for path %s\n", inPath);
  TREE_OwnedList present;
  const TYKO_Error result = TREE_generateNodes(inPath, present);
  if (result == TYKO_ERR_NODE_MISSING) {
    HUX_TRACE(TREE, "the path %s doesn't exists!\n", inPath);
    return TYKO_ERR_OK;
  }
  TYKO_TRY(result);
  last->next = TREE_compareLists(ioList, std::move(present));
  return TYKO_ERR_OK;
}
