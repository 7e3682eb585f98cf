// Get, Add, Replace, Delete, Copy and Exec, and the checks of the message that brings them.
#include "command_fixture.h"
#include "test_bytes.h"
#include "test_peers.h"

namespace tyko::test {
namespace {

using namespace dm;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class TreeCommands : public CommandTest {};
class EachCommand : public CommandTest {};
class XmlCommands : public CommandTest {};
constexpr Dialect kXmlOnly[] = {{}};
TYKO_TEST_IN_DIALECTS(TreeCommands, kBothEncodings);
TYKO_TEST_IN_DIALECTS(EachCommand, kAllDialects);
TYKO_TEST_IN_DIALECTS(XmlCommands, kXmlOnly);

std::function<void(std::string&)> replacing(const std::string& inOld, const std::string& inNew) {
  return [=](std::string& ioXml) { ioXml.replace(ioXml.find(inOld), inOld.size(), inNew); };
}

TEST_P(EachCommand, ChangesTheTreeForGood) {
  tree.leaf("./Old/Leaf", "x");
  handleExec();
  EXPECT_THAT(codesOf(get(kMode) + add("./New/Leaf", "a<b", meta("chr", "text/plain")) + replace(kMode, "2") +
                      dm::remove("./Old") + copy("./New/Leaf", "./Settings/Copy") + exec(kRun, "now")),
              ElementsAre(200, 200, 200, 200, 200, 202));
  ASSERT_EQ(server.results().size(), 1u);
  EXPECT_EQ(server.results()[0]["Data"].text, "1");
  EXPECT_THAT(executed, ElementsAre("now"));

  restartDevice();
  EXPECT_EQ(valueOf(kMode), "2");
  EXPECT_EQ(valueOf("./New/Leaf"), "a<b");
  EXPECT_EQ(valueOf("./Settings/Copy"), "a<b");
  EXPECT_EQ(propertyOf("./Settings/Copy", "Type"), "text/plain");
  EXPECT_FALSE(TYKO_Tree_nodeExists("./Old"));
}

TEST_P(TreeCommands, RefusesWhatCannotBeDone) {
  tree.leaf("./Other/Mode", "1").acl("./Other", "Add=other&Delete=other&Exec=other&Get=other&Replace=other");
  const std::string source = "<Source><LocURI>./Settings/Mode</LocURI></Source>";
  expectCodes({
      {"missing node",
       get("./None") + replace("./None", "2") + dm::remove("./None") + copy("./None", "./New"),
       {404, 404, 404, 404}},
      {"another server's node",
       get("./Other/Mode") + add("./Other/New", "2") + replace("./Other/Mode", "2") + dm::remove("./Other/Mode") +
           copy("./Other/Mode", "./New") + exec("./Other/Mode") + get("./Other?prop=ACL"),
       {425, 425, 425, 425, 425, 425, 425}},
      {"existing node", add(kMode, "2"), {418}},
      {"interior node", replace("./Settings", "2") + copy("./Settings", "./New"), {405, 405}},
      {"option",
       add("./New?prop=ACL", "Get=*") + dm::remove("./Settings/Mode?prop=ACL") + exec("./Run?list=TNDS") +
           copy(kMode, "./New?prop=ACL") + copy(kMode, "./Settings/Mode?prop=ACL") +
           replace("./Settings/Mode?prop=Name", "New?prop=ACL") + replace("./Settings?prop=Name", "?list=TNDS"),
       {405, 405, 405, 405, 405, 405, 405}},
      {"unknown property", get("./Settings?prop=Colour") + replace("./Settings?prop=Colour", "red"), {406, 406}},
      {"no target",
       get("") + add("", "2") + replace("", "2") + dm::remove("") + exec("", "x") + copy(kMode, ""),
       {404, 500, 404, 404, 403, 404}},
      {"nothing to execute", exec("./None") + exec(kRun), {403, 403}},
      {"bad base64", replace(kMode, "!!!!", meta("b64")), {500}},
      {"a Copy that says more",
       command("Copy", "<Item><Target><LocURI>./New</LocURI><LocName>n</LocName></Target>" + source + "</Item>") +
           command("Copy", item("./New", "data", source)),
       {406, 406}},
  });
  EXPECT_EQ(valueOf(kMode), "1");
  EXPECT_EQ(valueOf("./Other/Mode"), "1");
  EXPECT_EQ(valueOf("./New"), kMissing);
  EXPECT_EQ(valueOf("./Settings"), "Mode");
  EXPECT_FALSE(TYKO_Tree_nodeExists("./New?prop=ACL"));
}

// A text that is no ACL would shut the server out of its own node, or grant what nobody meant.
TEST_P(TreeCommands, TakesOnlyAWellFormedAcl) {
  constexpr char kOwn[] = "Get=srv&Replace=srv";
  tree.leaf("./P/Other/Leaf", "1").acl("./P/Other", kOwn);
  std::string commands;
  for (const char* acl : {"Bogus=*", "Get", "Get=*&", "&Get=*", "Get=srv+", "Get=*&&Replace=*", "Replace=*&Get="}) {
    commands += replace("./P/Other?prop=ACL", acl);
  }
  EXPECT_THAT(codesOf(commands + get("./P/Other/Leaf") + replace("./P/Other/Leaf", "2")),
              ElementsAre(500, 500, 500, 500, 500, 500, 500, 200, 200));
  EXPECT_EQ(propertyOf("./P/Other", "ACL"), kOwn);

  const std::string wellFormed = "Add=srv+other&Delete=srv&Exec=*&Get=other+srv+*&Replace=srv";
  EXPECT_THAT(codesOf(replace("./P/Other?prop=ACL", wellFormed) + replace("./P/Other/Leaf", "3")),
              ElementsAre(200, 200));
  EXPECT_EQ(propertyOf("./P/Other", "ACL"), wellFormed);
  EXPECT_EQ(valueOf("./P/Other/Leaf"), "3");
}

// The ancestors that an Add makes on the way go again when the node itself is refused. One left below the accounts'
// root would be the first account, which a session without a named account takes.
TEST_P(TreeCommands, ARefusedAddLeavesNoneOfTheAncestorsItMade) {
  tree.acl("./DMAcc", "Add=*&Get=*").acl("./DMAcc/acc", "Add=srv&Get=srv&Replace=srv&Delete=srv").node("./Apps");
  startDevice();
  // A host that serves ./Apps takes each new node there, and refuses one named Bad.
  const TYKO_Tree_AddFunc serve = [](void* inServe, const void*, uint32_t, uint32_t, uint32_t, const char* inFormat,
                                     const char* inPath, uint8_t*, uint32_t) {
    if (std::string_view(inPath).ends_with("/Bad")) return TYKO_ERR_FORBIDDEN;
    if (inFormat == nullptr || std::string_view(inFormat) != "node") return TYKO_ERR_OK;
    return TYKO_Tree_registerAdd(inPath, *static_cast<TYKO_Tree_AddFunc*>(inServe), inServe);
  };
  auto handler = serve;
  ASSERT_EQ(TYKO_Tree_registerAdd("./Apps", serve, &handler), TYKO_ERR_OK);
  ASSERT_EQ(runSession({{get(kMode)}}), TYKO_ERR_OK);
  const std::string stored = storedNodes();

  expectCodes({
      {"an account's node takes no Add", add("./DMAcc/five/Name", "n") + add("./DMAcc/acc/Zzz/Name", "n"), {405, 405}},
      {"nor a connection's", add("./SyncML/Con/c1/NAP/Addr", "a"), {405}},
      {"a handler refuses", add("./Apps/New/Deep/Bad", "b") + add("./Apps/Fresh/Bad", "b", meta("node")), {403, 403}},
      {"a Copy's target", copy(kMode, "./DMAcc/six/Name"), {405}},
  });
  for (const char* path :
       {"./DMAcc/five", "./DMAcc/acc/Zzz", "./SyncML", "./Apps/New", "./Apps/Fresh", "./DMAcc/six"}) {
    EXPECT_FALSE(TYKO_Tree_nodeExists(path)) << path;
  }
  EXPECT_EQ(storedNodes(), stored);
  EXPECT_EQ(runSession({{get(kMode)}}), TYKO_ERR_OK);

  // Nor was the host's handler lost on a node that did not stay.
  EXPECT_THAT(codesOf(add("./Apps/New/Deep/Leaf", "l") + add("./Apps/New/Deep/Bad", "b")), ElementsAre(200, 403));
  EXPECT_EQ(valueOf("./Apps/New/Deep/Leaf"), "l");
}

// A leaf of Format b64 holds its bytes, as one of bin does. A server decodes the same bytes from either encoding,
// whether the tree file, the application or a server stored them; base64 by openssl.
TEST_P(TreeCommands, AServerDecodesTheBytesOfABase64LeafFromEitherEncoding) {
  const std::string bytes("\x00\x01\x02\xFF", 4);
  tree.leaf("./B/File", bytes, "b64").leaf("./B/Text", "hi", "b64").leaf("./B/Written", "1");
  EXPECT_THAT(codesOf(replace("./B/Written", peerBase64(bytes), meta("b64"))), ElementsAre(200));
  ASSERT_EQ(TYKO_Tree_addLeafNode("./B/Api", "b64", "", bytes.data(), 4), TYKO_ERR_OK);

  EXPECT_THAT(codesOf(get("./B/File") + get("./B/Text") + get("./B/Written") + get("./B/Api")),
              ElementsAre(200, 200, 200, 200));
  const std::string expected[] = {bytes, "hi", bytes, bytes};
  const std::vector<Element> results = server.results();
  ASSERT_EQ(results.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Element& result = results[i];
    const std::string format = result["Meta/Format"].text;
    const std::string& data = result["Data"].text;
    EXPECT_EQ(format == "b64" ? fromBase64(data) : data, expected[i]) << result["Source/LocURI"].text;
    // The device's b64 leaves go in base64 in WBXML too; only the server's value, stored as bin, goes as it is.
    if (i != 2 || !dialect.isWbxml) {
      EXPECT_EQ(format, "b64") << result["Source/LocURI"].text;
      EXPECT_EQ(data, peerBase64(expected[i])) << result["Source/LocURI"].text;
    }
  }
}

// A URI resolver, or a host that maps node paths to files, reads ./TC/../Evil as ./Evil. Such a URI is ill formed, as
// one with an empty name is, whether or not it would name a node.
TEST_P(TreeCommands, RefusesDotNamesAsIllFormedUris) {
  tree.leaf("./TC/Leaf", "x");
  expectCodes({
      {"Add",
       add("./TC/../Evil", "1") + add("./TC/./Evil", "1") + add("./TC/..", "1") + add("./TC/.", "1"),
       {500, 500, 500, 500}},
      {"Replace", replace("./TC/../Settings/Mode", "2") + replace("./Settings/./Mode", "2"), {500, 500}},
      {"Get", get("./TC/../Settings/Mode") + get("./TC/.") + get("./TC/..?prop=ACL"), {500, 500, 500}},
      {"Copy target", copy(kMode, "./TC/../Evil") + copy(kMode, "./TC/.."), {500, 500}},
      {"Copy source", copy("./TC/../Settings/Mode", "./New"), {500}},
      {"Delete", dm::remove("./TC/..") + dm::remove("./TC/../Settings"), {500, 500}},
      {"Exec", exec("./TC/../Run"), {500}},
      {"an empty name alike",
       get("./TC//Leaf") + replace("./TC/Leaf/", "2") + dm::remove("./TC//Leaf"),
       {500, 500, 500}},
  });
  EXPECT_EQ(valueOf("./TC"), "Leaf");
  EXPECT_EQ(valueOf("./TC/Leaf") + valueOf(kMode), "x1");
  EXPECT_THAT(valueOf("."), Not(::testing::AnyOf(HasSubstr("Evil"), HasSubstr("New"))));
}

TEST_P(TreeCommands, AFailingItemDoesNotStopTheOthers) {
  EXPECT_THAT(codesOf(command("Add", item("./A", "1") + item(kMode, "2") + item("./B", "3"))),
              ElementsAre(200, 418, 200));
  EXPECT_EQ(server.statuses()[1]["TargetRef"].text, kMode);
  EXPECT_THAT(codesOf(command("Get", item("./A") + item("./None") + item("./B"))), ElementsAre(200, 404, 200));
  ASSERT_EQ(server.results().size(), 2u);
  EXPECT_EQ(server.results()[1]["Data"].text, "3");

  // But these two end a Get.
  EXPECT_THAT(codesOf(command("Get", item("./A") + item("") + item("./B"))), ElementsAre(200, 404, 215));
  EXPECT_THAT(codesOf(command("Get", item("./Inbox/x") + item("./B"))), ElementsAre(405, 215));
}

TEST_P(TreeCommands, TheItemsMetaOverridesTheCommands) {
  EXPECT_THAT(codesOf(command("Add", meta("int", "text/plain") + item("./A", "1") + item("./B", "AAH/", meta("b64")) +
                                         item("./C", "ignored", meta("node", "urn:c")))),
              ElementsAre(200));
  EXPECT_EQ(propertyOf("./A", "Format"), "int");
  EXPECT_EQ(propertyOf("./B", "Format"), "bin");
  EXPECT_EQ(propertyOf("./B", "Type"), "text/plain");
  EXPECT_EQ(valueOf("./B"), std::string("\0\1\xFF", 3));
  EXPECT_EQ(propertyOf("./C", "Format"), "node");
  EXPECT_EQ(propertyOf("./C", "Type"), "urn:c");
}

TEST_P(TreeCommands, GetReturnsValuesChildrenAndProperties) {
  tree.leaf("./A/Typed", "7", "int", "text/plain").leaf("./A/Null", "x", "null").leaf("./A/Empty", "");
  EXPECT_THAT(codesOf(replace("./A?prop=ACL", "Get=*") + command("Get", item("./A/Typed", "the server's own")) +
                      get("./A") + get("./A?prop=ACL") + get("./A/Null") + get("./A/Empty")),
              ::testing::Each(200));
  std::vector<std::string> results;
  for (const Element& result : server.results()) {
    results.push_back(result["Source/LocURI"].text + "," + result["Meta/Format"].text + "," + result["Meta/Type"].text +
                      "," + (result.has("Data") ? result["Data"].text : "(none)"));
  }
  EXPECT_THAT(results, ElementsAre("./A/Typed,int,text/plain,7", "./A,node,,Typed/Null/Empty", "./A?prop=ACL,,,Get=*",
                                   "./A/Null,null,,(none)", "./A/Empty,chr,,"));
}

// The limit holds for the value as sent: base64 makes 6 bytes 8 characters and 7 bytes 12 (RFC 4648 §4). A "b64" leaf
// always goes in base64, a "bin" leaf only in XML.
TEST_P(TreeCommands, GetRefusesWhatTheServerWouldNotTake) {
  tree.leaf("./Ten", "0123456789").leaf("./Eleven", "0123456789a");
  tree.leaf("./B64Six", "abcdef", "b64").leaf("./B64Seven", "abcdefg", "b64").leaf("./BinSeven", "abcdefg", "bin");
  server.maxObjSize = 10;
  EXPECT_THAT(codesOf(get("./Ten") + get("./Eleven") + get(".?prop=ACL") + get("./B64Six") + get("./B64Seven") +
                      get("./BinSeven")),
              ElementsAre(200, 413, 413, 200, 413, dialect.isWbxml ? 200 : 413));
  EXPECT_EQ(server.results().size(), dialect.isWbxml ? 3u : 2u);
}

TEST_P(TreeCommands, ExecReportsItsHandlersResult) {
  handleExec();
  const std::string report = command("Exec", "<Correlator>job7</Correlator>" + item(kRun, "Z28=", meta("b64")));
  const struct {
    TYKO_Error result;
    std::vector<int> codes;
  } cases[] = {
      {TYKO_ERR_OK, {200, 202, 200}},
      {TYKO_ERR_SYNCML_STATUS_BASE + 200, {200, 200, 200}},
      {TYKO_ERR_SYNCML_STATUS_BASE + 1200, {200, 1200, 200}},
      {TYKO_ERR_SYNCML_STATUS_BASE + 420, {200, 420, 215}},
      {TYKO_ERR_UNSPECIFIED, {200, 500, 215}},
      {204, {200, 500, 215}},  // not a status, though it looks like one
  };
  for (const auto& c : cases) {
    execResult = c.result;
    EXPECT_EQ(codesOf(sequence(report + get(kMode))), c.codes) << c.result;
  }
  EXPECT_EQ(executed.at(0), "go for job7");
}

// A host's read or write handler may answer with a SyncML status. One of success is a success, as TYKO_ERR_OK is: the
// command that reports it is done whole, with the Format that it gives; any other refuses the command.
TEST_P(TreeCommands, AHostsStatusOfSuccessFromAValueHandlerIsASuccess) {
  constexpr char kExt[] = "./Settings/Ext";
  tree.leaf(kExt, "").leaf("./Settings/Flag", "true", "bool");
  startDevice();
  struct Host {
    std::string value = "1";
    TYKO_Error answer = TYKO_ERR_OK;
  } host;
  const TYKO_Tree_ReadExternalCB read = [](void* inHost, uint32_t inOffset, void* outBuffer, uint32_t inSize,
                                           uint32_t* outLength) {
    const auto& served = *static_cast<Host*>(inHost);
    *outLength = static_cast<uint32_t>(served.value.size());
    if (outBuffer != nullptr && inOffset < served.value.size()) {
      served.value.copy(static_cast<char*>(outBuffer), inSize, inOffset);
    }
    return served.answer;
  };
  const TYKO_Tree_WriteExternalCB write = [](void* inHost, uint32_t, const void* inData, uint32_t inLength, uint32_t) {
    auto& served = *static_cast<Host*>(inHost);
    served.value.assign(static_cast<const char*>(inData), inLength);
    return served.answer;
  };
  ASSERT_EQ(TYKO_Tree_registerExternalStorage(kExt, read, write, &host), TYKO_ERR_OK);
  const struct {
    TYKO_Error answer;
    int code;
  } cases[] = {
      {TYKO_ERR_SYNCML_STATUS_BASE + 200, 200},  {TYKO_ERR_SYNCML_STATUS_BASE + 204, 200},
      {TYKO_ERR_SYNCML_STATUS_BASE + 1200, 200}, {TYKO_ERR_SYNCML_STATUS_BASE + 403, 403},
      {TYKO_ERR_SYNCML_STATUS_BASE + 500, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    host = {.value = "1"};
    ASSERT_EQ(TYKO_Tree_replaceProperty(kExt, "Format", "chr", 3), TYKO_ERR_OK);
    host.answer = c.answer;
    const bool succeeds = c.code == 200;
    EXPECT_THAT(codesOf(replace(kExt, "5", meta("int")) + get(kExt)), ElementsAre(c.code, c.code));
    EXPECT_EQ(propertyOf(kExt, "Format"), succeeds ? "int" : "chr");
    ASSERT_EQ(server.results().size(), succeeds ? 1u : 0u);
    if (succeeds) {
      EXPECT_EQ(server.results()[0]["Data"].text, "5");
    }

    EXPECT_THAT(codesOf(copy("./Settings/Flag", kExt)), ElementsAre(c.code));
    EXPECT_EQ(propertyOf(kExt, "Format"), succeeds ? "bool" : "chr");
    EXPECT_EQ(host.value, "true");
  }
}

TEST_P(TreeCommands, TheInboxLeadsToTheProvidersPath) {
  provideInbox();
  ASSERT_EQ(HUX_TRG_registerMO("urn:mo:newer", [](const char* inId) { return inId + sizeof "urn:mo"; }), TYKO_ERR_OK);
  ASSERT_EQ(HUX_TRG_registerMO("urn:mo:full", [](const char*) -> const char* { return nullptr; }), TYKO_ERR_OK);
  ASSERT_EQ(HUX_TRG_registerMO(nullptr, nullptr), TYKO_ERR_OK);
  EXPECT_THAT(
      codesOf(add("./Inbox/x", "a", meta("chr", "urn:mo:1.0")) + add("./Inbox", "b", meta("chr", "urn:mo:newer")) +
              add("./Inbox", "c", meta("chr", "urn:mo:full")) + add("./Inbox", "d", meta("chr", "urn:other")) +
              add("./Inbox", "e") + get("./Inbox") + get("./Inbox?list=TNDS")),
      ElementsAre(200, 200, 404, 404, 404, 405, 405));
  EXPECT_EQ(valueOf("./Apps/New"), "a");
  EXPECT_EQ(valueOf("./newer"), "b");
  EXPECT_FALSE(TYKO_Tree_nodeExists("./Inbox"));

  expectCodes({
      {"the registration has ended", add("./Inbox", "a", meta("chr", "urn:mo")), {404}},
      {"an ordinary node", add("./InboxRules", "r") + get("./InboxRules"), {200, 200}},
  });
  EXPECT_EQ(valueOf("./InboxRules"), "r");
  engine.destroy();
  EXPECT_EQ(HUX_TRG_registerMO("urn:mo", nullptr), TYKO_ERR_INVALID_CALL);
}

TEST_P(TreeCommands, AMessageThatIsNotForThisSessionRunsNothing) {
  const struct {
    const char* old;
    const char* with;
  } cases[] = {
      {"<SessionID>", "<SessionID>1"},
      {"</SessionID>", "x</SessionID>"},
      {"<MsgID>", "<MsgID>-"},
      {"<MsgID>", "<MsgID>0000000000"},
      {"IMEI:", "imei:"},
      {"</Source>", "<LocName>SRV</LocName></Source>"},
      {"<Data>1222", "<Data>1222x"},
      {"<Data>1222</Data>", ""},
  };
  for (const auto& c : cases) {
    const ServerMessage message{.commands = replace(kMode, "2") + alert(1222), .editXml = replacing(c.old, c.with)};
    EXPECT_EQ(runSession({message}), TYKO_ERR_UNSPECIFIED) << c.with;
    EXPECT_EQ(valueOf(kMode), "1") << c.with;
  }
  EXPECT_EQ(runSession({{.commands = replace(kMode, "2"),
                         .editXml = replacing("</Source>", "<LocName>srv</LocName></Source>")}}),
            TYKO_ERR_OK);
  EXPECT_EQ(valueOf(kMode), "2");
}

// Text that ends the value it stands in, runs an Exec and opens another Replace, if a reader takes it as markup.
std::string commandsInAValue() {
  return std::string(
             "</Data></Item></Replace><Exec><CmdID>7</CmdID><Item><Target><LocURI>./Run</LocURI>"
             "</Target></Item></Exec><Replace><CmdID>8</CmdID><Item><Target><LocURI>") +
         kMode + "</LocURI></Target><Data>";
}

TEST_P(XmlCommands, AValueThatHoldsEndTagsCannotBringCommandsAlong) {
  handleExec();
  const std::string smuggled = commandsInAValue();
  const struct {
    const char* open;
    const char* close;
    std::string value;
  } cases[] = {{"<![CDATA[", "]]>", "x" + smuggled + "y"}, {"<!--", "-->", "xy"}};
  for (const auto& c : cases) {
    const std::string data = std::string("x") + c.open + smuggled + c.close + "y";
    ASSERT_EQ(runSession({{.commands = replace(kMode, "MARK"), .editXml = replacing("MARK", data)}}), TYKO_ERR_OK);
    EXPECT_THAT(server.codes(), ElementsAre(200)) << c.open;
    EXPECT_THAT(executed, IsEmpty()) << c.open;
    EXPECT_EQ(valueOf(kMode), c.value);
  }
}

// Other readers pass over a processing instruction, end tags and all; the message means nothing here.
TEST_P(XmlCommands, AProcessingInstructionInAValueRefusesTheWholeMessage) {
  handleExec();
  const std::string data = "x<?pi " + commandsInAValue() + "?>y";
  const ServerMessage message{.commands = replace(kMode, "2") + replace(kMode, "MARK"),
                              .editXml = replacing("MARK", data)};
  EXPECT_EQ(runSession({message}), SML_ERR_UNSPECIFIED);
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_EQ(valueOf(kMode), "1");
}

// Every reader refuses a character that XML forbids, written raw as much as by reference.
TEST_P(XmlCommands, ARawControlCharacterRefusesTheWholeMessage) {
  const ServerMessage message{.commands = replace(kMode, "MARK") + get("./Settings/NODE"),
                              .editXml = [](std::string& ioXml) {
                                replacing("MARK", "x\x01y")(ioXml);
                                replacing("NODE", "M\x01ode")(ioXml);
                              }};
  EXPECT_EQ(runSession({message}), SML_ERR_BAD_CONTENT);
  EXPECT_THAT(server.codes(), IsEmpty());
  EXPECT_EQ(valueOf(kMode), "1");
}

TEST_P(TreeCommands, AReferenceToASurrogateRefusesTheWholeMessage) {
  handleExec();
  ServerMessage message{.commands = exec(kRun) + replace(kMode, "2") + replace(kMode, "MARK")};
  if (dialect.isWbxml) {
    // An ENTITY of U+D800 in place of the inline string.
    message.editBody = replacing(std::string("\x03MARK\0", 6), std::string("\x02\x83\xB0\x00", 4));
  } else {
    message.editXml = replacing("MARK", "&#xD800;");
  }
  EXPECT_EQ(runSession({message}), SML_ERR_BAD_CONTENT);
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_EQ(valueOf(kMode), "1");
}

class WbxmlCommands : public CommandTest {};
constexpr Dialect kWbxmlDialects[] = {{DmVersion::k112, true}, {DmVersion::k12, true}};
TYKO_TEST_IN_DIALECTS(WbxmlCommands, kWbxmlDialects);

// A tag on a code page that SyncML DM does not define is unknown to other readers, so the message means nothing here.
TEST_P(WbxmlCommands, AMessageWithATagOnAnUnknownCodePageRunsNothing) {
  const auto onPage = [](char inPage) {
    return [=](std::string& ioBody) {
      constexpr std::string_view kReplaceAndCmdId = "\x60\x4B";  // the start tags of Replace and CmdID
      ioBody.insert(ioBody.rfind(kReplaceAndCmdId), {'\0', inPage});
    };
  };
  const std::string commands = replace(kMode, "2") + replace(kMode, "3");
  EXPECT_EQ(runSession({{.commands = commands, .editBody = onPage(5)}}), SML_ERR_UNKNOWN_TAG);
  EXPECT_EQ(valueOf(kMode), "1");
  EXPECT_EQ(runSession({{.commands = commands, .editBody = onPage(0)}}), TYKO_ERR_OK);
  EXPECT_EQ(valueOf(kMode), "3");
}

// A reader of WBXML 1.0, whose header has no charset, takes the byte after the public identifier for the length of the
// string table, and reads the other elements that follow from that. The 1.0 layout itself is not read either.
TEST_P(WbxmlCommands, AMessageOfWbxml10RunsNothing) {
  handleExec();
  const std::string commands = replace(kMode, "2") + exec(kRun);
  const std::pair<const char*, std::function<void(std::string&)>> layouts[] = {
      {"with a charset", [](std::string& ioBody) { ioBody[0] = '\0'; }},
      {"without a charset",
       [](std::string& ioBody) {
         constexpr size_t kCharsetAt = 3;  // after the version and the two bytes of the public identifier
         ASSERT_EQ(ioBody[kCharsetAt], '\x6A');
         ioBody.erase(kCharsetAt, 1);
         ioBody[0] = '\0';
       }},
  };
  for (const auto& [name, asVersion0] : layouts) {
    clearLog();
    EXPECT_EQ(runSession({{.commands = commands, .editBody = asVersion0}}), SML_ERR_WBXML_VERSION) << name;
    EXPECT_THAT(logText(), HasSubstr("The server's message was refused: error 0x200a")) << name;
  }
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_EQ(valueOf(kMode), "1");
}

// SyncML has no attributes, and readers disagree on where a list of them ends.
TEST_P(WbxmlCommands, AnElementWithAttributesRunsNothing) {
  handleExec();
  const auto withAttributes = [](const std::string& inList) {
    return [=](std::string& ioBody) {
      const size_t at = ioBody.rfind(fromHex("51 4B"));  // the start tags of Exec and CmdID
      ASSERT_NE(at, std::string::npos);
      ioBody.replace(at, 1, fromHex("D1" + inList));
    };
  };
  const std::string commands = replace(kMode, "2") + exec(kRun);
  for (const char* list : {"01", "05 03 78 00 01", "80 01 01", "C4 01"}) {
    clearLog();
    EXPECT_EQ(runSession({{.commands = commands, .editBody = withAttributes(list)}}), SML_ERR_UNSPECIFIED) << list;
    EXPECT_THAT(logText(), HasSubstr("The server's message was refused: error 0x10\n")) << list;
  }
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_EQ(valueOf(kMode), "1");
}

// To a reader of WML 1.3, the public identifier 0x0A, the same bytes hold no Replace and no Exec.
TEST_P(WbxmlCommands, AMessageThatNamesAnotherDocumentTypeRunsNothing) {
  handleExec();
  const auto asWml = [](std::string& ioBody) {
    ioBody.replace(0, ioBody.find("\x6D\x6C"), fromHex("02 0A 6A 00"));  // up to the start tags of SyncML and SyncHdr
  };
  EXPECT_EQ(runSession({{.commands = replace(kMode, "2") + exec(kRun), .editBody = asWml}}), SML_ERR_UNKNOWN_NAMESPACE);
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_EQ(valueOf(kMode), "1");
}

// The switch back from the Replace's MetInf to its Data goes into an instruction, where it changes the attribute page
// alone: a reader that skips instructions sees MetInf elements in place of the Data and the Exec.
TEST_P(WbxmlCommands, AProcessingInstructionRefusesTheWholeMessage) {
  handleExec();
  const auto withInstruction = [](std::string& ioBody) {
    const size_t at = ioBody.rfind(fromHex("00 00 4F"));  // to page 0, the start tag of Data
    ASSERT_NE(at, std::string::npos);
    ioBody.replace(at, 2, fromHex("43 00 00 05 01"));
  };
  EXPECT_EQ(runSession({{.commands = replace(kMode, "2") + exec(kRun), .editBody = withInstruction}}),
            SML_ERR_UNSPECIFIED);
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_EQ(valueOf(kMode), "1");
}

// Puts the bytes in place of the '~' of each text that holds one, which then goes as opaque data: an inline string
// cannot hold NUL.
std::function<void(std::string&)> tildeAs(const std::string& inBytes) {
  return [=](std::string& ioBody) {
    for (size_t at = ioBody.find('~'); at != std::string::npos; at = ioBody.find('~')) {
      const size_t start = ioBody.rfind('\x03', at);
      const size_t end = ioBody.find('\0', at);
      std::string text = ioBody.substr(start + 1, end - start - 1);
      text.replace(text.find('~'), 1, inBytes);
      ioBody.replace(start, end + 1 - start, '\xC3' + std::string(1, static_cast<char>(text.size())) + text);
    }
  };
}

// No URI holds NUL or a control character. Cut at the NUL, "./Settings/Mode", NUL, "/../x" would be another node than
// the one the server named.
TEST_P(WbxmlCommands, AUriThatHoldsNulOrAControlCharacterIsIllFormed) {
  handleExec();
  const std::string mode = std::string(kMode) + "~/../x";
  const std::string commands = get(mode) + replace(mode, "2") + add("./New~", "1") + copy(mode, "./Copy") +
                               copy(kMode, "./Copy~") + dm::remove(mode) + exec("./Run~");
  for (const std::string& control :
       {std::string(1, '\0'), std::string("\x01"), std::string("\x1F"), std::string("\x7F")}) {
    ASSERT_EQ(runSession({{.commands = commands, .editBody = tildeAs(control)}}), TYKO_ERR_OK);
    EXPECT_THAT(server.codes(), ElementsAre(500, 500, 500, 500, 500, 500, 500)) << toHex(control);
    EXPECT_TRUE(server.results().empty());
  }
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_EQ(valueOf(kMode), "1");
  EXPECT_FALSE(TYKO_Tree_nodeExists("./New"));
  EXPECT_FALSE(TYKO_Tree_nodeExists("./Copy"));
}

// Sets the charset of the header, and puts the bytes in place of every '~' in the strings.
std::function<void(std::string&)> inCharset(char inCharset, const std::string& inBytes) {
  return [=](std::string& ioBody) {
    constexpr size_t kCharsetAt = 3;  // after the version and the two bytes of the public identifier
    ASSERT_EQ(ioBody[kCharsetAt], '\x6A');
    ioBody[kCharsetAt] = inCharset;
    for (size_t at = ioBody.find('~'); at != std::string::npos; at = ioBody.find('~')) ioBody.replace(at, 1, inBytes);
  };
}

// A node made with a name that is no text could not be named in an answer over XML. Values keep their bytes.
TEST_P(WbxmlCommands, AUriThatIsNoTextIsIllFormed) {
  handleExec();
  const std::string mode = std::string(kMode) + "~";
  const std::string commands =
      get(mode) + replace(mode, "2") + add("./New~", "1") + copy(kMode, "./Copy~") + dm::remove(mode) + exec("./Run~");
  const std::tuple<const char*, char, std::string> cases[] = {
      {"UTF-8 cut short", '\x6A', "\xE9"},
      {"a surrogate in UTF-8", '\x6A', "\xED\xA0\x80"},
      {"no charset named", '\0', "\xE9"},
      {"a byte from 0x80 in US-ASCII", '\x03', "\xC3\xA9"},
  };
  for (const auto& [name, charset, bytes] : cases) {
    ASSERT_EQ(runSession({{.commands = commands, .editBody = inCharset(charset, bytes)}}), TYKO_ERR_OK) << name;
    EXPECT_THAT(server.codes(), ElementsAre(500, 500, 500, 500, 500, 500)) << name;
  }
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_FALSE(TYKO_Tree_nodeExists("./New\xE9"));
  EXPECT_FALSE(TYKO_Tree_nodeExists("./New\xC3\xA9"));

  ASSERT_EQ(
      runSession({{.commands = replace(kMode, "caf~") + add("./Caf~", "1"), .editBody = inCharset('\x03', "\xE9")}}),
      TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), ElementsAre(200, 500));
  EXPECT_EQ(valueOf(kMode), "caf\xE9");
  ASSERT_EQ(runSession({{.commands = add("./Caf~", "1"), .editBody = inCharset('\x6A', "\xC3\xA9")}}), TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), ElementsAre(200));
  EXPECT_EQ(valueOf("./Caf\xC3\xA9"), "1");
}

// A Copy's Source names a node as a Target does, by the same rules. In US-ASCII the bytes of the node's own UTF-8 name
// are no text, though a reader that took them as they are would find the node.
TEST_P(WbxmlCommands, ACopyFromASourceThatIsNoTextIsIllFormed) {
  tree.leaf("./Caf\xC3\xA9", "v");
  const std::string commands = copy("./Caf~", "./Copy");
  const std::tuple<const char*, char, std::string> cases[] = {
      {"a byte from 0x80 in US-ASCII", '\x03', "\xC3\xA9"},
      {"UTF-8 cut short", '\x6A', "\xE9"},
  };
  for (const auto& [name, charset, bytes] : cases) {
    ASSERT_EQ(runSession({{.commands = commands, .editBody = inCharset(charset, bytes)}}), TYKO_ERR_OK) << name;
    EXPECT_THAT(server.codes(), ElementsAre(500)) << name;
  }
  EXPECT_FALSE(TYKO_Tree_nodeExists("./Copy"));

  ASSERT_EQ(runSession({{.commands = commands, .editBody = inCharset('\x6A', "\xC3\xA9")}}), TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), ElementsAre(200));
  EXPECT_EQ(valueOf("./Copy"), "v");
}

