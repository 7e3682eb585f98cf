// Writes a TNDS tree as the WBXML form of the DM DDF: its public identifier as a text of the string table, MgmtTree as
// the root, and the tokens on code page 2.
#include "tyko_utl_buffer.h"
#include "tyko_utl_error.h"
#include "xltenc.h"
#include "xlttnds.h"

namespace {

SmlResult writeValue(XltTagID inTag, const SmlPcdata* inValue, XltBufMgr& ioState) {
  return KX_xltEncBlock(inTag, tyko::SmlType::kPcdata, inTag == kTagTndsNodeName, inValue, ioState);
}

SmlResult writeFormat(const SmlPcdata* inFormat, XltBufMgr& ioState) {
  if (inFormat == nullptr) return SML_ERR_OK;
  TYKO_TRY(KX_xltGenerateTag(kTagTndsFormat, XltTagKind::kStart, ioState));
  const XltTagID format = KX_getTagIDByStringAndExt(tyko::textOf(inFormat), SML_EXT_TNDS);
  TYKO_TRY(KX_xltGenerateTag(format, XltTagKind::kEmpty, ioState));
  return KX_xltGenerateTag(kTagTndsFormat, XltTagKind::kEnd, ioState);
}

// Type holds the name of a management object for an interior node, and a MIME type for a leaf.
SmlResult writeType(const TndsNode& inNode, XltBufMgr& ioState) {
  if (inNode.Type == nullptr) return SML_ERR_OK;
  const bool isInterior = inNode.isInterior || inNode.firstChild != nullptr || tyko::textOf(inNode.Format) == "node";
  TYKO_TRY(KX_xltGenerateTag(kTagTndsType, XltTagKind::kStart, ioState));
  TYKO_TRY(writeValue(isInterior ? kTagTndsDDFName : kTagTndsMIME, inNode.Type, ioState));
  return KX_xltGenerateTag(kTagTndsType, XltTagKind::kEnd, ioState);
}

// Everything that comes before the node's children.
SmlResult openNode(const TndsNode& inNode, XltBufMgr& ioState) {
  TYKO_TRY(KX_xltGenerateTag(kTagTndsNode, XltTagKind::kStart, ioState));
  TYKO_TRY(writeValue(kTagTndsNodeName, inNode.NodeName, ioState));
  TYKO_TRY(writeValue(kTagTndsTitle, inNode.Title, ioState));
  TYKO_TRY(writeValue(kTagTndsPath, inNode.Path, ioState));
  TYKO_TRY(KX_xltGenerateTag(kTagTndsRTProperties, XltTagKind::kStart, ioState));
  TYKO_TRY(writeValue(kTagTndsACL, inNode.ACL, ioState));
  TYKO_TRY(writeFormat(inNode.Format, ioState));
  TYKO_TRY(writeValue(kTagTndsTStamp, inNode.TStamp, ioState));
  TYKO_TRY(writeValue(kTagTndsVerNo, inNode.VerNo, ioState));
  TYKO_TRY(writeType(inNode, ioState));
  TYKO_TRY(KX_xltGenerateTag(kTagTndsRTProperties, XltTagKind::kEnd, ioState));
  return writeValue(kTagTndsValue, inNode.Value, ioState);
}

// Depth first. The way back is kept on the heap, so neither the stack nor the parent links are relied on.
SmlResult writeNodes(const TndsNode* inFirst, XltBufMgr& ioState) {
  tyko::Vector<const TndsNode*> open;
  for (const TndsNode* node = inFirst; node != nullptr || !open.empty();) {
    if (node != nullptr) {
      if (node->getAllowed) TYKO_TRY(openNode(*node, ioState));
      if (!open.push(node)) return SML_ERR_NO_MEMORY;
      node = node->firstChild;
    } else {
      if (open.back()->getAllowed) TYKO_TRY(KX_xltGenerateTag(kTagTndsNode, XltTagKind::kEnd, ioState));
      node = open.back()->nextSibling;
      open.pop();
    }
  }
  return SML_ERR_OK;
}

}  // namespace

SmlResult KX_xltEncTNDS(const uint8_t* inEnd, const TndsMgmtTree* inTree, uint8_t** ioPosition, uint32_t* outLength) {
  if (inTree == nullptr || inTree->firstNode == nullptr) return SML_ERR_MISSING_ELEMENT;
  if (inEnd < *ioPosition) return SML_ERR_BUFFER_FULL;
  tyko::ByteWriter output({*ioPosition, static_cast<size_t>(inEnd - *ioPosition)});
  XltBufMgr state{output, {SML_ENCODING_WBXML, SML_VERSION_1_2}};
  // The DM DDF has no public id number of its own.
  TYKO_TRY(KX_wbxmlWriteHeader(0, KX_SyncMLTndsFPI, state));
  TYKO_TRY(KX_xltGenerateTag(kTagTndsMgmtTree, XltTagKind::kStart, state));
  TYKO_TRY(KX_xltEncFields(kTagTndsMgmtTree, tyko::SmlType::kMgmtTree, inTree, state));
  TYKO_TRY(writeNodes(inTree->firstNode, state));
  TYKO_TRY(KX_xltGenerateTag(kTagTndsMgmtTree, XltTagKind::kEnd, state));
  *ioPosition += output.written();
  *outLength = static_cast<uint32_t>(output.written());
  return SML_ERR_OK;
}
