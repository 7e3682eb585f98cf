// The byte-level WBXML reader under the provisioning decoder. It allocates nothing and shares nothing with the SyncML
// toolkit's decoder. Malformed input gives TYKO_ERR_INVALID_INPUT, a text that does not fit its output
// TYKO_ERR_BUFFER_OVERFLOW. Texts are appended in UTF-8, without a terminator.
#pragma once

#include "tyko/error.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_str.h"

// The tokens that mean the same on every code page.
enum WBXML_GlobalToken : uint8_t {
  WBXML_SWITCH_PAGE = 0x00,
  WBXML_END = 0x01,
  WBXML_ENTITY = 0x02,
  WBXML_STR_I = 0x03,
  WBXML_LITERAL = 0x04,
  WBXML_EXT_I_0 = 0x40,
  WBXML_EXT_I_2 = 0x42,
  WBXML_PI = 0x43,
  WBXML_EXT_T_0 = 0x80,
  WBXML_EXT_T_2 = 0x82,
  WBXML_STR_T = 0x83,
  WBXML_EXT_0 = 0xC0,
  WBXML_EXT_2 = 0xC2,
  WBXML_OPAQUE = 0xC3,
};

// IANA MIBenum values.
enum WBXML_Charset : uint32_t {
  WBXML_CHARSET_UNKNOWN = 0,
  WBXML_CHARSET_ASCII = 3,
  WBXML_CHARSET_LATIN1 = 4,
  WBXML_CHARSET_UTF8 = 106,
};

struct WBXML_Header {
  uint8_t version = 0;
  uint32_t publicId = 0;
  uint32_t publicIdIndex = 0;  // Only when publicId is 0.
  uint32_t charset = WBXML_CHARSET_UNKNOWN;
  tyko::Bytes stringTable;  // Inside the message.
};

// A row of a code page's token table.
// The longest token text of the format's tables.
constexpr size_t kWBXML_MaxTokenText = 32;

struct WBXML_TokenText {
  uint8_t token;
  tyko::InlineText<kWBXML_MaxTokenText> text;
};

// Null when the table does not define the token.
const char* WBXML_findTokenText(std::span<const WBXML_TokenText> inTable, uint8_t inToken);

// False when the input ends inside the number, and for a number of more than five bytes or 32 bits, which no reader
// takes. Nothing is taken then.
[[nodiscard]] bool WBXML_getMBIU32(tyko::ByteReader& ioInput, uint32_t* outValue);

// Reads the page that follows a SWITCH_PAGE token. `inMissingLine` is traced when the input has ended.
TYKO_Error WBXML_getCodePage(tyko::ByteReader& ioInput, const char* inMissingLine, uint8_t* outCodePage);

// One terminated string. None can be read in a character set other than UTF-8 and Latin-1.
TYKO_Error WBXML_getInlineString(tyko::ByteReader& ioInput, uint32_t inCharset, tyko::ByteWriter& ioOutput);

// An index, then the string that the table holds there.
TYKO_Error WBXML_getTableString(tyko::ByteReader& ioInput, const WBXML_Header& inHeader, tyko::ByteWriter& ioOutput);

// One attribute value: every token up to the first that belongs to no value, which stays in the input. An entity or
// opaque data may put any character or byte into it.
TYKO_Error WBXML_getString(tyko::ByteReader& ioInput, const WBXML_Header& inHeader, uint8_t* ioCodePage,
                           tyko::ByteWriter& ioOutput);

// Does not judge the version or the public identifier. US-ASCII, and a document that names no character set, are
// reported as UTF-8.
TYKO_Error WBXML_decodeHeader(tyko::ByteReader& ioInput, WBXML_Header* outHeader);

// Traces a line and evaluates to TYKO_ERR_INVALID_INPUT.
#define WBXML_MALFORMED(...) (HUX_TRACE(WBXML, __VA_ARGS__), TYKO_ERR_INVALID_INPUT)
