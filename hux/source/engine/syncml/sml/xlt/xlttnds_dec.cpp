// Builds a TNDS tree from its elements.
#include "tyko_utl_error.h"
#include "xltbuild.h"
#include "xlttnds.h"

namespace {

SmlResult buildNodeValue(XltDecoder& ioDecoder, SmlPcdata*& ioSlot) {
  return KX_buildPCData(ioDecoder, ioSlot, XltNesting::kRefused);
}

// Moves from a start tag to the element that must come first inside it.
SmlResult enterOnlyChild(XltDecoder& ioDecoder) {
  if (!ioDecoder.at(XltTokenKind::kStart)) return SML_ERR_UNEXPECTED;
  TYKO_TRY(KX_nextToken(ioDecoder));
  return ioDecoder.atElement() ? SML_ERR_OK : SML_ERR_UNEXPECTED;
}

// <Format><chr/></Format> gives "chr".
SmlResult buildFormat(XltDecoder& ioDecoder, SmlPcdata*& ioSlot) {
  if (ioSlot != nullptr) return SML_ERR_UNEXPECTED;
  TYKO_TRY(enterOnlyChild(ioDecoder));
  if (KX_getExtById(ioDecoder.token.tag) != SML_EXT_TNDS) return SML_ERR_UNKNOWN_TAG;
  if (!tyko::setPcdata(ioSlot, KX_getTagString(ioDecoder.token.tag))) return SML_ERR_NO_MEMORY;
  TYKO_TRY(KX_buildEmptyElement(ioDecoder));
  return KX_nextEndTag(ioDecoder);
}

// <Type><MIME>text/plain</MIME></Type> gives "text/plain".
SmlResult buildType(XltDecoder& ioDecoder, SmlPcdata*& ioSlot) {
  TYKO_TRY(enterOnlyChild(ioDecoder));
  if (ioDecoder.token.tag != kTagTndsMIME && ioDecoder.token.tag != kTagTndsDDFName) return SML_ERR_UNEXPECTED;
  TYKO_TRY(buildNodeValue(ioDecoder, ioSlot));
  return KX_nextEndTag(ioDecoder);
}

SmlResult buildProperty(XltDecoder& ioDecoder, TndsNode& ioNode) {
  // clang-format off
  switch (ioDecoder.token.tag) {
    case kTagTndsACL:    return buildNodeValue(ioDecoder, ioNode.ACL);
    case kTagTndsTStamp: return buildNodeValue(ioDecoder, ioNode.TStamp);
    case kTagTndsVerNo:  return buildNodeValue(ioDecoder, ioNode.VerNo);
    case kTagTndsFormat: return buildFormat(ioDecoder, ioNode.Format);
    case kTagTndsType:   return buildType(ioDecoder, ioNode.Type);
    default:             return SML_ERR_UNEXPECTED;
  }
  // clang-format on
}

// Any child of a Node but another Node.
SmlResult buildNodeChild(XltDecoder& ioDecoder, TndsNode& ioNode) {
  // clang-format off
  switch (ioDecoder.token.tag) {
    case kTagTndsNodeName:     return buildNodeValue(ioDecoder, ioNode.NodeName);
    case kTagTndsTitle:        return buildNodeValue(ioDecoder, ioNode.Title);
    case kTagTndsPath:         return buildNodeValue(ioDecoder, ioNode.Path);
    case kTagTndsValue:        return buildNodeValue(ioDecoder, ioNode.Value);
    case kTagTndsRTProperties: return KX_forEachChild(ioDecoder, [&] { return buildProperty(ioDecoder, ioNode); });
    default:                   return SML_ERR_UNEXPECTED;
  }
  // clang-format on
}

// Reads a Node with all the nodes in it, without recursion, and leaves `ioLink` at its sibling link.
SmlResult decodeTNDSNode(XltDecoder& ioDecoder, TndsNode**& ioLink) {
  TndsNode* node = nullptr;
  for (bool justOpened = false;;) {
    const bool opens = ioDecoder.at(XltTokenKind::kStart) && ioDecoder.token.tag == kTagTndsNode;
    if (opens) {
      TndsNode* child = tyko::make<TndsNode>().release();
      if (child == nullptr) return SML_ERR_NO_MEMORY;
      child->parent = node;
      *ioLink = node = child;
      ioLink = &node->firstChild;
    } else if (node == nullptr || (justOpened && ioDecoder.at(XltTokenKind::kEnd))) {
      return SML_ERR_UNEXPECTED;  // an empty Node
    } else if (ioDecoder.at(XltTokenKind::kEnd)) {
      ioLink = &node->nextSibling;
      node = node->parent;
      if (node == nullptr) return SML_ERR_OK;
    } else {
      TYKO_TRY(buildNodeChild(ioDecoder, *node));
    }
    justOpened = opens;
    TYKO_TRY(KX_nextToken(ioDecoder));
  }
}

SmlResult KX_decodeTNDSMgmtTree(XltDecoder& ioDecoder, tyko::OwnedTndsTree& ioTree) {
  if (ioTree || ioDecoder.token.tag != kTagTndsMgmtTree) return SML_ERR_UNEXPECTED;
  tyko::OwnedTndsTree tree(tyko::make<TndsMgmtTree>().release());
  if (!tree) return SML_ERR_NO_MEMORY;
  TndsNode** link = &tree->firstNode;
  TYKO_TRY(KX_forEachChild(ioDecoder, [&] {
    // clang-format off
    switch (ioDecoder.token.tag) {
      case kTagTndsVerDTD: return KX_buildPCData(ioDecoder, tree->VerDTD);
      case kTagTndsMan:    return KX_buildPCData(ioDecoder, tree->Man);
      case kTagTndsMod:    return KX_buildPCData(ioDecoder, tree->Mod);
      case kTagTndsNode:   return decodeTNDSNode(ioDecoder, link);
      default:             return SML_ERR_UNEXPECTED;
    }
    // clang-format on
  }));
  ioTree = std::move(tree);
  return SML_ERR_OK;
}

// Beside the tree a Size is passed over, and so is loose content in WBXML.
SmlResult buildInlineChild(XltDecoder& ioDecoder, tyko::OwnedTndsTree& ioTree) {
  if (ioDecoder.at(XltTokenKind::kContent) && ioDecoder.encoding == SML_ENCODING_WBXML) return SML_ERR_OK;
  if (ioDecoder.token.tag != kTagTndsSize) return KX_decodeTNDSMgmtTree(ioDecoder, ioTree);
  return KX_forEachChild(ioDecoder, [&] { return ioDecoder.atElement() ? SML_ERR_UNEXPECTED : SML_ERR_OK; });
}

}  // namespace

