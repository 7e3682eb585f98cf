// The decoder's builders. Each is entered on an element's start or empty tag and returns on its end tag, or on that
// same empty tag. What a builder makes hangs in its caller's structure from the start, so after a failure freeing the
// outermost structure frees everything.
#pragma once

#include "xltdec.h"

// Starts a decoder on a document: reads the WBXML header or the XML prolog. Tags are first looked up in `inVocabulary`.
SmlResult KX_xltDecOpen(XltDecoder& ioDecoder, SmlPcdataExtension inVocabulary);

// Reads a token, and matches end tags with their start tags. SML_ERR_UNEXPECTED for a mismatch, or for more than
// XltUtilStack::kMaxDepth open elements.
SmlResult KX_nextToken(XltDecoder& ioDecoder);

// Has the next KX_nextToken give the current token again.
inline void KX_discardToken(XltDecoder& ioDecoder) { ioDecoder.tokenPushedBack = true; }

// Reads a token, and gives `inOtherwise` unless it is an end tag.
SmlResult KX_nextEndTag(XltDecoder& ioDecoder, SmlResult inOtherwise = SML_ERR_UNEXPECTED);

// An element without content, in either spelling.
SmlResult KX_buildEmptyElement(XltDecoder& ioDecoder);

// Calls `inRead` on each token in the current element, and `inRead` reads what starts there.
template <typename Read>
SmlResult KX_forEachChild(XltDecoder& ioDecoder, Read inRead) {
  if (ioDecoder.at(XltTokenKind::kEmpty)) return SML_ERR_OK;
  SmlResult result = KX_nextToken(ioDecoder);
  while (result == SML_ERR_OK && !ioDecoder.at(XltTokenKind::kEnd)) {
    result = inRead();
    if (result == SML_ERR_OK) result = KX_nextToken(ioDecoder);
  }
  return result;
}

// Builds the structure or value of that type into a slot, which must be empty (SML_ERR_UNEXPECTED).
SmlResult KX_buildRecord(XltDecoder& ioDecoder, tyko::SmlType inType, void*& ioSlot);

enum class XltNesting { kAllowed, kRefused };

// A value. Where nesting is refused, elements inside give SML_ERR_BAD_CONTENT.
SmlResult KX_buildPCData(XltDecoder& ioDecoder, SmlPcdata*& ioSlot, XltNesting inNesting = XltNesting::kAllowed);

// Of a Meta, only the Next value of its Anchor. Empty when there is none.
SmlResult KX_dsbuildMetInfMetInfCmd(XltDecoder& ioDecoder, tyko::OwnedPcdata& outNext);

// The flat content of a DevInf 1.1 CTCap, appended to the list. No message reaches it: a DevInf refuses CTCap.
SmlResult KX_buildDevInfCtcap(XltDecoder& ioDecoder, SmlDevInfCtcapList*& ioList);

// TNDS elements inside a value: entered on the first of them, returns on the value's end tag.
SmlResult KX_buildTndsCmd(XltDecoder& ioDecoder, tyko::OwnedTndsTree& outTree);

// Does what an Item's Meta asks for after its child `inChild` was read: Data may become a TNDS tree or a DevInf. Marks
// the Item SML_FLAG_URI_NOT_TEXT when the child brings a name that is no text.
SmlResult KX_applyItemRules(const XltDecoder& inDecoder, XltTagID inChild, SmlItem& ioItem);
