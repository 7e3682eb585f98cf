// Other programs read what the toolkit writes, and the other way round.
#include <regex>

#include "samples.h"
#include "test_peers.h"
#include "tyko_utl_cursor.h"

namespace tyko::test {
namespace {

// The elements and their texts, without the prolog, the namespace declarations and the ways to quote text.
std::string contentOf(const std::string& inXml) {
  const size_t start = inXml.find("<SyncML");
  std::string content = inXml.substr(start, inXml.rfind('>') + 1 - start);
  const std::pair<const char*, const char*> spellings[] = {
      {" xmlns=[^>]*", ""}, {R"(<!\[CDATA\[|\]\]>)", ""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [pattern, meaning] : spellings) content = std::regex_replace(content, std::regex(pattern), meaning);
  return content;
}

class Peers : public testing::TestWithParam<SmlVersion> {
 protected:
  static std::string ours(SmlEncoding inEncoding) {
    return transcode(xmlMessage(everyCommand() + "<Final/>"), kXml, inEncoding, GetParam()).bytes;
  }
};

TEST_P(Peers, XmllintAcceptsOurXml) {
  const std::string xml = transcode(xmlMessage(everyCommand() + putDevInf()), kXml, kXml, GetParam()).bytes;
  EXPECT_EQ(runPeer("xmllint --xpath \"string(//*[local-name()='Item']/*[local-name()='Data'])\" -", xml),
            "a < b & c > d\n");
}

TEST_P(Peers, Wbxml2xmlReadsOurWbxml) {
  const std::string theirs = runPeer("wbxml2xml -m 0 -k -o - - 2>/dev/null", ours(kWbxml));
  EXPECT_EQ(contentOf(theirs), contentOf(ours(kXml)));
}

TEST_P(Peers, WeReadWhatXml2wbxmlMakes) {
  const std::string version = GetParam() == SML_VERSION_1_1 ? "1.1" : "1.2";
  std::string xml = ours(kXml);
  xml.insert(xml.find("<SyncML"), "<!DOCTYPE SyncML PUBLIC '-//SYNCML//DTD SyncML " + version + "//EN' 'syncml.dtd'>");
  for (const char* options : {"-k", "-k -n"}) {
    EXPECT_EQ(transcode(peerWbxml(xml, options), kWbxml, kXml, GetParam()).bytes, ours(kXml)) << options;
  }
}

// The opaque value that holds a WBXML document of its own.
std::string embeddedDocument(std::string_view inMessage) {
  const std::string documentStart = fromHex("02 00 00 6A");
  for (size_t at = inMessage.find('\xC3'); at != std::string_view::npos; at = inMessage.find('\xC3', at + 1)) {
    ByteReader reader(inMessage.substr(at + 1));
    uint32_t length = 0;
    std::string_view document;
    if (reader.takeMultiByteU32(&length) == ByteReader::MultiByte::kOk && reader.take(length, &document) &&
        document.starts_with(documentStart)) {
      return std::string(document);
    }
  }
  return "";
}

// A strict reader stops the public identifier at its terminator, and shows whatever lies before it.
TEST_P(Peers, TsharkReadsThePublicIdOfOurDevInf) {
  const std::string version = GetParam() == SML_VERSION_1_1 ? "1.1" : "1.2";
  const std::string message = transcode(xmlMessage(putDevInf()), kXml, kWbxml, GetParam()).bytes;
  EXPECT_EQ(peerWbxmlStrings(embeddedDocument(message)), "-//SYNCML//DTD DevInf " + version + "//EN\n");
}

INSTANTIATE_TEST_SUITE_P(Dm112And12, Peers, testing::Values(SML_VERSION_1_1, SML_VERSION_1_2));

// ---- What a message means ----

// The number of SyncML commands, the name of the first, and the Format and the Data of its first Item, or "refused".
std::string xmllintView(const std::string& inXml) {
  const std::string commands = "//*[local-name()='SyncBody']/*[namespace-uri()='SYNCML:SYNCML1.2']";
  const std::string format = "//*[local-name()='Item']/*[local-name()='Meta']/*[local-name()='Format']";
  const std::string query = "concat(count(" + commands + "), ' ', local-name(" + commands + "), ' ', " + format +
                            ", ' ', //*[local-name()='Data'])";
  // xmllint ends with 1 when the document is not well-formed.
  std::string view =
      runPeer("xmllint --xpath \"" + query + "\" - 2>/dev/null || { [ $? -eq 1 ] && echo refused; }", inXml);
  if (!view.empty() && view.back() == '\n') view.pop_back();  // xmllint's line end; none when it did not run
  return view;
}

std::string ourView(const std::string& inMessage, SmlEncoding inEncoding = kXml) {
  const DecodedMessage message = decodeMessage(inMessage, inEncoding);
  if (message.result != SML_ERR_OK) return "refused";
  const std::string first = message.elements.at(0).element == SML_PE_REPLACE ? "Replace" : "another";
  const SmlItem& item = firstItem(message);
  const SmlMetInf* meta = metInfOf(item.Meta);
  return std::to_string(message.elements.size()) + " " + first + " " +
         std::string(textOf(meta != nullptr ? meta->Format : nullptr)) + " " + std::string(textOf(item.Data));
}

// Ends the Data that holds it, and brings an Exec along when a reader takes it for markup.
const std::string kSmuggled =
    "</Data></Item></Replace><Exec><CmdID>2</CmdID><Item><Target><LocURI>./Run</LocURI></Target></Item></Exec>"
    "<Replace><CmdID>3</CmdID><Item><Data>";

TEST(XmlReaders, AgreeOnTheCommandsAndValuesOfAMessage) {
  const std::string& smuggled = kSmuggled;
  const std::pair<const char*, std::string> cases[] = {
      {"end tags in CDATA", "x<![CDATA[" + smuggled + "]]>y"},
      {"end tags in a comment", "x<!--" + smuggled + "-->y"},
      {"a split CDATA section", "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {"CDATA and a comment between texts", "a<![CDATA[<b>&amp;]]>c<!-- d -->e <![CDATA[]]>"},
      {"markup of the one inside the other", "<![CDATA[<!--]]>x<!-- <![CDATA[ -->y"},
      {"the five entities", "&lt;&gt;&amp;&quot;&apos;"},
      {"line ends", "a\r\nb\rc"},
      {"line ends in CDATA", "<![CDATA[a\r\nb\rc]]>"},
      {"a reference to CR", "a&#13;b&#xD;"},
      {"a surrogate", "&#xD800;"},
      {"the last surrogate", "&#xDFFF;"},
      {"a control character", "&#1;"},
      {"a code point beyond Unicode", "&#x110000;"},
      {"end tags with blanks before '>'", "x</Data >" + smuggled.substr(std::string_view("</Data>").size()) + "y"},
  };
  for (const auto& [name, data] : cases) {
    const std::string xml = xmlMessage(replaceWith(element("Data", data)));
    EXPECT_EQ(ourView(xml), xmllintView(xml)) << name;
    EXPECT_EQ(ourView("\xEF\xBB\xBF" + xml), xmllintView("\xEF\xBB\xBF" + xml)) << name << " behind a byte order mark";
  }
}

std::string declaring(const std::string& inEncoding, const std::string& inMessage) {
  const std::string_view declared = "encoding=\"UTF-8\"";
  return std::string(inMessage).replace(inMessage.find(declared), declared.size(), "encoding=\"" + inEncoding + "\"");
}

// A WBXML message whose header names the charset and holds the string table, with a Replace of the value.
std::string wbxmlReplace(const std::string& inCharsetHex, const std::string& inTable, const std::string& inValueHex) {
  const std::string usual = wbxmlMessage(fromHex("60 0B 54 4F" + inValueHex + "01 01 01"));
  constexpr size_t kUsualHeaderSize = 5 + 29;  // with the formal public identifier as its string table
  return fromHex("02 A4 01" + inCharsetHex) + static_cast<char>(inTable.size()) + inTable +
         usual.substr(kUsualHeaderSize);
}

// A message and how a reader of XML reads it, which xmllint shows unless the row gives it.
struct Reading {
  std::string name;
  std::string message;
  SmlEncoding encoding = kXml;
  std::string theirs;
};

TEST(XmlReaders, AgreeOnTheCharactersAndTheStructureOfAMessage) {
  const auto withData = [](const std::string& inData) { return xmlMessage(replaceWith(element("Data", inData))); };
  const auto withMeta = [](const std::string& inBeforeFormat) {
    const std::string meta = inBeforeFormat + metInf("Format", "b64") + metInf("Type", "text/plain");
    return xmlMessage(replaceWith(element("Meta", meta) + element("Data", "eHl6")));
  };
  const std::string cafe = withData("caf\xC3\xA9");
  const std::string latin1Cafe = "03" + toHex("caf\xE9") + "00";
  const std::string utf8Cafe = "03" + toHex("caf\xC3\xA9") + "00";
  const Reading readings[] = {
      {"a raw NUL", withData(std::string("a\0b", 3))},
      {"a raw control character", withData("x\x01y")},
      {"a raw control character in a comment", withData("x<!-- \x1F -->y")},
      {"a raw surrogate", withData("\xED\xA0\x80")},
      {"a raw U+FFFE", withData("\xEF\xBF\xBE")},
      {"an overlong '<'", withData("a\xC0\xBC"
                                   "b")},
      {"a lone continuation byte", withData("a\x80")},
      {"UTF-8 cut short", withData("a\xE2\x82")},
      {"Meta after an empty CDATA section", withMeta("<![CDATA[]]>")},
      {"Meta after a reference to a blank", withMeta("&#32;")},
      {"Meta after blanks written three ways", withMeta(" &#x9;<![CDATA[ ]]><!-- c -->&#10;")},
      {"a reference to a blank before text", withData("&#32;x")},
      {"blanks written two ways between Meta's children and before its end tag",
       xmlMessage(
           replaceWith(element("Meta", metInf("Format", "b64") + "&#32;<![CDATA[]]>" + metInf("Type", "t") + "&#10;") +
                       element("Data", "eHl6")))},
      {"blanks written two ways between an Item's children",
       xmlMessage(replaceWith(element("Target", element("LocURI", "./a")) + "&#32;" + element("Data", "eHl6") +
                              "<![CDATA[ ]]>"))},
      {"a reference to a blank after an empty value", xmlMessage(replaceWith("<Data/>&#32;"))},
      {"an empty CDATA section before an end tag", withData("<![CDATA[]]>")},
      {"ISO-8859-1 declared on UTF-8 bytes", declaring("ISO-8859-1", cafe)},
      {"ISO-8859-1 declared on Latin-1 bytes", declaring("iso-8859-1", withData("caf\xE9 \xA0\xFF"))},
      {"a control character in Latin-1", declaring("ISO-8859-1", withData("caf\x01"))},
      {"US-ASCII declared on UTF-8 bytes", declaring("US-ASCII", cafe)},
      {"UTF-8 declared in small letters", declaring("utf-8", cafe)},
      {"UTF-16 declared", declaring("UTF-16", cafe)},
      {"an encoding that no reader knows", declaring("X-NONE", cafe)},
      // In WBXML, the rules of WBXML 1.3 stand for the reader. After PI a reader is in attribute state, where
      // SWITCH_PAGE changes the attribute code page only: to it the tags after this one are MetInf, and there is no
      // Exec of ./evil. SyncML knows no instructions, and we refuse them, as in XML.
      {"a page switch in a WBXML instruction",
       fromHex(
           "02a4016a006d6c7103312e3200017203444d2f312e32000165033100015b033100016e5703494d45493a31000101675703737276"
           "000101016b604b03310001546e57032e2f610001015a00015303746578742f706c61696e00014300000501010101514b033636"
           "0001544f032e2f6576696c000101010000120101"),
       kWbxml, "refused"},
      {"a WBXML instruction before the body",
       wbxmlReplace("6A", "", "03 78 00").insert(5, fromHex("43 05 03 78 00 01")), kWbxml, "refused"},
      // The grammar has none in an attribute list.
      {"a WBXML instruction in an attribute list", wbxmlMessage(fromHex("60 0B 54 CF 43 01 03 78 00 01 01 01")), kWbxml,
       "refused"},
      // The charset is an IANA MIBenum. 4 is ISO-8859-1, where each byte is the character of its number: E9 is
      // U+00E9, C3 A9 in UTF-8, and the UTF-8 bytes C3 A9 are U+00C3 U+00A9. 106 is UTF-8, 3 US-ASCII, and 0 names
      // no charset, which leaves SyncML DM's UTF-8. 1015 is UTF-16, whose text no leaf could hold as it stands.
      {"WBXML charset 4", wbxmlReplace("04", "", latin1Cafe), kWbxml, "1 Replace  caf\xC3\xA9"},
      {"WBXML charset 4 on UTF-8 bytes", wbxmlReplace("04", "", utf8Cafe), kWbxml, "1 Replace  caf\xC3\x83\xC2\xA9"},
      {"WBXML charset 4 in the string table", wbxmlReplace("04", fromHex(latin1Cafe.substr(2)), "83 00"), kWbxml,
       "1 Replace  caf\xC3\xA9"},
      {"WBXML charset 106", wbxmlReplace("6A", "", utf8Cafe), kWbxml, "1 Replace  caf\xC3\xA9"},
      {"WBXML charset 3", wbxmlReplace("03", "", "03 63 61 66 00"), kWbxml, "1 Replace  caf"},
      {"WBXML charset 0", wbxmlReplace("00", "", utf8Cafe), kWbxml, "1 Replace  caf\xC3\xA9"},
      {"WBXML charset 1015", wbxmlReplace("87 77", "", utf8Cafe), kWbxml, "refused"},
      // SyncML defines no extension token. In a value, wbxml2xml stops at EXT_I_0, and a reader that passes over it
      // reads "ab" where the server may have meant more.
      {"a WBXML extension token in a value", wbxmlReplace("6A", "", "03 61 00 40" + toHex("evil") + "00 03 62 00"),
       kWbxml, "refused"},
      // WBXML makes a value of its strings and opaque data in their order, and wbxml2xml shows "a", "b", "c".
      {"inline strings and opaque data in one WBXML value", wbxmlReplace("6A", "", "03 61 00 C3 01 62 03 63 00"),
       kWbxml, "1 Replace  abc"},
  };
  for (const Reading& reading : readings) {
    const std::string theirs = reading.theirs.empty() ? xmllintView(reading.message) : reading.theirs;
    EXPECT_EQ(ourView(reading.message, reading.encoding), theirs) << reading.name;
    if (reading.encoding != kXml) continue;
    const std::string marked = "\xEF\xBB\xBF" + reading.message;
    EXPECT_EQ(ourView(marked), xmllintView(marked)) << reading.name << " behind a byte order mark";
  }
}

// The document type that wbxml2xml reads a WBXML document as, from the DOCTYPE that it writes, or "refused".
std::string wbxml2xmlType(const std::string& inWbxml) {
  const std::string xml = runPeer("wbxml2xml -m 0 -o - - 2>/dev/null || echo refused", inWbxml);
  const std::smatch found = [&] {
    std::smatch match;
    std::regex_search(xml, match, std::regex("<!DOCTYPE ([^ ]+)"));
    return match;
  }();
  return found.empty() ? "refused" : found[1].str();
}

// The public identifier says which code pages the tags are on. To a reader of WML 1.3 (0x0A) the bytes of a SyncML
// Replace are WML elements, and of provisioning (0x0B) or DevInf unknown ones: no command at all. We read SyncML's own
// ids as a number, the texts of the versions that DM speaks in the string table, and 1 (unknown), which says nothing
// else; any other is refused, as a foreign namespace is in XML.
TEST(WbxmlReaders, ReadAMessageAsTheDocumentTypeThatItsPublicIdNames) {
  const std::string usual = wbxmlMessage(fromHex("60 0B 54 4F 03 78 00 01 01 01"));
  constexpr size_t kUsualHeaderSize = 5 + 29;
  const auto withHeader = [&](const std::string& inHeader) { return inHeader + usual.substr(kUsualHeaderSize); };
  const auto byText = [](const std::string& inFpi) {
    return fromHex("02 00 00 6A") + static_cast<char>(inFpi.size() + 1) + inFpi + '\0';
  };
  struct Row {
    std::string name;
    std::string header;
    std::string theirs;  // wbxml2xml's document type
    SmlResult ours;
  };
  const Row rows[] = {
      {"SyncML 1.2 by number", fromHex("02 A4 01 6A 00"), "SyncML", SML_ERR_OK},
      {"SyncML 1.1 by number", fromHex("02 9F 53 6A 00"), "SyncML", SML_ERR_OK},
      {"SyncML 1.0 by number", fromHex("02 9F 51 6A 00"), "SyncML", SML_ERR_OK},
      {"SyncML 1.2 by text", byText("-//SYNCML//DTD SyncML 1.2//EN"), "SyncML", SML_ERR_OK},
      {"SyncML 1.1 by text", byText("-//SYNCML//DTD SyncML 1.1//EN"), "SyncML", SML_ERR_OK},
      // A text must name a version that DM speaks, as a namespace must in XML, where SYNCML:SYNCML1.0 is refused.
      {"SyncML 1.0 by text", byText("-//SYNCML//DTD SyncML 1.0//EN"), "SyncML", SML_ERR_UNKNOWN_NAMESPACE},
      {"unknown", fromHex("02 01 6A 00"), "refused", SML_ERR_OK},
      {"WML 1.3", fromHex("02 0A 6A 00"), "wml", SML_ERR_UNKNOWN_NAMESPACE},
      {"provisioning", fromHex("02 0B 6A 00"), "wap-provisioningdoc", SML_ERR_UNKNOWN_NAMESPACE},
      {"DevInf 1.2 by text", byText("-//SYNCML//DTD DevInf 1.2//EN"), "DevInf", SML_ERR_UNKNOWN_NAMESPACE},
      {"WML 1.3 by text", byText("-//WAPFORUM//DTD WML 1.3//EN"), "wml", SML_ERR_UNKNOWN_NAMESPACE},
      {"SyncML in small letters", byText("-//syncml//dtd syncml 1.2//en"), "SyncML", SML_ERR_OK},
      {"SyncML 1.2 cut short", byText("-//SYNCML//DTD SyncML 1.2"), "refused", SML_ERR_UNKNOWN_NAMESPACE},
  };
  for (const Row& row : rows) {
    const std::string message = withHeader(row.header);
    EXPECT_EQ(wbxml2xmlType(message), row.theirs) << row.name;
    EXPECT_EQ(decodeMessage(message, kWbxml).result, row.ours) << row.name;
    if (row.ours == SML_ERR_OK) {
      EXPECT_EQ(ourView(message, kWbxml), "1 Replace  x") << row.name;
    }
  }
}

// How many of the body's commands have that name to wbxml2xml, or "refused".
std::string wbxml2xmlCount(const std::string& inMessage, const std::string& inCommand) {
  const std::string count =
      "count(/*[local-name()='SyncML']/*[local-name()='SyncBody']/*[local-name()='" + inCommand + "'])";
  std::string view = runPeer(
      "wbxml2xml -m 0 -o - - 2>/dev/null | xmllint --xpath \"" + count + "\" - 2>/dev/null || echo refused", inMessage);
  if (!view.empty() && view.back() == '\n') view.pop_back();
  return view;
}

// SyncML defines no extension token, and readers differ on one between elements too: to wbxml2xml, EXT_I_0 and its
// text make the next command an unknown element, and EXT_T_0 and its number end the body before it. We refuse one
// wherever it stands, as an instruction is refused.
TEST(WbxmlReaders, SeeOtherCommandsAfterAnExtensionToken) {
  const auto theirs = [](const std::string& inMessage) { return wbxml2xmlCount(inMessage, "Replace"); };
  const std::string replace = "60 0B 54 4F 03 78 00 01 01 01";
  const std::tuple<std::string, std::string, std::string, SmlResult> rows[] = {
      {"nothing", "", "2", SML_ERR_OK},
      {"EXT_0", "C0", "2", SML_ERR_UNSPECIFIED},
      {"EXT_I_0 and its text", "40 78 00", "1", SML_ERR_UNSPECIFIED},
      {"EXT_T_0 and its number", "80 01", "1", SML_ERR_UNSPECIFIED},
  };
  for (const auto& [name, between, replaces, ours] : rows) {
    const std::string message = wbxmlMessage(fromHex(replace + between + replace));
    EXPECT_EQ(theirs(message), replaces) << name;
    EXPECT_EQ(decodeMessage(message, kWbxml).result, ours) << name;
  }
}

// The header of WBXML 1.0 has no charset, and wbxml2xml reads version 0 by that layout: the byte after the public
// identifier is the length of the string table, which then starts one byte earlier. So the literal tag that a reader
// of 1.1 takes for Add is "iAdd" to it, an unknown element, and its Add runs nothing. We read 1.1 to 1.3 alone, and
// refuse version 0 in either layout before any command.
TEST(WbxmlReaders, ReadVersion0ByTheLayoutOfWbxml10) {
  const std::string add =
      wbxmlMessage(fromHex("44 00 4B 03 32 00 01 54 6E 57 03 2E 2F 78 00 01 01 4F 03 31 00 01 01 01"));
  constexpr size_t kUsualHeaderSize = 5 + 29;
  const std::string table = std::string("Add") + std::string(102, '\0');  // 105 bytes, the length 0x69 writes
  const auto withHeader = [&](const std::string& inHeader) {
    return fromHex(inHeader) + table + add.substr(kUsualHeaderSize);
  };
  struct Row {
    std::string name;
    std::string header;
    std::string theirs;  // Adds to wbxml2xml
    SmlResult ours;
  };
  const Row rows[] = {
      {"WBXML 1.1", "01 A4 01 6A 69", "1", SML_ERR_OK},
      {"WBXML 1.2", "02 A4 01 6A 69", "1", SML_ERR_OK},
      {"WBXML 1.3", "03 A4 01 6A 69", "1", SML_ERR_OK},
      {"version 0 with a charset", "00 A4 01 6A 69", "0", SML_ERR_WBXML_VERSION},
      {"WBXML 1.0", "00 A4 01 69", "1", SML_ERR_WBXML_VERSION},
  };
  for (const Row& row : rows) {
    const std::string message = withHeader(row.header);
    EXPECT_EQ(wbxml2xmlCount(message, "Add"), row.theirs) << row.name;
    const DecodedMessage decoded = decodeMessage(message, kWbxml);
    EXPECT_EQ(decoded.result, row.ours) << row.name;
    if (row.ours == SML_ERR_OK) {
      ASSERT_EQ(decoded.elements.size(), 1u) << row.name;
      EXPECT_EQ(decoded.elements[0].element, SML_PE_ADD) << row.name;
    } else {
      EXPECT_EQ(decoded.header, nullptr) << row.name;
    }
  }
}

// SyncML's code pages define no attribute, so wbxml2xml refuses a message with an attribute list, whatever the list
// holds, even when it holds nothing; only an attribute of a literal name it drops, and shows the command. Readers that
// pass over a list disagree on where one with tokens of tag state (0x44, 0x84, 0xC4) or an extension token ends. We
// refuse every element with attributes, as an extension token is refused.
TEST(WbxmlReaders, RefuseAnElementWithAttributes) {
  const auto getWith = [](const std::string& inTagAndAttributes) {
    return wbxmlMessage(fromHex(inTagAndAttributes + "4B 03 32 00 01 54 6E 57 03 2E 2F 78 00 01 01 01 01"));
  };
  const std::tuple<std::string, std::string, std::string, SmlResult> rows[] = {
      {"no attributes", "53", "1", SML_ERR_OK},
      {"an empty list", "D3 01", "refused", SML_ERR_UNSPECIFIED},
      {"an attribute and its value", "D3 05 03 78 00 01", "refused", SML_ERR_UNSPECIFIED},
      {"EXT_T_0", "D3 80 01 01", "refused", SML_ERR_UNSPECIFIED},
      {"EXT_I_0", "D3 40 78 00 01", "refused", SML_ERR_UNSPECIFIED},
      {"0x44", "D3 44 01", "refused", SML_ERR_UNSPECIFIED},
      {"0x84", "D3 84 01", "refused", SML_ERR_UNSPECIFIED},
      {"0xC4", "D3 C4 01", "refused", SML_ERR_UNSPECIFIED},
      {"an attribute of a literal name", "D3 04 00 01", "1", SML_ERR_UNSPECIFIED},
  };
  for (const auto& [name, tag, theirs, ours] : rows) {
    const std::string message = getWith(tag);
    EXPECT_EQ(wbxml2xmlCount(message, "Get"), theirs) << name;
    const DecodedMessage decoded = decodeMessage(message, kWbxml);
    EXPECT_EQ(decoded.result, ours) << name;
    EXPECT_EQ(decoded.elements.size(), ours == SML_ERR_OK ? 1u : 0u) << name;
  }
}

// A URI names a node in answers over XML too, so it must be text there. By the charset's rules: in UTF-8, E9 alone is
// no character; in US-ASCII, no byte from 0x80 is one, though wbxml2xml passes C3 A9 on as UTF-8; ISO-8859-1 is read
// into UTF-8 (wbxml2xml reads no document in it); opaque data has no charset, and must be UTF-8.
TEST(WbxmlReaders, TakeAUriOnlyWhenItIsText) {
  const auto withTarget = [](const std::string& inCharset, const std::string& inUri) {
    const std::string usual = wbxmlMessage(fromHex("60 0B 54 6E 57" + inUri + "01 01 4F 03 78 00 01 01 01"));
    constexpr size_t kUsualHeaderSize = 5 + 29;
    return fromHex("02 A4 01" + inCharset + "00") + usual.substr(kUsualHeaderSize);
  };
  const auto theirs = [](const std::string& inMessage) {
    const std::string uri = "string(//*[local-name()='Item']/*[local-name()='Target']/*[local-name()='LocURI'])";
    std::string view = runPeer(
        "wbxml2xml -m 0 -o - - 2>/dev/null | xmllint --xpath \"" + uri + "\" - 2>/dev/null || echo refused", inMessage);
    if (!view.empty() && view.back() == '\n') view.pop_back();
    return view;
  };
  const auto ours = [](const std::string& inMessage) -> std::string {
    const DecodedMessage message = decodeMessage(inMessage, kWbxml);
    if (message.result != SML_ERR_OK) return "message refused";
    const SmlItem& item = firstItem(message);
    return (item.flags & SML_FLAG_URI_NOT_TEXT) != 0 ? "refused" : std::string(locUriOf(item.Target));
  };
  const auto string = [](const std::string& inUri) { return "03" + toHex(inUri) + "00"; };
  const auto opaque = [](const std::string& inUri) {
    return "C3" + toHex(std::string(1, static_cast<char>(inUri.size()))) + toHex(inUri);
  };
  struct Row {
    std::string name;
    std::string message;
    std::string theirs;
    std::string ours;
  };
  const Row rows[] = {
      {"UTF-8", withTarget("6A", string("./caf\xC3\xA9")), "./caf\xC3\xA9", "./caf\xC3\xA9"},
      {"UTF-8 cut short", withTarget("6A", string("./caf\xE9")), "refused", "refused"},
      {"a surrogate in UTF-8", withTarget("6A", string("./\xED\xA0\x80")), "refused", "refused"},
      {"no charset named", withTarget("00", string("./caf\xE9")), "refused", "refused"},
      {"US-ASCII", withTarget("03", string("./cafe")), "./cafe", "./cafe"},
      {"US-ASCII with E9", withTarget("03", string("./caf\xE9")), "refused", "refused"},
      {"US-ASCII with C3 A9", withTarget("03", string("./caf\xC3\xA9")), "./caf\xC3\xA9", "refused"},
      {"ISO-8859-1", withTarget("04", string("./caf\xE9")), "refused", "./caf\xC3\xA9"},
      {"opaque UTF-8", withTarget("6A", opaque("./caf\xC3\xA9")), "./caf\xC3\xA9", "./caf\xC3\xA9"},
      {"opaque, no UTF-8", withTarget("6A", opaque("./caf\xE9")), "refused", "refused"},
      {"opaque in US-ASCII", withTarget("03", opaque("./caf\xC3\xA9")), "./caf\xC3\xA9", "refused"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(theirs(row.message), row.theirs) << row.name;
    EXPECT_EQ(ours(row.message), row.ours) << row.name;
    EXPECT_EQ(ourView(row.message, kWbxml), "1 Replace  x") << row.name;  // the value is read all the same
  }
}

// A reader that minds namespaces sees no SyncML command in an element of another namespace, so we refuse the message
// rather than run what that reader does not see.
TEST(XmlReaders, ACommandOfAForeignNamespaceRunsNothing) {
  const std::string exec = "<Exec xmlns='SYNCML:SYNCMLevil'><CmdID>2</CmdID><Item><Data>y</Data></Item></Exec>";
  const std::string xml = xmlMessage(replaceWith(element("Data", "x")) + exec);
  EXPECT_EQ(xmllintView(xml), "1 Replace  x");
  EXPECT_EQ(ourView(xml), "refused");
  EXPECT_EQ(decodeMessage(xml, kXml).result, SML_ERR_UNKNOWN_NAMESPACE);
}

// A quoted attribute value may hold '>' and "/>", which end no tag.
TEST(XmlReaders, AgreeOnTheValueOfAnElementWithAttributes) {
  for (const std::string attributes : {" a='>'", " a=\"/>\" b='\"'", " a='x'  b=\"'\" "}) {
    const std::string xml = xmlMessage(replaceWith("<Data xmlns='SYNCML:SYNCML1.2'" + attributes + ">v</Data>"));
    EXPECT_EQ(ourView(xml), xmllintView(xml)) << attributes;
  }
}

// Another reader passes over a processing instruction in a value, with whatever it holds. We refuse it, as anywhere
// else in a message.
TEST(XmlReaders, AProcessingInstructionInAValueCannotEndIt) {
  const std::string xml = xmlMessage(replaceWith(element("Data", "x<?pi " + kSmuggled + "?>y")));
  EXPECT_EQ(xmllintView(xml), "1 Replace  xy");
  EXPECT_EQ(ourView(xml), "refused");
}

}  // namespace
}  // namespace tyko::test
