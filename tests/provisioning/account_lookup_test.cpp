// Which node is the account of a server id: a child of an account root whose own server id leaf holds it. A leaf of
// that name anywhere else, as a server may add one inside its own account, is an ordinary leaf.
#include <functional>

#include "provisioning_fixture.h"
#include "tyko/session.h"
#include "tyko/tree.h"

namespace tyko::test {
namespace {

using ::testing::ElementsAre;

constexpr char kFresh[] = "fresh";
constexpr char kDm12Root[] = "./DMAcc";
constexpr char kDm112Root[] = "./SyncML/DMAcc";

// srv may change its own accounts, and no server anything else below the roots. srv's accounts agree, so that the
// mirroring changes neither.
class AccountLookupTest : public ProvisioningTest {
 protected:
  AccountLookupTest() {
    tree.leaf("./DMAcc/acc/Name", kClientName).leaf("./SyncML/DMAcc/acc/Name", kClientName);
    for (const std::string root : {kDm12Root, kDm112Root}) {
      tree.acl(root, "Get=nobody").acl(root + "/acc", "Add=srv&Get=srv&Replace=srv&Delete=srv");
    }
  }

  // TYKO_ERR_OK when the handler was told, else the code with which the session was aborted.
  static TYKO_Error notify(const Notification& inNotification) {
    if (!deliverNotification(inNotification.encode())) return outcome(TYKO_SESSION_TYPE_DM);
    TYKO_cancelSession();
    run();
    EXPECT_EQ(outcome(TYKO_SESSION_TYPE_DM), TYKO_ERR_CANCELLED);
    return TYKO_ERR_OK;
  }

  // Runs the check for a node of the server id's name planted in an account of each layout, `inPlant` making it, on a
  // new device of that layout's DM version, before a bootstrap of each kind.
  void forEachPlant(const std::function<void(TreeFile&, const char*)>& inPlant,
                    const std::function<void(const char*, bool, HUX_BootProfile)>& inCheck) {
    const TreeFile clean = tree;
    for (const char* plant : {"./DMAcc/evil/ServerID", "./SyncML/DMAcc/evil/ServerId"}) {
      const bool isDm112 = std::string_view(plant).starts_with(kDm112Root);
      for (const HUX_BootProfile profile : {HUX_BOOT_PROFILE_WAP, HUX_BOOT_PROFILE_PLAIN}) {
        SCOPED_TRACE(std::string(plant) + (profile == HUX_BOOT_PROFILE_WAP ? ", WAP" : ", plain"));
        tree = clean;
        inPlant(tree, plant);
        powerOn({[&] { TYKO_Config_setDMVersion(isDm112 ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12); },
                 [] { TYKO_Config_setNotificationVerificationMode(0); }});
        inCheck(plant, isDm112, profile);
      }
    }
  }

  // A bootstrap of a new server, kFresh, into an account of the layout.
  TYKO_Error bootstrapFresh(HUX_BootProfile inProfile, bool inIsDm112) {
    const ProvisionedServer fresh = {.id = kFresh, .address = "http://fresh.example", .userName = kFresh};
    const std::string account = std::string(inIsDm112 ? kDm112Root : kDm12Root) + "/new";
    if (inProfile == HUX_BOOT_PROFILE_WAP) return provision({w7Application(fresh)});
    return bootstrap(inIsDm112 ? PlainBootstrap{dm112AccountItems(account, fresh), true}
                               : PlainBootstrap{dm12AccountItems(account, fresh)});
  }

  // The statuses of a session of srv on its account at that path.
  std::vector<int> codesOfSrv(const std::string& inAccount, const std::string& inCommands) {
    server.script({{inCommands}});
    EXPECT_EQ(TYKO_triggerDMSession(inAccount.c_str(), nullptr, nullptr, 0, nullptr), TYKO_ERR_OK);
    run();
    EXPECT_EQ(outcome(TYKO_SESSION_TYPE_DM), TYKO_ERR_OK);
    return server.codes();
  }

