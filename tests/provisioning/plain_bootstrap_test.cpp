/*
 * Checks which plain bootstrap messages may create or replace an account, and that a refused one
 * changes nothing it should not. Small builders start from a good DM 1.2 or DM 1.1.2 message and
 * add, prepend or drop single items, so a case differs from an accepted message in one respect.
 * The result code is checked first, then the leaves in the tree are compared with those that
 * leavesOf derives from the message. Settings such as overwriting, mirroring or a single account
 * are applied through powerOn and decide several of the outcomes.
 */
#include "provisioning_fixture.h"
#include "test_bytes.h"
#include "test_peers.h"
#include "tyko/inbox.h"

namespace tyko::test {
namespace {

using ::testing::HasSubstr;
using namespace std::string_literals;

// The general refusal. Failures that carry a code of their own are spelled out where they are
// expected.
constexpr TYKO_Error kRefused = TYKO_ERR_BOOT_BAD_MESSAGE;

using PlainBootstrapTest = ProvisioningTest;

PlainBootstrap dm12(const std::string& inPath = "./DMAcc/new", const ProvisionedServer& inServer = {}) {
  return {dm12AccountItems(inPath, inServer)};
}

PlainBootstrap dm112(const std::string& inPath = "./SyncML/DMAcc/new", const ProvisionedServer& inServer = {}) {
  return {dm112AccountItems(inPath, inServer), true};
}

// Takes and returns the message by value, so calls can be nested and one case does not affect
// another. The item goes last, after a complete account.
PlainBootstrap with(BootItem inItem, PlainBootstrap inMessage = dm12()) {
  inMessage.items.push_back(std::move(inItem));
  return inMessage;
}

// Puts the item before the account node, for cases in which the first target must not be mistaken
// for the account.
PlainBootstrap startingWith(BootItem inItem, PlainBootstrap inMessage = dm12()) {
  inMessage.items.insert(inMessage.items.begin(), std::move(inItem));
  return inMessage;
}

PlainBootstrap without(const std::string& inLeaf, PlainBootstrap inMessage = dm12()) {
  // The slash makes the whole last segment count: "Name" removes ./DMAcc/new/Name but not the
  // AAuthName below AppAuth. In the same way "new" removes only the account node and leaves the
  // items below it.
  std::erase_if(inMessage.items, [&](const BootItem& inItem) { return inItem.target.ends_with("/" + inLeaf); });
  return inMessage;
}

// Swaps the server id instead of adding one, as a second id would be refused for being a
// duplicate.
PlainBootstrap withServerId(BootItem inItem) { return with(std::move(inItem), without("ServerID")); }

// Works out the leaves that the tree should hold, relative to the account: "./DMAcc/new/ServerID"
// becomes "ServerID". The first item has to be the account node itself, with format "node". As a
// leaf, its target would be too short for this substr, which would throw.
Leaves leavesOf(const PlainBootstrap& inMessage) {
  Leaves leaves;
  for (const BootItem& item : inMessage.items) {
    if (item.format != "node") leaves[item.target.substr(inMessage.items[0].target.size() + 1)] = item.data;
  }
  return leaves;
}

TEST_F(PlainBootstrapTest, CreatesAnAccountThatRunsSessionsInEitherVersion) {
  tree.remove("./DMAcc").remove("./SyncML");
  // Uses the identity and secrets of the scripted server, because the new account has to complete
  // a real session with it below.
  const ProvisionedServer scripted = {kServerId, kServerUrl, kServerSecret, kServerNonce};
  for (const PlainBootstrap& message : {dm12("./DMAcc/new", scripted), dm112("./SyncML/DMAcc/new", scripted)}) {
    const std::string account = message.items[0].target;
    SCOPED_TRACE(account);
    powerOn({[] { TYKO_Config_setEncodeWBXMLMsg(0); }});
    ASSERT_EQ(bootstrap(message), TYKO_ERR_OK);
    EXPECT_EQ(TYKO_getCurrentAccount(), account);
    EXPECT_EQ(leavesBelow(account), leavesOf(message));
    // The nonce must be kept as binary, whichever of the two layouts holds it.
    EXPECT_EQ(formatOf((account + (message.isDm112 ? "/ServerNonce" : "/AppAuth/s/AAuthData")).c_str()), "bin");
    EXPECT_THAT(storedTree(), HasSubstr("new-user"));

    // Shows that the stored address and credentials work, not merely that they are present.
    ASSERT_EQ(runSession({{dm::replace("./Settings/Mode", "2")}}), TYKO_ERR_OK);
    EXPECT_EQ(server.received().at(0).header["VerProto"].text, message.isDm112 ? "DM/1.1" : "DM/1.2");
    EXPECT_EQ(leavesBelow("./Settings")["Mode"], "2");
  }
}

TEST_F(PlainBootstrapTest, TakesAMessageOfAnotherEncoder) {
  std::string items;
  // Builds the same items as XML text and has the peer encode them, so the reader is not tested
  // solely against PlainBootstrap's own encoder.
  for (const BootItem& item : dm12().items)
    items += dm::item(item.target, item.data, item.format.empty() ? "" : dm::meta(item.format));
  const std::string xml = R"(<?xml version="1.0"?><!DOCTYPE SyncML PUBLIC "-//SYNCML//DTD SyncML 1.2//EN" "">)"
                          "<SyncML xmlns='SYNCML:SYNCML1.2'><SyncHdr><VerDTD>1.2</VerDTD><VerProto>DM/1.2</VerProto>"
                          "<SessionID>0</SessionID><MsgID>0</MsgID><Target><LocURI>device</LocURI></Target>"
                          "<Source><LocURI>server</LocURI></Source></SyncHdr><SyncBody><Add><CmdID>1</CmdID>" +
                          items + "</Add><Final/></SyncBody></SyncML>";
  powerOn();
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_PLAIN, peerWbxml(xml, "-v 1.2")), TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./DMAcc/new"), leavesOf(dm12()));
}

// The message is read as a session's are. A version 0, whose header a reader of WBXML 1.0 takes by another layout,
// and attributes, which SyncML does not define, would let another reader see other commands: either refuses it.
TEST_F(PlainBootstrapTest, RefusesWbxmlThatOtherReadersReadOtherwise) {
  const std::string message = dm12().encode();
  const size_t add = message.find("\x6B\x45");  // the start tags of SyncBody and Add
  ASSERT_NE(add, std::string::npos);
  std::string version0 = message;
  version0[0] = '\0';
  std::string withAttributes = message;
  // In WBXML the top bit of a tag byte announces attributes: 0x45 with 0x80 added is 0xC5. The 01
  // after it closes an empty attribute list, so the content that follows is unchanged.
  withAttributes.replace(add + 1, 1, fromHex("C5 01"));
  powerOn();
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_PLAIN, version0), SML_ERR_WBXML_VERSION);
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_PLAIN, withAttributes), SML_ERR_UNSPECIFIED);
  // The unaltered message is accepted, so the two refusals come from the changed bytes alone.
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_PLAIN, message), TYKO_ERR_OK);
}

