// The two scanners, which turn bytes into the tokens that the decoder builds from. Neither keeps a pointer into its
// input, which moves between two calls of the decoder.
#pragma once

#include "tyko_utl_buffer.h"
#include "tyko_utl_cursor.h"
#include "xlttags.h"

enum class XltTokenKind : uint8_t { kStart, kEnd, kEmpty, kContent };

struct XltToken {
  XltTokenKind kind = XltTokenKind::kContent;
  XltTagID tag = kTagNone;                        // none for content, and for WBXML's END until the decoder fills it in
  SmlPcdataExtension extension = SML_EXT_SYNCML;  // of the tag's code page or namespace
  SmlPcdataType contentType = SML_PCDATA_UNDEFINED;
  tyko::ByteBuffer content;

  void setTag(XltTokenKind inKind, XltTagID inTag, SmlPcdataExtension inExtension) {
    kind = inKind;
    tag = inTag;
    extension = inExtension;
  }

  SmlResult setContent(SmlPcdataType inType, std::string_view inBytes) {
    setTag(XltTokenKind::kContent, kTagNone, SML_EXT_SYNCML);
    contentType = inType;
    return content.assign(inBytes) ? SML_ERR_OK : SML_ERR_NO_MEMORY;
  }
};

struct XltWbxmlScanner {
  SmlPcdataExtension vocabulary = SML_EXT_SYNCML;  // in which tags are looked up; each page switch sets it anew
  uint8_t tagPage = 0;
  tyko::ByteBuffer stringTable;
  uint64_t tableTextLeft = 0;  // the bytes that references to the table may still stand for
};

// Reads the document's header. Any public id and any charset are accepted.
SmlResult KX_xltDecWbxmlInit(XltWbxmlScanner& ioScanner, tyko::ByteReader& ioInput);

// Skips attributes, processing instructions and extension tokens. SML_ERR_WBXML_STRUCTURE once the references to the
// string table add up to hundreds of times the size of the document.
SmlResult KX_xltDecWbxmlNextToken(XltWbxmlScanner& ioScanner, tyko::ByteReader& ioInput, XltToken& outToken);

// A small, forgiving reader of UTF-8. It remembers two namespace scopes only, and finds SyncML and MetInf tags even
// where their namespace is not in force.
struct XltXmlScanner {
  struct Scope {
    SmlPcdataExtension vocabulary = SML_EXT_SYNCML;
    XltTagID tag = kTagNone;  // of the element that opened it
  };
  Scope scope;
  Scope previousScope;
  tyko::ByteBuffer prefix;   // of the scope in force
  XltTagID leaf = kTagNone;  // the last tag, when it opened a leaf element
};

// Reads the prolog.
SmlResult KX_xltDecXmlInit(tyko::ByteReader& ioInput);
SmlResult KX_xltDecXmlNextToken(XltXmlScanner& ioScanner, tyko::ByteReader& ioInput, XltToken& outToken);
