// How a session starts: the account, the session id, and what package 1 holds.
#include "session_fixture.h"
#include "test_bytes.h"
#include "test_peers.h"
#include "tyko/connection_node.h"
#include "tyko/tree.h"

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// An item on one line: source, target, Format, Type, Mark and data.
std::string describe(const Element& inItem) {
  // Absent Format, Type or Mark elements leave empty fields, whereas a missing Data is spelled
  // out, since an empty value and no value are different answers. A leaf without Type, Mark and
  // Data reads "./DevInfo/Long||chr|||(none)".
  std::string text = inItem["Source/LocURI"].text;
  for (const char* path : {"Target/LocURI", "Meta/Format", "Meta/Type", "Meta/Mark"}) text += "|" + inItem[path].text;
  return text + "|" + (inItem.has("Data") ? inItem["Data"].text : "(none)");
}

std::vector<std::string> itemsOf(const Element& inCommand) {
  std::vector<std::string> items;
  for (const Element& item : inCommand.all("Item")) items.push_back(describe(item));
  return items;
}

// Joining each name to its CmdID checks order and numbering in one comparison. Final carries no
// CmdID and so stays bare.
std::vector<std::string> commandsOf(const ClientMessage& inMessage) {
  std::vector<std::string> commands;
  for (const Element& command : inMessage.body.children) commands.push_back(command.name + command["CmdID"].text);
  return commands;
}

class Package1Test : public DialectTest {};
TYKO_TEST_IN_DIALECTS(Package1Test, kAllDialects);

TEST_P(Package1Test, IntroducesTheDevice) {
  // A b64 leaf holds its bytes, which go in base64 in both encodings, as in the Results of a Get (base64 by openssl).
  tree.leaf("./DevInfo/Ext/Key", "\x01\x02\xFF", "bin", "application/x-key")
      .leaf("./DevInfo/Ext/Seed", "hi", "b64")
      .leaf("./DevInfo/Long", std::string(256, 'x'));
  ASSERT_EQ(runSession(), TYKO_ERR_OK);

  ASSERT_EQ(server.received().size(), 1u);
  const ClientMessage& message = server.received()[0];
  const bool isDm112 = dialect.version == DmVersion::k112;
  // The request keeps scheme, host and port apart from the path, so the two halves are checked
  // separately.
  EXPECT_EQ(message.request.url, "http://dm.example:8080");
  EXPECT_EQ(message.request.target(), "/manage");
  EXPECT_EQ(message.header["VerDTD"].text, isDm112 ? "1.1" : "1.2");
  EXPECT_EQ(message.header["VerProto"].text, isDm112 ? "DM/1.1" : "DM/1.2");
  EXPECT_EQ(message.header["SessionID"].text, "2B");
  EXPECT_EQ(message.header["MsgID"].text, "1");
  EXPECT_EQ(message.header["Target/LocURI"].text, kServerUrl);
  EXPECT_EQ(message.header["Source/LocURI"].text, kDeviceId);
  EXPECT_EQ(message.header["Meta/MaxMsgSize"].text, "3000");
  EXPECT_EQ(message.header["Meta/MaxObjSize"].text, "100000");

  EXPECT_THAT(commandsOf(message), ElementsAre("Alert1", "Replace2", "Final"));
  EXPECT_EQ(message.body["Alert/Data"].text, "1201");
  EXPECT_FALSE(message.body.has("Alert/Item"));
  // The bytes 01 02 FF travel raw as bin in WBXML, but in XML as b64 "AQL/". The 256 characters of
  // Long are not sent: its item has no Data.
  EXPECT_THAT(itemsOf(message.body["Replace"]),
              ElementsAre("./DevInfo/DevId||chr|||IMEI:490154203237518", "./DevInfo/Man||chr|||Ostrel",
                          dialect.isWbxml ? "./DevInfo/Ext/Key||bin|application/x-key||\x01\x02\xFF"
                                          : "./DevInfo/Ext/Key||b64|application/x-key||AQL/",
                          "./DevInfo/Ext/Seed||b64|||" + peerBase64("hi"), "./DevInfo/Long||chr|||(none)"));
}