TEST_F(PlainBootstrapTest, RefusesWhatIsNotOneWellFormedAccount) {
  const BootItems items = dm12().items;
  // The first group breaks the form of the message, the second the server id, the third reaches
  // outside the new account. "serverid" counts as a second ServerID because case is ignored, and
  // "AA==" is base64 for a single NUL byte. The path that is too long has 8 characters plus 248,
  // which makes 256.
  const std::pair<const char*, PlainBootstrap> cases[] = {
      {"MsgID 1", {.items = items, .msgId = "1"}},
      {"CmdID 2", {.items = items, .cmdId = "2"}},
      {"Meta in the Add", {.items = items, .hasAddMeta = true}},
      {"two Adds", {.items = items, .addCount = 2}},
      {"item without Target", with({"", "1"})},
      {"item with Source", with({"./A", "1", "", "", fromHex("67 57 034100 01 01")})},
      {"chunk", with({"./DMAcc/new/Ext/A", "1", "", "", fromHex("34")})},
      {"no account node", without("new")},
      {"no Name", without("Name")},
      {"no ServerPW", without("ServerPW", dm112())},
      {"AddrType is not Addr", without("Addr", dm112())},
      {"unknown AppAuth leaf", with({"./DMAcc/new/AppAuth/c/AAuthFoo", "1"})},
      {"AppAuth entry as a leaf", with({"./DMAcc/new/AppAuth/x", "1"})},
      {"unknown ToConRef leaf", with({"./DMAcc/new/ToConRef/x/Ref", "1"})},
      {"port without entry", with({"./DMAcc/new/AppAddr/a/Port/PortNbr", "1"})},
      {"path too long for a session", dm12("./DMAcc/" + std::string(248, 'n'))},
      {"existing connection", with({"./SyncML/Con/c", "", "node"}, dm112())},

      {"two server ids", with({"./DMAcc/new/serverid", "other"})},
      {"empty server id", withServerId({"./DMAcc/new/ServerID", ""})},
      {"server id with NUL", withServerId({"./DMAcc/new/ServerID", "\0srv"s})},
      {"encoded server id with NUL", withServerId({"./DMAcc/new/ServerID", "AA==", "b64"})},
      {"DM 1.1.2 server id with NUL", dm112("./SyncML/DMAcc/new", {.id = "a\0"s})},
      {"ServerIDx", withServerId({"./DMAcc/new/ServerIDx", "newsrv"})},
      {"leaf below ServerID", withServerId({"./DMAcc/new/ServerID/srv", "newsrv"})},

      {"item in another account", with({"./DMAcc/acc/PrefConRef", "1"})},
      {"the same, first", startingWith({"./DMAcc/acc/PrefConRef", "1"})},
      {"the same without ./", with({"DMAcc/acc/PrefConRef", "1"})},
      {"node in another account", with({"./DMAcc/acc/Ext", "", "node"})},
      {"item in the other layout", with({"./SyncML/DMAcc/acc/ConRef", "1"})},
      {"item in the DM 1.2 layout", with({"./DMAcc/acc/PrefConRef", "1"}, dm112())},
      {"second account", with({"./DMAcc/newer/ServerID", "1"})},
      {"account inside another", dm12("./DMAcc/acc/inner")},
      {"account beside the root", dm12("./DMAccX/new")},
      {"DM 1.1.2 account with the VerDTD and the root of DM 1.2",
       {.items = dm112("./DMAcc/new", knownServer()).items, .isDm112 = true, .verDtd = "1.2"}},
      {"another account by way of the inbox", with({"./Inbox", "1", "", "urn:object"})},
  };
  // Gives the case "existing connection" something to collide with.
  tree.node("./SyncML/Con/c");
  // Overwriting is allowed, so none of the refusals can be put down to that setting being off.
  powerOn({allowOverwrite, [] { TYKO_Config_setMaxMsgSize(8000); }});
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    // Makes the inbox item of the last case resolve to a leaf of the account acc. Its target alone
    // does not reveal that.
    HUX_TRG_registerMO("urn:object", [](const char*) { return "./DMAcc/acc/PrefConRef"; });
    EXPECT_EQ(bootstrap(message), kRefused);
  }
  // The data alone is as long as the limit of 8000, so the whole message exceeds it and fails with
  // the overflow code.
  EXPECT_EQ(bootstrap(with({"./A", std::string(8000, 'a')})), TYKO_ERR_BUFFER_OVERFLOW);
  // The counterpart to the refusals: ./DMAccX only shares its first letters with the root and is
  // no account, and a target without "./" still belongs to the new account.
  EXPECT_EQ(bootstrap(startingWith({"./DMAccX/Leaf", "1"}, with({"DMAcc/new/AppAddr/a/Port/p/PortNbr", "80"}))),
            TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./DMAccX")["Leaf"], "1");
}

