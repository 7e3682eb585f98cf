// The decoder: turns a message into structures, one protocol element a call. Whatever the bytes, the answer is a result
// code; after a failure nothing is handed out, and the decoder is of no further use.
#pragma once

#include "sml_owned.h"
#include "sml_schema.h"
#include "xltscanner.h"
#include "xltutilstack.h"

struct XltDecoder {
  SmlEncoding encoding;
  tyko::ByteReader input;  // valid during one call
  XltWbxmlScanner wbxml;
  XltXmlScanner xml;
  XltToken token;
  bool tokenPushedBack = false;
  XltUtilStack openTags;
  bool inBody = false;
  bool final = false;     // the message held Final
  bool finished = false;  // the message has ended

  bool at(XltTokenKind inKind) const { return token.kind == inKind; }
  bool atElement() const { return at(XltTokenKind::kStart) || at(XltTokenKind::kEmpty); }
};

// Reads a message up to the end of its header.
SmlResult KX_xltDecInit(SmlEncoding inEncoding, tyko::ByteReader& ioInput, tyko::Owned<XltDecoder>& outDecoder,
                        tyko::OwnedElement<>& outHeader);

// Reads the next element, which may have no structure. At the end of the message it sets `finished` instead.
SmlResult KX_xltDecNext(XltDecoder& ioDecoder, tyko::ByteReader& ioInput, SmlProtoElement& outElement,
                        tyko::OwnedElement<>& outStructure);