TEST_P(Package1Test, AndTheAnswersAfterItAreReadByOtherPrograms) {
  // The markup characters in the value make the XML messages depend on correct escaping.
  tree.leaf("./Settings/Mode", "a<b&c");
  ASSERT_THAT(codesOf(dm::get("./Settings/Mode")), ElementsAre(200));
  for (const ClientMessage& message : server.received()) {
    // Both programs read the message from standard input. Their error output is dropped, so a
    // message they cannot parse shows up as a missing SessionID in the check below.
    const char* reader = dialect.isWbxml ? "wbxml2xml -m 0 -k -o - - 2>/dev/null" : "xmllint --nocdata - 2>/dev/null";
    EXPECT_THAT(runPeer(reader, message.request.body()), HasSubstr("<SessionID>2B</SessionID>"));
  }
}

// Command ids run on through the whole session instead of starting again in each message: 1 and 2
// in package 1, 3 to 5 in the second message, 6 and 7 in the third. Two scripted server messages
// make three client messages, as the last one answers the second script entry.
TEST_P(Package1Test, NumbersMessagesAndCommandsThroughTheSession) {
  ASSERT_EQ(runSession({{dm::get("./Settings/Mode")}, {dm::remove("./Settings")}}), TYKO_ERR_OK);

  ASSERT_EQ(server.received().size(), 3u);
  EXPECT_THAT(commandsOf(server.received()[1]), ElementsAre("Status3", "Status4", "Results5", "Final"));
  const ClientMessage& last = server.received()[2];
  EXPECT_THAT(commandsOf(last), ElementsAre("Status6", "Status7", "Final"));
  EXPECT_EQ(last.header["MsgID"].text, "3");
  // This target has the port in it, while the SourceRef checked below has none, so the two
  // addresses must not be compared with each other.
  EXPECT_EQ(last.header["Target/LocURI"].text, "http://dm.example:8080/manage");

  // Each field is followed by a space even when it is absent, which is why the text for the
  // Delete, which has no SourceRef, ends in two spaces.
  const auto referencesOf = [](const Element& inStatus) {
    std::string text;
    for (const char* name : {"MsgRef", "CmdRef", "Cmd", "TargetRef", "SourceRef"}) text += inStatus[name].text + " ";
    return text;
  };
  // CmdRef 0 stands for the header of the server's message, and commands count from 1.
  EXPECT_EQ(referencesOf(last.headerStatus()), "2 0 SyncHdr IMEI:490154203237518 http://dm.example/manage ");
  EXPECT_EQ(referencesOf(last.statuses().at(0)), "2 1 Delete ./Settings  ");
}

// The id counts up in hexadecimal or decimal: 9 becomes A or 10. After 7F it starts again at 1.
// With 12345 stored, the session uses 2B and the stored text stays as it was.
TEST_F(SessionTest, TakesTheNextSessionId) {
  const struct {
    const char* last;
    bool isDecimal;
    const char* next;
    const char* stored;
  } cases[] = {
      {"9", false, "A", "A"}, {"9", true, "10", "10"}, {"7F", false, "1", "1"}, {"12345", false, "2B", "12345"}};
  for (const auto& c : cases) {
    // Each case needs a new engine, because the number format is set after creation and before the
    // start that loads the tree.
    engine.destroy();
    ASSERT_EQ(engine.create(), TYKO_ERR_OK);
    TYKO_Config_setSessionIDAsDec(c.isDecimal);
    start(tree.leaf("./Ext/LastSessionID", c.last).text());

    // The id is stored before it is used, so also a session that is never written back has spent it.
    server.script({{.headerStatus = 500}});
    TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(finishSession(), TYKO_ERR_AUTHENTICATION_FAILED);
    EXPECT_EQ(server.received().at(0).header["SessionID"].text, c.next) << c.last;
    // Restarting makes the next line read what reached storage, not what the ended session held in
    // memory.
    restart();
    EXPECT_EQ(valueOf("./Ext/LastSessionID"), c.stored);
  }
}

