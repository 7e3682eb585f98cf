/*
 * Takes the tree through its XML file form in both directions. Texts enter either through load(),
 * which starts from the stored file, or through readBytewise(), which reads into the tree that is
 * already there, so some tests call TREE_term() first. What was read is checked through values, a
 * dump or the file that a save leaves. Fault plans make storage calls or allocations fail in turn,
 * to show that a failed save or load is reported as one.
 */
#include "tree_file.h"
#include "tree_fixture.h"
#include "tyko_utl_cursor.h"

namespace tyko::test {
namespace {

using namespace std::string_literals;

// Indentation, order of elements and line ends are those of the writer, since one test expects
// this text back byte for byte. Others count byte positions in it or cut it at each length, so a
// change here shifts their numbers.
const std::string kExample =
    "<huxtree><version>1.02</version>\n"
    "<node>\n"
    "  <name>.</name>\n"
    "  <get/><replace/>\n"
    "  <acl>Add=*&amp;Get=*</acl>\n"
    "  <leaf>\n"
    "    <name>Mode</name>\n"
    "    <get/>\n"
    "    <format>int</format>\n"
    "    <value>3</value>\n"
    "  </leaf>\n"
    "</node>\n"
    "</huxtree>\n";

class FileTest : public TreeTest {
 protected:
  // Into the tree as it is, one byte for each read.
  static TYKO_Error readBytewise(const std::string& inFile) {
    // Captures nothing, so that it can be passed as a C callback, and gets its input through the
    // context pointer. A count of 0 with TYKO_ERR_OK marks the end of the input. With one byte a
    // call, every tag and character reference is split across reads.
    const auto read = [](void* ioInput, void* outBuffer, uint32_t, uint32_t* outCount) {
      *outCount = static_cast<ByteReader*>(ioInput)->takeU8(static_cast<uint8_t*>(outBuffer)) ? 1 : 0;
      return TYKO_ERR_OK;
    };
    ByteReader input(inFile);
    return TREE_readXml(read, &input);
  }

  static std::string file(const std::string& inBody) {
    return "<huxtree><version>1.02</version>" + inBody + "</huxtree>";
  }

