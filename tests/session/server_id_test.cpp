// A server's commands on the server ids of accounts, which decide whose rights a session has.
#include "command_fixture.h"
#include "test_bytes.h"

namespace tyko::test {
namespace {

using namespace dm;
using ::testing::ElementsAre;

// The tree lets the server replace its own id, as every node of the test tree admits every command.
class ServerIds : public CommandTest {
 protected:
  ServerIds() {
    tree.leaf(kGuarded, "secret").acl("./Guarded", "Get=other&Replace=other");
    tree.leaf(heldBy("held"), "taken");
    tree.leaf("./Names/other", "other").leaf(root() + "/spare/Label", "other").node(root() + "/new");
    // An account of the other version, made where that version's accounts would lie once the node took their root's
    // name: the tree holds no accounts of that version.
    tree.leaf(kStaging + "/acc/" + otherIdLeaf(), "other");
  }

  std::string root() const { return dialect.version == DmVersion::k112 ? "./SyncML/DMAcc" : "./DMAcc"; }
  std::string idLeaf() const { return dialect.version == DmVersion::k112 ? "ServerId" : "ServerID"; }
  std::string heldBy(const std::string& inAccount) const { return root() + "/" + inAccount + "/" + idLeaf(); }
  std::string otherIdLeaf() const { return dialect.version == DmVersion::k112 ? "ServerID" : "ServerId"; }
  // The parent of the other version's account root.
  std::string otherRootParent() const { return dialect.version == DmVersion::k112 ? "." : "./SyncML"; }

  // Each attack on the tree as the test built it.
  void freshTree() {
    engine.destroy();
    setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
    restartDevice();
  }

  static constexpr char kGuarded[] = "./Guarded/leaf";
  const std::string kStaging = otherRootParent() + "/Staging";
};
TYKO_TEST_IN_DIALECTS(ServerIds, kBothVersions);

TEST_P(ServerIds, NoServerTakesAnIdWhoseRightsBelongToOthers) {
  const std::string own = account.serverId;
  const std::string added = heldBy("new");
  const struct {
    const char* name;
    std::vector<ServerMessage> script;
    std::vector<int> codes;
  } cases[] = {
      {"an id that only an ACL names", {{replace(own, "other")}}, {418}},
      {"an id that another account holds", {{replace(own, "taken")}}, {418}},
      {"ids joined", {{replace(own, "a+b")}}, {405}},
      {"everybody", {{replace(own, "*")}}, {405}},
      {"an entry more", {{replace(own, "x&Get=*")}}, {405}},
      {"the empty id", {{replace(own, "")}}, {405}},
      {"a path", {{replace(own, "a/b")}}, {405}},
      {"a NUL", {{replace(own, toBase64(std::string("srv\0x", 5)), meta("b64"))}}, {405}},
      {"a new account", {{add(added, "other")}}, {418}},
      {"a copy", {{copy("./Names/other", own)}}, {418}},
      {"a leaf renamed", {{replace(root() + "/spare/Label?prop=Name", idLeaf())}}, {418}},
      {"a node renamed to the other version's account root", {{replace(kStaging + "?prop=Name", "DMAcc")}}, {418}},
      {"in chunks",
       {{command("Add", item(added, "oth", meta("chr", "", 5), "<MoreData/>")), false},
        {command("Add", item(added, "er"))}},
       {213, 418}},
  };
  startDevice();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshTree();
    EXPECT_EQ(runSession(c.script), TYKO_ERR_OK);
    EXPECT_EQ(server.codes(), c.codes);
    EXPECT_EQ(valueOf(own), kServerId);
    EXPECT_EQ(valueOf(added), kMissing);
    EXPECT_EQ(valueOf(root() + "/spare/Label"), "other");
    EXPECT_EQ(valueOf(kStaging + "/acc/" + otherIdLeaf()), "other");
    // The next session is the same server's, and the ACL still keeps it out.
    EXPECT_THAT(codesOf(get(kGuarded)), ElementsAre(425));
  }
}

// Only an account's own leaf is its server id. One of that name deeper inside an account, or beside the accounts, is an
// ordinary leaf, whatever it holds, and gives nobody an account.
TEST_P(ServerIds, TakesALeafOfThatNameElsewhereForAnOrdinaryLeaf) {
  const std::string inside = root() + "/spare/Ext/" + idLeaf();
  const std::string beside = root() + "/" + idLeaf();
  tree.node(root() + "/spare/Ext");
  // The leaf beside the accounts goes again: the first child of the root is the default account.
  EXPECT_THAT(codesOf(add(inside, "taken") + add(beside, "other") + replace(beside, "*") + remove(beside)),
              ElementsAre(200, 200, 200, 200));
  EXPECT_EQ(valueOf(inside), "taken");
  EXPECT_THAT(codesOf(get(kGuarded)), ElementsAre(425));
}

// Where the tree lets a server add nodes beside the accounts, the next session without an account still finds its own.
TEST_P(ServerIds, ANodeBesideTheAccountsIsNoDefaultAccount) {
  EXPECT_THAT(codesOf(add(root() + "/Note", "1") + add(root() + "/Other", "", meta("node"))), ElementsAre(200, 200));
  EXPECT_THAT(codesOf(get(kGuarded)), ElementsAre(425));
}

TEST_P(ServerIds, AServerMayTakeAFreeIdWhereTheTreeAllowsIt) {
  EXPECT_THAT(codesOf(replace(kStaging + "/acc/" + otherIdLeaf(), "loose") + replace(kStaging + "?prop=Name", "DMAcc")),
              ElementsAre(200, 200));
  EXPECT_EQ(valueOf(otherRootParent() + "/DMAcc/acc/" + otherIdLeaf()), "loose");
  EXPECT_THAT(
      codesOf(replace(account.serverId, kServerId) + add(heldBy("new"), "fresh") + replace(account.serverId, "free")),
      ElementsAre(200, 200, 200));
  EXPECT_EQ(valueOf(account.serverId), "free");
  EXPECT_EQ(valueOf(heldBy("new")), "fresh");
}

}  // namespace
}  // namespace tyko::test