class AccountTest : public DialectTest {
 protected:
  // Deleting first lets this serve for existing and missing nodes alike, so the result of the
  // deletion is ignored. The explicit length keeps a NUL inside a value. A failed assertion leaves
  // this helper, not the test that called it.
  static void set(const std::string& inPath, const std::string& inValue) {
    TYKO_Tree_deleteNode(inPath.c_str());
    const auto length = static_cast<uint32_t>(inValue.size());
    ASSERT_EQ(TYKO_Tree_addLeafNode(inPath.c_str(), "chr", nullptr, inValue.data(), length), TYKO_ERR_OK);
  }

  // An error comes back as its number in text, so callers compare one string for both outcomes.
  // The value is copied by length before its buffer is released, and it starts as null so that the
  // release has a defined pointer after a failure.
  std::string connectionValue(const char* inLeaf) {
    char* value = nullptr;
    uint32_t length = 0;
    const TYKO_Error result = COMMS_HUX_fetchValue(inLeaf, &value, &length);
    const std::string text = result == TYKO_ERR_OK ? std::string(value, length) : std::to_string(result);
    TYKO_PL_free(value);
    return text;
  }

  // The base class is initialised first, so its dialect can be read here.
  const bool isDm112 = dialect.version == DmVersion::k112;
};
TYKO_TEST_IN_DIALECTS(AccountTest, kBothVersions);

TEST_P(AccountTest, ABadOneAbortsItsSessionAndBlocksNoOther) {
  struct Case {
    std::string path;
    // No value means that the node stays deleted, which differs from a node that holds an empty
    // text.
    std::optional<std::string> value;
    TYKO_Error result;
  };
  // The length 4 keeps the leading NUL, and such an id is expected to count as missing, just like
  // an empty one. Port 65536 is one above the highest port, and 80a has a valid start but a stray
  // end.
  std::vector<Case> cases = {
      {account.serverId, "", TYKO_ERR_NODE_MISSING},
      {account.serverId, std::string("\0srv", 4), TYKO_ERR_NODE_MISSING},
      {account.serverId, std::nullopt, TYKO_ERR_NODE_MISSING},
      {account.addr, std::nullopt, TYKO_ERR_NODE_MISSING},
      {account.addr, "ftp://dm.example/", TYKO_ERR_COMMS_BAD_HOST},
      {account.addrType, std::nullopt, TYKO_ERR_NODE_MISSING},
      {account.port, "65536", TYKO_ERR_UNSPECIFIED},
      {account.port, "80a", TYKO_ERR_UNSPECIFIED},
      {account.port, std::nullopt, TYKO_ERR_NODE_MISSING},
      {account.clientSecret, std::nullopt, TYKO_ERR_NODE_MISSING},
      {"./DevInfo/DevId", std::nullopt, TYKO_ERR_NODE_MISSING},
  };
  if (isDm112) cases.push_back({account.addrType, "65536", TYKO_ERR_UNSPECIFIED});

  startDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " = " + c.value.value_or("(missing)"));
    // All cases share one running device, so the good value is read before the deletion and put
    // back afterwards. The plain session at the end of each round fails if a bad account has left
    // anything behind.
    const std::string good = valueOf(c.path);
    TYKO_Tree_deleteNode(c.path.c_str());
    if (c.value) set(c.path, *c.value);
    // Named, since a node without its server id is no default account.
    server.script({});
    // Triggering succeeds even for a broken account. The error appears when the session finishes,
    // before any request has gone out.
    ASSERT_EQ(TYKO_triggerDMSession(account.account.c_str(), nullptr, nullptr, 0, nullptr), TYKO_ERR_OK);
    EXPECT_EQ(finishSession(), c.result);
    EXPECT_THAT(server.received(), IsEmpty());
    set(c.path, good);
    EXPECT_EQ(runSession(), TYKO_ERR_OK);
  }
}

