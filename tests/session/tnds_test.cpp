// Whole subtrees in one item, in both directions.
#include "command_fixture.h"
#include "test_bytes.h"
#include "test_peers.h"
#include "test_syncml.h"

namespace tyko::test {
namespace {

using namespace dm;
using ::testing::ElementsAre;

std::string node(const std::string& inName, const std::string& inContent) {
  return "<Node><NodeName>" + inName + "</NodeName>" + inContent + "</Node>";
}

std::string properties(const std::string& inFormat, const std::string& inType = "") {
  return "<RTProperties><Format><" + inFormat + "/></Format>" +
         (inType.empty() ? "" : "<Type><DDFName>" + inType + "</DDFName></Type>") + "</RTProperties>";
}

std::string leaf(const std::string& inName, const std::string& inValue, const std::string& inFormat = "chr") {
  return node(inName, properties(inFormat) + "<Value>" + inValue + "</Value>");
}

// A received Node as "name=value" or "name(children)".
std::string outline(const Element& inNode) {
  std::string text = inNode["NodeName"].text + (inNode.has("Value") ? "=" + inNode["Value"].text : "");
  for (const Element& child : inNode.all("Node")) text += "(" + outline(child) + ")";
  return text;
}

std::string outline(const TndsNode& inNode) {
  std::string text = std::string(textOf(inNode.NodeName));
  if (inNode.Value != nullptr) text += "=" + std::string(textOf(inNode.Value));
  for (const TndsNode* child = inNode.firstChild; child != nullptr; child = child->nextSibling) {
    text += "(" + outline(*child) + ")";
  }
  return text;
}

// The same of the first top-level node of a document, as the toolkit reads its elements inside a Data value.
std::string ourOutline(const std::string& inDocument) {
  const std::string header = fromHex("02 00 00 6A 1B") + "-//OMA//DTD-DM-DDF 1.2//EN" + '\0';
  if (!inDocument.starts_with(header)) return "another header";
  // The zero byte that follows the document stays out of the value.
  const std::string body = inDocument.substr(header.size(), inDocument.find_last_not_of('\0') + 1 - header.size());
  const DecodedMessage message =
      decodeMessage(wbxmlMessage(fromHex("60 0B 54 4F") + body + fromHex("01 01 01")), SML_ENCODING_WBXML);
  if (message.result != SML_ERR_OK) return "code " + std::to_string(message.result);
  const TndsMgmtTree* tree = tndsTreeOf(message.at<SmlGenericCmd>(0).items->item->Data);
  return tree != nullptr && tree->firstNode != nullptr ? outline(*tree->firstNode) : "no tree";
}

class Tnds : public CommandTest {
 protected:
  Tnds() { tree.leaf("./A/Keep", "1").leaf("./A/Sub/Deep/Leaf", "2").leaf("./A/Gone", "3"); }

  // An item with these nodes: as a text in XML, and as elements in WBXML.
  std::string carrier(const std::string& inTarget, const std::string& inNodes) const {
    const std::string document = "<MgmtTree xmlns='syncml:dmddf1.2'><VerDTD>1.2</VerDTD>" + inNodes + "</MgmtTree>";
    if (!dialect.isWbxml) {
      return item(inTarget, "", meta("xml", "application/vnd.syncml.dmtnds+xml"),
                  "<Data><![CDATA[" + document + "]]></Data>");
    }
    return item(inTarget, "", meta("xml", "application/vnd.syncml.dmtnds+wbxml"), "<Data>" + document + "</Data>");
  }

  std::string tnds(const char* inCommand, const std::string& inTarget, const std::string& inNodes) const {
    return command(inCommand, carrier(inTarget, inNodes));
  }

  // The MgmtTree of the first Results, as wbxml2xml reads it. The toolkit's decoder must read the same nodes in it.
  Element received() const {
    const Element result = server.results().at(0);
    EXPECT_EQ(result["Meta/Type"].text, "application/vnd.syncml.dmtnds+wbxml");
    EXPECT_EQ(result["Meta/Format"].text, dialect.isWbxml ? "bin" : "b64");
    const std::string& data = result["Data"].text;
    const std::string document = dialect.isWbxml ? data : fromBase64(data);
    const std::string xml = peerXml(document);
    const Element theirs = parseXml(xml.substr(std::min(xml.find("<MgmtTree"), xml.size())));
    EXPECT_EQ(ourOutline(document), outline(theirs["Node"]));
    return theirs;
  }

  Element getTnds(const std::string& inTarget) {
    EXPECT_THAT(codesOf(get(inTarget)), ElementsAre(200)) << inTarget;
    return received();
  }

