#include "sess_items.h"

#include <algorithm>

#include "sess_utils.h"
#include "tman.h"
#include "tree.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// Each node gets a copy of its whole path, before the server is authenticated. Without a bound, a small message with
// long names high in its tree would cost many megabytes.
constexpr size_t kMaxTndsPathLength = 4096;

bool holdsTnds(const SmlItem& inItem) { return inItem.Data != nullptr && inItem.Data->extension == SML_EXT_TNDS; }

// No URI holds a control character. A copy of one that holds NUL would end there and name another node than the
// server's URI: "./a", NUL, "/../b" would be "./a".
bool holdsControl(std::string_view inText) {
  constexpr uint8_t kFirstPrintable = 0x20;
  constexpr uint8_t kDelete = 0x7F;
  return std::any_of(inText.begin(), inText.end(), [](char inChar) {
    const auto byte = static_cast<uint8_t>(inChar);
    return byte < kFirstPrintable || byte == kDelete;
  });
}

TYKO_Error copyItem(const SmlItem& inItem, SessItem& outItem) {
  if (holdsControl(locUriOf(inItem.Source)) || holdsControl(locUriOf(inItem.Target)) ||
      (inItem.flags & SML_FLAG_URI_NOT_TEXT) != 0) {
    outItem.flag |= kItemIllFormedUri;
  }
  if (const SmlSource* source = inItem.Source) {
    TYKO_TRY(pcdataToStr(outItem.sourceURI, source->LocURI));
    if (source->LocName != nullptr) outItem.flag |= kItemSourceHasName;
  }
  if (const SmlSource* target = inItem.Target) {
    TYKO_TRY(pcdataToStr(outItem.targetURI, target->LocURI));
    if (target->LocName != nullptr) outItem.flag |= kItemTargetHasName;
  }
  if ((inItem.flags & SML_FLAG_MOREDATA) != 0) outItem.flag |= kItemMoreData;
  TYKO_TRY(pcdataToMeta(outItem.meta, inItem.Meta));
  return holdsTnds(inItem) ? TYKO_ERR_OK : pcdataToData(outItem.data, inItem.Data);
}

// A name must be one segment, or its node would lie elsewhere than its place in the tree says.
bool isUsableName(std::string_view inName, const ByteBuffer& inParentPath) {
  return TREE_isNodeName(inName) && inParentPath.size() + inName.size() < kMaxTndsPathLength;
}

bool canCarry(const SessCmd& inCmd, const SessItem& inItem, const TndsMgmtTree* inTree) {
  const bool changesTree =
      inCmd.cmdType == SESS_CMD_ADD || inCmd.cmdType == SESS_CMD_REPLACE || inCmd.cmdType == SESS_CMD_DELETE;
  return changesTree && !isNullOrEmpty(inItem.targetURI.get()) && !inItem.has(kItemIllFormedUri) && inTree != nullptr;
}

bool assignUnlessEmpty(OwnedText& outText, std::string_view inText) {
  if (!inText.empty()) outText = copyText(inText);
  return inText.empty() || outText != nullptr;
}

bool assignIfGiven(OwnedText& outText, const SmlPcdata* inText) {
  if (inText != nullptr) outText = copyText(textOf(inText));
  return inText == nullptr || outText != nullptr;
}

