// The lowest layer of the encoder: tags and content in XML or WBXML. Every function gives SML_ERR_BUFFER_FULL when its
// bytes do not fit. In size-only mode the output is a counting writer, so both modes run the same code.
#pragma once

#include "tyko_utl_cursor.h"
#include "xlttags.h"

// What one step of the encoder hands to the next.
struct XltDocument {
  SmlEncoding encoding;  // WBXML or XML
  SmlVersion version;
  uint8_t codePage = 0;
  int32_t endTagSize = 0;  // the bytes that closing all open elements takes
};

// The state of one step. It works on a copy of the document's state, so a step that fails changes nothing.
struct XltBufMgr {
  tyko::ByteWriter& output;
  XltDocument document;
  bool sizeOnly = false;
  SmlPcdataExtension enclosing = SML_EXT_SYNCML;  // XML: a tag of another vocabulary declares its namespace
};

enum class XltTagKind { kEnd, kStart, kEmpty };

SmlResult KX_xltAddToBuffer(std::string_view inBytes, XltBufMgr& ioState);
SmlResult KX_xltGenerateTag(XltTagID inTag, XltTagKind inKind, XltBufMgr& ioState);

// The header of a document whose string table is its formal public identifier. Public id 0 refers to that text, which
// then ends in a zero byte.
SmlResult KX_wbxmlWriteHeader(uint32_t inPublicId, std::string_view inFpi, XltBufMgr& ioState);

enum class WbxmlWriteType { kInlineString, kOpaque };

// An inline string must hold no zero byte.
SmlResult KX_wbxmlWriteTypeToBuffer(std::string_view inBytes, WbxmlWriteType inType, XltBufMgr& ioState);

// The token and the length of opaque data, whose bytes must follow.
SmlResult KX_wbxmlStartOpaque(uint32_t inLength, XltBufMgr& ioState);

// Whether the text is UTF-8 of characters that XML 1.0 allows. No reference can stand for the others (such as NUL
// or another control character), so no XML message can carry them.
bool KX_xmlCanCarry(std::string_view inText);

// Whether a CDATA section holds the text as it is: a reader would turn a CR in it into a LF.
bool KX_xmlFitsCdata(std::string_view inText);

// The bytes that the references of KX_xmlWriteText() add to the text.
uint32_t KX_xmlEscapeGrowth(std::string_view inText);

// Neither lets the content end its element, and what a reader would change is written as a reference: what a CDATA
// section cannot hold is written as escaped text. SML_ERR_BAD_CONTENT, when XML cannot carry the text, before the
// first byte that it cannot carry.
SmlResult KX_xmlWriteText(std::string_view inText, XltBufMgr& ioState);
SmlResult KX_xmlWriteCdata(std::string_view inText, XltBufMgr& ioState);