  static constexpr char kUnchanged[] = "A(Keep=1)(Sub(Deep(Leaf=2)))(Gone=3)";
};
TYKO_TEST_IN_DIALECTS(Tnds, kBothEncodings);

TEST_P(Tnds, GetReturnsWhatTheServerMayRead) {
  tree.leaf("./B/Open", "1").leaf("./B/Closed/Secret", "2").acl("./B/Closed", "Get=other");
  tree.leaf("./B/Closed/Hole", "3").acl("./B/Closed/Hole", "Get=srv");
  tree.leaf("./Bytes", std::string("a\0b", 3), "bin").leaf("./C/b", "xyz").leaf("./D/b", "1").acl("./D", "Get=other");

  // A TNDS document stays binary in WBXML even so.
  ASSERT_EQ(TYKO_Config_setB64EncodeBinDataOverWBXML(true), TYKO_ERR_OK);
  EXPECT_EQ(outline(getTnds("./A?list=TNDS")["Node"]), kUnchanged);
  EXPECT_EQ(outline(getTnds("./B?list=TNDS")["Node"]), "B(Open=1)(Hole=3)");
  EXPECT_EQ(getTnds("./Bytes?list=TNDS")["Node/Value"].text, std::string("a\0b", 3));
  expectCodes({
      {"nothing readable", get("./D?list=TNDS"), {425}},
      {"missing", get("./None?list=TNDS"), {404}},
      {"another list", get("./A?list=Struct") + get("./A?list=tnds"), {406, 406}},
  });

  // This leaf is estimated at 18 bytes. Its document is longer than three times that, but the limit goes by the
  // estimate.
  server.maxObjSize = 54;
  EXPECT_EQ(outline(getTnds("./C/b?list=TNDS+Value")["Node"]), "b=xyz");
  EXPECT_GT(server.results().at(0)["Data"].text.size(), 54u);
  server.maxObjSize = 53;
  EXPECT_THAT(codesOf(get("./C/b?list=TNDS+Value")), ElementsAre(413));

  // The limit is no gauge for a value that the server may not read.
  EXPECT_THAT(codesOf(get("./D/b?list=TNDS+Value")), ElementsAre(425));
}

TEST_P(Tnds, GetCarriesThePropertiesThatAreAskedFor) {
  tree.leaf("./Typed", "1", "int", "text/plain");
  const std::pair<const char*, const char*> cases[] = {
      {"", "ACL Format Type "}, {"x-ACL", "ACL Format Type "},     {"+VALUE+ACL", "ACL "},
      {"-acl", "Format Type "}, {"+type-Type+Formats", "Format "}, {"-Colour--Type", "ACL Format "},
  };
  for (const auto& [list, expected] : cases) {
    std::string names;
    const Element document = getTnds(std::string("./Typed?list=TNDS") + list);
    for (const Element& property : document["Node/RTProperties"].children) names += property.name + " ";
    EXPECT_EQ(names, expected) << list;
  }
}

// An interior node's Type names its management object, a leaf's is a MIME type.
TEST_P(Tnds, GetWritesEachTypeInItsOwnElement) {
  tree.leaf("./Obj/Leaf", "1", "chr", "text/plain");
  startDevice();
  ASSERT_EQ(TYKO_Tree_replaceProperty("./Obj", "Type", "urn:oma:mo:test:1.0", 19), TYKO_ERR_OK);
  const Element document = getTnds("./Obj?list=TNDS");
  EXPECT_EQ(document["Node/RTProperties/Type/DDFName"].text, "urn:oma:mo:test:1.0");
  EXPECT_EQ(document["Node/Node/RTProperties/Type/MIME"].text, "text/plain");

  // Neither children nor the Format tell that this one is interior.
  ASSERT_EQ(TYKO_Tree_addInteriorNode("./Hollow", "urn:oma:mo:hollow:1.0"), TYKO_ERR_OK);
  const Element type = getTnds("./Hollow?list=TNDS+Type")["Node/RTProperties/Type"];
  EXPECT_EQ(type["DDFName"].text, "urn:oma:mo:hollow:1.0");
  EXPECT_FALSE(type.has("MIME"));
}

// A leaf of Format b64 holds its bytes, and its Format tells the reader that the Value is their base64, as in the
// Results of a Get of the leaf itself (base64 by openssl). A bin leaf's bytes go as they are.
TEST_P(Tnds, GetWritesTheValueOfABase64LeafInBase64) {
  const std::string bytes("\x00\x01\x02\xFF", 4);
  tree.leaf("./E/File", bytes, "b64").leaf("./E/Text", "hi", "b64").leaf("./E/Raw", "\xFF\xFE", "bin");
  const Element document = getTnds("./E?list=TNDS");
  std::map<std::string, Element> values;
  for (const Element& leaf : document["Node"].all("Node")) values[leaf["NodeName"].text] = leaf["Value"];
  EXPECT_EQ(values["File"].text, peerBase64(bytes));
  EXPECT_EQ(values["Text"].text, peerBase64("hi"));
  EXPECT_EQ(values["Raw"].text, "\xFF\xFE");
}

TEST_P(Tnds, AddBuildsTheSubtreeBelowItsTarget) {
  const std::string nodes = node("X", node("Y", leaf("a", "1", "int")) + leaf("b", "aGk=", "b64")) +
                            node("Hollow", properties("node", "urn:hollow"));
  EXPECT_THAT(codesOf(tnds("Add", "./Settings", nodes) + tnds("Add", "./New/Place", leaf("c", "3"))),
              ElementsAre(200, 200));
  restartDevice();
  EXPECT_EQ(valueOf("./Settings/X/Y/a"), "1");
  EXPECT_EQ(propertyOf("./Settings/X/Y/a", "Format"), "int");
  EXPECT_EQ(valueOf("./Settings/X/b"), "hi");
  EXPECT_EQ(propertyOf("./Settings/Hollow", "Format"), "node");
  EXPECT_EQ(propertyOf("./Settings/Hollow", "Type"), "urn:hollow");
  EXPECT_EQ(valueOf("./New/Place/c"), "3");
}

TEST_P(Tnds, AddToTheInboxPutsEveryNodeBelowTheProvidersPath) {
  const std::string nodes = node("X", properties("node", "urn:mo:1.0") + leaf("a", "1")) + leaf("b", "2");
  EXPECT_THAT(codesOf(tnds("Add", "./Inbox", nodes)), ElementsAre(404));
  provideInbox();
  EXPECT_THAT(codesOf(tnds("Add", "./Inbox", nodes)), ElementsAre(200));
  EXPECT_EQ(valueOf("./Apps/New/X/a"), "1");
  EXPECT_EQ(valueOf("./Apps/New/b"), "2");

  ASSERT_EQ(HUX_TRG_registerMO("application/vnd.syncml.dmtnds", [](const char*) { return "./Trees"; }), TYKO_ERR_OK);
  EXPECT_THAT(codesOf(tnds("Add", "./Inbox/any", leaf("c", "3"))), ElementsAre(200));
  EXPECT_EQ(valueOf("./Trees/c"), "3");
  EXPECT_FALSE(TYKO_Tree_nodeExists("./Inbox"));
}

// A node whose ACL is not one refuses the whole tree, as a Replace of that ACL alone is refused.
TEST_P(Tnds, RefusesATreeThatGivesANodeAMalformedAcl) {
  tree.acl("./A/Sub", "Get=srv");
  const auto withAcl = [](const std::string& inAcl) {
    return "<RTProperties><ACL>" + escapeXml(inAcl) + "</ACL><Format><node/></Format></RTProperties>";
  };
  for (const char* acl : {"Bogus=*", "Get", "Get=*&", "&Get=*", "Get=srv+", "Get=*&&Replace=*", "Replace=*&Get="}) {
    EXPECT_THAT(codesOf(tnds("Add", "./A", leaf("Fresh", "4") + node("New", withAcl(acl))) +
                        tnds("Replace", "./A", node("Sub", withAcl(acl)))),
                ElementsAre(500, 500))
        << acl;
  }
  EXPECT_EQ(outline(getTnds("./A?list=TNDS")["Node"]), kUnchanged);
  EXPECT_EQ(propertyOf("./A/Sub", "ACL"), "Get=srv");
  EXPECT_THAT(codesOf(tnds("Add", "./A", node("New", withAcl("Add=srv+x&Delete=*&Exec=x&Get=srv&Replace=srv+x")))),
              ElementsAre(200));
}

TEST_P(Tnds, ReplaceMakesTheSubtreeEqualAndDeleteRemovesItsNodes) {
  EXPECT_THAT(codesOf(tnds("Replace", "./A", leaf("Keep", "new") + node("Fresh", leaf("a", "4")))), ElementsAre(200));
  EXPECT_EQ(outline(getTnds("./A?list=TNDS")["Node"]), "A(Fresh(a=4))(Keep=new)");
  EXPECT_THAT(codesOf(tnds("Delete", "./A", node("Fresh", leaf("a", "4")))), ElementsAre(200));
  EXPECT_EQ(outline(getTnds("./A?list=TNDS")["Node"]), "A(Keep=new)");
}

TEST_P(Tnds, OneRefusedNodeLeavesEverythingUnchanged) {
  tree.acl("./A/Gone", "Get=*");
  const std::string fresh = leaf("Fresh", "4");
  expectCodes({
      {"a node that may not go", tnds("Replace", "./A", fresh + leaf("Keep", "new")), {425}},
      {"a node that exists", tnds("Add", "./A", fresh + leaf("Keep", "new")), {418}},
      {"a node that is missing", tnds("Delete", "./A", leaf("Keep", "1") + fresh), {404}},
      {"a target that is missing", tnds("Replace", "./None", fresh), {404}},
      {"bad base64", tnds("Add", "./A", fresh + leaf("b", "!!!!", "b64")), {500}},
      {"an option",
       tnds("Add", "./A", fresh + leaf("b?prop=ACL", "1")) + tnds("Add", "./A?prop=ACL", fresh),
       {405, 405}},
      {"no paths",
       tnds("Add", "", fresh) + tnds("Add", "./A", fresh + "<Node><Value>1</Value></Node>") +
           tnds("Add", "./A", leaf("Sub/Fresh", "4")),
       {406, 406, 406}},
      {"a dot name",
       tnds("Add", "./A", fresh + leaf("..", "1")) + tnds("Add", "./A", node(".", fresh)) +
           tnds("Add", "./A/..", fresh),
       {406, 406, 500}},
      {"a path too long", tnds("Add", "./A", fresh + node(std::string(4091, 'n'), leaf("b", "1"))), {406}},
      {"a control character in a name", tnds("Add", "./A", fresh + leaf("b\x7F", "1")), {500}},  // an ill-formed URI
      {"the inbox as a node", tnds("Add", ".", node("Inbox", fresh)), {404}},
      {"a command that takes no tree", tnds("Get", "./A", fresh) + tnds("Exec", kRun, fresh), {406, 406}},
  });
  EXPECT_EQ(outline(getTnds("./A?list=TNDS")["Node"]), kUnchanged);
}

class WbxmlTnds : public Tnds {};
constexpr Dialect kWbxmlDialects[] = {{DmVersion::k112, true}, {DmVersion::k12, true}};
TYKO_TEST_IN_DIALECTS(WbxmlTnds, kWbxmlDialects);

// XML cannot hold such a name at all. In WBXML it would make a node that no answer over XML can name.
TEST_P(WbxmlTnds, ANodeNameThatIsNoUtf8RefusesTheTree) {
  const auto withByte = [](std::string& ioBody) { ioBody.replace(ioBody.find('~'), 1, "\xE9"); };
  ASSERT_EQ(runSession({{.commands = tnds("Add", "./A", leaf("Fresh", "4") + leaf("b~", "1")), .editBody = withByte}}),
            TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), ElementsAre(500));  // an ill-formed URI
  EXPECT_EQ(outline(getTnds("./A?list=TNDS")["Node"]), kUnchanged);
}

TEST_P(Tnds, ATreeBesideOtherItemsIsRefusedAlone) {
  const std::string subtree = carrier("./A/Keep", leaf("Fresh", "4"));
  expectCodes({
      {"first", command("Replace", subtree + item(kMode, "2")), {406, 200}},
      {"last", command("Add", item("./New", "1") + carrier("./A", leaf("Fresh", "4"))), {200, 406}},
      {"it hides no failure", sequence(command("Delete", subtree + item("./None")) + get(kMode)), {200, 406, 404, 215}},
  });
  EXPECT_EQ(valueOf(kMode), "2");
  EXPECT_EQ(outline(getTnds("./A?list=TNDS")["Node"]), kUnchanged);
}

// One Status answers for the whole tree, so a tree that cannot be taken whole leaves nothing of it: what the tree
// itself shows is refused before any change, and a host's refusal met on the way takes back what came before it.
TEST_P(Tnds, ATreeThatFailsAnywhereLeavesTheTreeAsItWas) {
  startDevice();
  std::vector<std::string> told;
  const TYKO_Tree_AddFunc refuseBad = [](void* inTold, const void*, uint32_t, uint32_t, uint32_t, const char*,
                                         const char* inPath, uint8_t*, uint32_t) {
    const std::string_view path = inPath;
    static_cast<std::vector<std::string>*>(inTold)->emplace_back(path.substr(path.rfind('/') + 1));
    return std::string_view(inPath).ends_with("/Bad") ? TYKO_ERR_FORBIDDEN : TYKO_ERR_OK;
  };
  const TYKO_Tree_ReadExternalCB readGone = [](void*, uint32_t inOffset, void* outBuffer, uint32_t inSize,
                                               uint32_t* outLength) {
    *outLength = inOffset == 0 ? 1 : 0;
    if (inSize < *outLength) return TYKO_ERR_BUFFER_OVERFLOW;
    if (*outLength != 0) *static_cast<char*>(outBuffer) = '3';
    return TYKO_ERR_OK;
  };
  const TYKO_Tree_WriteExternalCB refuse = [](void*, uint32_t, const void*, uint32_t, uint32_t) {
    return TYKO_ERR_FORBIDDEN;
  };
  ASSERT_EQ(TYKO_Tree_registerAdd("./A", refuseBad, &told), TYKO_ERR_OK);
  ASSERT_EQ(TYKO_Tree_registerExternalStorage("./A/Gone", readGone, refuse, nullptr), TYKO_ERR_OK);
  ASSERT_EQ(runSession({{get(kMode)}}), TYKO_ERR_OK);
  const std::string stored = storedNodes();

  const std::string keep = leaf("Keep", "new");
  const std::string fresh = leaf("Fresh", "4");
  const std::string leafWithChild = node("L", properties("chr") + "<Value>x</Value>" + leaf("C", "1"));
  // A node is a leaf or an interior node: one with a value and children, or of Format node with a value, is neither.
  const std::string valueAndChild = node("V", "<Value>x</Value>" + leaf("C", "1"));
  const std::string interiorWithValue = node("H", properties("node") + "<Value>x</Value>");
  const std::string subWithValue = node("Sub", "<Value>x</Value>" + node("Deep", leaf("Leaf", "2")));
  // What the tree shows is refused before the host hears of any node.
  const struct {
    const char* name;
    std::string command;
    int code;
    std::vector<std::string> told;
  } cases[] = {
      {"siblings of one name", tnds("Add", "./A", fresh + fresh), 418, {}},
      {"a leaf that holds a node", tnds("Add", "./A", fresh + leafWithChild), 405, {}},
      {"a node that the host refuses", tnds("Add", "./A", fresh + leaf("Bad", "1")), 403, {"Fresh", "Bad"}},
      {"a value that the host refuses", tnds("Replace", "./A", keep + leaf("Gone", "new")), 403, {}},
      {"a new node that the host refuses", tnds("Replace", "./A", keep + leaf("Bad", "1")), 403, {"Bad"}},
      {"a new leaf that holds a node", tnds("Replace", "./A", keep + leafWithChild), 405, {}},
      {"new siblings of one name", tnds("Replace", "./A", keep + fresh + fresh), 418, {}},
      {"a node with a value and a child", tnds("Add", "./A", fresh + valueAndChild), 405, {}},
      {"an interior node with a value", tnds("Add", "./A", fresh + interiorWithValue), 405, {}},
      {"a new node with a value and a child", tnds("Replace", "./A", keep + valueAndChild), 405, {}},
      {"a node of the device given a value", tnds("Replace", "./A", keep + subWithValue), 405, {}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(codesOf(c.command), ElementsAre(c.code)) << c.name;
    EXPECT_EQ(std::exchange(told, {}), c.told) << c.name;
    EXPECT_EQ(storedNodes(), stored) << c.name;
    EXPECT_EQ(outline(getTnds("./A?list=TNDS")["Node"]), kUnchanged) << c.name;
  }

  // A tree that can be taken whole still is.
  EXPECT_THAT(codesOf(tnds("Add", "./A", fresh + node("X", leaf("y", "5"))) +
                      tnds("Replace", "./A/Sub", node("Deep", leaf("Leaf", "6")))),
              ElementsAre(200, 200));
  EXPECT_EQ(valueOf("./A/Fresh") + valueOf("./A/X/y") + valueOf("./A/Sub/Deep/Leaf"), "456");
}

// A host's add handler may answer with a SyncML status: one of success keeps the node, in a tree as in a plain Add, and
// any other refuses the node and with it the whole tree.
TEST_P(Tnds, AHostsStatusOfSuccessKeepsTheNodeAndAnyOtherRefusesTheTree) {
  startDevice();
  static TYKO_Error answer = TYKO_ERR_OK;
  const TYKO_Tree_AddFunc answerWithStatus = [](void*, const void*, uint32_t, uint32_t, uint32_t, const char*,
                                                const char*, uint8_t*, uint32_t) { return answer; };
  ASSERT_EQ(TYKO_Tree_registerAdd("./A", answerWithStatus, nullptr), TYKO_ERR_OK);
  const struct {
    TYKO_Error answer;
    int tree, plain;  // the Status of the tree and of a plain Add; their nodes stay only after 200
  } cases[] = {
      {TYKO_ERR_SYNCML_STATUS_BASE + 200, 200, 200},  {TYKO_ERR_SYNCML_STATUS_BASE + 202, 200, 200},
      {TYKO_ERR_SYNCML_STATUS_BASE + 1200, 200, 200}, {TYKO_ERR_SYNCML_STATUS_BASE + 403, 403, 403},
      {TYKO_ERR_SYNCML_STATUS_BASE + 500, 500, 500},
  };
  for (const auto& c : cases) {
    answer = c.answer;
    const std::string kept = c.tree == 200 ? "45" : "(missing)(missing)";
    EXPECT_THAT(codesOf(tnds("Add", "./A", leaf("Fresh", "4") + node("X", leaf("y", "5")))), ElementsAre(c.tree))
        << c.answer;
    EXPECT_EQ(valueOf("./A/Fresh") + valueOf("./A/X/y"), kept) << c.answer;
    EXPECT_THAT(codesOf(add("./A/Plain", "p")), ElementsAre(c.plain)) << c.answer;
    EXPECT_EQ(valueOf("./A/Plain"), c.plain == 200 ? "p" : "(missing)") << c.answer;
    for (const char* added : {"./A/Fresh", "./A/X", "./A/Plain"}) TYKO_Tree_deleteNode(added);
  }
}

// A host's write handler that answers with a SyncML status of success has taken the value, as with TYKO_ERR_OK: the
// leaf gets the ACL that the tree gives it, and a tree refused later on takes the value back.
TEST_P(Tnds, AValueThatAHostTookWithAStatusOfSuccessIsPartOfTheTree) {
  startDevice();
  static std::string held;
  held = "3";
  const TYKO_Tree_ReadExternalCB read = [](void*, uint32_t inOffset, void* outBuffer, uint32_t inSize,
                                           uint32_t* outLength) {
    *outLength = static_cast<uint32_t>(held.size());
    if (outBuffer != nullptr && inOffset < held.size()) held.copy(static_cast<char*>(outBuffer), inSize, inOffset);
    return TYKO_ERR_OK;
  };
  const TYKO_Tree_WriteExternalCB write = [](void*, uint32_t, const void* inData, uint32_t inLength, uint32_t) {
    held.assign(static_cast<const char*>(inData), inLength);
    return static_cast<TYKO_Error>(TYKO_ERR_SYNCML_STATUS_BASE + 200);
  };
  const TYKO_Tree_AddFunc refuseBad = [](void*, const void*, uint32_t, uint32_t, uint32_t, const char*,
                                         const char* inPath, uint8_t*, uint32_t) {
    return std::string_view(inPath).ends_with("/Bad") ? TYKO_ERR_FORBIDDEN : TYKO_ERR_OK;
  };
  ASSERT_EQ(TYKO_Tree_registerExternalStorage("./A/Gone", read, write, nullptr), TYKO_ERR_OK);
  ASSERT_EQ(TYKO_Tree_registerAdd("./A", refuseBad, nullptr), TYKO_ERR_OK);
  const std::string rest = leaf("Keep", "1") + node("Sub", node("Deep", leaf("Leaf", "2")));
  const std::string gone = node(
      "Gone", "<RTProperties><ACL>Get=srv&amp;Replace=srv</ACL></RTProperties>" + std::string("<Value>new</Value>"));

  EXPECT_THAT(codesOf(tnds("Replace", "./A", rest + gone + leaf("Bad", "1"))), ElementsAre(403));
  EXPECT_EQ(held, "3");
  EXPECT_EQ(propertyOf("./A/Gone", "ACL"), "");
  EXPECT_FALSE(TYKO_Tree_nodeExists("./A/Bad"));

  EXPECT_THAT(codesOf(tnds("Replace", "./A", rest + gone)), ElementsAre(200));
  EXPECT_EQ(held, "new");
  EXPECT_EQ(propertyOf("./A/Gone", "ACL"), "Get=srv&Replace=srv");
}

// Where the tree of a server's Add can be seen to fail, no node of it is made, and the host hears of none.
TEST_P(Tnds, ATreeThatGivesAnAccountATakenServerIdMakesNothing) {
  startDevice();
  std::vector<std::string> told;
  const TYKO_Tree_AddFunc record = [](void* inTold, const void*, uint32_t, uint32_t, uint32_t, const char*,
                                      const char* inPath, uint8_t*, uint32_t) {
    static_cast<std::vector<std::string>*>(inTold)->push_back(inPath);
    return TYKO_ERR_OK;
  };
  ASSERT_EQ(TYKO_Tree_registerAdd("./DMAcc", record, &told), TYKO_ERR_OK);
  ASSERT_EQ(runSession({{get(kMode)}}), TYKO_ERR_OK);
  const std::string stored = storedNodes();
  EXPECT_THAT(codesOf(tnds("Add", "./DMAcc", node("two", leaf("Name", "n") + leaf("ServerID", kServerId)))),
              ElementsAre(418));
  EXPECT_THAT(told, ::testing::IsEmpty());
  EXPECT_FALSE(TYKO_Tree_nodeExists("./DMAcc/two"));
  EXPECT_EQ(storedNodes(), stored);
}

// A tree that gives the account's server id another value and is refused later gives the id back its rights.
TEST_P(Tnds, ATreeTakenBackGivesAReleasedIdItsRightsAgain) {
  tree.leaf("./B/x", "1").acl("./B", "Get=srv&Replace=other").acl("./B/x", "Get=srv");
  startDevice();
  const TYKO_Tree_AddFunc refuseBad = [](void*, const void*, uint32_t, uint32_t, uint32_t, const char*,
                                         const char* inPath, uint8_t*, uint32_t) {
    return std::string_view(inPath).ends_with("/Bad") ? TYKO_ERR_FORBIDDEN : TYKO_ERR_OK;
  };
  ASSERT_EQ(TYKO_Tree_registerAdd(account.account.c_str(), refuseBad, nullptr), TYKO_ERR_OK);
  EXPECT_THAT(codesOf(tnds("Replace", account.account, leaf("ServerID", "gone") + leaf("Bad", "1"))), ElementsAre(403));
  EXPECT_EQ(valueOf(account.serverId), kServerId);
  EXPECT_EQ(propertyOf("./B", "ACL"), "Get=srv&Replace=other");
  EXPECT_EQ(propertyOf("./B/x", "ACL"), "Get=srv");
}

// An account that goes takes its server id out of every ACL first. When that fails for one account of a tree, no
// account of the tree has gone yet.
TEST_P(Tnds, AnAccountThatCannotGoKeepsEveryAccountOfItsTree) {
  tree.leaf("./DMAcc/one/ServerID", "one").leaf("./DMAcc/two/ServerID", "two");
  tree.acl("./DMAcc/one", "Delete=srv&Get=srv").acl("./DMAcc/two", "Delete=srv&Get=srv");
  startDevice();
  const TYKO_Tree_ReadExternalCB refuse = [](void*, uint32_t, void*, uint32_t, uint32_t*) {
    return TYKO_ERR_FORBIDDEN;
  };
  ASSERT_EQ(TYKO_Tree_registerExternalStorage("./DMAcc/two/ServerID", refuse, nullptr, nullptr), TYKO_ERR_OK);
  const std::string accounts = node("one", leaf("ServerID", "one")) + node("two", leaf("ServerID", "two"));
  EXPECT_THAT(codesOf(tnds("Delete", "./DMAcc", accounts)), ElementsAre(403));
  EXPECT_TRUE(TYKO_Tree_nodeExists("./DMAcc/one/ServerID"));
  EXPECT_TRUE(TYKO_Tree_nodeExists("./DMAcc/two"));
}

// A node that goes with the accounts it holds, of either layout, takes their ids out of every ACL; a leaf of the id's
// name deeper in an account is none's.
TEST_P(Tnds, ANodeThatHoldsAccountsTakesTheirIdsWithIt) {
  tree.leaf("./SyncML/DMAcc/one/ServerId", "one").leaf("./SyncML/DMAcc/two/ServerId", "two");
  tree.leaf("./SyncML/DMAcc/two/Ext/ServerId", "three").acl("./A", "Get=srv+one+two+three&Replace=srv");
  startDevice();
  EXPECT_THAT(codesOf(tnds("Delete", "./SyncML", node("DMAcc", ""))), ElementsAre(200));
  EXPECT_FALSE(TYKO_Tree_nodeExists("./SyncML/DMAcc"));
  EXPECT_EQ(propertyOf("./A", "ACL"), "Get=srv+three&Replace=srv");
}

// An id that an account left in the tree still holds, as the other layout's mirror does, keeps its rights.
TEST_P(Tnds, AnIdThatAnAccountLeftBehindHoldsKeepsItsRights) {
  tree.leaf("./SyncML/DMAcc/one/ServerId", "one").leaf("./SyncML/DMAcc/two/ServerId", "two");
  tree.leaf("./DMAcc/one/ServerID", "one").acl("./A", "Get=srv+one+two&Replace=srv");
  startDevice();
  EXPECT_THAT(codesOf(tnds("Delete", "./SyncML", node("DMAcc", ""))), ElementsAre(200));
  EXPECT_FALSE(TYKO_Tree_nodeExists("./SyncML/DMAcc"));
  EXPECT_EQ(propertyOf("./A", "ACL"), "Get=srv+one&Replace=srv");
}

// A node keeps the ACL that its tree gives it, as a Replace of that ACL by the same server would set it; a tree whose
// ACL such a Replace would refuse is refused whole.
TEST_P(Tnds, ANodeTakesTheAclThatItsTreeGivesIt) {
  tree.leaf("./B/x", "1").leaf("./C/y", "1").acl("./C", "Add=srv&Get=*");
  const auto withAcl = [](const std::string& inName, const std::string& inAcl, const std::string& inValue) {
    return node(inName, "<RTProperties><ACL>" + escapeXml(inAcl) + "</ACL><Format><chr/></Format></RTProperties>" +
                            "<Value>" + inValue + "</Value>");
  };
  const std::string ownAcl = "<RTProperties><ACL>Add=srv&amp;Get=srv&amp;Replace=srv</ACL></RTProperties>";
  EXPECT_THAT(codesOf(tnds("Add", "./A", withAcl("Secret", "Get=srv", "s") + node("Own", ownAcl + leaf("z", "1"))) +
                      tnds("Replace", "./B", withAcl("x", "Get=srv&Replace=srv", "2"))),
              ElementsAre(200, 200));
  EXPECT_EQ(propertyOf("./A/Secret", "ACL"), "Get=srv");
  EXPECT_EQ(propertyOf("./A/Own", "ACL"), "Add=srv&Get=srv&Replace=srv");
  EXPECT_EQ(propertyOf("./B/x", "ACL") + " " + valueOf("./B/x"), "Get=srv&Replace=srv 2");

  // Below ./C the server may add, but it may not replace the ACL of a leaf.
  const std::string stored = storedNodes();
  EXPECT_THAT(codesOf(tnds("Add", "./C", leaf("w", "1") + withAcl("v", "Get=srv", "1")) +
                      tnds("Replace", "./C", withAcl("y", "Get=srv", "2"))),
              ElementsAre(425, 425));
  EXPECT_EQ(storedNodes(), stored);
  EXPECT_EQ(valueOf("./C"), "y");
  EXPECT_EQ(propertyOf("./C/y", "ACL") + valueOf("./C/y"), "1");
}

// An export gives each node the ACL that it goes by, its own or an ancestor's. Sent back, that ACL changes nothing, so
// it needs no right to replace an ACL and gives no node an own copy of the ACL that it inherits. That holds for the ACL
// of a node that lost its last id too, which keeps a command for nobody.
TEST_P(Tnds, ATreeSentBackWithTheAclsThatItsNodesHaveChangesNoAcl) {
  tree.leaf("./C/y", "1").leaf("./C/D/w", "1").acl("./C", "Add=srv&Get=*");
  tree.acl("./C/y", "Get=*&Replace=srv")
      .acl("./C/D/w", "Get=*&Replace=srv")
      .node("./C/Closed")
      .acl("./C/Closed", "Get=");
  const auto withAcl = [](const std::string& inName, const std::string& inAcl, const std::string& inContent) {
    return node(inName, "<RTProperties><ACL>" + escapeXml(inAcl) + "</ACL></RTProperties>" + inContent);
  };
  EXPECT_THAT(codesOf(tnds("Replace", "./C",
                           withAcl("y", "Get=*&Replace=srv", "<Value>2</Value>") +
                               withAcl("D", "Add=srv&Get=*", withAcl("w", "Get=*&Replace=srv", "<Value>3</Value>")) +
                               node("Closed", "<RTProperties><ACL>Get=</ACL><Format><node/></Format></RTProperties>"))),
              ElementsAre(200));
  EXPECT_EQ(valueOf("./C/y") + valueOf("./C/D/w"), "23");
  EXPECT_EQ(propertyOf("./C/y", "ACL") + "|" + propertyOf("./C/D", "ACL") + "|" + propertyOf("./C/Closed", "ACL"),
            "Get=*&Replace=srv||Get=");
}

TEST_P(Tnds, SwitchedOffItIsRefusedWithoutFailingASequence) {
  ASSERT_EQ(TYKO_Config_setTndsEnabled(false), TYKO_ERR_OK);
  EXPECT_THAT(codesOf(sequence(get("./A?list=TNDS") + tnds("Replace", "./A", leaf("Keep", "new")) + get("./A/Keep"))),
              ElementsAre(200, 406, 406, 200));
  EXPECT_EQ(server.results().at(0)["Data"].text, "1");
}

TEST_P(Tnds, WithoutMemorySuccessStillMeansTheWholeTree) {
  const std::string keep = node("Keep", "<RTProperties><ACL>Get=srv</ACL></RTProperties><Value>new</Value>");
  const std::string commands = get("./A?list=TNDS") + tnds("Replace", "./A", keep + leaf("Fresh", "4")) +
                               tnds("Add", "./Inbox", node("X", properties("node", "urn:mo") + leaf("a", "1")));
  sweepAllocations({{commands}}, {200, 200, 200}, [&](const std::vector<int>& inCodes) {
    EXPECT_TRUE(server.results().empty() || outline(received()["Node"]) == kUnchanged);
    const std::string replaced =
        valueOf("./A") + valueOf("./A/Keep") + propertyOf("./A/Keep", "ACL") + valueOf("./A/Fresh");
    EXPECT_TRUE(inCodes[1] != 200 || replaced == "Fresh/Keepnew" + std::string("Get=srv") + "4") << replaced;
    EXPECT_TRUE(inCodes[1] != 500 || replaced == "Keep/Sub/Gone1(missing)") << replaced;
    EXPECT_TRUE(inCodes[2] != 200 || valueOf("./Apps/New/X/a") == "1");
    EXPECT_FALSE(TYKO_Tree_nodeExists("./Inbox"));
  });
}

}  // namespace
}  // namespace tyko::test