// WBXML carries any bytes, XML 1.0 does not: what it cannot carry goes in base64, and a CR as a reference.
TEST_P(WbxmlCommands, AValueStoredOverWbxmlReachesAnXmlServerInWellFormedMessages) {
  const std::string awkward = "a\rb\tc\x01d";
  const std::string plain = "a\rb\tc";
  constexpr char kPlain[] = "./Settings/Plain";
  tree.leaf(kPlain, "1");
  EXPECT_THAT(codesOf(replace(kMode, awkward) + replace(kPlain, plain)), ElementsAre(200, 200));
  EXPECT_EQ(valueOf(kMode), awkward);

  engine.destroy();
  ASSERT_EQ(engine.create(), TYKO_ERR_OK);
  ASSERT_EQ(TYKO_Config_setEncodeWBXMLMsg(false), TYKO_ERR_OK);
  TYKO_Config_setDMVersion(dialect.version == DmVersion::k112 ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12);
  ASSERT_EQ(engine.start(), TYKO_ERR_OK);
  EXPECT_THAT(codesOf(get(kMode) + get(kPlain)), ElementsAre(200, 200));
  ASSERT_EQ(server.received().size(), 2u);
  for (const ClientMessage& message : server.received()) {
    EXPECT_NO_THROW(runPeer("xmllint --noout -", message.request.body())) << message.request.body();
  }
  const std::vector<Element> results = server.results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["Meta/Format"].text, "b64");
  EXPECT_EQ(fromBase64(results[0]["Data"].text), awkward);
  EXPECT_EQ(results[1]["Meta/Format"].text, "chr");
  const std::string plainData =
      "string(//*[local-name()='Results'][.//*[local-name()='LocURI']='./Settings/Plain']//*[local-name()='Data'])";
  EXPECT_EQ(runPeer("xmllint --xpath \"" + plainData + "\" -", server.received()[1].request.body()), plain + "\n");
}

