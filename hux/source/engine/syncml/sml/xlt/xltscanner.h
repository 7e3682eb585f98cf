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
  bool isLatin1 = false;       // the strings are ISO-8859-1, and are read into UTF-8
  bool isAscii = false;        // the strings are US-ASCII, and are read as they are
};

// Reads the document's header. SML_ERR_WBXML_VERSION for a WBXML version other than 1.1 to 1.3, the versions whose
// header has the layout read here; SML_ERR_UNKNOWN_NAMESPACE when a SyncML message names another document type, as in
// XML; SML_ERR_BAD_CONTENT for a charset other than UTF-8, US-ASCII, ISO-8859-1 or none named.
SmlResult KX_xltDecWbxmlInit(XltWbxmlScanner& ioScanner, tyko::ByteReader& ioInput);

// SML_ERR_UNSPECIFIED for a processing instruction, as in XML, for an extension token, and for an element with
// attributes, which SyncML does not define; SML_ERR_WBXML_STRUCTURE once the references to the string table add up to
// hundreds of times the size of the document.
SmlResult KX_xltDecWbxmlNextToken(XltWbxmlScanner& ioScanner, tyko::ByteReader& ioInput, XltToken& outToken);

// A small, forgiving reader of XML in UTF-8. It remembers two namespace scopes only, and finds SyncML and MetInf tags
// even where their namespace is not in force.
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

// The encodings in which an XML document is read.
enum class XltXmlEncoding : uint8_t { kUtf8, kAscii, kLatin1 };

// Reads a byte order mark and the XML declaration, where they are. Without a declaration of its encoding a document is
// UTF-8. SML_ERR_BAD_CONTENT for an encoding that is not read.
SmlResult KX_xltDecXmlDeclaration(tyko::ByteReader& ioInput, XltXmlEncoding* outEncoding);

// SML_ERR_BAD_CONTENT unless the bytes are characters that XML allows, written in that encoding: no NUL or other
// control character but TAB, LF and CR, no surrogate, neither U+FFFE nor U+FFFF, no UTF-8 that is ill-formed or longer
// than it need be. The UTF-8 form of Latin-1 goes to `ioUtf8` when there is one.
SmlResult KX_xltDecXmlCheck(XltXmlEncoding inEncoding, std::string_view inBytes, tyko::ByteBuffer* ioUtf8);

// Reads the rest of the prolog: comments and a DOCTYPE.
SmlResult KX_xltDecXmlInit(tyko::ByteReader& ioInput);
SmlResult KX_xltDecXmlNextToken(XltXmlScanner& ioScanner, tyko::ByteReader& ioInput, XltToken& outToken);
