#include "engine_fixture.h"
#include "omadl_parsedd.h"
#include "test_bytes.h"
#include "test_peers.h"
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
  <objectURI>http://a/?b=1&amp;c=2</objectURI>
  <size>4294967295</size>
  < type >a/b</type ><type>c/d</type>
  <?pi?><nextURL / >
  <unknown >passed over</unknown>
  <description></description>
  <installParam><![CDATA[<a>&amp;]]]></installParam>
</media >)";

TEST_F(DescriptorTest, KeepsTheFirstTypeAndHandsAllOn) {
  ASSERT_TRUE(parse(std::string(kFull) + "\n<!-- after --><?pi?>\n"));
  EXPECT_EQ(parsed.size, 4294967295u);
  EXPECT_STREQ(parsed.text[TYKO_DD_OBJECT_URI], "http://a/?b=1&c=2");
  EXPECT_STREQ(parsed.text[TYKO_DD_TYPE], "a/b");
  EXPECT_STREQ(parsed.text[TYKO_DD_DESCRIPTION], "");
  EXPECT_STREQ(parsed.text[TYKO_DD_INSTALL_PARAM], "<a>&amp;]");
  EXPECT_STREQ(parsed.text[TYKO_DD_NEXT_URL], "");
  EXPECT_EQ(parsed.text[TYKO_DD_NAME], nullptr);
  EXPECT_STREQ(TYKO_Downloader_getDD()->strField[TYKO_DD_TYPE], "a/b;c/d");
  EXPECT_STREQ(TYKO_Downloader_getDD()->strField[TYKO_DD_NEXT_URL], "");
}

// Only the type may come twice: a second value of another element would leave the engine with the first and the host
// with the last.
TEST_F(DescriptorTest, RefusesASecondOfAnElementThatComesOnce) {
  for (const char* name : DDFields) {
    const std::string value = name == std::string_view("size") ? "5" : "x";
    const std::string once = "<" + std::string(name) + ">" + value + "</" + name + ">";
    const std::string empty = "<" + std::string(name) + "/>";
    EXPECT_TRUE(parse("<media>" + once + "<other>1</other><other>2</other></media>")) << name;
    const bool mayRepeat = name == std::string_view("type");
    for (const std::string& twice : {once + once, once + "<!-- -->" + once, empty + once, once + empty}) {
      EXPECT_EQ(parse("<media>" + twice + "</media>"), mayRepeat) << twice;
    }
  }
  ASSERT_FALSE(parse("<media><size>5</size><size>70000</size></media>"));
  EXPECT_EQ(TYKO_Downloader_getDD()->size, 5u);
}

// The schema's integer may have blanks around it, as any XML reader of that type takes it.
TEST_F(DescriptorTest, TakesASizeWithBlanksAround) {
  const std::pair<const char*, uint32_t> cases[] = {
      {" 5 ", 5}, {"\t\r\n70000\n", 70000}, {"<![CDATA[ 6 ]]>", 6}, {" ", 0}, {"5 6", 0}, {" 0 ", 0}, {"&#32;7", 7},
  };
  for (const auto& [written, size] : cases) {
    EXPECT_EQ(parse("<media><size>" + std::string(written) + "</size></media>"), size != 0) << written;
    EXPECT_EQ(parsed.size, size) << written;
    if (size != 0) {
      EXPECT_EQ(TYKO_Downloader_getDD()->size, size) << written;
    }
  }
}