  static std::string valueOf(const std::string& inPath) { return leavesBelow(".")[inPath.substr(2)]; }
};

TEST_F(AccountLookupTest, APlantedServerIdMakesNoAccount) {
  const struct {
    const char* name;
    DmVersion version;  // of the bootstrap and of the sessions
    const char* plant;
    bool mirrors = false;
  } cases[] = {
      {"inside srv's account", DmVersion::k12, "./DMAcc/acc/Ext/ServerID"},
      {"inside srv's AppAuth", DmVersion::k12, "./DMAcc/acc/AppAuth/ServerID"},
      {"beside the accounts", DmVersion::k12, "./DMAcc/ServerID"},
      {"inside srv's account of the other layout", DmVersion::k12, "./SyncML/DMAcc/acc/Ext/ServerId"},
      {"the same, mirrored", DmVersion::k12, "./SyncML/DMAcc/acc/Ext/ServerId", true},
      {"inside srv's account", DmVersion::k112, "./SyncML/DMAcc/acc/Ext/ServerId"},
      {"beside the accounts", DmVersion::k112, "./SyncML/DMAcc/ServerId"},
      {"inside srv's AppAuth of the other layout", DmVersion::k112, "./DMAcc/acc/AppAuth/ServerID"},
      {"the same, mirrored", DmVersion::k112, "./DMAcc/acc/AppAuth/ServerID", true},
  };
  const Notification anyNotification = {kFresh, "", ""};
  const ProvisionedServer fresh = {.id = kFresh, .address = "http://fresh.example", .userName = kFresh};
  const TreeFile clean = tree;
  for (const auto& c : cases) {
    const bool isDm112 = c.version == DmVersion::k112;
    const std::string root = isDm112 ? kDm112Root : kDm12Root;
    for (const HUX_BootProfile profile : {HUX_BOOT_PROFILE_WAP, HUX_BOOT_PROFILE_PLAIN}) {
      for (const bool mayOverwrite : {false, true}) {
        const bool isWap = profile == HUX_BOOT_PROFILE_WAP;
        SCOPED_TRACE(std::string(c.name) + (isDm112 ? ", DM 1.1.2" : ", DM 1.2") + (isWap ? ", WAP" : ", plain") +
                     (mayOverwrite ? ", overwrite" : ""));
        tree = clean;
        tree.leaf(c.plant, kFresh);
        powerOn({c.mirrors ? useMirroring : [] {}, [&] { TYKO_Config_setAllowBootstrapOverwriteAccount(mayOverwrite); },
                 [&] { TYKO_Config_setDMVersion(isDm112 ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12); },
                 [] { TYKO_Config_setNotificationVerificationMode(0); }});
        const Leaves srvAccounts[] = {leavesBelow("./DMAcc/acc"), leavesBelow("./SyncML/DMAcc/acc")};
        EXPECT_EQ(notify(anyNotification), TYKO_ERR_NODE_MISSING);

        const TYKO_Error result =
            isWap ? provision({w7Application(fresh)})
                  : bootstrap(isDm112 ? PlainBootstrap{dm112AccountItems(root + "/new", fresh), true}
                                      : PlainBootstrap{dm12AccountItems(root + "/new", fresh)});
        EXPECT_EQ(result, TYKO_ERR_OK);
        if (result != TYKO_ERR_OK) continue;
        const std::string account = root + (isWap ? "/BootAcc_fresh" : "/new");
        EXPECT_STREQ(TYKO_getCurrentAccount(), account.c_str());
        EXPECT_EQ(leavesBelow("./DMAcc/acc"), srvAccounts[0]);
        EXPECT_EQ(leavesBelow("./SyncML/DMAcc/acc"), srvAccounts[1]);
        EXPECT_EQ(valueOf(c.plant), kFresh);
        if (isWap || c.mirrors) {
          const std::string counterpart = std::string(isDm112 ? kDm12Root : kDm112Root) +
                                          (isWap ? "/BootAcc_fresh" : "/new") + (isDm112 ? "/ServerID" : "/ServerId");
          EXPECT_EQ(valueOf(counterpart), kFresh);
        }

        EXPECT_EQ(notify(anyNotification), TYKO_ERR_OK);
        EXPECT_STREQ(TYKO_getCurrentAccount(), account.c_str());
        const std::string address = account + (isDm112 ? "/Addr" : isWap ? "/AppAddr/APPSRV/Addr" : "/AppAddr/a/Addr");
        EXPECT_THAT(codesOfSrv(root + "/acc", dm::get(address) + dm::replace(address, "http://srv.example")),
                    ElementsAre(425, 425));
        EXPECT_EQ(valueOf(address), fresh.address);
      }
    }
  }
}

// Only a leaf holds a server id. The "value" of an interior node of that name, the names of its children, is no id:
// no notification finds an account by it, and no bootstrap of that id is refused for it.
TEST_F(AccountLookupTest, AnInteriorNodeOfTheServerIdsNameHoldsNoId) {
  forEachPlant([](TreeFile& ioTree, const char* inPlant) { ioTree.leaf(std::string(inPlant) + "/" + kFresh, "x"); },
               [&](const char* inPlant, bool inIsDm112, HUX_BootProfile inProfile) {
                 ASSERT_EQ(childrenOf(inPlant), kFresh);
                 EXPECT_EQ(notify({kFresh, "", ""}), TYKO_ERR_NODE_MISSING);

                 EXPECT_EQ(bootstrapFresh(inProfile, inIsDm112), TYKO_ERR_OK);
                 EXPECT_EQ(childrenOf(inPlant), kFresh);
               });
}

// A server id leaf whose value no handler gives holds no id, and the search for an account goes on past it: a
// notification finds its account and a bootstrap finds its id free.
TEST_F(AccountLookupTest, AServerIdLeafWithoutAReadHandlerHoldsNoIdAndStopsNoSearch) {
  const TYKO_Tree_WriteExternalCB writeOnly = [](void*, uint32_t, const void*, uint32_t, uint32_t) {
    return TYKO_ERR_OK;
  };
  forEachPlant([](TreeFile& ioTree, const char* inPlant) { ioTree.leaf(inPlant, kFresh); },
               [&](const char* inPlant, bool inIsDm112, HUX_BootProfile inProfile) {
                 ASSERT_EQ(TYKO_Tree_registerExternalStorage(inPlant, nullptr, writeOnly, nullptr), TYKO_ERR_OK);
                 const std::string root = inIsDm112 ? kDm112Root : kDm12Root;
                 EXPECT_EQ(notify({kFresh, "", ""}), TYKO_ERR_NODE_MISSING);
                 EXPECT_EQ(notify({kServerId, "", ""}), TYKO_ERR_OK);
                 EXPECT_STREQ(TYKO_getCurrentAccount(), (root + "/acc").c_str());

                 EXPECT_EQ(bootstrapFresh(inProfile, inIsDm112), TYKO_ERR_OK);
               });
}

// The bootstrap's Add has every right, so it is the bootstrap that must not be taken for another server's.
TEST_F(AccountLookupTest, ABootstrapMayGiveItsAccountAnOrdinaryLeafOfThatName) {
  for (const char* leaf : {"ServerID", "ServerId"}) {
    SCOPED_TRACE(leaf);
    powerOn();
    PlainBootstrap message = {dm12AccountItems("./DMAcc/new")};
    message.items.push_back({"./DMAcc/new/Ext/" + std::string(leaf), kServerId});
    ASSERT_EQ(bootstrap(message), TYKO_ERR_OK);
    EXPECT_EQ(valueOf("./DMAcc/new/ServerID"), "newsrv");
    EXPECT_EQ(valueOf("./DMAcc/new/Ext/" + std::string(leaf)), kServerId);
    EXPECT_EQ(notify({kServerId, kServerSecret, kServerNonce}), TYKO_ERR_OK);
    EXPECT_STREQ(TYKO_getCurrentAccount(), "./DMAcc/acc");
  }
}

}  // namespace
}  // namespace tyko::test