// A later answer in XML carries what the tree holds; the message's opaque data could hold any bytes.
TEST_F(PlainBootstrapTest, StoresOnlyTextThatXmlCanCarry) {
  // Pairs each leaf name with a pointer to the member that fills it, so one loop can spoil one
  // field at a time.
  const std::pair<const char*, std::string ProvisionedServer::*> places[] = {
      {"ServerID", &ProvisionedServer::id},
      {"Addr", &ProvisionedServer::address},
      {"AAuthName", &ProvisionedServer::userName},
      {"AAuthSecret", &ProvisionedServer::secret},
  };
  powerOn();
  for (const auto& [fault, text] : kNoXmlText) {
    for (const auto& [place, field] : places) {
      ProvisionedServer faulty;
      // Appends to a valid value, so the field is neither empty nor otherwise wrong.
      faulty.*field += text;
      EXPECT_EQ(bootstrap(dm12("./DMAcc/new", faulty)), kRefused) << place << ": " << fault;
    }
    EXPECT_EQ(bootstrap(dm12("./DMAcc/new" + text)), kRefused) << "account name: " << fault;
    EXPECT_EQ(bootstrap(dm112("./SyncML/DMAcc/new", {.userName = text})), kRefused) << "UserName: " << fault;
    EXPECT_EQ(bootstrap(with({"./DMAcc/new/Ext/A", "1", "chr" + text})), kRefused) << "Format: " << fault;
  }
  // A server id that is text only in base64, and a node's type.
  EXPECT_EQ(bootstrap(withServerId({"./DMAcc/new/ServerID", "AQ==", "b64"})), kRefused);
  EXPECT_EQ(bootstrap(with({"./DMAcc/new/Ext/A", "1", "", "text/a\x01"})), kRefused);

  // Nonces are binary.
  ProvisionedServer plain{.nonce = "\xFF\x01"};
  // A tab, a two-byte and a four-byte UTF-8 character are text that XML can hold. Refusing
  // everything beyond printable ASCII would fail here.
  for (const auto& [place, field] : places) plain.*field += "\t\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(bootstrap(dm12("./DMAcc/new", plain)), TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./DMAcc/new"), leavesOf(dm12("./DMAcc/new", plain)));
}