TEST_P(AccountTest, ItsPortGoesIntoTheUrl) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://dm.example", "http://dm.example:8080/"},
      {"http://dm.example:1/a:b/c?d", "http://dm.example:8080/a:b/c?d"},
      {"http://dm.example/a:b", "http://dm.example:8080/a:b"},
      {"http://[::1]:1/a", "http://[::1]:8080/a"},
  };
  // The bracketed host needs its own handler, which passes its requests to the same scripted
  // server.
  serve("http://[", [this](const Request& inRequest) { return server.answer(inRequest); });
  startDevice();
  for (const auto& [address, url] : cases) {
    set(account.addr, address);
    ASSERT_EQ(runSession(), TYKO_ERR_OK) << address;
    EXPECT_EQ(sentRequests().back().url + sentRequests().back().target(), url);
  }
}

TEST_F(SessionTest, ADm12AccountNeedsNeitherPortNorUserName) {
  tree.remove("./DMAcc/acc/AppAddr/main/Port").remove(account.clientName);
  ASSERT_EQ(runSession(), TYKO_ERR_OK);
  EXPECT_EQ(server.received().at(0).request.url, "http://dm.example");
  // With the user name's node gone, the part before the colon comes from elsewhere, and the
  // credential keeps its form of name, colon and secret.
  EXPECT_EQ(fromBase64(server.received().at(0).header["Cred/Data"].text), "account name:client-secret");
}

