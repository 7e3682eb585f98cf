/*
 * Sends WAP provisioning documents through a bootstrap and checks which accounts they leave under
 * ./DMAcc and ./SyncML/DMAcc. The documents are trees of Characteristic, mostly w7Application with
 * some values changed, which the fixture encodes, runs and reduces to an error code; leavesBelow
 * and childrenOf then read the result. Edits of `tree` reach the engine with the next powerOn, so
 * they come before it. Between two powerOn calls the accounts made so far remain, and the order of
 * bootstraps within a test matters.
 */
#include "provisioning_fixture.h"
#include "test_bytes.h"
#include "test_peers.h"

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr TYKO_Error kRefused = TYKO_ERR_BOOT_BAD_MESSAGE;

using WapBootstrapTest = ProvisioningTest;

// The application without its parameters of that name.
Characteristic without(const std::string& inName, Characteristic inNode = w7Application()) {
  // `inNode` is a copy, so the caller's application stays whole. The erase takes out repeated
  // parameters as well.
  std::erase_if(inNode.parms, [&](const auto& inParm) { return inParm.first == inName; });
  // Nested characteristics are searched too, which is how without("AAUTHSECRET") reaches the
  // secrets inside the application's authentication blocks.
  for (Characteristic& child : inNode.children) child = without(inName, child);
  return inNode;
}

TEST_F(WapBootstrapTest, CreatesTheAccountInBothLayouts) {
  // Replaces the constructor's tree, so that the account "acc" plays no part here.
  tree = TreeFile();
  powerOn();
  ASSERT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, peerWbxml(provisioningXml({w7Application()}))), TYKO_ERR_OK);
  // The accounts are read after a restart, so they must outlast the session that made them.
  restart();
  // Whole maps are compared, so a leaf too many fails the test just as a missing or wrong one
  // does.
  EXPECT_EQ(leavesBelow("./DMAcc/BootAcc_newsrv"), (Leaves{
                                                       {"AppID", "w7"},
                                                       {"ServerID", "newsrv"},
                                                       {"Name", "Provisioned"},
                                                       {"AppAddr/APPSRV/Addr", "http://dm.example.com/new"},
                                                       {"AppAddr/APPSRV/AddrType", "1"},
                                                       {"AppAddr/APPSRV/Port/Port/PortNbr", "80"},
                                                       {"AppAuth/APPSRV/AAuthLevel", "CLCRED"},
                                                       {"AppAuth/APPSRV/AAuthType", "BASIC"},
                                                       {"AppAuth/APPSRV/AAuthName", "new-user"},
                                                       {"AppAuth/APPSRV/AAuthSecret", "client-secret"},
                                                       {"AppAuth/APPSRV/AAuthData", "client-nonce"},
                                                       {"AppAuth/CLIENT/AAuthLevel", "SRVCRED"},
                                                       {"AppAuth/CLIENT/AAuthType", "DIGEST"},
                                                       {"AppAuth/CLIENT/AAuthName", "newsrv"},
                                                       {"AppAuth/CLIENT/AAuthSecret", "server-secret"},
                                                       {"AppAuth/CLIENT/AAuthData", "server-nonce"},
                                                   }));
  // In this layout APPSRV stands for the server.
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/BootAcc_newsrv"), (Leaves{
                                                              {"Name", "Provisioned"},
                                                              {"Addr", "http://dm.example.com/new"},
                                                              {"AddrType", "1"},
                                                              {"PortNbr", "80"},
                                                              {"ServerId", "new-user"},
                                                              {"ServerPW", "client-secret"},
                                                              {"ServerNonce", "client-nonce"},
                                                              {"AuthPref", "syncml:auth-md5"},
                                                              {"UserName", "newsrv"},
                                                              {"ClientPW", "server-secret"},
                                                              {"ClientNonce", "server-nonce"},
                                                          }));
  // The maps above hold values without their formats, so the format of a nonce is checked on its
  // own.
  EXPECT_EQ(formatOf("./DMAcc/BootAcc_newsrv/AppAuth/CLIENT/AAuthData"), "bin");
}

