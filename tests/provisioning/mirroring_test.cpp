/*
 * Checks how an account in one device management layout, ./DMAcc for DM 1.2 or ./SyncML/DMAcc for
 * DM 1.1.2, is copied to a counterpart in the other. A test shapes the tree, powers on, then
 * mirrors either through a session with useMirroring set or by calling SESS_UpdateInactiveAccount
 * directly. It then compares the children and leaves of the other layout with what the copy should
 * have produced. The tree has to be prepared before powerOn, since that is the state the run
 * starts from. The last test needs no device and checks only the spelling of authentication types.
 */
#include "provisioning_fixture.h"
#include "sess_auth.h"
#include "sess_layout.h"
#include "sess_mirror.h"

namespace tyko::test {
namespace {

using namespace std::string_literals;

class MirroringTest : public ProvisioningTest {
 protected:
  // Starts each test without a DM 1.1.2 account, so whatever appears below ./SyncML was put there
  // by the test or by mirroring.
  MirroringTest() { tree.remove("./SyncML"); }

  // Adds just a server id and an address, with no name or credentials. The node name and the
  // server id are separate arguments because a counterpart can be named after either.
  void addDm12Account(const std::string& inName, const std::string& inServerId) {
    tree.leaf("./DMAcc/" + inName + "/ServerID", inServerId)
        .leaf("./DMAcc/" + inName + "/AppAddr/a/Addr", "http://" + inName);
  }
};

TEST_F(MirroringTest, KeepsOneDm112Counterpart) {
  powerOn({useMirroring});
  ASSERT_EQ(runSession(), TYKO_ERR_OK);
  // The first session creates the counterpart and this one changes the secret in the original. The
  // update has to reach the existing copy, which the single child "acc" and the ClientPW "changed"
  // show after the restart.
  ASSERT_EQ(runSession({{dm::replace("./DMAcc/acc/AppAuth/client/AAuthSecret", "changed")}}), TYKO_ERR_OK);
  restart();
  EXPECT_EQ(childrenOf("./SyncML/DMAcc"), "acc");
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/acc"), (Leaves{
                                                   {"ServerId", kServerId},
                                                   {"Name", "account name"},
                                                   {"UserName", kClientName},
                                                   {"Addr", kServerUrl},
                                                   {"AddrType", "1"},
                                                   {"PortNbr", "8080"},
                                                   {"AuthPref", "syncml:auth-basic"},
                                                   {"ClientPW", "changed"},
                                                   {"ClientNonce", kClientNonce},
                                                   {"ServerPW", kServerSecret},
                                                   {"ServerNonce", kServerNonce},
                                               }));
  // With DM 1.1.2 in use, the mirrored values have to be good enough to carry a session.
  useDm112();
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
}

TEST_F(MirroringTest, KeepsOneDm12Counterpart) {
  // remove returns the tree, so the DM 1.1.2 account goes into a tree that has lost its DM 1.2
  // one. This is the reverse direction of the test above.
  addAccount(tree.remove("./DMAcc"), DmVersion::k112);
  powerOn({useMirroring, useDm112});
  ASSERT_EQ(runSession(), TYKO_ERR_OK);
  ASSERT_EQ(runSession({{dm::replace("./SyncML/DMAcc/acc/ClientPW", "changed")}}), TYKO_ERR_OK);
  restart();
  EXPECT_EQ(childrenOf("./DMAcc"), "acc");
  // The flat leaves spread over nested entries: the changed ClientPW arrives as
  // AppAuth/CLIENT/AAuthSecret, and ServerPW as AppAuth/APPSRV/AAuthSecret. The copy names its
  // entries CLIENT and APPSRV, whereas the fixture's own account calls them client and server.
  EXPECT_EQ(leavesBelow("./DMAcc/acc"), (Leaves{
                                            {"ServerID", kServerId},
                                            {"Name", kClientName},
                                            {"AppAddr/APPSRV/Addr", kServerUrl},
                                            {"AppAddr/APPSRV/AddrType", "URI"},
                                            {"AppAddr/APPSRV/Port/Port/PortNbr", "8080"},
                                            {"AppAuth/CLIENT/AAuthLevel", "CLCRED"},
                                            {"AppAuth/CLIENT/AAuthType", "BASIC"},
                                            {"AppAuth/CLIENT/AAuthName", kClientName},
                                            {"AppAuth/CLIENT/AAuthSecret", "changed"},
                                            {"AppAuth/CLIENT/AAuthData", kClientNonce},
                                            {"AppAuth/APPSRV/AAuthLevel", "SRVCRED"},
                                            {"AppAuth/APPSRV/AAuthType", "BASIC"},
                                            {"AppAuth/APPSRV/AAuthName", kServerId},
                                            {"AppAuth/APPSRV/AAuthSecret", kServerSecret},
                                            {"AppAuth/APPSRV/AAuthData", kServerNonce},
                                        }));
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
}