// A Format or a Type that no XML message can carry fails its Get alone; the value itself could have gone in base64.
TEST_P(TreeCommands, AGetWhoseFormatOrTypeXmlCannotCarryFailsAlone) {
  constexpr char kOddFormat[] = "./Settings/OddFormat";
  tree.leaf(kOddFormat, "1", "chr\x01");
  startDevice();
  ASSERT_EQ(TYKO_Tree_replaceProperty(kMode, "Type", "text/\x01", 6), TYKO_ERR_OK);
  const int refused = dialect.isWbxml ? 200 : 500;
  EXPECT_THAT(codesOf(get(kMode) + get(kOddFormat) + get(kRun)), ElementsAre(refused, refused, 200));
  EXPECT_EQ(server.results().size(), dialect.isWbxml ? 3u : 1u);
  if (dialect.isWbxml) return;
  for (const ClientMessage& message : server.received()) {
    EXPECT_NO_THROW(runPeer("xmllint --noout -", message.request.body()));
  }
}

TEST_P(TreeCommands, TheSessionIdIsReadInTheConfiguredBase) {
  // A first session has the id 43.
  ASSERT_EQ(TYKO_Config_setSessionIDAsDec(true), TYKO_ERR_OK);
  EXPECT_EQ(runSession({{.commands = get(kMode), .editXml = replacing(">43<", ">2B<")}}), TYKO_ERR_UNSPECIFIED);
  EXPECT_THAT(codesOf(get(kMode)), ElementsAre(200));
}

