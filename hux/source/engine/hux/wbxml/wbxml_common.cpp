#include "wbxml_common.h"

#include "tyko_utl_error.h"
#include "tyko_utl_utf8.h"

using tyko::ByteReader;
using tyko::ByteWriter;

namespace {

constexpr uint8_t kLastCodePage = 1;
constexpr uint8_t kFirstValueToken = 0x80;

// Five bytes of seven bits hold 32.
constexpr size_t kMaxMultiByteLength = 5;

// Global tokens among the value tokens: EXT_0 to EXT_2, OPAQUE and LITERAL_AC.
constexpr uint8_t kFirstHighGlobalToken = 0xC0;
constexpr uint8_t kLastHighGlobalToken = 0xC4;

// The attribute value tokens of OMA-WAP-ProvCont 1.1, in ascending order.
// clang-format off
constexpr WBXML_TokenText attrValuesPage0[] = {
    {0x85, "IPV4"}, {0x86, "IPV6"}, {0x87, "E164"}, {0x88, "ALPHA"}, {0x89, "APN"}, {0x8A, "SCODE"},
    {0x8B, "TETRA-ITSI"}, {0x8C, "MAN"}, {0x90, "ANALOG-MODEM"}, {0x91, "V.120"}, {0x92, "V.110"}, {0x93, "X.31"},
    {0x94, "BIT-TRANSPARENT"}, {0x95, "DIRECT-ASYNCHRONOUS-DATA-SERVICE"}, {0x9A, "PAP"}, {0x9B, "CHAP"},
    {0x9C, "HTTP-BASIC"}, {0x9D, "HTTP-DIGEST"}, {0x9E, "WTLS-SS"}, {0x9F, "MD5"}, {0xA2, "GSM-USSD"},
    {0xA3, "GSM-SMS"}, {0xA4, "ANSI-136-GUTS"}, {0xA5, "IS-95-CDMA-SMS"}, {0xA6, "IS-95-CDMA-CSD"},
    {0xA7, "IS-95-CDMA-PACKET"}, {0xA8, "ANSI-136-CSD"}, {0xA9, "ANSI-136-GPRS"}, {0xAA, "GSM-CSD"}, {0xAB, "GSM-GPRS"},
    {0xAC, "AMPS-CDPD"}, {0xAD, "PDC-CSD"}, {0xAE, "PDC-PACKET"}, {0xAF, "IDEN-SMS"}, {0xB0, "IDEN-CSD"},
    {0xB1, "IDEN-PACKET"}, {0xB2, "FLEX/REFLEX"}, {0xB3, "PHS-SMS"}, {0xB4, "PHS-CSD"}, {0xB5, "TETRA-SDS"},
    {0xB6, "TETRA-PACKET"}, {0xB7, "ANSI-136-GHOST"}, {0xB8, "MOBITEX-MPAK"}, {0xB9, "CDMA2000-1X-SIMPLE-IP"},
    {0xBA, "CDMA2000-1X-MOBILE-IP"}, {0xC5, "AUTOBAUDING"}, {0xCA, "CL-WSP"}, {0xCB, "CO-WSP"}, {0xCC, "CL-SEC-WSP"},
    {0xCD, "CO-SEC-WSP"}, {0xCE, "CL-SEC-WTA"}, {0xCF, "CO-SEC-WTA"}, {0xD0, "OTA-HTTP-TO"}, {0xD1, "OTA-HTTP-TLS-TO"},
    {0xD2, "OTA-HTTP-PO"}, {0xD3, "OTA-HTTP-TLS-PO"}, {0xE0, "AAA"}, {0xE1, "HA"},
};
// The format's first version gave 0x80 to 0x83 the values that 0x90 to 0x93 have, but on every page WBXML makes them
// its own EXT_T_0 to EXT_T_2 and STR_T.
constexpr WBXML_TokenText attrValuesPage1[] = {
    {0x86, "IPV6"}, {0x87, "E164"}, {0x88, "ALPHA"}, {0x8D, "APPSRV"}, {0x8E, "OBEX"},
    {0x90, ","},    {0x91, "HTTP-"}, {0x92, "BASIC"}, {0x93, "DIGEST"},
};
// clang-format on

std::span<const WBXML_TokenText> valuesOf(uint8_t inCodePage) {
  if (inCodePage == 0) return attrValuesPage0;
  return attrValuesPage1;
}

bool continuesValue(uint8_t inToken, uint8_t inCodePage) {
  if (inToken == WBXML_SWITCH_PAGE || inToken == WBXML_STR_I || inToken == WBXML_ENTITY || inToken == WBXML_OPAQUE) {
    return true;
  }
  if (inToken < kFirstValueToken || (inToken >= kFirstHighGlobalToken && inToken <= kLastHighGlobalToken)) return false;
  if (inToken <= valuesOf(inCodePage).back().token) return true;
  HUX_TRACE(WBXML, "WBXML: Attribute value token 0x%x out of range for code page %d\n", inToken, inCodePage);
  return false;
}

TYKO_Error append(std::string_view inText, ByteWriter& ioOutput) {
  return ioOutput.put(inText) ? TYKO_ERR_OK : TYKO_ERR_BUFFER_OVERFLOW;
}

TYKO_Error appendLatin1(std::string_view inText, ByteWriter& ioOutput) {
  ByteWriter output = ioOutput;
  for (const uint8_t byte : tyko::asBytes(inText)) TYKO_TRY(append(tyko::Utf8Char(byte).view(), output));
  ioOutput = output;
  return TYKO_ERR_OK;
}

// The character of that number, in UTF-8. A number above every character names none.
TYKO_Error appendEntity(ByteReader& ioInput, ByteWriter& ioOutput) {
  uint32_t codePoint = 0;
  if (!WBXML_getMBIU32(ioInput, &codePoint) || codePoint > tyko::kMaxCodePoint) {
    return WBXML_MALFORMED("WBXML: bad entity\n");
  }
  return append(tyko::Utf8Char(codePoint).view(), ioOutput);
}

TYKO_Error appendOpaque(ByteReader& ioInput, ByteWriter& ioOutput) {
  uint32_t length = 0;
  std::string_view bytes;
  if (!WBXML_getMBIU32(ioInput, &length) || !ioInput.take(length, &bytes)) {
    return WBXML_MALFORMED("WBXML: opaque data missing\n");
  }
  return append(bytes, ioOutput);
}

// The format defines no extension, and readers disagree on what follows one.
TYKO_Error appendValueToken(uint8_t inToken, uint8_t inCodePage, ByteWriter& ioOutput) {
  if (inToken >= WBXML_EXT_T_0 && inToken <= WBXML_EXT_T_2) {
    return WBXML_MALFORMED("WBXML: extension token 0x%x in an attribute value\n", inToken);
  }
  if (const char* text = WBXML_findTokenText(valuesOf(inCodePage), inToken)) return append(text, ioOutput);
  return WBXML_MALFORMED("WBXML: Undefined attribute value for token 0x%x in codepage %d\n", inToken, inCodePage);
}

TYKO_Error getCharset(ByteReader& ioInput, uint32_t* outCharset) {
  if (!WBXML_getMBIU32(ioInput, outCharset)) return WBXML_MALFORMED("WBXML: No encoding\n");
  // Without a name, the character set is that of the document's format, which is UTF-8 here.
  if (*outCharset == WBXML_CHARSET_ASCII || *outCharset == WBXML_CHARSET_UNKNOWN) *outCharset = WBXML_CHARSET_UTF8;
  if (*outCharset == WBXML_CHARSET_LATIN1 || *outCharset == WBXML_CHARSET_UTF8) return TYKO_ERR_OK;
  return WBXML_MALFORMED("WBXML: Unexpected encoding: 0x%X\n", *outCharset);
}

}  // namespace

