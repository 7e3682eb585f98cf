#include "wbxml_omacp.h"

#include "tyko_utl_error.h"
#include "wbxml_common.h"
#include "wbxml_context.h"

using tyko::ByteReader;
using tyko::ByteWriter;
using tyko::orNoMemory;

namespace {

constexpr uint8_t kWbxml11 = 1;
constexpr uint8_t kWbxml13 = 3;
constexpr uint32_t kProvisioningPublicId = 0x0B;
constexpr int kMaxDepth = 3;

constexpr std::string_view kProvisioningPublicIdText = "-//WAPFORUM//DTD PROV 1.0//EN";

// A tag token is its element's code and two flags.
constexpr uint8_t kHasAttributes = 0x80;
constexpr uint8_t kHasContent = 0x40;
constexpr uint8_t kTagCodeMask = 0x3F;
constexpr uint8_t kLastAttributePage = 1;

enum class Element : uint8_t { kUnknown, kDocument, kCharacteristic, kParm };

// The elements of the format, with the last tag page that holds each: page 1 holds characteristic and parm alone.
constexpr struct {
  std::string_view name;
  uint8_t code;
  uint8_t lastPage;
  Element element;
} kElements[] = {
    {"wap-provisioningdoc", 0x05, 0, Element::kDocument},
    {"characteristic", 0x06, 1, Element::kCharacteristic},
    {"parm", 0x07, 1, Element::kParm},
};

constexpr uint8_t kNameStart = 0x05;
constexpr uint8_t kValueStart = 0x06;
constexpr uint8_t kVersionStart = 0x45;
constexpr uint8_t kVersion10Start = 0x46;
constexpr uint8_t kFirstTypeStart = 0x50;

// The attribute start tokens of OMA-WAP-ProvCont 1.1 with the value prefix each carries, in ascending order.
// clang-format off
constexpr WBXML_TokenText attrValuePrefixesPage0[] = {
    {0x05, ""}, {0x06, ""}, {0x07, "NAME"}, {0x08, "NAP-ADDRESS"}, {0x09, "NAP-ADDRTYPE"}, {0x0A, "CALLTYPE"},
    {0x0B, "VALIDUNTIL"}, {0x0C, "AUTHTYPE"}, {0x0D, "AUTHNAME"}, {0x0E, "AUTHSECRET"}, {0x0F, "LINGER"},
    {0x10, "BEARER"}, {0x11, "NAPID"}, {0x12, "COUNTRY"}, {0x13, "NETWORK"}, {0x14, "INTERNET"}, {0x15, "PROXY-ID"},
    {0x16, "PROXY-PROVIDER-ID"}, {0x17, "DOMAIN"}, {0x18, "PROVURL"}, {0x19, "PXAUTH-TYPE"}, {0x1A, "PXAUTH-ID"},
    {0x1B, "PXAUTH-PW"}, {0x1C, "STARTPAGE"}, {0x1D, "BASAUTH-ID"}, {0x1E, "BASAUTH-PW"}, {0x1F, "PUSHENABLED"},
    {0x20, "PXADDR"}, {0x21, "PXADDRTYPE"}, {0x22, "TO-NAPID"}, {0x23, "PORTNBR"}, {0x24, "SERVICE"},
    {0x25, "LINKSPEED"}, {0x26, "DNLINKSPEED"}, {0x27, "LOCAL-ADDR"}, {0x28, "LOCAL-ADDRTYPE"}, {0x29, "CONTEXT-ALLOW"},
    {0x2A, "TRUST"}, {0x2B, "MASTER"}, {0x2C, "SID"}, {0x2D, "SOC"}, {0x2E, "WSP-VERSION"}, {0x2F, "PHYSICAL-PROXY-ID"},
    {0x30, "CLIENT-ID"}, {0x31, "DELIVERY-ERR-SDU"}, {0x32, "DELIVERY-ORDER"}, {0x33, "TRAFFIC-CLASS"},
    {0x34, "MAX-SDU-SIZE"}, {0x35, "MAX-BITRATE-UPLINK"}, {0x36, "MAX-BITRATE-DNLINK"}, {0x37, "RESIDUAL-BER"},
    {0x38, "SDU-ERROR-RATIO"}, {0x39, "TRAFFIC-HANDL-PRIO"}, {0x3A, "TRANSFER-DELAY"},
    {0x3B, "GUARANTEED-BITRATE-UPLINK"}, {0x3C, "GUARANTEED-BITRATE-DNLINK"}, {0x3D, "PXADDR-FQDN"}, {0x3E, "PROXY-PW"},
    {0x3F, "PPGAUTH-TYPE"}, {0x45, ""}, {0x46, "1.0"}, {0x47, "PULLENABLED"}, {0x48, "DNS-ADDR"},
    {0x49, "MAX-NUM-RETRY"}, {0x4A, "FIRST-RETRY-TIMEOUT"}, {0x4B, "REREG-THRESHOLD"}, {0x4C, "T-BIT"},
    {0x4E, "AUTH-ENTITY"}, {0x4F, "SPI"}, {0x50, ""}, {0x51, "PXLOGICAL"}, {0x52, "PXPHYSICAL"}, {0x53, "PORT"},
    {0x54, "VALIDITY"}, {0x55, "NAPDEF"}, {0x56, "BOOTSTRAP"}, {0x57, "VENDORCONFIG"}, {0x58, "CLIENTIDENTITY"},
    {0x59, "PXAUTHINFO"}, {0x5A, "NAPAUTHINFO"}, {0x5B, "ACCESS"},
};
constexpr WBXML_TokenText attrValuePrefixesPage1[] = {
    {0x05, ""}, {0x06, ""}, {0x07, "NAME"}, {0x14, "INTERNET"}, {0x1C, "STARTPAGE"}, {0x22, "TO-NAPID"},
    {0x23, "PORTNBR"}, {0x24, "SERVICE"}, {0x2E, "AACCEPT"}, {0x2F, "AAUTHDATA"}, {0x30, "AAUTHLEVEL"},
    {0x31, "AAUTHNAME"}, {0x32, "AAUTHSECRET"}, {0x33, "AAUTHTYPE"}, {0x34, "ADDR"}, {0x35, "ADDRTYPE"},
    {0x36, "APPID"}, {0x37, "APROTOCOL"}, {0x38, "PROVIDER-ID"}, {0x39, "TO-PROXY"}, {0x3A, "URI"}, {0x3B, "RULE"},
    {0x50, ""}, {0x53, "PORT"}, {0x55, "APPLICATION"}, {0x56, "APPADDR"}, {0x57, "APPAUTH"}, {0x58, "CLIENTIDENTITY"},
    {0x59, "RESOURCE"},
};
// clang-format on

struct Document {
  ByteReader input;
  WBXML_Header header;
  WBXML_Context& attribute;
  uint8_t tagPage = 0;  // Pages other than 0 and 1 name only unknown elements.
};

struct Tag {
  Element element = Element::kUnknown;
  bool hasAttributes = false;
  bool hasContent = false;
};

std::span<const WBXML_TokenText> prefixesOf(uint8_t inCodePage) {
  if (inCodePage == 0) return attrValuePrefixesPage0;
  return attrValuePrefixesPage1;
}

const char* attributeNameOf(uint8_t inToken) {
  if (inToken == kValueStart) return "value";
  if (inToken == kVersionStart || inToken == kVersion10Start) return "version";
  return inToken >= kFirstTypeStart ? "type" : "name";
}

// Leaves the last byte for the terminator.
ByteWriter textWriter(std::span<char> outText) {
  return ByteWriter({reinterpret_cast<uint8_t*>(outText.data()), outText.size() - 1});
}

bool tableTextAt(const WBXML_Header& inHeader, uint32_t inIndex, std::string_view* outText) {
  ByteReader table(inHeader.stringTable);
  return table.skip(inIndex) && table.takeUntil('\0', outText);
}

// An index into the string table, and the bytes of the text there.
bool takeTableText(Document& ioDocument, std::string_view* outText) {
  uint32_t index = 0;
  return WBXML_getMBIU32(ioDocument.input, &index) && tableTextAt(ioDocument.header, index, outText);
}

bool isTagToken(uint8_t inToken) { return (inToken & kTagCodeMask) >= WBXML_LITERAL; }

bool isAmong(uint8_t inToken, uint8_t inFirst, uint8_t inLast) { return inToken >= inFirst && inToken <= inLast; }

// Steps over what a text, entity, opaque or extension token carries. Any other token is refused, a processing
// instruction too: nothing here reads one.
TYKO_Error skipData(Document& ioDocument, uint8_t inToken) {
  ByteReader& input = ioDocument.input;
  std::string_view bytes;
  uint32_t number = 0;
  bool isRead = true;
  if (inToken == WBXML_STR_I || isAmong(inToken, WBXML_EXT_I_0, WBXML_EXT_I_2)) {
    isRead = input.takeUntil('\0', &bytes);
  } else if (inToken == WBXML_STR_T) {
    isRead = takeTableText(ioDocument, &bytes);
  } else if (inToken == WBXML_OPAQUE) {
    isRead = WBXML_getMBIU32(input, &number) && input.take(number, &bytes);
  } else if (inToken == WBXML_ENTITY || isAmong(inToken, WBXML_EXT_T_0, WBXML_EXT_T_2)) {
    isRead = WBXML_getMBIU32(input, &number);
  } else if (!isAmong(inToken, WBXML_EXT_0, WBXML_EXT_2)) {
    return WBXML_MALFORMED("WBXML: unexpected token 0x%02x\n", inToken);
  }
  return isRead ? TYKO_ERR_OK : WBXML_MALFORMED("WBXML: data of token 0x%02x missing\n", inToken);
}

// The next token in tag state. A switch of the tag page holds until the next one.
TYKO_Error takeTagToken(Document& ioDocument, const char* inMissingLine, uint8_t* outToken) {
  while (ioDocument.input.takeU8(outToken)) {
    if (*outToken != WBXML_SWITCH_PAGE) return TYKO_ERR_OK;
    if (!ioDocument.input.takeU8(&ioDocument.tagPage)) return WBXML_MALFORMED("WBXML: code page missing\n");
  }
  return WBXML_MALFORMED("%s", inMissingLine);
}

// A literal names its element by text, which may be one of the format's.
TYKO_Error readTag(Document& ioDocument, uint8_t inToken, Tag* outTag) {
  *outTag = {Element::kUnknown, (inToken & kHasAttributes) != 0, (inToken & kHasContent) != 0};
  const uint8_t code = inToken & kTagCodeMask;
  if (code == WBXML_LITERAL) {
    std::string_view name;
    if (!takeTableText(ioDocument, &name)) return WBXML_MALFORMED("WBXML: Literal string missing\n");
    for (const auto& row : kElements) {
      if (row.name == name) outTag->element = row.element;
    }
  } else {
    for (const auto& row : kElements) {
      if (row.code == code && ioDocument.tagPage <= row.lastPage) outTag->element = row.element;
    }
  }
  return TYKO_ERR_OK;
}

TYKO_Error startLiteralAttribute(Document& ioDocument, ByteWriter& ioName) {
  if (WBXML_getTableString(ioDocument.input, ioDocument.header, ioName) != TYKO_ERR_OK) {
    return WBXML_MALFORMED("WBXML: Literal string missing\n");
  }
  return ioName.written() == 0 ? WBXML_MALFORMED("WBXML: Empty literal attribute\n") : TYKO_ERR_OK;
}

TYKO_Error startTokenAttribute(uint8_t inToken, uint8_t inCodePage, ByteWriter& ioName, ByteWriter& ioValue) {
  const std::span<const WBXML_TokenText> prefixes = prefixesOf(inCodePage);
  if (inToken < kNameStart || inToken > prefixes.back().token) {
    return WBXML_MALFORMED("WBXML: Unexpected token at attribute start: 0x%02X\n", inToken);
  }
  const char* prefix = WBXML_findTokenText(prefixes, inToken);
  if (prefix == nullptr) {
    return WBXML_MALFORMED("WBXML: Undefined attribute value prefix for token 0x%x in codepage %d\n", inToken,
                           inCodePage);
  }
  return ioName.put(attributeNameOf(inToken)) && ioValue.put(prefix) ? TYKO_ERR_OK : TYKO_ERR_BUFFER_OVERFLOW;
}

// A switch holds until the next one, also when it names a page that the format lacks: the attributes of an unknown
// element may stand there, and only an attribute that is read must not.
TYKO_Error takeAttributeToken(Document& ioDocument, uint8_t* outToken) {
  while (ioDocument.input.takeU8(outToken)) {
    if (*outToken != WBXML_SWITCH_PAGE) return TYKO_ERR_OK;
    if (!ioDocument.input.takeU8(&ioDocument.attribute.codePage)) return WBXML_MALFORMED("WBXML: code page missing\n");
  }
  return WBXML_MALFORMED("WBXML: Attribute token missing\n");
}

// Reads the next attribute into the context. At the end of the list `outName` is empty.
TYKO_Error readAttribute(Document& ioDocument, std::string_view* outName) {
  WBXML_Context& attribute = ioDocument.attribute;
  *outName = {};
  uint8_t token = 0;
  TYKO_TRY(takeAttributeToken(ioDocument, &token));
  if (token == WBXML_END) return TYKO_ERR_OK;
  if (attribute.codePage > kLastAttributePage) return WBXML_MALFORMED("WBXML: bad code page %d\n", attribute.codePage);

  ByteWriter name = textWriter(attribute.name);
  ByteWriter value = textWriter(attribute.value);
  TYKO_TRY(token == WBXML_LITERAL ? startLiteralAttribute(ioDocument, name)
                                  : startTokenAttribute(token, attribute.codePage, name, value));
  TYKO_TRY(WBXML_getString(ioDocument.input, ioDocument.header, &attribute.codePage, value));
  // The tree keeps terminated texts, which could not hold it.
  if (std::string_view(attribute.value, value.written()).find('\0') != std::string_view::npos) {
    return WBXML_MALFORMED("WBXML: NUL in an attribute value\n");
  }
  attribute.name[name.written()] = '\0';
  attribute.value[value.written()] = '\0';
  *outName = attribute.name;
  return TYKO_ERR_OK;
}

TYKO_Error getAttribute(Document& ioDocument, const char* inElement, std::string_view* outName) {
  const TYKO_Error result = readAttribute(ioDocument, outName);
  if (result != TYKO_ERR_OK) HUX_TRACE(WBXML, "WBXML: Failed to read <%s> attribute\n", inElement);
  return result;
}

// Up to the END of the list. The attributes of an unknown element mean nothing, but a switch among them changes the
// page of those that follow.
TYKO_Error skipAttributes(Document& ioDocument) {
  for (uint8_t token = 0;;) {
    TYKO_TRY(takeAttributeToken(ioDocument, &token));
    if (token == WBXML_END) return TYKO_ERR_OK;
    std::string_view name;
    if (token == WBXML_LITERAL) {
      if (!takeTableText(ioDocument, &name)) return WBXML_MALFORMED("WBXML: Literal string missing\n");
    } else if ((token & kTagCodeMask) <= WBXML_LITERAL) {
      TYKO_TRY(skipData(ioDocument, token));  // the other tokens start attributes or name their values
    }
  }
}

// An element that the format does not define is passed over with all it holds, as an unknown characteristic or parm
// means nothing to the provisioning. The nesting is counted, not recursed into.
TYKO_Error skipElement(Document& ioDocument, Tag inTag) {
  HUX_TRACE(WBXML, "WBXML: unknown element skipped\n");
  uint32_t open = 0;
  for (bool isTag = true;;) {
    if (isTag) {
      if (inTag.hasAttributes) TYKO_TRY(skipAttributes(ioDocument));
      if (inTag.hasContent) ++open;
    }
    if (open == 0) return TYKO_ERR_OK;
    uint8_t token = 0;
    TYKO_TRY(takeTagToken(ioDocument, "WBXML: premature end in an unknown element\n", &token));
    isTag = isTagToken(token);
    if (isTag) {
      TYKO_TRY(readTag(ioDocument, token, &inTag));
    } else if (token == WBXML_END) {
      --open;
    } else {
      TYKO_TRY(skipData(ioDocument, token));
    }
  }
}

// The next token of an element's content that is no unknown element, with its tag when it is one.
TYKO_Error takeContentToken(Document& ioDocument, const char* inMissingLine, uint8_t* outToken, Tag* outTag) {
  for (;;) {
    *outTag = {};
    TYKO_TRY(takeTagToken(ioDocument, inMissingLine, outToken));
    if (!isTagToken(*outToken)) return TYKO_ERR_OK;
    TYKO_TRY(readTag(ioDocument, *outToken, outTag));
    if (outTag->element != Element::kUnknown) return TYKO_ERR_OK;
    TYKO_TRY(skipElement(ioDocument, *outTag));
  }
}

struct ExpectedAttribute {
  std::string_view name;
  tyko::OwnedText& text;
};

// Copies an element's attributes, each of which must be expected and may come once.
TYKO_Error copyAttributes(Document& ioDocument, const char* inElement,
                          std::initializer_list<ExpectedAttribute> inExpected) {
  for (std::string_view name;;) {
    TYKO_TRY(getAttribute(ioDocument, inElement, &name));
    if (name.empty()) return TYKO_ERR_OK;
    const ExpectedAttribute* expected = std::find_if(
        inExpected.begin(), inExpected.end(), [&](const ExpectedAttribute& inRow) { return inRow.name == name; });
    if (expected == inExpected.end() || expected->text) {
      return WBXML_MALFORMED("WBXML: Unexpected attribute in <%s> '%s'\n", inElement, ioDocument.attribute.name);
    }
    TYKO_TRY(orNoMemory(tyko::assignText(expected->text, ioDocument.attribute.value)));
  }
}

// A parm has no content, though its tag may say that it has, and then be followed by its END at once.
TYKO_Error parseParm(Document& ioDocument, const Tag& inTag, WBXML_Characteristic& ioOwner) {
  WBXML_Parm parm;
  if (inTag.hasAttributes) TYKO_TRY(copyAttributes(ioDocument, "parm", {{"name", parm.name}, {"value", parm.value}}));
  if (!parm.name) return WBXML_MALFORMED("WBXML: Missing 'name' attribute in <parm>\n");
  uint8_t token = WBXML_END;
  if (inTag.hasContent) TYKO_TRY(takeTagToken(ioDocument, "WBXML: premature end in <parm>\n", &token));
  if (token != WBXML_END) return WBXML_MALFORMED("WBXML: unexpected token in <parm> 0x%02x\n", token);
  if (!parm.value) TYKO_TRY(orNoMemory(tyko::assignText(parm.value, "")));
  HUX_TRACE(WBXML, "<parm name=\"%s\"/>\n", parm.name.get());
  return orNoMemory(ioOwner.parms.push(std::move(parm)));
}

TYKO_Error parseCharacteristic(Document& ioDocument, const Tag& inTag, WBXML_Characteristic& ioParent, int inDepth) {
  if (inDepth >= kMaxDepth) return WBXML_MALFORMED("WBXML: max <characteristic> nesting depth exceeded\n");
  WBXML_Characteristic node;
  if (inTag.hasAttributes) TYKO_TRY(copyAttributes(ioDocument, "characteristic", {{"type", node.type}}));
  if (!node.type) return WBXML_MALFORMED("WBXML: Missing 'type' attribute in <parm>\n");
  HUX_TRACE(WBXML, "<characteristic type=\"%s\">\n", node.type.get());

  for (bool isOpen = inTag.hasContent; isOpen;) {
    uint8_t token = 0;
    Tag tag;
    TYKO_TRY(takeContentToken(ioDocument, "parseCharacteristic(): premature end of message\n", &token, &tag));
    if (tag.element == Element::kParm) {
      TYKO_TRY(parseParm(ioDocument, tag, node));
    } else if (tag.element == Element::kCharacteristic) {
      TYKO_TRY(parseCharacteristic(ioDocument, tag, node, inDepth + 1));
    } else if (token == WBXML_END) {
      isOpen = false;
    } else {
      return WBXML_MALFORMED("WBXML: unexpected token in <parm> 0x%02x\n", token);
    }
  }
  HUX_TRACE(WBXML, "</characteristic>\n");
  return orNoMemory(ioParent.children.push(std::move(node)));
}

bool isProvisioningDocument(const WBXML_Header& inHeader) {
  std::string_view publicId;
  if (inHeader.publicId != 0) return inHeader.publicId == kProvisioningPublicId;
  return tableTextAt(inHeader, inHeader.publicIdIndex, &publicId) && publicId == kProvisioningPublicIdText;
}

TYKO_Error parseHeader(Document& ioDocument) {
  WBXML_Header& header = ioDocument.header;
  if (WBXML_decodeHeader(ioDocument.input, &header) != TYKO_ERR_OK) return WBXML_MALFORMED("WBXML: Invalid header\n");
  HUX_TRACE(WBXML, "WBXML_decodeMessage() header: version=0x%x publicID=0x%x encoding=0x%x strTable=%p\n",
            header.version, header.publicId, header.charset, static_cast<const void*>(header.stringTable.data()));
  if (header.version < kWbxml11 || header.version > kWbxml13 || !isProvisioningDocument(header)) {
    return WBXML_MALFORMED("WBXML: Invalid version or public ID\n");
  }
  return TYKO_ERR_OK;
}

TYKO_Error parseDocumentTag(Document& ioDocument, Tag* outTag) {
  constexpr const char* kMissing = "WBXML: Missing <wap-provisioningdoc>\n";
  uint8_t token = 0;
  TYKO_TRY(takeTagToken(ioDocument, kMissing, &token));
  if (!isTagToken(token)) return WBXML_MALFORMED("%s", kMissing);
  TYKO_TRY(readTag(ioDocument, token, outTag));
  if (outTag->element != Element::kDocument) return WBXML_MALFORMED("%s", kMissing);

  const WBXML_Context& attribute = ioDocument.attribute;
  bool hasVersion = false;
  for (std::string_view name; outTag->hasAttributes; hasVersion = true) {
    TYKO_TRY(getAttribute(ioDocument, "wap-provisioningdoc", &name));
    if (name.empty()) break;
    const std::string_view value = attribute.value;
    if (name != "version" || (value != "1.0" && value != "1.1")) {
      return WBXML_MALFORMED("WBXML: Unexpected attribute in <wap-provisioningdoc>: %s=%s\n", attribute.name,
                             attribute.value);
    }
  }
  if (hasVersion) {
    HUX_TRACE(WBXML, "<wap-provisioningdoc version=\"%s\">\n", attribute.value);
  } else {
    HUX_TRACE(WBXML, "WBXML: Missing version attribute in <wap-provisioningdoc>\n");
  }
  return TYKO_ERR_OK;
}

}  // namespace

TYKO_Error WBXML_decodeOMACPMessage(tyko::Bytes inMessage, WBXML_Characteristic& outRoot) {
  outRoot = {};
  Document document{ByteReader(inMessage), {}, *WBXML_Context_get()};
  document.attribute.codePage = 0;
  TYKO_TRY(parseHeader(document));
  Tag tag;
  TYKO_TRY(parseDocumentTag(document, &tag));

  while (tag.hasContent) {
    uint8_t token = 0;
    Tag child;
    TYKO_TRY(takeContentToken(document, "WBXML_decodeMessage(): premature end of message!\n", &token, &child));
    if (token == WBXML_END) return TYKO_ERR_OK;
    if (child.element != Element::kCharacteristic) {
      return WBXML_MALFORMED("WBXML: expecting <characteristic>, found 0x%02x\n", token);
    }
    TYKO_TRY(parseCharacteristic(document, child, outRoot, 0));
  }
  return TYKO_ERR_OK;
}