// The declaration is read as other XML readers read it: the encoding's name in any case, and only at the very start.
// Every byte is a character that XML allows, in that encoding.
TEST_F(DescriptorTest, ReadsTheDeclarationAndTheCharactersAsXmlReadersDo) {
  const std::pair<std::string, bool> cases[] = {
      {R"(<?xml version="1.0" encoding="utf-8"?>)", true},
      {R"(<?xml version="1.0" encoding="Utf-8" standalone="yes"?>)", true},
      {R"(<?xml version='1.0' encoding='us-ascii' ?>)", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>", true},
      {R"(<?xml-stylesheet href="a"?>)", true},
      {R"(<?xml version="1.0" encoding="UTF-16"?>)", false},
      {R"(<?xml encoding="UTF-8" version="1.0"?>)", false},
      {R"(<?xml?>)", false},
      {R"( <?xml version="1.0"?>)", false},
      {R"(<!-- --><?xml version="1.0" encoding="UTF-8"?>)", false},
      {R"(<?XML version="1.0"?>)", false},
      {"<media><?xml version=\"1.0\"?>", false},
      {"<media><name>a\x01"
       "b</name>",
       false},
      {"<media><name>a\x1F"
       "b</name>",
       false},
      {"<media><!-- \x01 -->", false},
      {"<media><name>\xFF</name>", false},
      {"<media><name>\xC0\xAF</name>", false},
      {"<media><name>\xC3\xA9\x7F</name>", true},
      {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><media><name>\xC3\xA9</name>", false},
      // Latin-1, which other readers take, is not read here: its values would grow on the way to UTF-8.
      {R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", false},
  };
  for (const auto& [start, accepted] : cases) {
    const std::string media = start.find("<media>") == std::string::npos ? "<media>" : "";
    EXPECT_EQ(parse(start + media + "</media>"), accepted) << start;
  }
}

// ---- What a descriptor means ----

// Each known element that the descriptor has, with the first value, in the order of the table of names, or "refused".
std::string ourView(const DownloadDescriptor& inParsed, bool inAccepted) {
  if (!inAccepted) return "refused";
  std::string view = "ok ";
  if (inParsed.size != 0) view += "size=" + std::to_string(inParsed.size) + "|";
  for (size_t field = TYKO_DD_OBJECT_URI; field < TYKO_DD_FIELD_COUNT; ++field) {
    if (inParsed.text[field] != nullptr) view += DDFields[field] + ("=" + std::string(inParsed.text[field])) + "|";
  }
  return view;
}

// The same, as xmllint reads the descriptor.
std::string xmllintView(const std::string& inText) {
  std::string query = "concat('ok '";
  for (const char* name : DDFields) {
    const std::string first = "/*/*[local-name()='" + std::string(name) + "'][1]";
    const std::string value = name == std::string_view("size") ? "number(" + first + ")" : "string(" + first + ")";
    query +=
        ", substring(concat('" + std::string(name) + "=', " + value + ", '|'), 1, 100000 * boolean(" + first + "))";
  }
  query += ")";
  // xmllint ends with 1 when the document is not well-formed.
  std::string view =
      runPeer("xmllint --xpath \"" + query + "\" - 2>/dev/null || { [ $? -eq 1 ] && echo refused; }", inText);
  if (!view.empty() && view.back() == '\n') view.pop_back();  // xmllint's line end
  return view;
}

// The same, as Python's ElementTree reads each of the descriptors.
std::vector<std::string> pythonViews(const std::vector<std::string>& inTexts) {
  std::string names, input;
  for (const char* name : DDFields) names += "\"" + std::string(name) + "\",";
  for (const std::string& text : inTexts) input += toHex(text) + "\n";
  const std::string views = runPeer(R"(python3 -c '
import sys, xml.etree.ElementTree as tree
def view(text):
    try:
        root = tree.fromstring(text)
    except tree.ParseError:
        return "refused"
    first = {}
    for child in root:
        first.setdefault(child.tag.split("}")[-1], child.text or "")
    shown = "ok "
    for name in [)" + names + R"(]:
        if name in first:
            shown += name + "=" + (str(int(first[name])) if name == "size" else first[name]) + "|"
    return shown
for line in sys.stdin.read().split():
    sys.stdout.buffer.write(view(bytes.fromhex(line)).encode() + b"\0")
')",
                                    input);
  return nulEndedTexts(views);
}

// What a reader between the server and the device shows of a descriptor is what we read. Where a row gives our
// reading, we take what every XML reader refuses, and read it as the text shows it.
TEST_F(DescriptorTest, ReadsADescriptorAsXmlReadersDo) {
  const auto media = [](const std::string& inElements) { return "<media>" + inElements + "</media>"; };
  const std::string whole = media("<objectURI>http://a/b</objectURI>");
  const struct {
    const char* name;
    std::string text;
    std::string ours;
  } cases[] = {
      {"empty-element tags", media("<DDVersion/><objectURI/><nextURL /><extra/><extra />")},
      {"empty pairs", media("<DDVersion></DDVersion><objectURI></objectURI><nextURL></nextURL><extra></extra>")},
      {"an empty root", "<media/>"},
      {"an empty root with its namespace", "<media xmlns='http://www.openmobilealliance.org/xmlns/dd' />"},
      {"CR LF and lone CR", media("<description>a\r\nb\rc\r\r\n</description>\r\n<name>\rx</name>")},
      {"line ends in CDATA", media("<description><![CDATA[a\r\nb\rc]]></description>")},
      {"references to CR and LF", media("<description>a&#13;&#10;b&#xD;\r</description>")},
      {"a reference XML does not define", media("<vendor>&nbsp;x</vendor>")},
      {"a reference XML does not define in an unknown element", media("<extra>&copy;</extra>")},
      {"a second root", whole + "<media><objectURI>http://evil/</objectURI></media>"},
      {"a second root, empty", whole + "<media/>"},
      {"text after the root", whole + "x"},
      {"a reference after the root", whole + "&#32;"},
      {"CDATA after the root", whole + "<![CDATA[ ]]>"},
      {"a NUL in a value", media("<name>a" + std::string(1, '\0') + "b</name>")},
      {"comments, instructions and line ends after the root", whole + "\r\n<!-- c -->\r<?pi x?> \n"},
      {"a bare ampersand", media("<vendor>AT&T & Co</vendor>"), "ok vendor=AT&T & Co|"},
      {"an ampersand before a blank and a semicolon", media("<vendor>&a b;</vendor>"), "ok vendor=&a b;|"},
      {"a blank after the \"<\"", media("< name>x</name>"), "ok name=x|"},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.push_back(c.text);
  const std::vector<std::string> python = pythonViews(texts);
  ASSERT_EQ(python.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string xmllint = xmllintView(texts[i]);
    EXPECT_EQ(ourView(parsed, parse(texts[i])), cases[i].ours.empty() ? xmllint : cases[i].ours);
    EXPECT_EQ(python[i], xmllint);
    if (!cases[i].ours.empty()) {
      EXPECT_EQ(xmllint, "refused");
    }
  }
  // A NUL is no character of XML. Python refuses it; xmllint ends the document there, and so reads less than its
  // bytes.
  const std::string nulAfterRoot = whole + std::string(1, '\0') + "<media/>";
  EXPECT_FALSE(parse(nulAfterRoot));
  EXPECT_EQ(pythonViews({nulAfterRoot}), std::vector<std::string>{"refused"});
}

TEST_F(DescriptorTest, RefusesADescriptorThatIsCutAnywhere) {
  for (size_t length = 0; length < kFull.size(); ++length) EXPECT_FALSE(parse(kFull.substr(0, length))) << length;
}

TEST_F(DescriptorTest, DecodesReferencesOnce) {
  const std::pair<std::string, const char*> cases[] = {
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&amp;lt;", "&lt;"},
      {"a & b &other &; ;", "a & b &other &; ;"},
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
        "<name>x</type>", "<product><name>x</name></product>", "text", "</other>", "<name>&#65</name>",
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