const char* WBXML_findTokenText(std::span<const WBXML_TokenText> inTable, uint8_t inToken) {
  for (const WBXML_TokenText& row : inTable) {
    if (row.token == inToken) return row.text.c_str();
  }
  return nullptr;
}

bool WBXML_getMBIU32(ByteReader& ioInput, uint32_t* outValue) {
  ByteReader ahead = ioInput;
  if (ahead.takeMultiByteU32(outValue) != ByteReader::MultiByte::kOk ||
      ioInput.remaining() - ahead.remaining() > kMaxMultiByteLength) {
    return false;
  }
  ioInput = ahead;
  return true;
}

TYKO_Error WBXML_getCodePage(ByteReader& ioInput, const char* inMissingLine, uint8_t* outCodePage) {
  uint8_t page = 0;
  if (!ioInput.takeU8(&page)) return WBXML_MALFORMED("%s", inMissingLine);
  if (page > kLastCodePage) return WBXML_MALFORMED("WBXML: bad code page %d\n", page);
  *outCodePage = page;
  return TYKO_ERR_OK;
}

TYKO_Error WBXML_getInlineString(ByteReader& ioInput, uint32_t inCharset, ByteWriter& ioOutput) {
  std::string_view text;
  if (!ioInput.takeUntil('\0', &text)) return TYKO_ERR_INVALID_INPUT;
  if (inCharset == WBXML_CHARSET_UTF8) return append(text, ioOutput);
  return inCharset == WBXML_CHARSET_LATIN1 ? appendLatin1(text, ioOutput) : TYKO_ERR_INVALID_INPUT;
}