TEST_F(WapBootstrapTest, FollowsTheSettings) {
  tree = TreeFile();
  // Without an address type from the host, the account is still made but gets no AddrType leaf, as
  // the count of 0 below checks.
  host.addrType = nullptr;
  // Swapping the peers exchanges the two authentication nodes: APPSRV, which has CLCRED in the
  // test above, gets SRVCRED here.
  powerOn({useOnlyDm12, [] { TYKO_Config_setSwapCpPeers(1); }});
  EXPECT_EQ(provision({w7Application()}), TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./DMAcc/BootAcc_newsrv")["AppAuth/APPSRV/AAuthLevel"], "SRVCRED");
  EXPECT_EQ(leavesBelow("./DMAcc/BootAcc_newsrv").count("AppAddr/APPSRV/AddrType"), 0);
  EXPECT_THAT(leavesBelow("./SyncML"), IsEmpty());

  // Differs from useOnlyDm112 in the third argument, 0 instead of 1. The outcome must be the same:
  // a DM 1.1.2 account that is the current one, and nothing under ./DMAcc.
  const Settings shareTheRoot = [] { TYKO_Config_setDMAccountConfiguration(TYKO_DM_VERSION_112, nullptr, 0, 0); };
  // The first element is converted by hand because a braced list in a range-for needs elements of
  // one type.
  for (const Settings& settings : {Settings(useOnlyDm112), shareTheRoot}) {
    powerOn({settings});
    EXPECT_EQ(provision({w7Application()}), TYKO_ERR_OK);
    EXPECT_STREQ(TYKO_getCurrentAccount(), "./SyncML/DMAcc/BootAcc_newsrv");
    EXPECT_THAT(leavesBelow("./DMAcc"), IsEmpty());
  }
}

TEST_F(WapBootstrapTest, ReportsParametersToTheObserver) {
  // The observer captures nothing and can reach this list only because it is static. Being static,
  // it also keeps its content when the test is repeated, hence the clear.
  static std::vector<std::string> heard;
  heard.clear();
  powerOn();
  TYKO_registerCPObserver([](const char* inPath, const char* inValue, bool inIsW7) {
    // A null path marks the end of the document and comes without a parameter, so `inValue` is not
    // touched then.
    heard.push_back(inPath == nullptr ? "end" : std::string(inPath) + "=" + inValue + (inIsW7 ? " w7" : ""));
    // The observer fails from its first call on, yet the calls up to "end" must still follow.
    return TYKO_ERR_UNSPECIFIED;
  });
  EXPECT_EQ(
      provision({{"NAPDEF", {{"BEARER", "GPRS"}, {"NAPID", "gprs"}, {"NAME", "n"}}, {{"VALIDITY", {{"COUNTRY", "1"}}}}},
                 {"APPLICATION",
                  {{"NAME", "early"}, {"APPID", "w7"}, {"AACCEPT", "x"}},
                  {{"APPAUTH", {{"AAUTHLEVEL", "CLIENT"}, {"AAUTHSECRET", "s"}}}}}}),
      kRefused);
  // A path names its characteristic by id only once the id has been read: BEARER comes before
  // NAPID and gets "NAPDEF/", NAME comes after it and gets "NAPDEF[gprs]/". The w7 flag likewise
  // starts with APPID, so "early" is without it. NAPID and AAUTHLEVEL appear only in the brackets,
  // and AACCEPT is not reported. That the document is refused in the end does not hold back the
  // reports.
  EXPECT_THAT(heard, ElementsAre("NAPDEF/BEARER=GPRS", "NAPDEF[gprs]/NAME=n", "NAPDEF[gprs]/VALIDITY/COUNTRY=1",
                                 "APPLICATION/NAME=early", "APPLICATION[w7]/APPID=w7 w7",
                                 "APPLICATION[w7]/APPAUTH[CLIENT]/AAUTHSECRET=s w7", "end"));
}

TEST_F(WapBootstrapTest, RefusesWhatDescribesNoUsableAccount) {
  Characteristic twoAddresses = w7Application();
  twoAddresses.parms.emplace_back("ADDR", "http://elsewhere");
  // The id becomes part of a node's name, such as BootAcc_newsrv, so it can be neither empty nor
  // hold a slash. The two long cases overflow in different places: "NAPDEF[" with 250 letters and
  // "]" is a parameter path of 258 characters, while an id of 215 letters gives an account node of
  // 231 characters whose port leaf, /AppAddr/APPSRV/Port/Port/PortNbr, is at 264. In "last
  // application incomplete" the complete first application does not save the document.
  const struct {
    const char* name;
    ProvisioningDocument document;
    TYKO_Error outcome;
  } cases[] = {
      {"another application", {{"APPLICATION", {{"APPID", "W7"}}}}, TYKO_ERR_BOOT_NO_DM_APPLICATION},
      {"no address", {without("ADDR")}, kRefused},
      {"no PROVIDER-ID", {without("PROVIDER-ID")}, kRefused},
      {"no secrets", {without("AAUTHSECRET")}, kRefused},
      {"no nonces", {without("AAUTHDATA")}, kRefused},
      {"empty PROVIDER-ID", {w7Application({.id = ""})}, kRefused},
      {"PROVIDER-ID with a slash", {w7Application({.id = "a/b"})}, kRefused},
      {"empty DM 1.1.2 server id", {w7Application({.userName = ""})}, kRefused},
      {"known server", {w7Application(knownServer())}, kRefused},
      {"last application incomplete",
       {w7Application(), without("AAUTHSECRET", w7Application({.id = "second"}))},
       kRefused},
      {"two addresses", {twoAddresses}, TYKO_ERR_NODE_EXISTS},
      {"long parameter path",
       {{"NAPDEF", {{"NAPID", std::string(250, 'n')}}}, w7Application()},
       TYKO_ERR_BUFFER_OVERFLOW},
      {"long leaf path", {w7Application({.id = std::string(215, 'n')})}, TYKO_ERR_BUFFER_OVERFLOW},
  };
  // One engine serves all cases. That works because bootstrap checks after each refusal that the
  // tree is as before, so no case sees an account of an earlier one.
  powerOn();
  for (const auto& c : cases) EXPECT_EQ(provision(c.document), c.outcome) << c.name;
  // Bytes that are not WBXML at all get another code than a readable document with unusable
  // content.
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, "no WBXML"), TYKO_ERR_INVALID_INPUT);
}