TEST_F(MirroringTest, MakesNoSecondCounterpartForAnAccountWithoutAPort) {
  tree.remove("./DMAcc/acc/AppAddr/main/Port");
  powerOn({useMirroring});
  // The first round makes the counterpart. The second has to recognise it although there is no
  // port to compare, or a second child would turn up beside "acc".
  for (int i = 0; i < 2; ++i) EXPECT_EQ(runSession(), TYKO_ERR_OK);
  EXPECT_EQ(childrenOf("./SyncML/DMAcc"), "acc");
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/acc")["ServerPW"], kServerSecret);
}

TEST_F(MirroringTest, KeepsNoNewCounterpartWhoseCopyStopsBeforeThePasswords) {
  // Without an address the copy fails partway. The node already begun has to go again, because an
  // account lacking its passwords would look like a usable one.
  tree.remove("./DMAcc/acc/AppAddr");
  powerOn();
  EXPECT_EQ(SESS_UpdateInactiveAccount("./DMAcc/acc"), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(childrenOf("./SyncML/DMAcc/acc"), "(missing)");

  addAccount(tree, DmVersion::k112);
  // The same rule in the other direction, where the missing UserName stops the copy.
  tree.remove("./DMAcc").remove("./SyncML/DMAcc/acc/UserName");
  powerOn({useMirroring, useDm112});
  runSession();
  EXPECT_EQ(SESS_UpdateInactiveAccount("./SyncML/DMAcc/acc"), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(childrenOf("./DMAcc/acc"), "(missing)");
}

TEST_F(MirroringTest, CopiesThePasswordOfAThirdEntry) {
  const std::string appAuth = "./DMAcc/acc/AppAuth/";
  // The server's entry must be found by its level SRVCRED, not by its name or place: "server" is
  // gone, and an entry of another level stands before "third".
  tree.remove(appAuth + "server").leaf(appAuth + "http/AAuthLevel", "HTTP");
  tree.leaf(appAuth + "third/AAuthLevel", "SRVCRED").leaf(appAuth + "third/AAuthSecret", kServerSecret);
  powerOn();
  EXPECT_EQ(SESS_UpdateInactiveAccount("./DMAcc/acc"), TYKO_ERR_OK);
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/acc")["ServerPW"], kServerSecret);
}

TEST_F(MirroringTest, LetsNoServerReadTheSecretsOrChangeTheIdOfANewCounterpart) {
  addAccount(tree.remove("./DMAcc"), DmVersion::k112);
  powerOn({useMirroring, useDm112});
  ASSERT_EQ(runSession(), TYKO_ERR_OK);
  // Four commands in one message give four status codes in the same order. Reading Name yields
  // 200, while reading the secret, reading the nonce and replacing the id yield 405. A refused
  // command does not fail the session itself.
  ASSERT_EQ(runSession({{dm::get("./DMAcc/acc/Name") + dm::get("./DMAcc/acc/AppAuth/CLIENT/AAuthSecret") +
                         dm::get("./DMAcc/acc/AppAuth/APPSRV/AAuthData") + dm::replace("./DMAcc/acc/ServerID", "x")}}),
            TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), ::testing::ElementsAre(200, 405, 405, 405));
}

// A server can make such leaves, by adding them under other names and renaming them.
TEST_F(MirroringTest, HidesTheSecretsThatItWritesIntoReadableLeaves) {
  // The DM 1.1.2 account exists beforehand, so mirroring updates its leaves instead of creating
  // them, and has to restrict access to them as well.
  addAccount(tree, DmVersion::k112);
  powerOn({useMirroring});
  ASSERT_EQ(runSession(), TYKO_ERR_OK);
  const std::string account = "./SyncML/DMAcc/acc/";
  // Addr is the control: its 200 shows that the account can be read and that the three 405 codes
  // concern the secrets alone.
  ASSERT_EQ(runSession({{dm::get(account + "Addr") + dm::get(account + "ClientPW") + dm::get(account + "ServerPW") +
                         dm::get(account + "ServerNonce")}}),
            TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), ::testing::ElementsAre(200, 405, 405, 405));
}

// A session may run on any account that the host names.
TEST_F(MirroringTest, MirrorsNoNodeBesideAnAccountOutsideTheRoots) {
  addAccount(tree, DmVersion::k112);
  // ./Beside names the same server as acc. Were it mirrored along with ./Elsewhere, its address
  // would overwrite ./SyncML/DMAcc/acc, and the comparison with the earlier leaves would show it.
  for (const auto& [node, serverId] : {std::pair{"./Beside", kServerId}, {"./Elsewhere", "newsrv"}}) {
    tree.leaf(node + "/ServerID"s, serverId).leaf(node + "/AppAddr/a/Addr"s, "http://"s + serverId);
  }
  tree.leaf("./Elsewhere/AppAuth/s/AAuthLevel", "SRVCRED").leaf("./Elsewhere/AppAuth/s/AAuthSecret", "secret");
  powerOn();
  const Leaves before = leavesBelow("./SyncML/DMAcc/acc");
  SESS_UpdateInactiveAccount("./Elsewhere");
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/acc"), before);
  // childrenOf joins names with slashes, so this means two children, Elsewhere and acc.
  EXPECT_EQ(childrenOf("./SyncML/DMAcc"), "Elsewhere/acc");
}

