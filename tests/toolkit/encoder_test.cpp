/*
 * Checks what the encoder writes for a decoded message in XML and WBXML, and which messages it
 * refuses. Tests decode an XML body into structures, in many cases put a value in with setPcdata,
 * encode the result and compare it with text or bytes written out here. Setting the value after
 * decoding lets it hold bytes and types that XML input could not bring. Where loss matters, the
 * output is also decoded again or read by xmllint. The tests on EncoderInEngine set a
 * configuration option that changes how opaque data is written, so each sets it before encoding.
 */
#include "engine_fixture.h"
#include "samples.h"
#include "test_peers.h"
#include "tyko/config.h"

namespace tyko::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

DecodedMessage decodeBody(const std::string& inBody) { return decodeMessage(xmlMessage(inBody), kXml); }

EncodedMessage withData(std::string_view inBytes, SmlPcdataType inType, SmlEncoding inEncoding) {
  const DecodedMessage message = decodeBody(replaceWith("<Data/>"));
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // a message.
  EXPECT_TRUE(setPcdata(message.at<SmlGenericCmd>(0).items->item->Data, inBytes, inType));
  return encodeMessage(message, inEncoding);
}

TEST(Encoder, EveryCommandAndVocabularySurvivesBothEncodings) {
  std::string xml = xmlMessage(everyCommand() + putDevInf() + "<Final/>");
  // The comparisons below expect the input back unchanged, so these header elements must stand in
  // the order in which the encoder writes them.
  xml.insert(xml.find("</SyncHdr>"),
             "<RespURI>r</RespURI><NoResp/><Cred><Data>c</Data></Cred>" + element("Meta", metInf("NextNonce", "n")));
  EXPECT_EQ(transcode(xml, kXml, kXml).bytes, xml);
  EXPECT_EQ(transcode(transcode(xml, kXml, kWbxml).bytes, kWbxml, kXml).bytes, xml);
}

TEST(Encoder, NamesTheVersion) {
  const DecodedMessage message = decodeBody("");
  // The public identifier is a number of seven bits a byte: 9F 51 is 0x1F * 128 + 0x51 = 0xFD1,
  // and 9F 53 below is 0xFD3.
  EXPECT_THAT(encodeMessage(message, kWbxml, SML_VERSION_1_0).bytes, StartsWith("\x02\x9F\x51"));
  // 6A is the charset, UTF-8, and 1D the length of the string table: the 29 characters of the
  // identifier, here without a terminator. The first tag follows at once.
  EXPECT_THAT(encodeMessage(message, kWbxml, SML_VERSION_1_1).bytes,
              StartsWith("\x02\x9F\x53\x6A\x1D-//SYNCML//DTD SyncML 1.1//EN\x6D\x6C"));
  EXPECT_THAT(encodeMessage(message, kXml, SML_VERSION_1_1).bytes, HasSubstr("<SyncML xmlns='SYNCML:SYNCML1.1'>"));
  // A DevInf document refers to its public identifier in the string table, whose 29 characters end in a zero byte.
  EXPECT_THAT(encodeMessage(decodeBody(putDevInf()), kWbxml, SML_VERSION_1_1).bytes,
              HasSubstr(fromHex("02 00 00 6A 1E") + "-//SYNCML//DTD DevInf 1.1//EN" + fromHex("00 4A")));
}

TEST(Encoder, SwitchesTheCodePageOnlyForStartTags) {
  const std::string body = "<Get><CmdID/><Item>" + element("Meta", metInf("Type", "t")) + "</Item></Get><Final/>";
  // Byte 53 is Get on page 0 and Type on page 1, so 00 01 must come between them. The four end
  // tags 01 need no switch, as they mean the same on both pages; 00 00 comes only before the next
  // start tag, 12 for Final.
  EXPECT_EQ(toHex(encodeMessage(decodeBody(body), kWbxml).bytes),
            toHex(wbxmlMessage(fromHex("53 4B 01 54 5A 00 01 53 03 74 00 01 01 01 01 00 00 12"))));
}

TEST(Encoder, WritesOpaqueLengthsInTheFewestBytes) {
  // Each byte carries seven bits, and the high bit says that another follows: 200 = 1 * 128 + 72
  // gives 81 48, and 16384 = 1 << 14 gives 81 80 00.
  const std::pair<size_t, const char*> cases[] = {
      {0, "00"}, {127, "7F"}, {128, "8100"}, {200, "8148"}, {16384, "818000"}};
  for (const auto& [size, length] : cases) {
    const std::string bytes(size, '\0');
    // The end tag 01 belongs to the match: it shows that the value stops where its length says. An
    // empty value still gets its C3 and a length of 0.
    EXPECT_THAT(withData(bytes, SML_PCDATA_OPAQUE, kWbxml).bytes,
                HasSubstr("\x4F\xC3" + fromHex(length) + bytes + "\x01"));
  }
}

