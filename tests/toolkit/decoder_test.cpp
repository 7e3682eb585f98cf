/*
 * Checks the decoder by feeding it small XML and WBXML messages and comparing result codes, fields
 * and text. Most tests give a fragment to a wrapper that completes the message, so a table row
 * shows just the part that matters. The tables go through expectCodes, while dataOf reduces a
 * message to the text of its first item. Tests of deep or long input run on a small stack, and the
 * last ones call builders directly on a decoder placed by hand.
 */
#include "engine_fixture.h"
#include "samples.h"
#include "small_stack.h"
#include "tyko_core_debugflags.h"
#include "xltbuild.h"

namespace tyko::test {
namespace {

using testing::ElementsAreArray;

// The input is the fragment before wrapping, which is also what a failed check prints.
struct Case {
  std::string input;
  SmlResult code;
};

// Taking the array by reference lets a braced list be passed directly, with its length deduced.
// The wrapper is called once for each case, and a mismatch does not stop the cases after it.
template <size_t kCount, typename Wrap>
void expectCodes(SmlEncoding inEncoding, Wrap inWrap, const Case (&inCases)[kCount]) {
  for (const Case& c : inCases) EXPECT_EQ(decodeMessage(inWrap(c.input), inEncoding).result, c.code) << c.input;
}

std::string xmlWithItem(const std::string& inContent) { return xmlMessage(replaceWith(inContent)); }
std::string xmlWithData(const std::string& inContent) { return xmlWithItem(element("Data", inContent)); }
// 60 opens a Replace, 0B is an empty CmdID and 54 opens the Item; the two 01 close Item and
// Replace. The hex passed in must therefore be balanced. In these tag bytes the bit 0x40 says that
// content follows, up to a matching 01.
std::string wbxmlWithItem(const std::string& inHex) { return wbxmlMessage(fromHex("60 0B 54" + inHex + "01 01")); }
std::string wbxmlWithData(const std::string& inHex) { return wbxmlWithItem("4F" + inHex + "01"); }

// Any failure gives the word "refused", so tables can mix texts and refusals; the code itself is
// lost. The text is copied because the message that owns it ends here.
std::string dataOf(const std::string& inMessage, SmlEncoding inEncoding) {
  const DecodedMessage message = decodeMessage(inMessage, inEncoding);
  return message.result == SML_ERR_OK ? std::string(textOf(firstItem(message).Data)) : "refused";
}

// ---- Structure ----

TEST(Decoder, PutsEachChildIntoItsOwnField) {
  // The indices follow the order of everyCommand(), and at() casts without checking the type, so a
  // change to that sample means going through them again. The appended DevInf put is reached as
  // the last element for that reason.
  const DecodedMessage message = decodeMessage(xmlMessage(everyCommand() + putDevInf()), kXml);
  const SmlStatus& status = message.at<SmlStatus>(0);
  EXPECT_EQ(textOf(status.MsgRef), "the MsgRef");
  EXPECT_EQ(textOf(status.CmdRef), "the CmdRef");
  EXPECT_EQ(textOf(status.targetRefs->next->ref), "second");
  const SmlGenericCmd& add = message.at<SmlGenericCmd>(3);
  EXPECT_EQ(add.kind, SML_PE_ADD);
  EXPECT_EQ(locUriOf(add.items->item->Source), "from");
  EXPECT_EQ(add.items->item->flags, 0x400u);
  EXPECT_EQ(textOf(metInfOf(add.Meta)->MaxObjSize), "9000");
  EXPECT_EQ(message.at<SmlGenericCmd>(8).flags, 0xC100u);
  EXPECT_EQ(message.at<SmlAtomic>(2).kind, SML_PE_CMD_GROUP);
  const SmlGetPut& put = message.at<SmlGetPut>(message.elements.size() - 1);
  EXPECT_EQ(put.kind, SML_PE_PUT_GET);
  EXPECT_EQ(static_cast<SmlDevInf*>(extensionOf(put.items->item->Data, SML_EXT_DEVINF))->flags, 0xBu);
}

TEST(Decoder, ChecksTheFrameOfAMessage) {
  const std::string open = "<SyncML><SyncHdr/>";
  // The inputs are whole documents, hence the identity as wrapper. An empty tag in the header's
  // place is accepted even as <Add/>, while a header with content must have its required children:
  // VerDTD alone fails. The body, in contrast, must be opened and closed by separate tags, so
  // <SyncBody/> is refused.
  expectCodes(kXml, std::identity(),
              {
                  {open + "<SyncBody></SyncBody></SyncML>", SML_ERR_OK},
                  {"<SyncML><Add/><SyncBody></SyncBody></SyncML>", SML_ERR_OK},
                  {"<SyncML/>", SML_ERR_UNEXPECTED},
                  {"</SyncML>", SML_ERR_UNSPECIFIED},
                  {"<SyncML>x<SyncHdr/>", SML_ERR_UNEXPECTED},
                  {"<SyncML><SyncHdr><VerDTD/></SyncHdr>", SML_ERR_UNEXPECTED},
                  {open + "<SyncBody/></SyncML>", SML_ERR_UNKNOWN_TAG},
                  {open + "<SyncBody></SyncBody><Final/></SyncML>", SML_ERR_UNEXPECTED},
                  {open + "<SyncBody></SyncML>", SML_ERR_UNEXPECTED},
              });
}

TEST(Decoder, ChecksTheChildrenOfCommands) {
  // A complete command, so that a refusal of a case holding it comes from what surrounds it: the
  // Atomic that lacks a CmdID, the Sequence inside an Atomic, or the Sync that takes no Get.
  const std::string get = "<Get><CmdID/><Item/></Get>";
  // The code tells where the decoder stood. Something that is no command at the level of the body,
  // such as <Item/> or stray text after an Atomic, is an unknown tag; a missing, repeated or
  // misplaced child within a command is unexpected.
  expectCodes(kXml, xmlMessage,
              {
                  {"<Status><CmdID/><Cmd/><Data/></Status>", SML_ERR_OK},
                  {"<Map><CmdID/><Target/><Source/><MapItem><Target/><Source/></MapItem></Map>", SML_ERR_OK},
                  {"<Search><CmdID/><Source/><Meta/><Data/></Search>", SML_ERR_OK},
                  {"<Status><CmdID/><Cmd/></Status>", SML_ERR_UNEXPECTED},
                  {"<Add/>", SML_ERR_UNEXPECTED},
                  {"<Add><CmdID/></Add>", SML_ERR_UNEXPECTED},
                  {"<Add><CmdID/><CmdID/><Item/></Add>", SML_ERR_UNEXPECTED},
                  {"<Exec><CmdID/><Item/><Item/></Exec>", SML_ERR_UNEXPECTED},
                  {"<Alert><CmdID/><Correlator/></Alert>", SML_ERR_UNEXPECTED},
                  {"<Atomic><CmdID/></Atomic>", SML_ERR_UNEXPECTED},
                  {"<Atomic>" + get + "</Atomic>", SML_ERR_UNEXPECTED},
                  {"<Atomic><CmdID/><Sequence><CmdID/>" + get + "</Sequence></Atomic>", SML_ERR_UNEXPECTED},
                  {"<Sync>" + get + "</Sync>", SML_ERR_UNEXPECTED},
                  {"<Item/>", SML_ERR_UNKNOWN_TAG},
                  {"<Atomic><CmdID/>" + get + "</Atomic>x", SML_ERR_UNKNOWN_TAG},
                  {"<Get><CmdID/><Item></Item>x</Get>", SML_ERR_UNEXPECTED},
              });
}

TEST(Decoder, ReportsTheStartAndEndOfASync) {
  // 17 is the start of a Sync and 18 its end. The empty tag yields the start alone. Final is
  // absent from the second list because decodeMessage() keeps it as a flag.
  const std::pair<std::string, std::vector<int>> cases[] = {
      {"<Sync/>", {17}},
      {"<Sync><Target/></Sync><Final></Final>", {17, 18}},
      {"<Sync><Add><CmdID/><Item/></Add></Sync>", {17, 2, 18}},
  };
  for (const auto& [body, expected] : cases) {
    const DecodedMessage message = decodeMessage(xmlMessage(body), kXml);
    std::vector<int> elements;
    for (const DecodedElement& next : message.elements) elements.push_back(next.element);
    EXPECT_EQ(message.result, SML_ERR_OK) << body;
    EXPECT_THAT(elements, ElementsAreArray(expected)) << body;
  }
}

// An end tag after MoreData must be taken as the flag's own. Taken as the Item's, it would leave
// the Data that follows outside the Item. In WBXML, 74 announces content and the 01 after it ends
// it at once. A flag with text in it is refused.
TEST(Decoder, AFlagWithItsOwnEndTagDoesNotCloseItsParent) {
  EXPECT_EQ(dataOf(xmlWithItem("<MoreData></MoreData><Data>x</Data>"), kXml), "x");
  EXPECT_EQ(dataOf(wbxmlWithItem("74 01 4F 03 78 00 01"), kWbxml), "x");
  EXPECT_EQ(dataOf(xmlWithItem("<MoreData>1</MoreData><Data>x</Data>"), kXml), "refused");
}

TEST(Decoder, ChecksWhatAValueHolds) {
  const std::string type = metInf("Type", "t");
  // A value that starts with a tag is read as meta or device information, not as text. A second
  // Type is refused rather than replacing the first, and device information has to begin at
  // DevInf: Man on its own fails.
  expectCodes(kXml, xmlWithData,
              {
                  {"<Add/>", SML_ERR_BAD_EXTENSION},
                  {metInf("Last", "1"), SML_ERR_UNEXPECTED},
                  {type + type, SML_ERR_UNEXPECTED},
                  {"<MetInf/>" + type, SML_ERR_OK},
                  {metInf("MetInf", "") + type, SML_ERR_BAD_CONTENT},
                  {metInf("MetInf", "<MetInf></MetInf>"), SML_ERR_UNEXPECTED},
                  {"<DevInf xmlns='syncml:devinf'><UTC>1</UTC></DevInf>", SML_ERR_OK},
                  {"<DevInf xmlns='syncml:devinf'><CTCap/></DevInf>", SML_ERR_UNEXPECTED},
                  {"<Man xmlns='syncml:devinf'></Man>", SML_ERR_UNEXPECTED},
              });
}

TEST(Decoder, AllowsNoMoreThan256OpenElements) {
  // SyncML, SyncBody, Replace, Item and Data are open already.
  const auto types = [](size_t inCount) { return repeated("<Type>", inCount) + repeated("</Type>", inCount); };
  // 00 01 switches to code page 1, where 53 opens a Type; the same number of 01 closes them again.
  const auto wbxmlTypes = [](size_t inCount) { return "00 01" + repeated("53", inCount) + repeated("01", inCount); };
  // The five open elements and 251 Types make 256, the most allowed; 252 make 257. An Atomic has
  // only SyncML and SyncBody around it, so 255 of them make 257 too. The 50000 levels would
  // exhaust the small stack if the decoder went down all of them by recursion.
  onSmallStack([&] {
    expectCodes(kXml, xmlWithData, {{types(251), SML_ERR_OK}, {types(252), SML_ERR_UNEXPECTED}});
    expectCodes(kWbxml, wbxmlWithData, {{wbxmlTypes(251), SML_ERR_OK}, {wbxmlTypes(50000), SML_ERR_UNEXPECTED}});
    expectCodes(kXml, xmlMessage, {{repeated("<Atomic><CmdID/>", 255), SML_ERR_UNEXPECTED}});
  });
}

TEST(Decoder, LongListsCostNoStack) {
  onSmallStack([] {
    // 06 lacks the content bit, so these are 50000 empty siblings and the depth limit does not
    // apply. Decoding, encoding and freeing the list all happen within the lambda, so a recursion
    // over the list in any of them would show here.
    const std::string message = wbxmlWithData("00 01" + repeated("06", 50000));
    EXPECT_EQ(transcode(message, kWbxml, kWbxml).result, SML_ERR_OK);
  });
}

TEST(Decoder, OpaqueDataThatIsNoDevInfStaysAsItIs) {
  for (const std::string bytes : {"0201", "02016a004b01", "02016a004a450101"}) {
    // Two hex digits make a byte, so "0201" gives the length 2. One length byte is enough below
    // 128, as WBXML puts seven bits of a number into each byte.
    const std::string length = toHex(std::string(1, static_cast<char>(bytes.size() / 2)));
    EXPECT_EQ(toHex(dataOf(wbxmlWithData("C3" + length + bytes), kWbxml)), bytes);
  }
}

// ---- XML ----

TEST(XmlScanner, ReadsTheProlog) {
  // The body is the smallest one that decodes, so the result depends on the prolog alone.
  const auto withProlog = [](const std::string& inProlog) {
    return inProlog + "<SyncML><SyncHdr/><SyncBody></SyncBody></SyncML>";
  };
  // One byte order mark is skipped, but a second counts as stray text. A DOCTYPE may name an
  // external identifier, whereas an internal subset is refused, so a message cannot declare
  // entities. The XML declaration needs a quoted version, and an encoding that is not supported
  // fails even though the rest is plain ASCII.
  expectCodes(
      kXml, withProlog,
      {
          {"<?xml version='1.0' encoding='UTF-8' ?>\n<!-- c --> <!DOCTYPE SyncML PUBLIC 'a' \"b\" >\n", SML_ERR_OK},
          {"<?xml version='1.0' encoding=\"us-ascii\"?>", SML_ERR_OK},
          {"<?xml version='1.0' encoding='iso-8859-1' standalone='yes'?>", SML_ERR_OK},
          {"<?xml version='1.0' encoding='x' ?>", SML_ERR_BAD_CONTENT},
          {"<?xml version='1.0' encoding='UTF-16'?>", SML_ERR_BAD_CONTENT},
          {"<?xml version='1.0' encoding='UTF-8'?>\x01", SML_ERR_BAD_CONTENT},
          {"<!DOCTYPE SyncML SYSTEM 'a'><!---->", SML_ERR_OK},
          {"\xEF\xBB\xBF<?xml version='1.0'?>", SML_ERR_OK},
          {"\xEF\xBB\xBF\xEF\xBB\xBF", SML_ERR_UNEXPECTED},
          {"<!DOCTYPE SyncML [<!ENTITY a 'b'>]>", SML_ERR_XML_SYNTAX},
          {"<?xml encoding='x'?>", SML_ERR_XML_SYNTAX},
          {"<?xml version=1?>", SML_ERR_XML_SYNTAX},
          {"<?xml version='1.0'>", SML_ERR_MISSING_ELEMENT},
          {"<?xml version='1.0'?><?xml-stylesheet href='a'?>", SML_ERR_UNSPECIFIED},
          {"<!-- ", SML_ERR_END_OF_BUFFER},
      });
}

TEST(XmlScanner, ResolvesReferencesAndLineEnds) {
  // References are resolved once: &amp;lt; becomes &lt; and stays so. CR LF, CR, U+0085, U+2028
  // and CR with U+0085 each become one line feed, in CDATA as well, where references stay as
  // written. Blanks at the start are dropped unless they are in CDATA; those at the end remain.
  // Plain text runs up to the element's own end tag, so </Item> inside it is just text.
  const std::pair<std::string, std::string> cases[] = {
      {" \n a b ", "a b "},
      {"&amp;lt;&lt;&gt;&quot;&apos;", "&lt;<>\"'"},
      {"&#65;&#233;&#x20AC;&#X10000;z", "A\xC3\xA9\xE2\x82\xAC\xF0\x90\x80\x80z"},
      {"u\r\nv\r\xC2\x85w\rx\xC2\x85y\xE2\x80\xA8z\r", "u\nv\nw\nx\ny\nz\n"},
      {"\xC2\xA9\xE2\x82\xAC", "\xC2\xA9\xE2\x82\xAC"},
      {"&#9;&#xA;&#xD7FF;&#xE000;&#xFFFD;&#x10FFFF;", "\t\n\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
      {"a<b</Item></Dat>", "a<b</Item></Dat>"},
      {"a<![CDATA[b]]><Item/><![CDATA[]]>", "ab<Item/>"},
      {" <![CDATA[ a\r\n&quot;]]> ", " a\n&quot; "},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(dataOf(xmlWithData(text), kXml), expected);
  // These name no character that XML allows, or break off. &#4294967361; is 2^32 + 65 and would
  // pass for "A" if the number wrapped at 32 bits. The last three are cut sequences, two of them
  // beginning like the line ends U+0085 and U+2028.
  for (const char* text :
       {"a&", "&#;", "&#65", "&#6x;", "&#0;", "&#8;", "&#xB;", "&#x1F;", "&#xD800;", "&#xDBFF;", "&#xDC00;", "&#xFFFE;",
        "&#xFFFF;", "&#x110000;", "&#4294967361;", "a\xC2", "a\r\xC2", "a\xE2\x80"}) {
    EXPECT_EQ(decodeMessage(xmlWithData(text), kXml).result, SML_ERR_BAD_CONTENT) << text;
  }
}

TEST(XmlScanner, FindsTheEndOfAValueOutsideCdataAndComments) {
  const std::pair<std::string, std::string> cases[] = {
      {"<!-- a --><![CDATA[b]]><!-- </Data> --><![CDATA[</Data>]]>", "b</Data>"},
      {"<Type xmlns='syncml:metinf'><![CDATA[</Type>]]></Type>", "</Type>"},
  };
  for (const auto& [text, expected] : cases) {
    const DecodedMessage message = decodeMessage(xmlWithData(text), kXml);
    ASSERT_EQ(message.result, SML_ERR_OK) << text;
    const SmlPcdata* data = firstItem(message).Data;
    const SmlMetInf* meta = metInfOf(data);
    // The first case leaves plain text in Data, the second a Type inside meta information; the
    // presence of the latter decides where to look.
    EXPECT_EQ(textOf(meta != nullptr ? meta->Type : data), expected) << text;
  }
  // An unclosed CDATA section or comment swallows the end tags, so the input runs out. Processing
  // instructions are refused outright, whether or not they contain an end tag.
  expectCodes(kXml, xmlWithData,
              {
                  {"<![CDATA[</Data></Item></Replace>", SML_ERR_END_OF_BUFFER},
                  {"a<!-- </Data></Item></Replace>", SML_ERR_END_OF_BUFFER},
                  {"a<?pi </Data> ?>", SML_ERR_UNSPECIFIED},
                  {"a<![CDATA[b]]><?pi?>", SML_ERR_UNSPECIFIED},
              });
  // Cut right before the end tag of Data, with the CDATA section closed. That gives another code
  // than an input that ends within a section.
  const std::string message = xmlWithData("a<![CDATA[b]]>c");
  EXPECT_EQ(decodeMessage(message.substr(0, message.find("</Data>")), kXml).result, SML_ERR_UNEXPECTED);
}

TEST(XmlScanner, SkipsAttributesWithTheQuotesOfTheirValues) {
  // A > or /> within quotes does not end the tag, and a ' within double quotes does not end the
  // value. A slash makes the element empty just when it stands outside the quotes, so a='/' still
  // leaves room for the v. A quote that is not closed is refused.
  const std::pair<std::string, std::string> cases[] = {
      {"<Data xmlns='SYNCML:SYNCML1.2' a='>' b=\"/>'\">v</Data>", "v"},
      {"<Data xmlns='SYNCML:SYNCML1.2' a=\"x\"/>", ""},
      {"<Data xmlns='SYNCML:SYNCML1.2' a='/'>v</Data>", "v"},
      {"<Data xmlns='SYNCML:SYNCML1.2' a='>v</Data>", "refused"},
  };
  for (const auto& [data, expected] : cases) EXPECT_EQ(dataOf(xmlWithItem(data), kXml), expected) << data;
}

TEST(XmlScanner, FindsMetInfHoweverItsNamespaceIsGiven) {
  // The Type must be found without a namespace, with its own, under a SyncML one, through a prefix
  // and after an empty sibling. Blanks in the end tag do no harm.
  for (const std::string meta : {
           "<Type>t</Type>",
           "<Type xmlns = \"syncml:metinf\" id='1'>t</Type>",
           "<Type xmlns='syncml:syncml1.1'>t</Type>",
           "<MetInf xmlns='syncml:metinf'><Type>t</Type></MetInf>",
           "<m:MetInf xmlns:m='syncml:metinf'><m:Type>t</m:Type></m:MetInf>",
           "<Format xmlns='syncml:metinf'/><Type>t</Type>",
           "<Type>t</Type \r\n>",
       }) {
    const DecodedMessage message = decodeMessage(xmlWithItem(element("Meta", meta) + "<Data>d</Data>"), kXml);
    ASSERT_EQ(message.result, SML_ERR_OK) << meta;
    EXPECT_EQ(textOf(metInfOf(firstItem(message).Meta)->Type), "t") << meta;
  }
  // A declared prefix has to be used by the element and its children alike. Another attribute is
  // fine after xmlns, as above, but not without it: <Type id='1'/> fails. Tag names are matched by
  // case.
  expectCodes(kXml, xmlWithData,
              {
                  {"<m:MetInf xmlns:m='syncml:metinf'><Type/></m:MetInf>", SML_ERR_PREFIX_MISMATCH},
                  {"<Type xmlns:m='syncml:metinf'/>", SML_ERR_PREFIX_MISMATCH},
                  {"<Type xmlns='SYNCML:METINF'/>", SML_ERR_UNKNOWN_NAMESPACE},
                  {"<Type xmlns='SYNCML:SYNCML9'/>", SML_ERR_UNKNOWN_NAMESPACE},
                  {"<Type xmlns='SYNCML:SYNCML1.0'/>", SML_ERR_UNKNOWN_NAMESPACE},
                  {"<Type id='1'/>", SML_ERR_XML_SYNTAX},
                  {"<Type></Type x>", SML_ERR_XML_SYNTAX},
                  {"<type/>", SML_ERR_UNKNOWN_TAG},
              });
}

TEST(XmlScanner, ReadsTheChildrenOfAValueWhateverFormTheBlanksBeforeThemTake) {
  // Each of these comes down to blanks or nothing. The tag after them must still be recognized;
  // otherwise the whole value would end up as plain text and the extension would be missing.
  for (const std::string blanks : {"<![CDATA[]]>", "&#32;", "&#x20;<![CDATA[\n]]><!-- c -->&#9; "}) {
    const DecodedMessage devInf =
        decodeMessage(xmlWithData(blanks + "<DevInf xmlns='syncml:devinf'><UTC/></DevInf>"), kXml);
    ASSERT_EQ(devInf.result, SML_ERR_OK) << blanks;
    EXPECT_NE(extensionOf(firstItem(devInf).Data, SML_EXT_DEVINF), nullptr) << blanks;
    const DecodedMessage metInf = decodeMessage(xmlWithData(blanks + "<Type xmlns='syncml:metinf'>t</Type>"), kXml);
    ASSERT_EQ(metInf.result, SML_ERR_OK) << blanks;
    const SmlMetInf* meta = metInfOf(firstItem(metInf).Data);
    ASSERT_NE(meta, nullptr) << blanks;
    EXPECT_EQ(textOf(meta->Type), "t") << blanks;
  }
}

using XmlScannerInEngine = EngineTest;

// Needs the engine fixture because the debug flags and the log belong to the engine. The missing
// namespace does not make the message fail; it only leaves a trace, whose wording is compared
// here.
TEST_F(XmlScannerInEngine, TracesATagThatCameWithoutItsNamespace) {
  *TYKO_CORE_HUXContext_getDebugData() = HUX_DEBUG_ENGINE;
  EXPECT_EQ(decodeMessage(xmlWithData("<Type>t</Type>"), kXml).result, SML_ERR_OK);
  EXPECT_THAT(logText(), testing::HasSubstr(" xmlAttribute: attribute Type without namespace - search in METINF!!!!"));
}

// ---- WBXML ----

TEST(WbxmlScanner, ReadsTheHeader) {
  // The appended bytes are an empty header and an empty body. In the third case the identifier is
  // given as offset 1 into a table of 1F, or 31, bytes: a zero, 29 characters and a zero. Offset 2
  // into a table of two bytes lies outside. The charset 90 80 80 80 00 is 2^32 and overflows,
  // while 8F FF FF FF 7F just fits 32 bits. A table of 06 bytes fails because five follow.
  expectCodes(kWbxml, [](const std::string& inHex) { return fromHex(inHex + "6D 2C 6B 01 01"); },
              {
                  {"03 01 00 00", SML_ERR_OK},
                  {"01 01 6A 00", SML_ERR_OK},
                  {"02 00 01 6A 1F 00" + toHex("-//SYNCML//DTD SyncML 1.2//EN") + "00", SML_ERR_OK},
                  {"02 00 01 6A 02 41 42", SML_ERR_UNKNOWN_NAMESPACE},
                  {"00 01 6A 00", SML_ERR_WBXML_VERSION},  // WBXML 1.0, whose header has no charset
                  {"00 01 00", SML_ERR_WBXML_VERSION},
                  {"04 01 6A 00", SML_ERR_WBXML_VERSION},
                  {"13 01 6A 00", SML_ERR_WBXML_VERSION},
                  {"02 00 02 6A 02 41 42", SML_ERR_WBXML_STRUCTURE},
                  {"02 01 90 80 80 80 00 00", SML_ERR_WBXML_STRUCTURE},
                  {"02 01 8F FF FF FF 7F 00", SML_ERR_BAD_CONTENT},  // a charset that is not read
                  {"02 01 6A 06", SML_ERR_END_OF_BUFFER},
                  {"02 01 6A 8F FF FF FF 7F", SML_ERR_END_OF_BUFFER},
                  {"02 01 6A 00 01", SML_ERR_WBXML_STRUCTURE},
              });
}

TEST(WbxmlScanner, JoinsThePiecesOfAValue) {
  // 02 is a character by number: C1 2C is 65 * 128 + 44 = 8364, the euro sign. 83 refers to the
  // string table: offsets 1B and 1C, 27 and 28 in a table of 29 bytes, give "EN" and "N", both
  // ended by the end of the table. 03 stops at a zero, whereas C3 states its length and so can
  // hold one.
  const std::pair<std::string, std::string> cases[] = {
      {"03 61 00 02 C1 2C 03 62 00",
       "a\xE2\x82\xAC"
       "b"},
      {"83 1B 83 1C", "ENN"},  // the string table has no terminator
      {"C3 01 00 C3 02 61 62", std::string("\0ab", 3)},
      {"03 61 00 C3 01 62", "ab"},
      {"C3 02 00 61 03 62 00 83 1B", std::string("\0abEN", 5)},
  };
  for (const auto& [hex, expected] : cases) EXPECT_EQ(dataOf(wbxmlWithData(hex), kWbxml), expected) << hex;
  // Offset 1D is 29, the first one past the table. The length 90 80 80 80 01 is 2^32 + 1, which
  // would pass as 1 if it wrapped; 8F FF FF FF 7F fits but exceeds the input. C4 80 00 is
  // 0x110000, one above the last code point.
  expectCodes(kWbxml, wbxmlWithData,
              {
                  {"C0 40 78 00 82 81 00 03 61 00", SML_ERR_UNSPECIFIED},  // extension tokens in a value
                  {"03 61 00 40 78 00", SML_ERR_UNSPECIFIED},
                  {"40 78 00 00 00", SML_ERR_UNSPECIFIED},  // alone in the value, before a page switch
                  {"03 61 00 80 01 03 62 00", SML_ERR_UNSPECIFIED},
                  {"C0", SML_ERR_UNSPECIFIED},
                  {"02 C4 80 00", SML_ERR_BAD_CONTENT},
                  {"02 83 B0 00", SML_ERR_BAD_CONTENT},  // U+D800
                  {"02 83 BF 7F", SML_ERR_BAD_CONTENT},  // U+DFFF
                  {"02 01", SML_ERR_BAD_CONTENT},
                  {"02 83 FF 7F", SML_ERR_BAD_CONTENT},                 // U+FFFF
                  {"43 05 03 78 00 01 03 61 00", SML_ERR_UNSPECIFIED},  // a processing instruction
                  {"83 1D", SML_ERR_WBXML_STRUCTURE},
                  {"C3 90 80 80 80 01 61", SML_ERR_WBXML_STRUCTURE},
                  {"C3 8F FF FF FF 7F", SML_ERR_END_OF_BUFFER},
                  {"30", SML_ERR_UNKNOWN_TAG},
              });
}

// Before a tag, after an end tag and at the start of a value alike.
TEST(WbxmlScanner, RefusesExtensionTokensBetweenElementsToo) {
  // The first case is the same Data without a token, so the refusals after it are due to the
  // token.
  expectCodes(kWbxml, wbxmlWithItem,
              {
                  {"4F 03 61 00 01", SML_ERR_OK},
                  {"C0 4F 03 61 00 01", SML_ERR_UNSPECIFIED},
                  {"40 78 00 4F 03 61 00 01", SML_ERR_UNSPECIFIED},
                  {"4F 03 61 00 01 80 01", SML_ERR_UNSPECIFIED},
                  {"4F C2 03 61 00 01", SML_ERR_UNSPECIFIED},
              });
}

TEST(WbxmlScanner, TheStringTableCannotBlowADocumentUp) {
  const auto withItem = [](const std::string& inHex) {
    // A0 00 is 32 * 128 = 4096, the length of the table of x that follows.
    return fromHex("02 01 6A A0 00") + repeated("x", 4096) + fromHex("6D 2C 6B 60 0B 54" + inHex + "01 01 01 01");
  };
  // A reference takes two bytes and yields the whole table, 4096 bytes.
  const auto value = [](size_t inReferences) { return "4F" + repeated("83 00", inReferences) + "01"; };
  EXPECT_EQ(dataOf(withItem(value(200)), kWbxml).size(), 200u * 4096);
  // The expansion is summed over the document: 800 values of 8192 bytes are refused although a
  // single one is small. The 01 54 closes one Item and opens the next.
  expectCodes(kWbxml, withItem,
              {
                  {value(400), SML_ERR_WBXML_STRUCTURE},
                  {repeated(value(2) + "01 54", 800), SML_ERR_WBXML_STRUCTURE},
                  {"8F" + repeated("83 00", 400) + "01", SML_ERR_UNSPECIFIED},  // in attributes, which are refused
              });
}

// SyncML defines no attribute, so an element with a list of them is refused, whatever the list holds.
TEST(WbxmlScanner, FindsTagsByNameAndRefusesAttributes) {
  // 44 is a tag given by name, here at offset 0 of a table that holds just "Data", without a
  // closing zero.
  EXPECT_EQ(
      dataOf(fromHex("02 01 6A 04") + "Data" + fromHex("6D 2C 6B 60 0B 54 44 00 03 78 00 01 01 01 01 01"), kWbxml),
      "x");
  // The tag passed in has to open a Data with content, since a text and five end tags follow.
  const auto withData = [](const std::string& inTagAndAttributes) {
    return fromHex("02 01 6A 05") + std::string("Data") + '\0' +
           fromHex("6D 2C 6B 60 0B 54" + inTagAndAttributes + "03 78 00 01 01 01 01 01");
  };
  // The bit 0x80 in a tag announces attributes: 4F becomes CF, and 44 becomes C4. The first case
  // shows that the frame itself decodes.
  expectCodes(kWbxml, withData,
              {
                  {"4F", SML_ERR_OK},
                  {"CF 01", SML_ERR_UNSPECIFIED},  // an empty list
                  {"CF 05 03 01 00 C3 01 01 00 01 04 01 02 01 80 01 01", SML_ERR_UNSPECIFIED},
                  {"CF 04 00 01", SML_ERR_UNSPECIFIED},  // a literal attribute name
                  {"CF 40 78 00 01", SML_ERR_UNSPECIFIED},
                  {"CF 44 01", SML_ERR_UNSPECIFIED},
                  {"C4 00 01", SML_ERR_UNSPECIFIED},  // Data by name, with attributes
                  {"84 00 01 4F", SML_ERR_UNSPECIFIED},
              });
}

// SyncML DM defines pages 0 to 2 only. On page 5, 0x0F is Data to no reader: wbxml2xml shows an unknown tag.
TEST(WbxmlScanner, RefusesTagsOnPagesThatSyncMLDmLacks) {
  // Passing through page 5 is allowed as long as page 0 is back when the tag comes; the switch
  // alone is no error.
  EXPECT_EQ(dataOf(wbxmlWithItem("00 05 00 00 4F 03 78 00 01"), kWbxml), "x");
  expectCodes(kWbxml, wbxmlWithItem,
              {
                  {"00 05 4F 03 78 00 01", SML_ERR_UNKNOWN_TAG},
                  {"00 03 4F 03 78 00 01", SML_ERR_UNKNOWN_TAG},
                  {"00 FF 4F 03 78 00 01", SML_ERR_UNKNOWN_TAG},
              });
  // A tag given by name is bound to the current page too: Data is refused on page 7.
  const std::string named = fromHex("02 01 6A 05") + std::string("Data") + '\0';
  EXPECT_EQ(decodeMessage(named + fromHex("6D 2C 6B 60 0B 54 00 07 44 00 03 78 00 01 01 01 01 01"), kWbxml).result,
            SML_ERR_UNKNOWN_TAG);
}

// ---- Builders that no message reaches ----

XltDecoder onRootOf(std::string_view inXml, SmlPcdataExtension inVocabulary) {
  // Takes the place of the usual start, which would demand a whole message. The one token read
  // puts the decoder on the root tag, where the builders called below expect it.
  XltDecoder decoder{kXml, ByteReader(inXml)};
  EXPECT_EQ(KX_xltDecOpen(decoder, inVocabulary), SML_ERR_OK);
  EXPECT_EQ(KX_nextToken(decoder), SML_ERR_OK);
  return decoder;
}

TEST(Decoder, ReadsTheNextAnchorAlone) {
  // Last comes first in the anchor, so the builder has to pass over it to return the 2.
  XltDecoder decoder = onRootOf("<Meta><Anchor><Last>1</Last><Next>2</Next></Anchor></Meta>", SML_EXT_SYNCML);
  OwnedPcdata next;
  EXPECT_EQ(KX_dsbuildMetInfMetInfCmd(decoder, next), SML_ERR_OK);
  EXPECT_EQ(textOf(next.get()), "2");
}

TEST(Decoder, GroupsAFlatCtCap) {
  XltDecoder decoder = onRootOf(
      "<CTCap><CTType>t</CTType><PropName>p</PropName><Size>1</Size><ParamName>q</ParamName><ValEnum>v</ValEnum>"
      "<CTType>u</CTType><Size>no property yet</Size></CTCap>",
      SML_EXT_DEVINF);
  SmlDevInfCtcapList* list = nullptr;
  // In the flat form, order alone tells what belongs together. Size follows PropName and goes to
  // p, ValEnum follows ParamName and goes to q, and the next CTType starts a new entry. Its Size
  // has no property to go to, hence the failure; what was built before it stays in the list.
  EXPECT_EQ(KX_buildDevInfCtcap(decoder, list), SML_ERR_UNEXPECTED);
  const SmlDevInfCTDataProp& property = *list->ctCap->properties->prop;
  EXPECT_EQ(textOf(property.property->Size), "1");
  EXPECT_EQ(textOf(property.parameters->data->valEnums->value), "v");
  EXPECT_EQ(textOf(list->next->ctCap->CTType), "u");
  // The list is a raw pointer and is filled even though the builder failed, so it has to be freed
  // here.
  KX_smlFreeDevInfCtcapList(list);
}

}  // namespace
}  // namespace tyko::test