// The protocol version must follow the account that the session names, not the dialect the device
// was set up with. The Get forces a second message, so the version is checked beyond package 1.
TEST_P(AccountTest, OneOfTheOtherLayoutWorksInItsFirstSession) {
  const DmVersion other = isDm112 ? DmVersion::k12 : DmVersion::k112;
  addAccount(tree, other);
  startDevice();
  server.script({{dm::get("./Settings/Mode")}});
  TYKO_triggerDMSession(AccountPaths(other).account.c_str(), nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(finishSession(), TYKO_ERR_OK);
  ASSERT_EQ(server.received().size(), 2u);
  for (const ClientMessage& message : server.received()) {
    EXPECT_EQ(message.header["VerProto"].text, isDm112 ? "DM/1.2" : "DM/1.1");
  }
}

TEST_P(AccountTest, ItsConnectionNodeIsOfferedToTheHost) {
  const std::string conRef = account.account + (isDm112 ? "/ConRef" : "/ToConRef/first/ConRef");
  const std::string missing = std::to_string(TYKO_ERR_NODE_MISSING);
  // The 1.1.2 layout refers to the connection by its name below ./SyncML/Con, the other one by a
  // full path.
  tree.leaf("./SyncML/Con/net/APN", "internet").leaf(conRef, isDm112 ? "net" : "./SyncML/Con/net");
  ASSERT_EQ(runSession(), TYKO_ERR_OK);
  EXPECT_EQ(connectionValue("APN"), "internet");
  EXPECT_EQ(connectionValue("Other"), missing);
  // Joined to "./SyncML/Con/net" and a slash, this name would make a path of 256 characters. It is
  // refused as bad input, unlike a short unknown name, which is reported as missing.
  EXPECT_EQ(connectionValue(std::string(239, 'x').c_str()), std::to_string(TYKO_ERR_INVALID_INPUT));

  // Both limits come to a path of 254 characters: a 1.1.2 name gets the 13 characters of
  // "./SyncML/Con/" in front, and 241 + 13 = 254. A path that fits but leads to no node does not
  // stop the session.
  const size_t longest = isDm112 ? 241 : 254;
  set(conRef, std::string(longest, 'x'));
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
  set(conRef, std::string(longest + 1, 'x'));
  EXPECT_EQ(runSession(), TYKO_ERR_BUFFER_OVERFLOW);
  // After the failed session, the connection that the first session offered is no longer
  // available.
  EXPECT_EQ(connectionValue("APN"), missing);

  if (isDm112) return;
  set(account.account + "/PrefConRef", "second");
  // The preferred reference does not exist yet, and the session fails instead of falling back to
  // the first one.
  EXPECT_EQ(runSession(), TYKO_ERR_NODE_MISSING);
  set(conRef, "./Nowhere");
  set(account.account + "/ToConRef/second/ConRef", "./SyncML/Con/net");
  set(account.account + "/ToConRef/third/ConRef", "./Nowhere");
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
  // The first and third references lead nowhere, so this value can be read only if the preferred
  // second one was followed.
  EXPECT_EQ(connectionValue("APN"), "internet");
}

class GenericAlertTest : public DialectTest {};
TYKO_TEST_IN_DIALECTS(GenericAlertTest, kBothEncodings);

TEST_P(GenericAlertTest, ReportsAResult) {
  startDevice();
  TYKO_triggerReportSession("./Update/Run", 402, nullptr, "org.example.update", "job-7", nullptr);
  ASSERT_EQ(finishSession(), TYKO_ERR_OK);

  const ClientMessage& message = server.received().at(0);
  ASSERT_THAT(commandsOf(message), ElementsAre("Alert1", "Replace2", "Alert3", "Final"));
  // The host's alert comes third, behind the session's own Alert and the Replace.
  const Element& alert = message.body.children[2];
  EXPECT_EQ(alert["Data"].text, "1226");
  EXPECT_EQ(alert["Correlator"].text, "job-7");
  // The call passes no mark, yet the item goes out with "indeterminate". The result 402 becomes
  // its data, with Format int.
  EXPECT_THAT(itemsOf(alert), ElementsAre("./Update/Run||int|org.example.update|indeterminate|402"));
}

// The copy is shallow: strings and linked records must be on the engine's heap themselves. Nothing
// in this test releases them, so ownership goes over with the returned alerts.
template <typename Record>
Record* onEngineHeap(const Record& inRecord) {
  return new (TYKO_PL_malloc(sizeof(Record))) Record(inRecord);
}

TYKO_GenericAlert* twoAlerts(TYKO_SessionContext*) {
  const auto text = [](const char* inText) {
    return strcpy(static_cast<char*>(TYKO_PL_malloc(strlen(inText) + 1)), inText);
  };
  using Item = TYKO_GenericAlertItem;
  // Items are linked through their last field, so this one is built before the one that points to
  // it. It has a mark but no data, and the expected item shows that "lonely" is not sent.
  Item* bare = onEngineHeap(Item{text("./B"), nullptr, nullptr, nullptr, text("lonely"), nullptr, nullptr});
  Item* full = onEngineHeap(Item{text("./A"), text("<1>"), text("t"), text("chr"), text("minor"), text("./T"), bare});
  Item* binary = onEngineHeap(Item{text("./C"), text("abc"), nullptr, text("bin"), nullptr, nullptr, nullptr});
  return onEngineHeap(
      TYKO_GenericAlert{full, text("first"), onEngineHeap(TYKO_GenericAlert{binary, nullptr, nullptr})});
}

TEST_P(GenericAlertTest, SendsTheHostsAlertsAgainAfterAChallenge) {
  startDevice();
  server.script({{.headerStatus = 401, .challenge = dm::challenge("syncml:auth-md5", "fresh")}});
  TYKO_triggerMultipleGenericAlertsSession(nullptr, twoAlerts, nullptr);
  ASSERT_EQ(finishSession(), TYKO_ERR_OK);

  ASSERT_EQ(server.received().size(), 2u);
  for (const ClientMessage& message : server.received()) {
    const std::vector<Element> alerts = message.body.all("Alert");
    // The first Alert is the session's own, so the host's two are at 1 and 2. Both messages must
    // hold them, the refused one and the one sent after the challenge.
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[1]["Correlator"].text, "first");
    EXPECT_THAT(itemsOf(alerts[1]), ElementsAre("./A|./T|chr|t|minor|<1>", "./B|||||(none)"));
    EXPECT_EQ(alerts[2]["Data"].text, "1226");
    // The second alert was built with a null correlator, which must leave the element out rather
    // than send it empty.
    EXPECT_FALSE(alerts[2].has("Correlator"));
    EXPECT_THAT(itemsOf(alerts[2]), ElementsAre(dialect.isWbxml ? "./C||bin|||abc" : "./C||b64|||YWJj"));
  }
}

}  // namespace
}  // namespace tyko::test
