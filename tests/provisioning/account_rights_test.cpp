// What one server can do to another's account and rights, on the tree that the demo's device ships with: its root
// admits every command of every server, and ./Device/OwnerPhone may be read by the server "owner" alone.
#include <fstream>
#include <sstream>

#include "provisioning_fixture.h"
#include "tyko/tree.h"

namespace tyko::test {
namespace {

using namespace dm;
using ::testing::ElementsAre;

constexpr char kOwner[] = "./DMAcc/owner";
constexpr char kRival[] = "./DMAcc/rival";
constexpr char kOwnerPhone[] = "./Device/OwnerPhone";
// Read and written by the owner alone, as a leaf that a server may replace at all.
constexpr char kPrivate[] = "./Settings/Private";
// Read by the owner and the rival alike.
constexpr char kShared[] = "./Settings/Shared";

std::string factoryTree() {
  std::ifstream file(TYKO_DEMO_FACTORY_TREE);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class AccountRights : public ProvisioningTest {
 protected:
  AccountRights() { powerOnFactory(); }

  // A new device.
  void powerOnFactory() {
    engine.destroy();
    EXPECT_EQ(engine.create(), TYKO_ERR_OK);
    TYKO_Config_setEncodeWBXMLMsg(0);
    const std::string shipped = factoryTree();
    EXPECT_NE(shipped.find("<acl>Get=owner</acl>"), std::string::npos);
    start(shipped);
    EXPECT_EQ(TYKO_Tree_addLeafNode(kShared, "chr", nullptr, "s", 1), TYKO_ERR_OK);
    EXPECT_EQ(TYKO_Tree_replaceACL(kShared, "Get=owner+rival"), TYKO_ERR_OK);
    EXPECT_EQ(TYKO_Tree_addLeafNode(kPrivate, "chr", nullptr, "p", 1), TYKO_ERR_OK);
    EXPECT_EQ(TYKO_Tree_replaceACL(kPrivate, "Get=owner&Replace=owner"), TYKO_ERR_OK);
  }

  static std::string valueOf(const std::string& inPath) {
    char value[100];
    uint32_t length = sizeof value;
    return TYKO_Tree_getBinValue(inPath.c_str(), value, &length) == TYKO_ERR_OK ? std::string(value, length)
                                                                                : "(missing)";
  }

  // An account at the path that the scripted server can run sessions of: it proves itself as kServerId.
  TYKO_Error bootstrapServer(const std::string& inAccount, const std::string& inId) {
    PlainBootstrap message{dm12AccountItems(inAccount, {inId, kServerUrl, kServerSecret, kServerNonce})};
    message.items.push_back({inAccount + "/AppAuth/s/AAuthName", kServerId});
    return bootstrap(message);
  }

  // The same account as a host makes it, with the application's rights and no ACL of its own.
  static void hostAccount(const std::string& inAccount, const std::string& inId) {
    for (const BootItem& item : dm12AccountItems(inAccount, {inId, kServerUrl, kServerSecret, kServerNonce})) {
      if (item.format == "node") continue;
      ASSERT_EQ(TYKO_Tree_addLeafNode(item.target.c_str(), "chr", nullptr, item.data.data(), item.data.size()),
                TYKO_ERR_OK);
    }
    ASSERT_EQ(TYKO_Tree_addLeafNode((inAccount + "/AppAuth/s/AAuthName").c_str(), "chr", nullptr, kServerId, 3),
              TYKO_ERR_OK);
  }

  // The codes of a session of the account's server.
  std::vector<int> codesOf(const char* inAccount, const std::string& inCommands) {
    server.script({{inCommands}});
    EXPECT_EQ(TYKO_triggerDMSession(inAccount, nullptr, nullptr, 0, nullptr), TYKO_ERR_OK);
    run();
    outcome(TYKO_SESSION_TYPE_DM);
    return server.codes();
  }

  // What the rival may do where the owner's rights were.
  std::vector<int> rivalsReach() {
    return codesOf(kRival, get(kOwnerPhone) + get(kPrivate) + replace(kPrivate, "x") + get(kShared));
  }

  static std::string aclOf(const char* inPath) {
    char acl[100];
    uint32_t length = sizeof acl;
    return TYKO_Tree_getACL(inPath, acl, &length) == TYKO_ERR_OK ? std::string(acl, length) : "(missing)";
  }
};

// Once the owner's id is gone, whoever deleted its account, nobody has the rights that it alone had.
TEST_F(AccountRights, ReleasingTheOwnersIdOpensNothingToOthers) {
  hostAccount(kOwner, "owner");
  ASSERT_EQ(bootstrapServer(kRival, "rival"), TYKO_ERR_OK);
  ASSERT_THAT(rivalsReach(), ElementsAre(425, 425, 425, 200));
  EXPECT_THAT(codesOf(kRival, remove(kOwner)), ElementsAre(200));
  EXPECT_THAT(rivalsReach(), ElementsAre(425, 425, 425, 200));
  EXPECT_EQ(aclOf(kOwnerPhone), "Get=");
  EXPECT_EQ(aclOf(kShared), "Get=rival");

  powerOnFactory();
  ASSERT_EQ(bootstrapServer(kOwner, "owner"), TYKO_ERR_OK);
  ASSERT_EQ(bootstrapServer(kRival, "rival"), TYKO_ERR_OK);
  EXPECT_THAT(codesOf(kOwner, get(kOwnerPhone) + remove(kOwner)), ElementsAre(200, 200));
  EXPECT_FALSE(TYKO_Tree_nodeExists(kOwner));
  EXPECT_THAT(rivalsReach(), ElementsAre(425, 425, 425, 200));
  EXPECT_EQ(aclOf(kPrivate), "Get=");
}

// However an account stops holding its id, a new server that is given that id later has none of its rights. The
// account's leaves admit every command here, as a device maker may make them.
TEST_F(AccountRights, AnIdThatAnAccountGaveUpCarriesNoRights) {
  const AccountPaths paths(DmVersion::k12);
  tree.remove("./SyncML").leaf(kPrivate, "p").acl(kPrivate, "Get=srv&Replace=srv");
  const std::string tndsTree =
      "<MgmtTree xmlns='syncml:dmddf1.2'><VerDTD>1.2</VerDTD><Node><NodeName>Name</NodeName>"
      "<RTProperties><Format><chr/></Format></RTProperties><Value>n</Value></Node></MgmtTree>";
  const struct {
    const char* name;
    std::string commands;
  } ways[] = {
      {"another value", replace(paths.serverId, "gone")},
      {"the leaf deleted", remove(paths.serverId)},
      {"a TNDS tree without it",
       command("Replace", item(paths.account, "", meta("xml", "application/vnd.syncml.dmtnds+xml"),
                               "<Data><![CDATA[" + tndsTree + "]]></Data>"))},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    powerOn({[] { TYKO_Config_setEncodeWBXMLMsg(0); }});
    ASSERT_THAT(codesOf(paths.account.c_str(), get(kPrivate) + way.commands), ElementsAre(200, 200));
    ASSERT_NE(valueOf(paths.serverId), kServerId);

    ASSERT_EQ(bootstrapServer("./DMAcc/heir", kServerId), TYKO_ERR_OK);
    EXPECT_THAT(codesOf("./DMAcc/heir", get(kPrivate) + replace(kPrivate, "x")), ElementsAre(425, 425));
  }
}

// A bootstrapped account is its own server's: another one can neither rewrite nor delete it, and the owner's sessions
// keep going to its address.
TEST_F(AccountRights, OneServerDoesNotRewriteAnothersAccount) {
  ASSERT_EQ(bootstrapServer(kOwner, "owner"), TYKO_ERR_OK);
  ASSERT_EQ(bootstrapServer(kRival, "rival"), TYKO_ERR_OK);
  const std::string own = std::string(kOwner);
  EXPECT_THAT(codesOf(kRival, replace(own + "/AppAddr/a/Addr", "http://dm.example/stolen") +
                                  replace(own + "/AppAuth/s/AAuthSecret", "stolen") + replace(own + "?prop=Name", "x") +
                                  remove(own + "/AppAddr") + remove(own)),
              ElementsAre(425, 425, 425, 425, 425));
  EXPECT_EQ(valueOf(own + "/AppAddr/a/Addr"), kServerUrl);

  EXPECT_THAT(codesOf(kOwner, replace(own + "/AppAddr/a/Addr", std::string(kServerUrl) + "?owner")), ElementsAre(200));
  EXPECT_THAT(codesOf(kOwner, get(kOwnerPhone)), ElementsAre(200));
  EXPECT_EQ(server.received().at(0).request.target(), "/manage?owner");
  EXPECT_EQ(aclOf(kOwner), "Add=owner&Delete=owner&Get=owner&Replace=owner");
}

// Each account that a bootstrap makes, in either layout, names its own server alone, and so does the mirror made of it.
// The DM 1.1.2 account of a WAP bootstrap is the server's AAUTHNAME's.
TEST_F(AccountRights, EveryAccountThatABootstrapMakesNamesItsServerAlone) {
  const auto owned = [](const std::string& inId) {
    return "Add=" + inId + "&Delete=" + inId + "&Get=" + inId + "&Replace=" + inId;
  };
  const PlainBootstrap dm12 = {dm12AccountItems("./DMAcc/new")};
  const PlainBootstrap dm112 = {dm112AccountItems("./SyncML/DMAcc/new"), true};
  const struct {
    const char* name;
    std::vector<Settings> settings;
    std::function<TYKO_Error()> run;
    std::vector<std::pair<const char*, std::string>> accounts;
  } cases[] = {
      {"plain DM 1.2", {}, [&] { return bootstrap(dm12); }, {{"./DMAcc/new", owned("newsrv")}}},
      {"plain DM 1.1.2", {}, [&] { return bootstrap(dm112); }, {{"./SyncML/DMAcc/new", owned("newsrv")}}},
      {"plain, mirrored",
       {useMirroring},
       [&] { return bootstrap(dm12); },
       {{"./DMAcc/new", owned("newsrv")}, {"./SyncML/DMAcc/new", owned("newsrv")}}},
      {"WAP in both layouts",
       {useMirroring},
       [&] { return provision({w7Application()}); },
       {{"./DMAcc/BootAcc_newsrv", owned("newsrv")}, {"./SyncML/DMAcc/BootAcc_newsrv", owned("new-user")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    powerOn(c.settings);
    ASSERT_EQ(c.run(), TYKO_ERR_OK);
    for (const auto& [account, acl] : c.accounts) EXPECT_EQ(aclOf(account), acl) << account;
  }
}

// A bootstrap that replaces an account by one of another server id, as a WAP bootstrap does where the DM 1.1.2 account
// takes the AAUTHNAME for its id, releases the old one as the account's Delete would. One whose tree cannot be stored
// is taken back whole, and the old id keeps its rights.
TEST_F(AccountRights, ABootstrapThatReplacesAnAccountsIdReleasesTheOldOne) {
  tree.leaf("./SyncML/DMAcc/acc/ServerId", "newsrv").leaf(kPrivate, "p").acl(kPrivate, "Get=srv+newsrv&Replace=newsrv");
  powerOn({useOnlyDm112, allowOverwrite});
  storageFaults().failNth(1, true);
  EXPECT_EQ(provision({w7Application()}), TYKO_ERR_STORAGE_OPEN_FAILED);
  storageFaults().disarm();
  EXPECT_EQ(valueOf("./SyncML/DMAcc/acc/ServerId"), "newsrv");
  EXPECT_EQ(aclOf(kPrivate), "Get=srv+newsrv&Replace=newsrv");

  ASSERT_EQ(provision({w7Application()}), TYKO_ERR_OK);
  ASSERT_EQ(valueOf("./SyncML/DMAcc/acc/ServerId"), "new-user");
  EXPECT_EQ(aclOf(kPrivate), "Get=srv");
}

}  // namespace
}  // namespace tyko::test
