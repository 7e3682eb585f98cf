#include <gmock/gmock.h>

#include <sstream>

#include "foundation_fixture.h"
#include "test_bytes.h"
#include "test_peers.h"
#include "test_platform.h"
#include "test_provisioning.h"
#include "wbxml_context.h"
#include "wbxml_omacp.h"

namespace tyko::test {
namespace {

using ::testing::HasSubstr;

ProvisioningDocument childrenOf(const WBXML_Characteristic& inParent) {
  ProvisioningDocument nodes;
  for (const WBXML_Characteristic& child : inParent.children) {
    nodes.push_back({child.type.get(), {}, childrenOf(child)});
    for (const WBXML_Parm& parm : child.parms) nodes.back().parms.emplace_back(parm.name.get(), parm.value.get());
  }
  return nodes;
}

// A line for each characteristic and parm, indented by its depth.
std::string linesOf(const ProvisioningDocument& inNodes, const std::string& inIndent = "") {
  std::string lines;
  for (const Characteristic& node : inNodes) {
    lines += inIndent + node.type + "\n";
    for (const auto& [name, value] : node.parms) lines += inIndent + " " + name + "=" + value + "\n";
    lines += linesOf(node.children, inIndent + " ");
  }
  return lines;
}

// The same lines of what wbxml2xml reads of each document, elements that the format does not define left out with all
// they hold; or "refused", also for a document whose root is another element. One run of python's XML reader takes all
// the documents, apart by NUL.
std::vector<std::string> peerLines(const std::vector<std::string>& inDocuments) {
  constexpr char kRefused[] = "refused";
  std::string xml;
  for (const std::string& document : inDocuments) {
    try {
      xml += peerXml(document) + '\0';
    } catch (const std::runtime_error&) {
      xml += kRefused + std::string(1, '\0');
    }
  }
  const std::string lines = runPeer(R"(python3 -c '
import sys, xml.etree.ElementTree as tree
def show(node, indent):
    for child in node:
        if child.tag == "characteristic":
            print(indent + child.get("type", ""))
            for parm in child:
                if parm.tag == "parm":
                    print(indent + " " + parm.get("name", "") + "=" + parm.get("value", ""))
            show(child, indent + " ")
for document in sys.stdin.buffer.read().split(b"\0")[:-1]:
    root = None if document == b"refused" else tree.fromstring(document)
    if root is None or root.tag != "wap-provisioningdoc":
        print("refused", end="")
    else:
        show(root, "")
    print("\0", end="", flush=True)
')",
                                    xml);
  return nulEndedTexts(lines);
}

std::vector<std::string> words(const std::string& inText) {
  std::istringstream stream(inText);
  return {std::istream_iterator<std::string>(stream), {}};
}

class ProvisioningDecoderTest : public FoundationTest {
 protected:
  ProvisioningDecoderTest() { EXPECT_EQ(WBXML_Context_create(), TYKO_ERR_OK); }
  ~ProvisioningDecoderTest() override { WBXML_Context_destroy(); }

  TYKO_Error decode(const std::string& inWbxml) {
    WBXML_Characteristic root;
    const TYKO_Error result = WBXML_decodeOMACPMessage(asBytes(inWbxml), root);
    decoded_ = childrenOf(root);
    return result;
  }