TEST_F(PlainBootstrapTest, ReplacesOnlyTheAccountOfTheSameNameAndServer) {
  // acc belongs to "srv" and other to "other". The name new with "srv" is refused even with
  // overwriting on, because that server already has an account under another name. acc with
  // "newsrv" or "other" is refused because the name belongs to a different server. Only the same
  // name and server together may be replaced.
  const struct {
    const char* name;
    const char* serverId;
    bool mayOverwrite;
    TYKO_Error outcome;
  } cases[] = {
      {"acc", "srv", false, kRefused},   {"new", "srv", false, kRefused},  {"new", "srv", true, kRefused},
      {"acc", "newsrv", true, kRefused}, {"acc", "other", true, kRefused}, {"acc", "srv", true, TYKO_ERR_OK},
  };
  tree.leaf("./DMAcc/other/ServerID", "other").leaf("./SyncML/DMAcc/other/ServerId", "other");
  for (const auto& c : cases) {
    for (const PlainBootstrap& message :
         {dm12("./DMAcc/"s + c.name, {c.serverId}), dm112("./SyncML/DMAcc/"s + c.name, {c.serverId})}) {
      SCOPED_TRACE(message.items[0].target + " " + c.serverId);
      powerOn({[&] { TYKO_Config_setAllowBootstrapOverwriteAccount(c.mayOverwrite); }});
      EXPECT_EQ(bootstrap(message), c.outcome);
      // Equal leaves are expected exactly when the bootstrap succeeds. After a replacement no leaf
      // of the old account may remain beside the new ones.
      EXPECT_EQ(leavesBelow(message.items[0].target) == leavesOf(message), c.outcome == TYKO_ERR_OK);
      // This access list has to survive both a refusal and a replacement.
      EXPECT_THAT(describeTree(), HasSubstr("Get=srv+newsrv&Replace=srv&Add=newsrv"));
    }
  }
  // "c3J2" is base64 for "srv", so an encoded id must be decoded before it is compared with the
  // existing accounts.
  EXPECT_EQ(bootstrap(withServerId({"./DMAcc/new/ServerID", "c3J2", "b64"})), kRefused);
}

TEST_F(PlainBootstrapTest, DoesNotOverwriteByWayOfTheMirror) {
  tree.remove("./SyncML");
  powerOn({useMirroring});
  // Nothing in the DM 1.1.2 layout stands in the way, but mirroring would carry this server's new
  // secrets into ./DMAcc/acc. That counts as overwriting and needs the same permission.
  const PlainBootstrap message = dm112("./SyncML/DMAcc/new", knownServer());
  EXPECT_EQ(bootstrap(message), kRefused);
  allowOverwrite();
  EXPECT_EQ(bootstrap(message), TYKO_ERR_OK);
  // The existing account was updated in place, under its own entry name "server", and no second
  // one was made for the secret.
  EXPECT_EQ(leavesBelow("./DMAcc/acc")["AppAuth/server/AAuthSecret"], knownServer().secret);
}