// A later answer in XML carries what the tree holds.
TEST_F(WapBootstrapTest, TakesOnlyValuesThatXmlCanCarry) {
  // Pointers to members let one loop spoil each field in turn while the others keep their usable
  // defaults.
  const std::pair<const char*, std::string ProvisionedServer::*> places[] = {
      {"PROVIDER-ID", &ProvisionedServer::id},
      {"ADDR", &ProvisionedServer::address},
      {"AAUTHNAME", &ProvisionedServer::userName},
      {"AAUTHSECRET", &ProvisionedServer::secret},
  };
  powerOn();
  for (const auto& [place, field] : places) {
    for (const auto& [fault, text] : kNoXmlText) {
      ProvisionedServer faulty;
      // The bad text is appended to a good value, so the refusal can come only from the added
      // bytes, not from an empty or missing parameter.
      faulty.*field += text;
      EXPECT_EQ(provision({w7Application(faulty)}), kRefused) << place << ": " << fault;
    }
  }
  // The rule covers characteristics outside the application too, though their values do not go
  // into the account.
  EXPECT_EQ(provision({{"NAPDEF", {{"NAME", "a\x01"}}}, w7Application()}), kRefused);
  // Nor a parameter's name or a characteristic's type, which reach the host's observer as its values do. Each on a new
  // device, where the account would be made.
  const auto provisionAnew = [&](const ProvisioningDocument& inDocument) {
    powerOn();
    return provision(inDocument);
  };
  for (const auto& [fault, text] : kNoXmlText) {
    EXPECT_EQ(provisionAnew({{"NAPDEF", {{"NAME" + text, "n"}}}, w7Application()}), kRefused) << "name: " << fault;
    EXPECT_EQ(provisionAnew({{"VENDOR" + text, {{"NAME", "n"}}}, w7Application()}), kRefused) << "type: " << fault;
    EXPECT_EQ(provisionAnew({w7Application(), {"NAPDEF", {}, {{"NAPAUTHINFO" + text}}}}), kRefused)
        << "inner type: " << fault;
  }
  // The counterpart of the loop above: the same kinds of unfamiliar names and types, without the
  // bad bytes, are accepted.
  EXPECT_EQ(provisionAnew({{"VENDOR", {{"NAME2", "n"}}}, {"NAPDEF", {}, {{"NAPAUTHINFO"}}}, w7Application()}),
            TYKO_ERR_OK);
  powerOn();
  // Entities of a control character and of a surrogate.
  for (const std::string& entity : {fromHex("02 01"), fromHex("02 83B000")}) {
    std::string document = provisioningWbxml({w7Application()});
    const std::string name = fromHex("03") + "Provisioned" + fromHex("00");
    // An inline string runs from 03 to 00. The entity goes right behind that 00, where it
    // continues the same value, so the name becomes "Provisioned" plus the character.
    document.insert(document.find(name) + name.size(), entity);
    EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, document), kRefused) << toHex(entity);
  }

  // A tab, a two-byte and a four-byte character are all fit for XML. This shows that not every
  // control character or non-ASCII byte is turned down.
  ProvisionedServer plain;
  for (const auto& [place, field] : places) plain.*field += "\t\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(provision({w7Application(plain)}), TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow(("./DMAcc/BootAcc_" + plain.id).c_str())["AppAuth/CLIENT/AAuthSecret"], plain.secret);
}