SmlResult KX_buildTndsCmd(XltDecoder& ioDecoder, tyko::OwnedTndsTree& outTree) {
  bool wrapped = false;
  while (!ioDecoder.at(XltTokenKind::kEnd)) {
    if (ioDecoder.token.tag != kTagSyncML && ioDecoder.token.tag != kTagTndsSyncML) {
      TYKO_TRY(buildInlineChild(ioDecoder, outTree));
    } else if (ioDecoder.at(XltTokenKind::kStart) && std::exchange(wrapped, true)) {
      return SML_ERR_UNEXPECTED;
    }
    TYKO_TRY(KX_nextToken(ioDecoder));
  }
  if (!outTree) return SML_ERR_UNEXPECTED;
  return wrapped ? KX_nextEndTag(ioDecoder, SML_ERR_BAD_CONTENT) : SML_ERR_OK;
}

SmlResult KX_buildTndsCmdXML(std::string_view inText, tyko::OwnedTndsTree& outTree) {
  outTree.reset();
  XltDecoder decoder{SML_ENCODING_XML, tyko::ByteReader(inText)};
  TYKO_TRY(KX_xltDecOpen(decoder, SML_EXT_TNDS));
  TYKO_TRY(KX_nextToken(decoder));
  return decoder.at(XltTokenKind::kStart) ? KX_decodeTNDSMgmtTree(decoder, outTree) : SML_ERR_UNEXPECTED;
}