TEST_F(PlainBootstrapTest, KeepsASingleAccountAtItsRoot) {
  // The account is the root node itself. The extra leaf Old tells a replacement from a merge.
  tree.remove("./DMAcc").leaf("./DMAcc/ServerID", "srv").leaf("./DMAcc/Old", "1");
  const PlainBootstrap message = dm12("./DMAcc", knownServer());
  powerOn({useSingleAccount});
  const std::string before = describeTree();
  host.run(HUX_BOOT_PROFILE_PLAIN, message.encode());
  EXPECT_EQ(outcome(TYKO_SESSION_TYPE_BOOTSTRAP), TYKO_ERR_BOOT_SINGLE_ACCOUNT);
  EXPECT_THAT(logText(), ::testing::HasSubstr("The bootstrap is refused: it may not replace the single account"));
  EXPECT_EQ(describeTree(), before);

  allowOverwrite();
  // Permission to overwrite does not cover another server: this message has the default server id,
  // while the root belongs to "srv".
  EXPECT_EQ(bootstrap(dm12("./DMAcc")), TYKO_ERR_BOOT_SINGLE_ACCOUNT);
  EXPECT_EQ(bootstrap(message), TYKO_ERR_OK);
  // Old has to be gone, since the message does not contain it.
  EXPECT_EQ(leavesBelow("./DMAcc"), leavesOf(message));
}

TEST_F(PlainBootstrapTest, StoresNoncesAndTheServerIdAsSessionsReadThem) {
  powerOn();
  // "AAEC" is base64 for the bytes 00 01 02, and the tree must hold those bytes rather than the
  // text. The id sent as "serverid" has to be stored as "ServerID", the name under which it is
  // read back below.
  EXPECT_EQ(bootstrap(with({"./DMAcc/new/AppAuth/x/AAuthData", "AAEC", "b64"},
                           withServerId({"./DMAcc/new/serverid", "newsrv"}))),
            TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./DMAcc/new")["AppAuth/x/AAuthData"], fromHex("000102"));
  EXPECT_EQ(leavesBelow("./DMAcc/new")["ServerID"], "newsrv");

  // Another server: the first one's id is taken now.
  EXPECT_EQ(bootstrap(with({"./SyncML/DMAcc/new/ServerNonce", "AAEC", "b64"},
                           without("ServerNonce", dm112("./SyncML/DMAcc/new", {.id = "other"})))),
            TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/new")["ServerNonce"], fromHex("000102"));
  // The item was sent as base64, yet the leaf must end up with the binary format.
  EXPECT_EQ(formatOf("./SyncML/DMAcc/new/ServerNonce"), "bin");
}

TEST_F(PlainBootstrapTest, FollowsTheSettings) {
  powerOn({[] { TYKO_Config_setIsDMAccNameOptional(1); }, [] { TYKO_Config_setIsUsingSAVOServer(1, "P"); }});
  // This form of port path is accepted under the default settings, but not with the SAVO setting
  // on.
  EXPECT_EQ(bootstrap(with({"./DMAcc/new/AppAddr/a/Port/p/PortNbr", "81"})), kRefused);
  // The port given below AddrType is stored as Port/P/PortNbr, where P is the name passed to the
  // setting. Leaving out Name is accepted here only because it was made optional above.
  EXPECT_EQ(bootstrap(with({"./DMAcc/new/AppAddr/a/AddrType/y/PortNbr", "81"}, without("Name"))), TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./DMAcc/new")["AppAddr/a/Port/P/PortNbr"], "81");

  powerOn({useOnlyDm12});
  // A layout that is switched off is refused in both directions, but with different codes.
  EXPECT_EQ(bootstrap(dm112()), TYKO_ERR_INVALID_INPUT);
  powerOn({useOnlyDm112});
  EXPECT_EQ(bootstrap(dm12()), kRefused);

  // With DM 1.1.2 in force too, a DM 1.2 account is a child of its root.
  powerOn({useDm112});
  // A node inside an existing account and a node outside the roots are both refused; the ordinary
  // path that follows is accepted under the same settings.
  EXPECT_EQ(bootstrap(dm12("./SyncML/DMAcc/acc/inner")), kRefused);
  EXPECT_EQ(bootstrap(dm12("./Elsewhere")), kRefused);
  EXPECT_EQ(bootstrap(dm12()), TYKO_ERR_OK);
  tree.remove("./SyncML");
  powerOn({useDm112});
  // With ./SyncML gone, a DM 1.2 account named ./SyncML would itself contain the DM 1.1.2 root,
  // and its extra item would place an account there.
  EXPECT_EQ(bootstrap(with({"./SyncML/DMAcc/x/ServerId", ""}, dm12("./SyncML"))), kRefused);
}

}  // namespace
}  // namespace tyko::test