TEST_F(WapBootstrapTest, TakesADocumentThatSwitchesTagPagesAndHoldsEntities) {
  using namespace std::string_literals;
  // Every tag on page 1, and the "s" of the name as an entity.
  std::string document = provisioningWbxml({w7Application()});
  // The suffix s keeps the zero byte in the string; a plain literal would end at it.
  const std::string name = "\x03Provisioned\0"s;
  // The name becomes "Provi", the entity 0x73, which is "s", and "ioned". The parser has to join
  // the three pieces into one value.
  document.replace(document.find(name), name.size(), "\x03Provi\0\x02\x73\x03ioned\0"s);
  // 00 01 switches the tag page to 1. It goes before the first C6, a tag byte whose bits 0x80 and
  // 0x40 announce attributes and content, and holds for the tags after it.
  document.insert(document.find('\xC6'), "\x00\x01"s);
  powerOn();
  ASSERT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, document), TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./DMAcc/BootAcc_newsrv")["Name"], "Provisioned");
  EXPECT_EQ(leavesBelow("./DMAcc/BootAcc_newsrv")["AppAuth/CLIENT/AAuthSecret"], "server-secret");
}

TEST_F(WapBootstrapTest, TakesTheLastApplicationWhole) {
  powerOn();
  // Lacks the name and the port that the first application has, so a value carried over from there
  // would show up below.
  const Characteristic last =
      without("PORTNBR", without("NAME", w7Application({"second", "http://second", "second-secret"})));
  // The w2 application comes last in the document but is not a device management one, so it must
  // not displace "second".
  EXPECT_EQ(provision({w7Application(), last, {"APPLICATION", {{"APPID", "w2"}, {"NAME", "browser"}}}}), TYKO_ERR_OK);
  // No BootAcc_newsrv either: the first application leaves no account behind.
  EXPECT_EQ(childrenOf("./DMAcc"), "BootAcc_second/acc");
  Leaves account = leavesBelow("./DMAcc/BootAcc_second");
  EXPECT_EQ(account.count("Name") + account.count("AppAddr/APPSRV/Port/Port/PortNbr"), 0);
  EXPECT_EQ(account["AppAuth/CLIENT/AAuthSecret"], "second-secret");
}