  ProvisioningDocument decoded_;
};

// The words are those of OMA-WAP-ProvCont 1.1. The peer turns them into its own tokens, so the tables must agree.
TEST_F(ProvisioningDecoderTest, ReadsEveryTokenAsAnotherEncoderWritesIt) {
  const auto types = words(
      "PXLOGICAL PXPHYSICAL PORT VALIDITY NAPDEF BOOTSTRAP VENDORCONFIG CLIENTIDENTITY PXAUTHINFO NAPAUTHINFO ACCESS "
      "APPLICATION APPADDR APPAUTH RESOURCE Unlisted");
  const auto names = words(
      "NAME NAP-ADDRESS NAP-ADDRTYPE CALLTYPE VALIDUNTIL AUTHTYPE AUTHNAME AUTHSECRET LINGER BEARER NAPID COUNTRY "
      "NETWORK INTERNET PROXY-ID PROXY-PROVIDER-ID DOMAIN PROVURL PXAUTH-TYPE PXAUTH-ID PXAUTH-PW STARTPAGE BASAUTH-ID "
      "BASAUTH-PW PUSHENABLED PXADDR PXADDRTYPE TO-NAPID PORTNBR SERVICE LINKSPEED DNLINKSPEED LOCAL-ADDR "
      "LOCAL-ADDRTYPE CONTEXT-ALLOW TRUST MASTER SID SOC WSP-VERSION PHYSICAL-PROXY-ID CLIENT-ID DELIVERY-ERR-SDU "
      "DELIVERY-ORDER TRAFFIC-CLASS MAX-SDU-SIZE MAX-BITRATE-UPLINK MAX-BITRATE-DNLINK RESIDUAL-BER SDU-ERROR-RATIO "
      "TRAFFIC-HANDL-PRIO TRANSFER-DELAY GUARANTEED-BITRATE-UPLINK GUARANTEED-BITRATE-DNLINK PXADDR-FQDN PROXY-PW "
      "PPGAUTH-TYPE PULLENABLED DNS-ADDR MAX-NUM-RETRY FIRST-RETRY-TIMEOUT REREG-THRESHOLD T-BIT AUTH-ENTITY SPI "
      "AACCEPT AAUTHDATA AAUTHLEVEL AAUTHNAME AAUTHSECRET AAUTHTYPE ADDR ADDRTYPE APPID APROTOCOL PROVIDER-ID TO-PROXY "
      "URI RULE Unlisted");
  const auto values = words(
      "IPV4 IPV6 E164 ALPHA APN SCODE TETRA-ITSI MAN ANALOG-MODEM V.120 V.110 X.31 BIT-TRANSPARENT "
      "DIRECT-ASYNCHRONOUS-DATA-SERVICE PAP CHAP HTTP-BASIC HTTP-DIGEST WTLS-SS MD5 GSM-USSD GSM-SMS ANSI-136-GUTS "
      "IS-95-CDMA-SMS IS-95-CDMA-CSD IS-95-CDMA-PACKET ANSI-136-CSD ANSI-136-GPRS GSM-CSD GSM-GPRS AMPS-CDPD PDC-CSD "
      "PDC-PACKET IDEN-SMS IDEN-CSD IDEN-PACKET FLEX/REFLEX PHS-SMS PHS-CSD TETRA-SDS TETRA-PACKET ANSI-136-GHOST "
      "MOBITEX-MPAK CDMA2000-1X-SIMPLE-IP CDMA2000-1X-MOBILE-IP AUTOBAUDING CL-WSP CO-WSP CL-SEC-WSP CO-SEC-WSP "
      "CL-SEC-WTA CO-SEC-WTA OTA-HTTP-TO OTA-HTTP-TLS-TO OTA-HTTP-PO OTA-HTTP-TLS-PO AAA HA APPSRV OBEX , HTTP- BASIC "
      "DIGEST BASIC,DIGEST THE-MANAGER-HAS-AN-APN,too");
  ProvisioningDocument document = {w7Application()};
  for (const std::string& name : names) document[0].parms.emplace_back(name, "repeated text");
  for (const std::string& value : values) document[0].parms.emplace_back("APPID", value);
  for (const std::string& type : types) document.push_back({type, {{"NAME", "caf\xC3\xA9"}}});

  for (const char* options : {"-v 1.1", "-v 1.3 -n"}) {
    ASSERT_EQ(decode(peerWbxml(provisioningXml(document), options)), TYKO_ERR_OK) << options;
    EXPECT_EQ(provisioningXml(decoded_), provisioningXml(document)) << options;
  }
}

TEST_F(ProvisioningDecoderTest, JoinsTheTokensOfAValue) {
  // Latin-1, with "name" and "\xE9!" in the string table. The characteristic's code page 1 holds for its parms too.
  const std::string header = "01 0B 04 08 6E616D6500 E92100";
  ASSERT_EQ(
      decode(fromHex(header + "45 C6 0001 55 01  87 36 06 8D 03 2DE900 83 05 0000 85 01  87 04 00 037800 01  01 01")),
      TYKO_ERR_OK);
  EXPECT_EQ(provisioningXml(decoded_),
            provisioningXml({{"APPLICATION", {{"APPID", "APPSRV-\xC3\xA9\xC3\xA9!IPV4"}, {"x", ""}}}}));
}

TEST_F(ProvisioningDecoderTest, RefusesMalformedDocuments) {
  const std::string start = "03 0B 6A 00 45";
  const std::pair<const char*, std::string> cases[] = {
      {"WBXML 1.0", "00 0B 6A 00 45 01"},
      {"WBXML 1.4", "04 0B 6A 00 45 01"},
      {"another document type", "03 0C 6A 00 45 01"},
      {"document type in the string table", "03 00 00 6A 02 4100 45 01"},
      {"UTF-16", "03 0B 8777 00 45 01"},
      {"string table past the end", "03 0B 6A 8FFFFFFF7F 45 01"},
      {"version 1.2", "03 0B 6A 00 C5 45 03312E3200 01 01"},
      {"parm at the top", start + "87 07 01 01"},
      {"characteristic without attributes", start + "46 01 01"},
      {"characteristic without type", start + "C6 01 01 01"},
      {"two types", start + "C6 55 56 01 01 01"},
      {"four levels", start + "C65501 C65501 C65501 C65501 01 01 01 01 01"},
      {"parm without name", start + "C65501 87 06 85 01 01 01"},
      {"two values", start + "C65501 87 07 06 06 01 01 01"},
      {"code page 2", start + "C6 0002 55 01 01 01"},
      {"undefined attribute", start + "C65501 87 40 01 01 01"},
      {"undefined value", start + "C65501 87 07 06 8D 01 01 01"},
      {"value past its table", start + "C65501 87 07 06 E2 01 01 01"},
      {"index past the string table", "03 0B 6A 02 4100 45 C6 50 83 02 01 01 01"},
      {"unterminated table string", "03 0B 6A 02 4141 45 C6 50 83 00 01 01 01"},
      {"empty literal", "03 0B 6A 01 00 45 C6 04 00 01 01 01"},
      {"long literal", "03 0B 6A 13" + toHex(std::string(18, 'a')) + "00 45 C6 04 00 01 01 01"},
  };
  for (const auto& [name, hex] : cases) EXPECT_EQ(decode(fromHex(hex)), TYKO_ERR_INVALID_INPUT) << name;

  const std::string whole = provisioningWbxml({w7Application()});
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_EQ(decode(whole.substr(0, length)), TYKO_ERR_INVALID_INPUT) << length;
  }
}

// Forms that WBXML 1.3 allows, which another reader takes as we do.
TEST_F(ProvisioningDecoderTest, ReadsWhatWbxmlAllowsAsAnotherReaderDoes) {
  const std::string start = "03 0B 6A 00 45 C65501";
  const std::string parmA = "87 07 06 036100 01";
  const std::string end = "01 01";
  const std::pair<const char*, std::string> cases[] = {
      {"switch to tag page 0", "03 0B 6A 00 45 0000 C65501" + parmA + end},
      {"switch to tag page 1", "03 0B 6A 00 45 0001 C65501 0000" + parmA + end},
      {"entity in a value", start + "87 07 06 036100 0242 036300 01" + end},
      {"entity of a character of three bytes in UTF-8", start + "87 07 06 0281AC00 01" + end},
      {"opaque in a value", start + "87 07 06 036100 C3 02 6263 01" + end},
      {"opaque value alone", "03 0B 6A 00 45 C65501 87 07 06 C3 01 41 01 01 01"},
      {"parm with content that ends at once", start + "C7 07 06 036100 01 01" + end},
      {"parm with content without a value", "03 0B 6A 00 45 C65501 C7 07 01 01 01 01"},
      {"characteristic without content", start + "86 56 01" + parmA + end},
      {"unknown literal element", "03 0B 6A 04 666F6F00 45 C65501 C4 00 07 01 " + parmA + " 01" + parmA + end},
      {"literal characteristic", "03 0B 6A 0F" + toHex("characteristic") + "00 45 C4 00 55 01" + parmA + end},
      {"literal parm and document",
       "03 0B 6A 19" + toHex("wap-provisioningdoc") + "00" + toHex("parm") + "00 44 00 C65501 84 14 07 01 01 01"},
      {"unknown tag", start + "48 C6 5601 01 01" + parmA + end},
      {"unknown element at the top", "03 0B 6A 00 45 C8 07 01 0361 00 01 C65501" + parmA + end},
      {"elements of tag page 2", start + "0002 C7 07 06 036200 01 01 0000" + parmA + end},
      {"text in no character set", "03 0B 00 00 45 C6 50 034100 01 01 01"},
      {"UTF-8 in no character set", "03 0B 00 00 45 C65501 87 07 06 03C3A900 01" + end},
      {"document type in the string table",
       "03 00 00 6A 1E " + toHex("-//WAPFORUM//DTD PROV 1.0//EN") + "00 45 C65501" + parmA + end},
      {"number of five bytes", "03 0B 6A 80808080 00 45 C65501" + parmA + end},
      {"number of six bytes", "03 0B 6A 8080808080 00 45 C65501" + parmA + end},
      {"unknown element cut off", start + "48"},
      {"value tokens 0x90 to 0x93 on attribute page 1",
       "03 0B 6A 00 45 C6 0001 55 01 87 36 06 03773700 90 91 92 93 01 0000" + end},
      {"tag 0x05 on tag page 1 as the document", "03 0B 6A 00 0001 45 C65501" + parmA + end},
      {"tag 0x05 on tag page 1 in a characteristic", start + "0001 45 87 07 06 037800 01 01 0000" + parmA + end},
      {"attribute page 2 in an unknown element", start + "C8 0002 05 036200 01 01 87 0000 07 06 036100 01" + end},
      {"attribute page 7 in an unknown empty element", start + "88 0007 05 01 87 0000 07 06 036100 01" + end},
  };
  std::vector<std::string> documents;
  for (const auto& c : cases) documents.push_back(fromHex(c.second));
  const std::vector<std::string> readings = peerLines(documents);
  ASSERT_EQ(readings.size(), documents.size());
  for (size_t i = 0; i < documents.size(); ++i) {
    const TYKO_Error result = decode(documents[i]);
    EXPECT_EQ(result == TYKO_ERR_OK ? linesOf(decoded_) : "refused", readings[i]) << cases[i].first;
    if (result != TYKO_ERR_OK) {
      EXPECT_EQ(result, TYKO_ERR_INVALID_INPUT) << cases[i].first;
    }
  }

  // Where that reader is wrong. WBXML 1.3 numbers hold 32 bits, though it takes this public identifier as 0x0B; an
  // entity is the character of that number in UCS-4, which it writes as bytes that are no UTF-8 above 16 bits.
  EXPECT_EQ(decode(fromHex("03 908080800B 6A 00 45" + start.substr(14) + parmA + end)), TYKO_ERR_INVALID_INPUT);
  ASSERT_EQ(decode(fromHex(start + "87 07 06 0287EC00 01" + end)), TYKO_ERR_OK);
  EXPECT_EQ(linesOf(decoded_), "NAPDEF\n NAME=\xF0\x9F\x98\x80\n");
  // WBXML 1.3 makes 0x80 to 0x82 EXT_T_0 to EXT_T_2 on every code page, each followed by a number. The format defines
  // no extension, so a document with one is refused, on page 1 as on page 0. wbxml2xml drops such a token from a
  // value and leaves its number to be read as the next token: EXT_T_2 and 5 give "w7" and an empty second name.
  for (const char* extension : {"80 01", "81 05", "82 05"}) {
    const std::string document =
        fromHex("03 0B 6A 00 45 C6 0001 55 01 87 36 06 03773700" + std::string(extension) + "01 0000" + end);
    EXPECT_EQ(decode(document), TYKO_ERR_INVALID_INPUT) << extension;
  }
  EXPECT_THAT(peerXml(fromHex("03 0B 6A 00 45 C6 0001 55 01 87 36 06 03773700 82 05 01 0000" + end)),
              HasSubstr("<parm name=\"APPID\" value=\"w7\" name=\"\"/>"));
  // An attribute page holds until the next switch, so after an unknown element that leaves page 2 the attributes of a
  // parm stand on a page that the format lacks. It has no name to wbxml2xml either, which shows it all the same.
  const std::string leftOnPage2 = start + "88 0002 05 01 87 07 06 036100 01" + end;
  EXPECT_EQ(decode(fromHex(leftOnPage2)), TYKO_ERR_INVALID_INPUT);
  EXPECT_THAT(peerXml(fromHex(leftOnPage2)), HasSubstr("<parm unknown=\"\" unknown=\"a\"/>"));
  // Readers disagree on what a page switch inside a processing instruction changes, so none is read.
  EXPECT_EQ(decode(fromHex(start + "43 05 01" + parmA + end)), TYKO_ERR_INVALID_INPUT);
  // The format gives parm no content, and nothing to read in another document type.
  EXPECT_EQ(decode(fromHex(start + "C7 07 01 037800 01" + end)), TYKO_ERR_INVALID_INPUT);
  EXPECT_EQ(decode(fromHex("03 00 00 6A 02 4100 45 01")), TYKO_ERR_INVALID_INPUT);
  // A character beyond Unicode has no UTF-8 form, and a terminated text cannot hold NUL.
  EXPECT_EQ(decode(fromHex(start + "87 07 06 02C4808000 01" + end)), TYKO_ERR_INVALID_INPUT);
  EXPECT_EQ(decode(fromHex(start + "87 07 06 C3 01 00 01" + end)), TYKO_ERR_INVALID_INPUT);
}

TEST_F(ProvisioningDecoderTest, TakesValuesOfUpTo256Bytes) {
  EXPECT_EQ(decode(provisioningWbxml({{"A", {{"B", std::string(256, 'v')}}}})), TYKO_ERR_OK);
  EXPECT_EQ(decoded_.at(0).parms.at(0).second, std::string(256, 'v'));
  EXPECT_EQ(decode(provisioningWbxml({{"A", {{"B", std::string(257, 'v')}}}})), TYKO_ERR_BUFFER_OVERFLOW);
}

}  // namespace
}  // namespace tyko::test
