// Other programs read what the toolkit writes, and the other way round.
#include <regex>

#include "samples.h"
#include "test_peers.h"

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

INSTANTIATE_TEST_SUITE_P(Dm112And12, Peers, testing::Values(SML_VERSION_1_1, SML_VERSION_1_2));

}  // namespace
}  // namespace tyko::test
