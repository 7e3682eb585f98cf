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

  // XML is checked before it is read, and XML in Latin-1 is read from its UTF-8 form.
  XltXmlEncoding xmlEncoding = XltXmlEncoding::kUtf8;
  uint64_t inputChecked = 0;  // bytes at the front of the input of the next step that are checked
  tyko::ByteBuffer utf8;      // the UTF-8 form of the checked bytes, less those before the declaration's end
  uint32_t utf8Read = 0;
  uint64_t inputSkipped = 0;  // bytes of the input that the step read and `utf8` does not hold

  bool at(XltTokenKind inKind) const { return token.kind == inKind; }
  bool atElement() const { return at(XltTokenKind::kStart) || at(XltTokenKind::kEmpty); }
};

// Reads a message up to the end of its header.
SmlResult KX_xltDecInit(SmlEncoding inEncoding, tyko::ByteReader& ioInput, tyko::Owned<XltDecoder>& outDecoder,
                        tyko::OwnedElement<>& outHeader);

// Reads the next element, which may have no structure. At the end of the message it sets `finished` instead.
SmlResult KX_xltDecNext(XltDecoder& ioDecoder, tyko::ByteReader& ioInput, SmlProtoElement& outElement,
                        tyko::OwnedElement<>& outStructure);
