/*
 * Tests how TNDS management trees are read from XML and WBXML and exported as WBXML. Input goes
 * either through a whole decoded message (treeIn) or straight to the tree reader (readNodes), and
 * describe flattens the resulting tree into one line to compare. The export tests mark nodes as
 * readable through getAllowed first, since nodes without it are left out. The round trip then
 * feeds exported bytes both to an external converter and back to the decoder.
 */
#include "samples.h"
#include "small_stack.h"
#include "test_peers.h"
#include "xlttnds.h"

namespace tyko::test {
namespace {

// name{Title,Path,Value,ACL,Format,TStamp,Type,VerNo}(children), with the absent values left out.
std::string describe(const TndsNode* inNode, const TndsNode* inParent = nullptr) {
  // Siblings are walked in a loop and children by recursion, and each node's parent link is
  // checked on the way. A node without values or children reads "c{}()".
  std::string text;
  for (const TndsNode* n = inNode; n != nullptr; n = n->nextSibling) {
    EXPECT_EQ(n->parent, inParent);
    text += std::string(textOf(n->NodeName)) + "{";
    for (const SmlPcdata* value : {n->Title, n->Path, n->Value, n->ACL, n->Format, n->TStamp, n->Type, n->VerNo}) {
      if (value != nullptr) text += std::string(textOf(value)) + ",";
    }
    text += "}(" + describe(n->firstChild, n) + ")";
  }
  return text;
}

std::string treeIn(const std::string& inMessage, SmlEncoding inEncoding = kXml) {
  const DecodedMessage message = decodeMessage(inMessage, inEncoding);
  // Failures come back as text, so a wrong code or a missing tree shows in the same comparison as
  // a wrong tree. The result is tested before firstItem, which needs a decoded command.
  if (message.result != SML_ERR_OK) return "code " + std::to_string(message.result);
  const SmlPcdata* data = firstItem(message).Data;
  if (tndsTreeOf(data) == nullptr) return "no tree";
  EXPECT_EQ(data->length, 16u);
  return describe(tndsTreeOf(data)->firstNode);
}

std::string node(const std::string& inName, const std::string& inRest = "") {
  return element("Node", element("NodeName", inName) + inRest);
}

// Supplies the MgmtTree and VerDTD around the nodes, so cases that use it list nodes alone.
SmlResult readNodes(const std::string& inNodes, OwnedTndsTree& outTree) {
  return KX_buildTndsCmdXML(element("MgmtTree", "<VerDTD>1.2</VerDTD>" + inNodes), outTree);
}

std::string sampleNodes() {
  return node("a", node("b",
                        "<Title>ti</Title><Path>p</Path><RTProperties><ACL>acl</ACL><Format><chr/></Format>"
                        "<TStamp>ts</TStamp><VerNo>1</VerNo><Type><MIME>mime</MIME></Type></RTProperties>"
                        "<Value>v</Value>") +
                       node("c")) +
         node("d");
}

// The values follow describe's order and not the document's: Value comes last in the XML of b but
// third here.
constexpr char kSample[] = "a{}(b{ti,p,v,acl,chr,ts,mime,1,}()c{}())d{}()";

TEST(Tnds, IsReadAsTextAndAsElements) {
  const std::string tree = element("MgmtTree", sampleNodes());
  const std::string declared = "<MgmtTree xmlns='syncml:dmddf1.2'>" + sampleNodes() + "</MgmtTree>";
  // The forms are text announced by Meta, elements announced by Meta, elements known by their
  // namespace alone, and a tree wrapped in SyncML beside another element.
  for (const std::string& body : {
           replaceWithTnds("<![CDATA[<?xml version='1.0'?>" + tree + "]]>"),
           replaceWithTnds(declared),
           replaceWith(element("Data", declared)),
           replaceWith(element("Data", "<SyncML xmlns='syncml:dmddf1.2'><Size>9</Size>" + tree + "</SyncML>")),
       }) {
    EXPECT_EQ(treeIn(xmlMessage(body)), kSample) << body;
  }
  const std::string inline_ = "00 02 60 64 66 03 61 00 01 6F 5C 0B 01 75 61 03 6D 00 01 01 01 76 C3 01 76 01 01 01";
  EXPECT_EQ(treeIn(wbxmlMessage(fromHex("60 0B 54 4F" + inline_ + "01 01 01")), kWbxml), "a{v,chr,m,}()");
}

TEST(Tnds, NeedsAFittingMetaBeforeTheData) {
  const std::string meta = element("Meta", metInf("Type", "application/vnd.syncml.dmtnds+xml"));
  // Data comes before Meta here, so it is decoded as ordinary text and no tree is built, yet the
  // message as a whole succeeds.
  EXPECT_EQ(treeIn(xmlMessage(replaceWith("<Data>&lt;MgmtTree&gt;&lt;/MgmtTree&gt;</Data>" + meta))), "no tree");
  // The last two cases fix the count in a SyncML wrapper: no MgmtTree and two of them are both
  // refused.
  const std::pair<std::string, SmlResult> cases[] = {
      {replaceWith(meta), SML_ERR_NOT_FOUND},
      {replaceWithTnds(metInf("Type", "t")), SML_ERR_BAD_CONTENT},
      {replaceWithTnds(""), SML_ERR_END_OF_BUFFER},
      {replaceWithTnds("<![CDATA[<SyncML><MgmtTree></MgmtTree></SyncML>]]>"), SML_ERR_UNEXPECTED},
      {replaceWith("<Data><SyncML xmlns='syncml:dmddf1.2'></SyncML></Data>"), SML_ERR_UNEXPECTED},
      {replaceWith("<Data><SyncML xmlns='syncml:dmddf1.2'><MgmtTree/><MgmtTree/></SyncML></Data>"), SML_ERR_UNEXPECTED},
  };
  for (const auto& [body, code] : cases) EXPECT_EQ(decodeMessage(xmlMessage(body), kXml).result, code) << body;
}

TEST(Tnds, BothSpellingsOfAnEmptyElementMeanTheSame) {
  for (const std::string properties :
       {"<RTProperties/><RTProperties><Format><int/></Format><Type><DDFName/></Type></RTProperties>",
        "<RTProperties></RTProperties><RTProperties><Format><int></int></Format><Type><DDFName></DDFName></Type>"
        "</RTProperties>"}) {
    OwnedTndsTree tree;
    ASSERT_EQ(readNodes(node("a", properties + node("b")) + node("c"), tree), SML_ERR_OK);
    // The two commas after "int" show that Type is present with empty text, while the absent
    // TStamp adds nothing. The empty RTProperties before the filled one does no harm.
    EXPECT_EQ(describe(tree->firstNode), "a{int,,}(b{}())c{}()");
  }
}

TEST(Tnds, RefusesNodesOfOtherShapes) {
  const auto property = [](const char* inXml) { return element("RTProperties", inXml); };
  // Each entry becomes the content of a node named a. Format needs exactly one empty child
  // element, so it may not be empty itself, unlike RTProperties.
  const std::pair<std::string, SmlResult> cases[] = {
      {"<Node/>", SML_ERR_UNEXPECTED},
      {"<Node></Node>", SML_ERR_UNEXPECTED},
      {"<DFProperties/>", SML_ERR_UNEXPECTED},
      {"<Value><Mark>m</Mark></Value>", SML_ERR_BAD_CONTENT},
      {"<Path><MgmtTree></MgmtTree></Path>", SML_ERR_BAD_CONTENT},
      {property("<Size>1</Size>"), SML_ERR_UNEXPECTED},
      {property("<Format/>"), SML_ERR_UNEXPECTED},
      {property("<Format></Format>"), SML_ERR_UNEXPECTED},
      {property("<Format>chr</Format>"), SML_ERR_UNEXPECTED},
      {property("<Format><chr/><int/></Format>"), SML_ERR_UNEXPECTED},
      {property("<Format><chr>x</chr></Format>"), SML_ERR_UNEXPECTED},
      {property("<Format><Mark/></Format>"), SML_ERR_UNKNOWN_TAG},
      {property("<Type>text/plain</Type>"), SML_ERR_UNEXPECTED},
      {property("<Type><MIME/><MIME/></Type>"), SML_ERR_UNEXPECTED},
  };
  for (const auto& [children, code] : cases) {
    OwnedTndsTree tree;
    EXPECT_EQ(readNodes(node("a", children), tree), code) << children;
    // A refused document must leave the caller without a partly built tree.
    EXPECT_FALSE(tree);
  }
}

TEST(Tnds, NestsNoDeeperThan256Elements) {
  // MgmtTree counts too: 255 nodes make 256 open elements, and one more node makes 257. The Path
  // keeps the innermost node from being empty, which would be refused for another reason.
  const auto chain = [](size_t inCount) { return repeated("<Node><Path/>", inCount) + repeated("</Node>", inCount); };
  OwnedTndsTree tree;
  EXPECT_EQ(readNodes(chain(255), tree), SML_ERR_OK);
  EXPECT_EQ(readNodes(chain(256), tree), SML_ERR_UNEXPECTED);
}

EncodedMessage exported(const TndsMgmtTree& inTree, size_t inRoom) {
  std::vector<uint8_t> block(inRoom);
  uint8_t* position = block.data();
  uint32_t length = 0;
  const SmlResult result = KX_xltEncTNDS(block.data() + inRoom, &inTree, &position, &length);
  // Holds for failed exports too: position and length must advance together whatever the result,
  // and the returned string relies on position.
  EXPECT_EQ(position, block.data() + length);
  return {result, std::string(block.data(), position)};
}

TEST(Tnds, ExportsTheReadableNodesAsOneDocument) {
  OwnedTndsTree tree;
  ASSERT_EQ(readNodes(sampleNodes(), tree), SML_ERR_OK);
  TndsNode* b = tree->firstNode->firstChild;
  // Only b and d become readable. Their parent a and sibling c are skipped, so b moves up to stand
  // beside d in the expected bytes.
  b->getAllowed = tree->firstNode->nextSibling->getAllowed = true;
  // The public identifier by reference to the string table, then the tokens of the DM DDF on page 2.
  const std::string expected =
      fromHex("02 00 00 6A 1B") + "-//OMA//DTD-DM-DDF 1.2//EN" +
      fromHex(
          "00 00 02 60 77 03 312E32 00 01"
          "64 66 03 62 00 01 73 03 7469 00 01 6C 03 70 00 01"
          "6F 46 03 61636C 00 01 5C 0B 01 74 03 7473 00 01 78 03 31 00 01 75 61 03 6D696D65 00 01 01 01"
          "76 03 76 00 01 01"
          "64 66 03 64 00 01 6F 01 01 01");
  EXPECT_EQ(toHex(exported(*tree, expected.size()).bytes), toHex(expected));
  // One byte less than the exact size must be reported as full, which pins the limit from both
  // sides.
  EXPECT_EQ(exported(*tree, expected.size() - 1).result, SML_ERR_BUFFER_FULL);
  forEachFault(allocationFaults(), [&] {
    const SmlResult result = exported(*tree, 999).result;
    EXPECT_EQ(result, allocationFaults().fired() ? SML_ERR_NO_MEMORY : SML_ERR_OK);
  });
  // Format is written as an element token and not as text, so a name without a token cannot be
  // exported.
  ASSERT_TRUE(setPcdata(b->Format, "text"));
  EXPECT_EQ(exported(*tree, 999).result, SML_ERR_UNKNOWN_TAG);
}

// Recurses as deep as the tree, which suits the small sample but not the deep chain in the last
// test.
void allowAll(TndsNode* inFirst) {
  for (TndsNode* node = inFirst; node != nullptr; node = node->nextSibling) {
    node->getAllowed = true;
    allowAll(node->firstChild);
  }
}

// wbxml2xml reads the document with its DM DDF 1.2 language; our decoder reads its elements inside a value.
TEST(Tnds, AnExportedDocumentReadsBackAsTheTree) {
  OwnedTndsTree tree;
  ASSERT_EQ(readNodes(sampleNodes(), tree), SML_ERR_OK);
  allowAll(tree->firstNode);
  const std::string document = exported(*tree, 999).bytes;
  EXPECT_EQ(peerWbxmlStrings(document), "-//OMA//DTD-DM-DDF 1.2//EN\n");

  OwnedTndsTree theirs;
  ASSERT_EQ(KX_buildTndsCmdXML(runPeer("wbxml2xml -m 0 -o - - 2>/dev/null", document), theirs), SML_ERR_OK);
  EXPECT_EQ(describe(theirs->firstNode), kSample);

  // Decoding the nodes inside a Data element needs them without the document header, so the header
  // is cut off, including the zero that ends the string table.
  const std::string header = fromHex("02 00 00 6A 1B") + "-//OMA//DTD-DM-DDF 1.2//EN" + '\0';
  ASSERT_TRUE(document.starts_with(header));
  const std::string body = document.substr(header.size());
  EXPECT_EQ(treeIn(wbxmlMessage(fromHex("60 0B 54 4F") + body + fromHex("01 01 01")), kWbxml), kSample);
}

TEST(Tnds, ExportsAndFreesAnyDepthOnASmallStack) {
  onSmallStack([] {
    constexpr size_t kDepth = 20000;
    OwnedTndsTree tree;
    ASSERT_EQ(readNodes("", tree), SML_ERR_OK);
    // link is the slot for the next node. Each new node is released into it, so the tree owns the
    // whole chain and frees it at the end of this lambda, still on the small stack.
    TndsNode** link = &tree->firstNode;
    for (size_t i = 0; i < kDepth; ++i, link = &(*link)->firstChild) {
      *link = make<TndsNode>(TndsNode{.NodeName = KX_smlString2Pcdata("n"), .getAllowed = true}).release();
    }
    // Each node takes 9 bytes, like d in the earlier expected document. The other 43 are the 42
    // before the first node and the one that closes the tree, so 20000 nodes make 180043 bytes.
    EXPECT_EQ(exported(*tree, 10 * kDepth).bytes.size(), 43 + 9 * kDepth);
  });
}

}  // namespace
}  // namespace tyko::test