TEST(Encoder, WritesSomeFieldsOnlyWhereTheyBelong) {
  const std::string extras = "<NoResp/><Archive/><SftDel/><Cred><Data>c</Data></Cred>";
  const auto with = [](const char* inName, const std::string& inChildren) {
    return element(inName, "<CmdID>1</CmdID>" + inChildren + "<Item></Item>");
  };
  // Of the extras, Replace writes only NoResp and Cred, and Add and Copy write none. The
  // Correlator is written for Alert but not for Exec.
  const DecodedMessage message = decodeBody(with("Alert", "") + with("Add", extras) + with("Copy", extras) +
                                            with("Replace", extras) + with("Exec", "<Correlator>c</Correlator>"));
  ASSERT_TRUE(setPcdata(message.at<SmlAlert>(0).Correlator, "c"));
  EXPECT_EQ(encodeMessage(message, kXml).bytes,
            xmlMessage(with("Alert", "<Correlator>c</Correlator>") + with("Add", "") + with("Copy", "") +
                       with("Replace", "<NoResp/><Cred><Data>c</Data></Cred>") + with("Exec", "")));
}

TEST(Encoder, RefusesWhatItCannotWrite) {
  const std::string devInf = putDevInf();
  // Cuts from inFrom up to, but not including, inUpTo. Both must occur in devInf: substr throws
  // when inUpTo is not found.
  const auto without = [&](const char* inFrom, const char* inUpTo) {
    return devInf.substr(0, devInf.find(inFrom)) + devInf.substr(devInf.find(inUpTo));
  };
  const std::string tooLarge = std::string(devInf).insert(devInf.find("the OEM"), 12000, 'x');
  const std::pair<std::string, SmlResult> cases[] = {
      {"<Status><CmdID/><CmdRef/><Cmd/><Data/></Status>", SML_ERR_MISSING_ELEMENT},
      {replaceWith(element("Meta", metInf("Anchor", "<Last/>"))), SML_ERR_MISSING_ELEMENT},
      {without("<DataStore>", "<Ext>"), SML_ERR_MISSING_ELEMENT},
      {without("<Man>", "<Mod>"), SML_ERR_MISSING_ELEMENT},
      {tooLarge, SML_ERR_BUFFER_FULL},
      {replaceWithTnds("<MgmtTree xmlns='syncml:dmddf1.2'></MgmtTree>"), SML_ERR_BAD_EXTENSION},
  };
  for (const auto& [body, code] : cases) {
    const DecodedMessage message = decodeBody(body);
    // The decoder takes these incomplete messages, so the error that follows is the encoder's own.
    ASSERT_EQ(message.result, SML_ERR_OK) << body;
    EXPECT_EQ(encodeMessage(message, kWbxml).result, code) << body;
  }
  // setPcdata accepts the undefined type, as withData expects, so the value is refused only when
  // it is written.
  EXPECT_EQ(withData("x", SML_PCDATA_UNDEFINED, kXml).result, SML_ERR_BAD_PCDATA_TYPE);
  EXPECT_EQ(withData("x", SML_PCDATA_STRING, static_cast<SmlEncoding>(3)).result, SML_ERR_UNKNOWN_ENCODING);
}

// An inline string ends at its first NUL; opaque data, a length and the bytes, holds any.
TEST(Encoder, WritesAWbxmlValueThatHoldsNulWhole) {
  const DecodedMessage message = decodeBody(replaceWith("<Target><LocURI>u</LocURI></Target><Data/>"));
  SmlItem& item = *message.at<SmlGenericCmd>(0).items->item;
  // The explicit lengths keep the bytes after the NUL, which a constructor from a plain literal
  // would drop.
  const std::string uri("./a\0/../b", 9);
  const std::string data("x\0y", 3);
  ASSERT_TRUE(setPcdata(item.Target->LocURI, uri) && setPcdata(item.Data, data));
  const EncodedMessage wbxml = encodeMessage(message, kWbxml);
  // 57 opens LocURI, C3 announces opaque data and 09 counts all nine bytes, the NUL among them.
  EXPECT_THAT(wbxml.bytes, HasSubstr(fromHex("57 C3 09") + uri + fromHex("01")));  // LocURI
  const DecodedMessage back = decodeMessage(wbxml.bytes, kWbxml);
  ASSERT_EQ(back.result, SML_ERR_OK);
  EXPECT_EQ(textOf(firstItem(back).Target->LocURI), uri);
  EXPECT_EQ(textOf(firstItem(back).Data), data);
}