  void saveAndRestart() {
    // A failing ASSERT leaves this function alone: the restart is skipped, but the calling test
    // goes on.
    ASSERT_EQ(TYKO_Tree_writeToPersistentStorage(), TYKO_ERR_OK);
    restart();
  }
};

TEST_F(FileTest, WritesBackWhatItReadByteForByte) {
  ASSERT_EQ(load(kExample), TYKO_ERR_OK);
  EXPECT_EQ(value("./Mode") + property(".", "ACL"), "3Add=*&Get=*");
  // Removes the file that load() stored, so that a match at the end can come from the save and not
  // from the text put there before.
  setStoredItem(TYKO_STORAGE_TYPE_TREE, std::nullopt);
  saveAndRestart();
  EXPECT_EQ(storedTree(), kExample);
}

TEST_F(FileTest, ReadsALooseFormAndWritesTheStrictOne) {
  // The file brings its own root, which would be refused as existing if the fixture's tree were
  // still there.
  TREE_term();
  // The name may come last, and of two values the later one counts. Title, time stamp, an empty
  // version number and an empty ACL leave no trace in the output. A character number keeps its low
  // byte: 323 is 256 + 67, so "&#323;" gives "C". In the second leaf the format follows the value,
  // so the Base64 text "AP8=" cannot be decoded as it arrives; it stands for the bytes 00 and FF.
  const std::string body =
      "\r\n\t<node><name>.</name><leaf><value>old</value><replace/><get  /><exec/><delete/><copy/><add/><permanent/>"
      "<title>t</title><tstamp>12</tstamp><verno></verno><type>a&gt;b</type><acl></acl>\n\n"
      "<value>&#65;&#x42;&#323;&lt;\"</value><name> x </name></leaf>"
      "<leaf><name>b</name><value>AP8=</value><format>bin</format></leaf></node>";
  // Reading stops at the closing tag, so the text behind it is no error.
  ASSERT_EQ(readBytewise(file(body) + "never read"), TYKO_ERR_OK);
  EXPECT_EQ(value("./b"), "\x00\xFF"s);
  EXPECT_EQ(dump(),
            "<huxtree><version>1.02</version>\n<node>\n  <name>.</name>\n"
            "  <leaf>\n    <name> x </name>\n    <permanent/><add/><copy/><delete/><exec/><get/><replace/>\n"
            "    <type>a&gt;b</type>\n    <value>ABC&lt;\"</value>\n  </leaf>\n"
            "  <leaf>\n    <name>b</name>\n    <format>bin</format>\n    <value>AP8=</value>\n  </leaf>\n"
            "</node>\n</huxtree>\n");
}

TEST_F(FileTest, AwkwardValuesAndChildOrderSurviveARestart) {
  std::string everyByte;
  // The cast wraps at 256, so the 5000 bytes run through all byte values 19 times and then through
  // the first 136 again.
  for (int i = 0; i < 5000; ++i) everyByte += static_cast<char>(i);
  const std::string values[] = {"a<b&c>d</value>", "&quot;", "\0nonce\0"s, " \n", "", everyByte};
  for (const char* format : {"chr", "bin"}) {
    for (size_t i = 0; i < std::size(values); ++i) {
      // Names such as "<&0" need escaping too. The size is passed because two of the values
      // contain NUL bytes.
      ASSERT_EQ(TYKO_Tree_addChildLeafNode(format, ("<&" + std::to_string(i)).c_str(), format, nullptr,
                                           values[i].data(), values[i].size()),
                TYKO_ERR_OK);
    }
  }
  saveAndRestart();
  // Children are listed newest first. The file has to bring back that order: a reader that simply
  // put each child in front of the last would turn it round at every restart.
  EXPECT_EQ(value(".") + " " + value("chr"), "bin/chr <&5/<&4/<&3/<&2/<&1/<&0");
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(value("chr/<&" + std::to_string(i)), values[i]) << i;
    EXPECT_EQ(value("bin/<&" + std::to_string(i)), values[i]) << i;
  }
  // In a "chr" leaf a NUL goes into the file as it is. The "bin" twin is stored as Base64 and
  // cannot account for this match.
  EXPECT_THAT(storedTree(), ::testing::HasSubstr("<value>\0nonce\0</value>"s));
}

TEST_F(FileTest, LeavesOutExternalValuesAndNodesThatAreNotPersistent) {
  for (const char* path : {"./Last/x", "./Temp/In/x", "./First/x"}) addLeaf(path, "1");
  addExternal("./First/ext");
  EXPECT_EQ(HUX_TREE_setNodeDynamicMode("./Temp", HUX_TREE_NODE_DYNAMIC_MODE_ROLLBACKABLE), TYKO_ERR_OK);
  // A persistent child does not save itself when its parent is left out, so "./Temp" is gone after
  // the restart together with "In".
  EXPECT_EQ(HUX_TREE_setNodeDynamicMode("./Temp/In", HUX_TREE_NODE_DYNAMIC_MODE_PERSISTENT), TYKO_ERR_OK);
  EXPECT_EQ(HUX_TREE_setNodeDynamicMode("./Last/x", HUX_TREE_NODE_DYNAMIC_MODE_NON_PERSISTENT), TYKO_ERR_OK);
  HUX_TREE_NODE_DYNAMIC_MODE mode{};
  EXPECT_EQ(HUX_TREE_getNodeDynamicMode("./Temp", &mode), TYKO_ERR_OK);
  EXPECT_EQ(mode, HUX_TREE_NODE_DYNAMIC_MODE_ROLLBACKABLE);
  saveAndRestart();
  // The mode set on the leaf "./Last/x" does not keep it out, for its 1 is back. The external leaf
  // reads as empty, since its value was not written.
  EXPECT_EQ(value(".") + " " + value("./Last/x") + value("./First/ext"), "First/Last 1");

  HUX_TREE_setNodeDynamicMode(".", HUX_TREE_NODE_DYNAMIC_MODE_NON_PERSISTENT);
  saveAndRestart();
  EXPECT_EQ(value("."), "");
}

TEST_F(FileTest, RefusesMalformedFiles) {
  const auto leafWith = [](const std::string& inParameters) {
    return file("<node><name>.</name><leaf><name>x</name>" + inParameters + "</leaf></node>");
  };
  // Shows that the bare leaf loads, so that a refusal of leafWith() below is due to what was put
  // into it.
  ASSERT_EQ(load(leafWith("")), TYKO_ERR_OK);
  // Among the less obvious ones: there must be exactly one root, a node's own properties come
  // before its children, and "&quot;" is not known even though a plain quote is accepted in a
  // value.
  const std::string files[] = {
      "<?xml version=\"1.0\"?>" + kExample,
      "<huxtree><version>1.01</version><node><name>.</name></node></huxtree>",
      file(""),
      file("</node>"),
      file("<node></node>"),
      file("<node><name>.</name></node><node><name>.</name></node>"),
      file("<node><name>.</name><value></value></node>"),
      file("<node><name>.</name><format>node</format></node>"),
      file("<node><name>.</name><leaf><name>x</name></leaf><get/></node>"),
      file("<node><name>.</name><leaf></leaf></node>"),
      leafWith("<leaf><name>y</name></leaf>"),
      leafWith("text"),
      leafWith("<get></get>"),
      leafWith("<value>1</type>"),
      leafWith("<value>&quot;</value>"),
      leafWith("<value>&#;</value>"),
      leafWith("<value>&#1a;</value>"),
      leafWith("<verno>1 </verno>"),
      leafWith("<format>bin</format><value>A?==</value>"),
  };
  for (const std::string& text : files) EXPECT_EQ(load(text), TYKO_ERR_INVALID_INPUT) << text;
}

// Each record is checked by hand against kExample: line 6 starts at byte 105, line 7 at 114, line 10 at 172.
TEST_F(FileTest, SaysWhereAFileBreaksAndWhatIsFoundThere) {
  constexpr int kErrorPriority = 6;  // as the log sink numbers an error
  // Changes the first match and nothing before it, so positions counted in kExample still hold. In
  // the line with the value, ">" is byte 182, so the "&" of ">s3&cret<" is byte 185. The old text
  // has to occur, as replace() throws otherwise.
  const auto with = [](const std::string& inOld, const std::string& inNew) {
    std::string text = kExample;
    return text.replace(text.find(inOld), inOld.size(), inNew);
  };
  const struct {
    std::string file;
    std::string record;
  } cases[] = {
      {with("<leaf>", "<lef>"), "line 6 (byte 107): expected <node>, <leaf> or </node>, found <lef>"},
      {with(">3<", ">s3&cret<"),
       "line 10 (byte 185): expected &amp;, &lt;, &gt; or a character number, found a bare &"},
      {with("1.02", "1.01"), "line 1 (byte 18): expected version 1.02, found 1.01"},
      {with("Mode", "Mo/d"), "line 7 (byte 124): expected a node name, found Mo/d"},
      {with("Mode", "."), "line 7 (byte 124): expected a node name, found ."},
      {with("Mode", ".."), "line 7 (byte 124): expected a node name, found .."},
      {with("<name>.<", "<name>..<"), "line 3 (byte 48): expected the root's name \".\", found .."},
  };
  // The file comes in blocks of 256 bytes, or in blocks of one.
  for (bool isBytewise : {false, true}) {
    for (const auto& c : cases) {
      // The same records are expected in both rounds, so without this a record from the first
      // could satisfy the second.
      clearLog();
      TREE_term();
      EXPECT_EQ(isBytewise ? readBytewise(c.file) : load(c.file), TYKO_ERR_INVALID_INPUT) << c.record;
      EXPECT_THAT(logRecords(),
                  ::testing::Contains(::testing::AllOf(
                      ::testing::Field(&LogRecord::priority, kErrorPriority),
                      ::testing::Field(&LogRecord::text, ::testing::HasSubstr("Tree file, " + c.record)))))
          << c.record;
      // The record stops at the "&" and must not quote the value around it, which may be private.
      EXPECT_THAT(logText(), ::testing::Not(::testing::HasSubstr("cret")));
    }
  }
}

TEST_F(FileTest, RefusesEveryCutOffPrefix) {
  // The longest prefix lacks just the final ">". One byte more would be a complete file, as the
  // line end after it is not needed.
  for (size_t size = 0; size <= kExample.rfind('>'); ++size) {
    EXPECT_EQ(load(kExample.substr(0, size)), TYKO_ERR_INVALID_INPUT) << size;
  }
  // The last prefix is still stored, and a start from it must fail without leaving even a root.
  EXPECT_EQ(engine.restart(), TYKO_ERR_INVALID_INPUT);
  EXPECT_FALSE(TYKO_Tree_nodeExists("."));
}

TEST_F(FileTest, GraftsAFileOntoTheParentThatItNames) {
  addLeaf("./A/old");
  const auto below = [](const std::string& inParent) {
    return file("<parent>" + inParent + "</parent>" + interiorNode("new", leafNode("x", "1")));
  };
  // A file without a parent element brings a root, and there is one already.
  EXPECT_EQ(readBytewise(kExample), TYKO_ERR_NODE_EXISTS);
  EXPECT_EQ(readBytewise(below("./A/old")), TYKO_ERR_LEAF_NODE);
  EXPECT_EQ(readBytewise(below("./A")), TYKO_ERR_OK);
  EXPECT_EQ(value("./A") + " " + value("./A/new/x"), "new/old 1");
  // load() starts over from this file alone, so there is no "./A" to graft onto.
  EXPECT_EQ(load(below("./A")), TYKO_ERR_PARENT_MISSING);
}

TEST_F(FileTest, AnEmptyTreeIsNeverWritten) {
  TREE_term();
  // Arms the very first storage call. That it has not fired afterwards proves that the save gave
  // up before touching storage.
  storageFaults().failNth(1);
  EXPECT_EQ(TYKO_Tree_writeToPersistentStorage(), TYKO_ERR_INVALID_CALL);
  EXPECT_FALSE(storageFaults().fired());
}

TEST_F(FileTest, AFailedSaveLeavesTheOldFile) {
  // 3000 bytes become 4000 Base64 characters, enough to spread the save over several storage
  // calls, each of which can fail.
  const std::string big(3000, 'x');
  ASSERT_EQ(TYKO_Tree_addLeafNode("./big", "bin", nullptr, big.data(), big.size()), TYKO_ERR_OK);
  std::vector<TYKO_Error> results;
  for (FaultPlan* plan : {&storageFaults(), &allocationFaults()}) {
    // A run without a fault replaces the stored file, so each plan has to begin with the old one
    // again.
    setStoredItem(TYKO_STORAGE_TYPE_TREE, kExample);
    forEachFault(*plan, [&] {
      // A save either succeeds and replaces the file or fails and leaves it whole, and in both
      // cases closes what it opened.
      results.push_back(TREE_write());
      EXPECT_EQ(results.back() != TYKO_ERR_OK, plan->fired());
      EXPECT_EQ(storedTree() == kExample, plan->fired());
      EXPECT_EQ(openItemCount(), 0);
    });
  }
  EXPECT_EQ(results.front(), TYKO_ERR_STORAGE_OPEN_FAILED);
  EXPECT_GT(std::count(results.begin(), results.end(), kStorageFault), 3);
  EXPECT_THAT(logText(), ::testing::HasSubstr("Failed to write tree: error 0x10\n"));
  EXPECT_EQ(load(kExample), TYKO_ERR_OK);
}

TEST_F(FileTest, ALoadNeverPassesForWholeAfterAFault) {
  // Each "&" is written as "&amp;", so 600 of them take 3000 characters in the file.
  addLeaf("./A/b", std::string(600, '&'), "text/plain");
  const std::string saved = dump();
  for (FaultPlan* plan : {&storageFaults(), &allocationFaults()}) {
    forEachFault(*plan, [&] {
      const TYKO_Error result = load(saved);
      EXPECT_EQ(result != TYKO_ERR_OK, plan->fired());
    });
    // Compared after the loop, when a load without a fault has restored the tree. What a failed
    // load leaves behind is not checked here.
    EXPECT_EQ(dump(), saved);
  }
}

}  // namespace
}  // namespace tyko::test