TYKO_Error TNDS_init_node_item(SessItems& ioItems, const TndsNode& inNode, const ByteBuffer& inPath) {
  HUX_TRACE(SESSION, "%s\n", inPath.c_str());
  // A tree that gives a node an ACL that is not one is refused whole, as a Replace of that ACL alone would be. The one
  // that the node goes by is sent back as it stands, such as that of a node that lost its last id with "Get=".
  const std::string_view acl = textOf(inNode.ACL);
  if (!TMAN_isWellFormedAcl(acl) && !TREE_goesByAcl(inPath.c_str(), acl)) return TYKO_ERR_INVALID_INPUT;
  SessItem item;
  item.flag = kItemFromTnds;
  SessMeta& meta = item.meta.emplace();
  std::string_view format = textOf(inNode.Format);
  if (format.empty() && inNode.firstChild != nullptr) format = kFormatNode;
  TYKO_TRY(pcdataToData(item.data, inNode.Value));
  return orNoMemory(assignText(item.targetURI, inPath.c_str()) && assignUnlessEmpty(meta.format, format) &&
                    assignUnlessEmpty(meta.type, textOf(inNode.Type)) && assignIfGiven(item.acl, inNode.ACL) &&
                    ioItems.push(std::move(item)));
}

// Appends the nodes to the carrier, which is the only item so far. TYKO_ERR_NOT_SUPPORTED when one has no usable path,
// TYKO_ERR_INVALID_INPUT when a name holds a control character or an ACL is not one.
TYKO_Error TNDS_MgmtTreeToItemList(SessItems& ioItems, const TndsMgmtTree& inTree) {
  HUX_TRACE(SESSION, "convert the tree structure into a List for TNDS items\n");
  HUX_TRACE(SESSION, "TNDS MgmtTree: \n");
  ioItems[0].flag |= kItemFromTnds;
  ByteBuffer path;
  if (!path.assign(ioItems[0].targetURI.get())) return TYKO_ERR_NO_MEMORY;
  HUX_TRACE(SESSION, "%s\n", path.c_str());
  const TndsNode* last = nullptr;  // the node that `path` names
  for (const TndsNode* node = inTree.firstNode; node != nullptr; node = nextTndsNode(node)) {
    for (; last != nullptr && last != node->parent; last = last->parent) path.truncate(path.view().rfind('/'));
    const std::string_view name = textOf(node->NodeName);
    if (holdsControl(name)) return TYKO_ERR_INVALID_INPUT;
    if (!isUsableName(name, path)) return TYKO_ERR_NOT_SUPPORTED;
    if (!path.appendAll({"/", name})) return TYKO_ERR_NO_MEMORY;
    last = node;
    TYKO_TRY(TNDS_init_node_item(ioItems, *node, path));
  }
  HUX_TRACE(SESSION, "------- END OF TNDS TREE -------\n");
  return TYKO_ERR_OK;
}

}  // namespace

TYKO_Error copyItemList(SessCmd& ioCmd, const SmlItemList* inList) {
  size_t count = 0;
  for (const SmlItemList* link = inList; link != nullptr && link->item != nullptr; link = link->next) ++count;
  if (!ioCmd.items.reserve(count)) return TYKO_ERR_NO_MEMORY;

  const TndsMgmtTree* carried = nullptr;
  for (const SmlItemList* link = inList; ioCmd.items.size() < count; link = link->next) {
    SessItem item;
    TYKO_TRY(copyItem(*link->item, item));
    if (holdsTnds(*link->item)) {
      const TndsMgmtTree* tree = tndsTreeOf(link->item->Data);
      if (count == 1 && canCarry(ioCmd, item, tree)) carried = tree;
      item.flag |= carried != nullptr ? kItemCarriesTnds : kItemRefusedTnds;
    }
    if (!ioCmd.items.push(std::move(item))) return TYKO_ERR_NO_MEMORY;
  }
  if (carried == nullptr || !TYKO_Config_getTndsEnabled()) return TYKO_ERR_OK;
  const TYKO_Error result = TNDS_MgmtTreeToItemList(ioCmd.items, *carried);
  if (result != TYKO_ERR_NOT_SUPPORTED && result != TYKO_ERR_INVALID_INPUT) return result;
  while (ioCmd.items.size() > 1) ioCmd.items.pop();
  ioCmd.items[0].flag = result == TYKO_ERR_INVALID_INPUT ? kItemIllFormedUri : kItemRefusedTnds;
  return TYKO_ERR_OK;
}