// The root's own leaves are no account's: the counterpart is made beside them.
TEST_F(MirroringTest, NeverTakesARootOfManyAccountsForTheCounterpart) {
  const char* const rootLeaves[] = {"ServerId", "Addr", "ClientPW"};
  // Gives the root the very server id that is being looked for, so a search that tested the root
  // itself would match it and overwrite these leaves.
  for (const char* leaf : rootLeaves) tree.leaf("./SyncML/DMAcc/"s + leaf, kServerId);
  powerOn();
  EXPECT_EQ(SESS_UpdateInactiveAccount("./DMAcc/acc"), TYKO_ERR_OK);
  Leaves root = leavesBelow("./SyncML/DMAcc");
  for (const char* leaf : rootLeaves) EXPECT_EQ(root[leaf], kServerId) << leaf;
  EXPECT_EQ(root["acc/ServerId"], kServerId);
  EXPECT_EQ(root["acc/ServerPW"], kServerSecret);
}

TEST_F(MirroringTest, NamesACounterpartAfterItsServerOnlyWhenThatIsSafe) {
  addDm12Account("slash", "acc/inner");
  addDm12Account("clash", "acc");
  addDm12Account("empty", "");
  addDm12Account("free", "http://server/id");
  // The s suffix keeps all three bytes; as a plain C string the id would end after "a".
  addDm12Account("nul", "a\0b"s);
  // Occupies three node names with nodes that are no counterparts, which leaves the server id as
  // the only other name for those accounts.
  for (const char* name : {"acc", "slash", "clash"}) tree.leaf("./SyncML/DMAcc/"s + name + "/Other", "1");
  powerOn();
  // One call handles the sibling accounts too, and reports an error although some were copied. acc
  // falls back to its server id "srv" and free keeps its own name. slash gets nothing because its
  // id contains a slash, and clash because "acc" is taken. empty and nul get nothing for their
  // ids, though their names are free.
  EXPECT_EQ(SESS_UpdateInactiveAccount("./DMAcc/acc"), TYKO_ERR_INVALID_INPUT);
  EXPECT_EQ(childrenOf("./SyncML/DMAcc"), "free/srv/acc/slash/clash");
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/acc"), (Leaves{{"Other", "1"}}));
}

TEST_F(MirroringTest, UpdatesASingleAccountButCreatesNone) {
  // The account sits at the root itself, with no name node between. Mirroring may fill an existing
  // root of the other layout but must not create one.
  tree.remove("./DMAcc").leaf("./DMAcc/ServerID", kServerId).leaf("./DMAcc/Name", "new name");
  powerOn({useSingleAccount});
  EXPECT_EQ(SESS_UpdateInactiveAccount("./DMAcc"), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(childrenOf("./SyncML"), "(missing)");

  tree.leaf("./SyncML/DMAcc/ServerId", kServerId).leaf("./SyncML/DMAcc/Name", "old name");
  powerOn({useSingleAccount});
  SESS_UpdateInactiveAccount("./DMAcc");
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc")["Name"], "new name");
}

TEST_F(MirroringTest, MakesAWholeCounterpartOrNoneWhenMemoryIsShort) {
  powerOn();
  const std::string before = describeTree();
  ASSERT_EQ(SESS_UpdateInactiveAccount("./DMAcc/acc"), TYKO_ERR_OK);
  const std::string after = describeTree();

  // Goes back to the starting tree, because the run without faults has already made the
  // counterpart.
  powerOn();
  forEachFault(allocationFaults(), [&] {
    const TYKO_Error result = SESS_UpdateInactiveAccount("./DMAcc/acc");
    // Only two trees are acceptable, and the result code must tell which one is there. A
    // half-written counterpart would match neither.
    EXPECT_EQ(describeTree(), result == TYKO_ERR_OK ? after : before);
  });
}

TEST(AuthTypeSpellingTest, ConvertsBetweenTheLayouts) {
  // Each row holds the input, its DM 1.1.2 spelling and its DM 1.2 spelling. "Digest" and "DIGEST"
  // differ only in case, yet give HMAC and DIGEST in the last column.
  const char* const cases[][3] = {
      {"auth-NONE", "syncml:auth-none", "BASIC"},
      {"NONE", "syncml:auth-none", "HMAC"},
      {"BASIC", "syncml:auth-basic", "BASIC"},
      {"Digest", "syncml:auth-md5", "HMAC"},
      {"DIGEST", "syncml:auth-md5", "DIGEST"},
      {"SyncML:auth-MD5", "syncml:auth-md5", "DIGEST"},
      {"", "syncml:auth-MAC", "HMAC"},
  };
  for (const auto& [text, dm112, dm12] : cases) {
    // Compares the characters; EXPECT_EQ would compare the two pointers.
    EXPECT_STREQ(SESS_convertAuthString(text, SESS_Layout::kDm112), dm112) << text;
    EXPECT_STREQ(SESS_convertAuthString(text, SESS_Layout::kDm12), dm12) << text;
  }
}

}  // namespace
}  // namespace tyko::test