TYKO_Error WBXML_getTableString(ByteReader& ioInput, const WBXML_Header& inHeader, ByteWriter& ioOutput) {
  ByteReader table(inHeader.stringTable);
  uint32_t index = 0;
  if (!WBXML_getMBIU32(ioInput, &index) || !table.skip(index)) return TYKO_ERR_INVALID_INPUT;
  return WBXML_getInlineString(table, inHeader.charset, ioOutput);
}

TYKO_Error WBXML_getString(ByteReader& ioInput, const WBXML_Header& inHeader, uint8_t* ioCodePage,
                           ByteWriter& ioOutput) {
  for (uint8_t token = 0; ioInput.peekU8(&token) && continuesValue(token, *ioCodePage) && ioInput.skip(1);) {
    switch (token) {
      case WBXML_SWITCH_PAGE:
        TYKO_TRY(WBXML_getCodePage(ioInput, "WBXML: missing code page token\n", ioCodePage));
        break;
      case WBXML_STR_I:
        TYKO_TRY(WBXML_getInlineString(ioInput, inHeader.charset, ioOutput));
        break;
      case WBXML_STR_T:
        TYKO_TRY(WBXML_getTableString(ioInput, inHeader, ioOutput));
        break;
      case WBXML_ENTITY:
        TYKO_TRY(appendEntity(ioInput, ioOutput));
        break;
      case WBXML_OPAQUE:
        TYKO_TRY(appendOpaque(ioInput, ioOutput));
        break;
      default:
        TYKO_TRY(appendValueToken(token, *ioCodePage, ioOutput));
    }
  }
  return TYKO_ERR_OK;
}

TYKO_Error WBXML_decodeHeader(ByteReader& ioInput, WBXML_Header* outHeader) {
  if (!ioInput.takeU8(&outHeader->version) || !WBXML_getMBIU32(ioInput, &outHeader->publicId)) {
    return WBXML_MALFORMED("WBXML: Version or public ID missing\n");
  }
  if (outHeader->publicId == 0 && !WBXML_getMBIU32(ioInput, &outHeader->publicIdIndex)) {
    return WBXML_MALFORMED("WBXML: Public ID index missing\n");
  }
  TYKO_TRY(getCharset(ioInput, &outHeader->charset));
  uint32_t tableLength = 0;
  if (!WBXML_getMBIU32(ioInput, &tableLength)) return WBXML_MALFORMED("WBXML: Invalid string table length\n");
  if (!ioInput.take(tableLength, &outHeader->stringTable)) {
    return WBXML_MALFORMED("WBXML: Not enough bytes in string table\n");
  }
  return TYKO_ERR_OK;
}