TEST_P(TreeCommands, ARespUriHoldsAsItStandsForTheRestOfItsSession) {
  const auto respondAt = [](const std::string& inUrl) {
    return replacing("</Source>", "</Source><RespURI>" + inUrl + "</RespURI>");
  };
  EXPECT_EQ(runSession({{.commands = get(kMode), .editXml = respondAt("http://dm.example:81/s?id=7")}, {get(kMode)}}),
            TYKO_ERR_OK);
  const ClientMessage third = server.received().at(2);
  EXPECT_EQ(third.request.url, "http://dm.example:81");
  EXPECT_EQ(third.request.target(), "/s?id=7");
  EXPECT_EQ(third.header["Target/LocURI"].text, "http://dm.example:81/s?id=7");

  // Line ends in it would put fields of the server's choice into a request.
  EXPECT_NE(runSession({{.commands = get(kMode), .editXml = respondAt("http://dm.example/s\r\nEvil:1")}}), TYKO_ERR_OK);
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].request.url, "http://dm.example:8080");
}

TEST_P(TreeCommands, TheClientFollowsAKnownProtocolOnly) {
  EXPECT_EQ(runSession({{.commands = get(kMode), .editXml = replacing("DM/1.2", "DM/9.9")},
                        {.commands = get(kMode), .editXml = replacing("DM/1.2", "DM/1.1")}}),
            TYKO_ERR_OK);
  ASSERT_EQ(server.received().size(), 3u);
  EXPECT_EQ(server.received()[1].header["VerProto"].text, "DM/1.2");
  EXPECT_EQ(server.received()[2].header["VerProto"].text, "DM/1.1");
}