using EncoderInEngine = EngineTest;

TEST_F(EncoderInEngine, NoValueCanEndItsElement) {
  const struct {
    const char* value;
    SmlPcdataType type;
    // It matters for opaque values: in these rows a string is escaped even when it is true, and a
    // CDATA value gets its section even when it is false.
    bool opaqueAsCdata;
    const char* written;
  } cases[] = {
      {"</Data>&", SML_PCDATA_STRING, true, "&lt;/Data&gt;&amp;"},
      {"</Data>&", SML_PCDATA_OPAQUE, false, "&lt;/Data&gt;&amp;"},
      {"</Data>&", SML_PCDATA_OPAQUE, true, "<![CDATA[</Data>&]]>"},
      {"a]]", SML_PCDATA_CDATA, false, "<![CDATA[a]]]]>"},
      {"]]></Data>", SML_PCDATA_CDATA, false, "]]&gt;&lt;/Data&gt;"},
      {"]]></Data>", SML_PCDATA_OPAQUE, true, "]]&gt;&lt;/Data&gt;"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(TYKO_Config_setPCDataOpaqueAsCDATA(c.opaqueAsCdata), TYKO_ERR_OK);
    const std::string xml = withData(c.value, c.type, kXml).bytes;
    EXPECT_EQ(xml, xmlMessage(replaceWith(element("Data", c.written))));
    // Decoding must give back the very value, whichever way it was written.
    EXPECT_EQ(textOf(firstItem(decodeMessage(xml, kXml)).Data), c.value);
  }
}

// XML readers turn a CR into a LF, also in a CDATA section, but leave a character reference as it is.
TEST_F(EncoderInEngine, WritesWhatAReaderWouldChangeAsAReference) {
  const struct {
    const char* value;
    SmlPcdataType type;
    const char* written;
  } cases[] = {
      {"a\rb", SML_PCDATA_STRING, "a&#13;b"},
      {"a\r\n\tb", SML_PCDATA_OPAQUE, "a&#13;\n\tb"},
      {"\r]]", SML_PCDATA_CDATA, "&#13;]]"},
      {"\t\n\x7F \xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", SML_PCDATA_OPAQUE,
       "<![CDATA[\t\n\x7F \xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF]]>"},
  };
  // With this on, the row of opaque data with a CR shows that the section is given up: inside one,
  // "&#13;" would be five plain characters.
  ASSERT_EQ(TYKO_Config_setPCDataOpaqueAsCDATA(true), TYKO_ERR_OK);
  for (const auto& c : cases) {
    const std::string xml = withData(c.value, c.type, kXml).bytes;
    EXPECT_EQ(xml, xmlMessage(replaceWith(element("Data", c.written)))) << c.written;
    // xmllint prints a line end after the value.
    EXPECT_EQ(runPeer("xmllint --xpath \"string(//*[local-name()='Data'])\" -", xml), c.value + std::string("\n"));
  }
}

// None of these is a character of XML 1.0, and no reference may stand for one, so no message can carry them. WBXML
// carries them as they are.
TEST_F(EncoderInEngine, RefusesAValueThatXmlCannotCarry) {
  const std::string_view values[] = {
      {"\0", 1},           // NUL
      "a\x01b",            // another control character
      "\x0B\x0C\x1F",      // those between TAB and space that are no line end
      "\xE9",              // a Latin-1 letter, no UTF-8
      "\xC0\x80",          // NUL in too many bytes
      "\xED\xA0\x80",      // a surrogate
      "\xEF\xBF\xBE",      // U+FFFE
      "\xEF\xBF\xBF",      // U+FFFF
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xE2\x82",          // a character cut short
  };
  for (const bool opaqueAsCdata : {false, true}) {
    ASSERT_EQ(TYKO_Config_setPCDataOpaqueAsCDATA(opaqueAsCdata), TYKO_ERR_OK);
    for (const std::string_view value : values) {
      // Neither the type nor the option may open a way round the check, so each value is tried in
      // all six combinations.
      for (const SmlPcdataType type : {SML_PCDATA_STRING, SML_PCDATA_OPAQUE, SML_PCDATA_CDATA}) {
        EXPECT_EQ(withData(value, type, kXml).result, SML_ERR_BAD_CONTENT) << toHex(value);
      }
      EXPECT_THAT(withData(value, SML_PCDATA_OPAQUE, kWbxml).bytes, HasSubstr(std::string(value) + "\x01"))
          << toHex(value);
    }
  }
}

}  // namespace
}  // namespace tyko::test
