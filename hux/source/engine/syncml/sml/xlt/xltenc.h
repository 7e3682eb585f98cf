// The encoder: writes a message one piece a call. After a failure the encoder is as it was, and the caller discards
// what the call has put into `ioOutput`.
#pragma once

#include <optional>

#include "sml_schema.h"
#include "xltwriter.h"

struct XltSpaceEvaluation {
  XltDocument document;  // as it would be after the counted commands
  uint64_t size = 0;
};

struct XltEncoder {
  XltDocument document;
  std::optional<XltSpaceEvaluation> evaluation;  // in size-only mode
};

// Writes the document up to the start of SyncBody. After a failure `outEncoder` is empty.
SmlResult KX_xltEncInit(SmlEncoding inEncoding, SmlVersion inVersion, const SmlSyncHdr* inHeader,
                        tyko::ByteWriter& ioOutput, std::optional<XltEncoder>& outEncoder);

// `inElement` alone decides how the structure is written; an end element has none. Size-only mode writes nothing.
SmlResult KX_xltEncAppend(XltEncoder& ioEncoder, SmlProtoElement inElement, const void* inCommand,
                          tyko::ByteWriter& ioOutput);

// Writes the end of the document, in size-only mode too.
SmlResult KX_xltEncTerminate(const XltEncoder& inEncoder, bool inFinal, tyko::ByteWriter& ioOutput);

// SML_ERR_WRONG_USE out of order. `outFree` is `inFree` less the counted bytes and all end tags.
SmlResult KX_xltStartEvaluation(XltEncoder& ioEncoder);
SmlResult KX_xltEndEvaluation(XltEncoder& ioEncoder, uint32_t inFree, int32_t* outFree);

// Writes a structure or a value as the element `inTag`. An absent one writes nothing, or gives SML_ERR_MISSING_ELEMENT
// when it is required.
SmlResult KX_xltEncBlock(XltTagID inTag, tyko::SmlType inType, bool inRequired, const void* inRecord,
                         XltBufMgr& ioState);

// Writes the children of the element `inParent`, without its own tags.
SmlResult KX_xltEncFields(XltTagID inParent, tyko::SmlType inType, const void* inRecord, XltBufMgr& ioState);