TEST_F(WapBootstrapTest, ReplacesAccountsUnderTheirNames) {
  powerOn({allowOverwrite});
  // The second time, the DM 1.1.2 account has the AAUTHNAME for its server id.
  for (const char* address : {"http://first", "http://second"}) {
    EXPECT_EQ(provision({w7Application({kServerId, address})}), TYKO_ERR_OK);
    // In both layouts the account is still "acc", and no BootAcc_ node has been added next to it.
    EXPECT_EQ(childrenOf("./DMAcc") + " " + childrenOf("./SyncML/DMAcc"), "acc acc");
    // The map is sorted, and "APPSRV/Addr" comes before "APPSRV/AddrType" and the port, so the
    // first leaf is the address.
    EXPECT_EQ(leavesBelow("./DMAcc/acc/AppAddr").begin()->second, address);
    EXPECT_EQ(leavesBelow("./SyncML/DMAcc/acc")["Addr"], address);
  }
  // Another server's account of that name is not replaced.
  tree.leaf("./SyncML/DMAcc/acc/ServerId", "other");
  powerOn({allowOverwrite});
  // Overwriting is allowed and the DM 1.2 account does belong to this server, but the DM 1.1.2 one
  // does not. Nothing may be half replaced: bootstrap checks that the tree is unchanged.
  EXPECT_EQ(provision({w7Application(knownServer())}), TYKO_ERR_NODE_EXISTS);
}

TEST_F(WapBootstrapTest, TakesNoKnownServersPlaceWithoutPermission) {
  // Only the AAUTHNAME is that of the known server. It becomes the server id in the DM 1.1.2
  // layout, while the DM 1.2 account would carry the harmless PROVIDER-ID.
  const Characteristic impostor = w7Application({.userName = kServerId});
  // With DM 1.1.2 active the clash is in the account that sessions would use, so the whole
  // bootstrap is refused.
  powerOn({useDm112});
  EXPECT_EQ(provision({impostor}), kRefused);
  // With the default settings DM 1.2 is active. Its account is made, and the clashing DM 1.1.2 one
  // is left out without an error.
  powerOn();
  EXPECT_EQ(provision({impostor}), TYKO_ERR_OK);
  EXPECT_EQ(childrenOf("./SyncML/DMAcc"), "acc");

  // Now the server is known only in the DM 1.1.2 layout, and with mirroring that is enough to
  // refuse it.
  tree.remove("./DMAcc");
  powerOn({useMirroring});
  EXPECT_EQ(provision({w7Application(knownServer())}), kRefused);

  // Nor in the inactive layout when only the active one holds the id.
  tree.remove("./SyncML").leaf("./DMAcc/acc/ServerID", kServerId);
  powerOn();
  EXPECT_EQ(provision({impostor}), TYKO_ERR_OK);
  EXPECT_THAT(leavesBelow("./SyncML"), IsEmpty());
}

TEST_F(WapBootstrapTest, RecreatesASingleAccountWhereSessionsReadIt) {
  // The leaves lie directly under ./DMAcc, without a node for the account's name, as the single
  // account mode has them.
  tree.remove("./DMAcc")
      .leaf("./DMAcc/ServerID", kServerId)
      .remove("./SyncML")
      .leaf("./SyncML/DMAcc/ServerId", "other");
  powerOn({useSingleAccount, allowOverwrite});
  // The document is for "newsrv", but the one account belongs to another server. Even permission
  // to overwrite does not let it take that place.
  EXPECT_EQ(provision({w7Application()}), TYKO_ERR_BOOT_SINGLE_ACCOUNT);
  // The complete set of the test server's values is given because the session at the end runs on
  // the recreated account.
  EXPECT_EQ(provision({w7Application({kServerId, kServerUrl, kServerSecret, kServerNonce})}), TYKO_ERR_OK);
  EXPECT_STREQ(TYKO_getCurrentAccount(), "./DMAcc");
  // The DM 1.1.2 account of the other server is neither replaced nor removed.
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc"), (Leaves{{"ServerId", "other"}}));
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
}

}  // namespace
}  // namespace tyko::test
