#include "engine_fixture.h"
#include "omadl_parsedd.h"
#include "tyko_downloader.h"

namespace tyko::test {
namespace {

class DescriptorTest : public EngineTest {
 protected:
  // The buffer has no terminator, so that a sanitizer sees a read past its end.
  bool parse(std::string_view inText) {
    buffer_ = std::vector<char>(inText.begin(), inText.end());
    return OMADL_parseDD(buffer_, parsed);
  }

  DownloadDescriptor parsed;

 private:
  std::vector<char> buffer_;
};

constexpr std::string_view kFull = R"(<?xml version='1.1' encoding = "US-ASCII" standalone="a&amp;b" ?>
<!----><?style sheet?>
<media xmlns='http://www.openmobilealliance.org/xmlns/dd' >
  <!-- first - second -->
  <objectURI>http://a/?b=1&amp;c=2</objectURI> <objectURI>http://later/</objectURI>
  <size>4294967295</size><size>7</size>
  < type >a/b</type ><type>c/d</type>
  <?pi?><nextURL / >
  <unknown >passed over</unknown>
  <description></description>
  <installParam><![CDATA[<a>&amp;]]]></installParam>
</media >)";

TEST_F(DescriptorTest, KeepsTheFirstValueOfEachElementAndHandsAllOn) {
  ASSERT_TRUE(parse(std::string(kFull) + "<not read"));
  EXPECT_EQ(parsed.size, 4294967295u);
  EXPECT_STREQ(parsed.text[TYKO_DD_OBJECT_URI], "http://a/?b=1&c=2");
  EXPECT_STREQ(parsed.text[TYKO_DD_TYPE], "a/b");
  EXPECT_STREQ(parsed.text[TYKO_DD_DESCRIPTION], "");
  EXPECT_STREQ(parsed.text[TYKO_DD_INSTALL_PARAM], "<a>&amp;]");
  EXPECT_EQ(parsed.text[TYKO_DD_NEXT_URL], nullptr);
  EXPECT_STREQ(TYKO_Downloader_getDD()->strField[TYKO_DD_TYPE], "a/b;c/d");
}

TEST_F(DescriptorTest, RefusesADescriptorThatIsCutAnywhere) {
  for (size_t length = 0; length < kFull.size(); ++length) EXPECT_FALSE(parse(kFull.substr(0, length))) << length;
}

TEST_F(DescriptorTest, DecodesReferencesOnce) {
  const std::pair<std::string, const char*> cases[] = {
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&amp;lt;", "&lt;"},
      {"a & b &other; &", "a & b &other; &"},
      {"&#65;&#x41;&#X61;", "AAa"},
      {"&#233;&#x20AC;&#x1F600;.", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80."},
  };
  for (const auto& [written, value] : cases) {
    ASSERT_TRUE(parse("<media><name>" + written + "</name></media>")) << written;
    EXPECT_STREQ(parsed.text[TYKO_DD_NAME], value);
  }
}

TEST_F(DescriptorTest, SkipsOneByteOrderMark) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  ASSERT_TRUE(parse(std::string(kMark) + std::string(kFull)));
  EXPECT_STREQ(parsed.text[TYKO_DD_TYPE], "a/b");
  ASSERT_TRUE(parse(std::string(kMark) + "<media><name>&#9;&#10;&#13;&#x20;&#xFFFD;</name></media>"));
  EXPECT_STREQ(parsed.text[TYKO_DD_NAME], "\t\n\r \xEF\xBF\xBD");
  EXPECT_FALSE(parse(std::string(kMark) + std::string(kMark) + "<media></media>"));
  EXPECT_FALSE(parse(" " + std::string(kMark) + "<media></media>"));
}

TEST_F(DescriptorTest, RefusesAllButTheFlatForm) {
  for (const char* start :
       {"<?xml encoding=\"utf-8\"?><media>", "<?xml version=\"1.0\"><media>", "<?xml a=\"&b;\"?><media>",
        "<!DOCTYPE media><media>", "<!-- a -- b --><media>", "text<media>", "<media xmlns=\"other\">",
        "<media xmlns=\"http://www.openmobilealliance.org/xmlns/dd\" version=\"1\">", "<media/>"}) {
    EXPECT_FALSE(parse(start + std::string("</media>"))) << start;
  }
  for (const char* body :
       {"<size>0</size>", "<size>12a</size>", "<size>4294967297</size>", "<name a=\"b\">x</name>", "<names>x</names>",
        "<name>x</type>", "<other/>", "<product><name>x</name></product>", "text", "</other>", "<name>&#65</name>",
        "<name>&#6a;</name>", "<name> <![CDATA[x]]></name>", "<name><![CDATA[x]]> </name>"}) {
    EXPECT_FALSE(parse("<media>" + std::string(body) + "</media>")) << body;
  }
  // Characters that XML forbids: NUL, controls other than tab, LF and CR, surrogates, U+FFFE and U+FFFF, and numbers
  // beyond Unicode.
  for (const char* reference :
       {"&#0;", "&#1;", "&#x1F;", "&#xD800;", "&#xDFFF;", "&#xFFFE;", "&#xFFFF;", "&#x110000;"}) {
    EXPECT_FALSE(parse("<media><name>" + std::string(reference) + "</name></media>")) << reference;
  }
}

}  // namespace
}  // namespace tyko::test