TEST_P(TreeCommands, AFailedClientCommandEndsTheSessionOnlyWhenSoConfigured) {
  const std::vector<ServerMessage> script = {{get(kMode)}, {.commands = replace(kMode, "2"), .headerStatus = 500}};
  ASSERT_EQ(TYKO_Config_setAbortIfClientCommandFailed(true), TYKO_ERR_OK);
  EXPECT_EQ(runSession(script), TYKO_ERR_CLIENT_COMMAND_FAILED);
  EXPECT_EQ(valueOf(kMode), "1");
  restartDevice();
  EXPECT_EQ(runSession(script), TYKO_ERR_OK);
  EXPECT_EQ(valueOf(kMode), "2");
}

TEST_P(TreeCommands, WithoutMemoryNoFailureIsReportedAsSuccess) {
  tree.leaf("./Old", "x");
  const std::string commands = get(kMode) + add("./Inbox", "YQ==", meta("b64", "urn:mo")) + replace(kMode, "2") +
                               replace("./Run?prop=Type", "t") + dm::remove("./Old") + copy("./DevInfo/Man", "./Copy") +
                               exec(kRun, "now");
  sweepAllocations({{commands}}, {200, 200, 200, 200, 200, 200, 202}, [&](const std::vector<int>& inCodes) {
    for (const Element& result : server.results()) EXPECT_EQ(result["Data"].text + result["Meta/Format"].text, "1chr");
    const bool isDone[] = {inCodes[0] == 200,
                           valueOf("./Apps/New") == "a",
                           valueOf(kMode) == "2",
                           propertyOf(kRun, "Type") == "t",
                           valueOf("./Old") == kMissing,
                           valueOf("./Copy") == "Ostrel",
                           executed.size() == 1};
    for (size_t i = 0; i < inCodes.size(); ++i) {
      EXPECT_TRUE(inCodes[i] == 0 || isDone[i] == (inCodes[i] != 500)) << "command " << i << ": " << inCodes[i];
    }
  });
}

}  // namespace
}  // namespace tyko::test
