/*
 * Checks who may do what in the tree: the access types a node has, the ACL that applies to it, and
 * the upkeep of ACLs when nodes are added or accounts deleted. RightsTest runs commands as
 * servers, as the application and as a local program, and compares error codes. PruningTest starts
 * from accounts in both layouts, ends an account or its server id in many ways, and reads the ACLs
 * afterwards. Several tables there run as one sequence on the same tree, so their rows cannot be
 * reordered.
 */
#include "tree_fixture.h"

namespace tyko::test {
namespace {

using namespace std::string_literals;

constexpr TYKO_Error kOk = TYKO_ERR_OK;
constexpr TYKO_Error kDenied = TYKO_ERR_ACL_DENIED;
constexpr TYKO_Error kNotAllowed = TYKO_ERR_NOT_ALLOWED;

class RightsTest : public TreeTest {
 protected:
  // This helper and those below take a caller and a path and return the error, so that the table
  // in the first test can hold them as plain function pointers. TMAN_validateAdd and
  // TMAN_deleteNode have that shape already.
  static TYKO_Error get(const char* inWho, const char* inPath) {
    ByteBuffer bytes;
    return TMAN_readValue(inWho, inPath, bytes);
  }
  static TYKO_Error getAcl(const char* inWho, const char* inPath) {
    char text[100];
    uint32_t length = 0;
    return TMAN_getProperty(inWho, inPath, "ACL", text, sizeof(text), &length);
  }
  static TYKO_Error put(const char* inWho, const char* inPath) { return replace(inWho, inPath, "new"); }
  static TYKO_Error putOnly(const char* inWho, const char* inPath) { return TMAN_setValueOnly(inWho, inPath, "n", 1); }
  static TYKO_Error putLarge(const char* inWho, const char* inPath) {
    return TMAN_loReplaceStart(inWho, inPath, nullptr, "chr", 9);
  }
  static TYKO_Error putAcl(const char* inWho, const char* inPath) { return setProperty(inWho, inPath, "ACL", "Get=x"); }
  static TYKO_Error add(const char* inWho, const char* inPath) {
    return TMAN_addNode(inWho, inPath, nullptr, "chr", "1", 1, true);
  }
  static TYKO_Error addLarge(const char* inWho, const char* inPath) {
    return TMAN_loAddStart(inWho, inPath, nullptr, "chr", 9);
  }
  // The handler is registered first, so that a refusal comes from the rights and not from a
  // missing handler.
  static TYKO_Error exec(const char* inWho, const char* inPath) {
    TYKO_Tree_registerExecute(inPath, onExec, nullptr);
    return TMAN_execNode(inWho, inPath, nullptr, 0, nullptr);
  }
  // The target ./copy lies under the root, where everybody may add, which leaves Get on the source
  // to decide. copyOnto() turns this round: everybody may read ./open, so the target decides.
  static TYKO_Error copyFrom(const char* inWho, const char* inPath) { return TMAN_copyLeaf(inWho, "./copy", inPath); }
  static TYKO_Error copyOnto(const char* inWho, const char* inPath) { return TMAN_copyLeaf(inWho, inPath, "./open"); }
};

TEST_F(RightsTest, EachCommandNeedsItsAccessTypeAndTheNearestAcl) {
  // Nodes without an ACL of their own fall back on this one: anybody adds and gets, srv1 alone
  // replaces, nobody deletes or executes.
  TYKO_Tree_replaceACL(".", "Add=*&Get=*&Replace=srv1");
  addLeaf("./open", "1");
  addNode("./One", "Add=srv1&Get=srv1&Replace=srv1&Delete=srv1&Exec=srv1");
  addLeaf("./One/Deep/leaf");
  addNode("./Two");
  // Near misses surround the real grants: "Gets" is not Get, srv and srv11 are not srv1 or srv2,
  // and "*1" is not a star. Only the fourth entry gives srv2 its Get, so a search that stopped at
  // the first Get would miss it.
  storeAcl("./Two", "Gets=srv1&Get=srv&Get=srv11+*1&Get=x+srv2&Replace=srv2+x");
  addLeaf("./Two/leaf");
  addLeaf("./Two/own");
  // This leaf's ACL says nothing of Get, and it does not fall back on ./Two for that, so neither
  // server may read it.
  TYKO_Tree_replaceACL("./Two/own", "Replace=srv1");
  addLeaf("./DMAcc/a/ServerID", "srv1");
  addLeaf("./DMAcc/a/AppAuth/1/AAuthSecret", "secret");
  const std::string tree = dump();

  // Where both columns say kNotAllowed, the node's access types refuse before any ACL could grant.
  // The ACL rows show whose Replace counts: for the leaf ./Two/own it is the parent's, so srv1 is
  // denied in spite of "Replace=srv1" on the leaf. For the interior ./Two it is the parent's or
  // its own, so srv1 passes through the root and srv2 through ./Two.
  const struct {
    const char* name;
    TYKO_Error (*command)(const char*, const char*);
    const char* path;
    TYKO_Error forFirst, forSecond;
  } cases[] = {
      {"get from the root's ACL", get, "./open", kOk, kOk},
      {"get, inherited", get, "./One/Deep/leaf", kOk, kDenied},
      {"get a property", getAcl, "./One/Deep/leaf", kOk, kDenied},
      {"ids and commands match whole", get, "./Two/leaf", kDenied, kOk},
      {"an own ACL hides the parent's", get, "./Two/own", kDenied, kDenied},
      {"replace", put, "./Two/leaf", kDenied, kOk},
      {"replace by an own ACL", put, "./Two/own", kOk, kDenied},
      {"replace the value only", putOnly, "./Two/leaf", kDenied, kOk},
      {"replace in chunks", putLarge, "./Two/leaf", kDenied, kOk},
      {"a leaf's ACL is its parent's affair", putAcl, "./Two/own", kDenied, kOk},
      {"an interior node's is its own too", putAcl, "./Two", kOk, kOk},
      {"and nobody else's", putAcl, "./One", kOk, kDenied},
      {"add", add, "./One/New/leaf", kOk, kDenied},
      {"add in chunks", addLarge, "./One/New/leaf", kOk, kDenied},
      {"validate an add", TMAN_validateAdd, "./One/New/leaf", kOk, kDenied},
      {"add into an account", add, "./DMAcc/a/x", kNotAllowed, kNotAllowed},
      {"delete", TMAN_deleteNode, "./One/Deep", kOk, kDenied},
      {"exec", exec, "./One/Deep/leaf", kOk, kDenied},
      {"exec without the access type", exec, "./DMAcc/a/ServerID", kNotAllowed, kNotAllowed},
      {"copy needs Get", copyFrom, "./One/Deep/leaf", kOk, kDenied},
      {"copy needs Replace", copyOnto, "./Two/leaf", kDenied, kOk},
      {"copy needs Add", copyOnto, "./One/new", kOk, kDenied},
      {"replace a server id", put, "./DMAcc/a/ServerID", kNotAllowed, kNotAllowed},
      {"copy onto a server id", copyOnto, "./DMAcc/a/ServerID", kNotAllowed, kNotAllowed},
      {"replace a secret", put, "./DMAcc/a/AppAuth/1/AAuthSecret", kOk, kDenied},
      {"get a secret", get, "./DMAcc/a/AppAuth/1/AAuthSecret", kNotAllowed, kNotAllowed},
      {"copy a secret", copyFrom, "./DMAcc/a/AppAuth/1/AAuthSecret", kNotAllowed, kNotAllowed},
  };
  for (const auto& c : cases) {
    // The application is expected to succeed in each row, also where the access types stop both
    // servers.
    for (const auto& [who, expected] :
         {std::pair{"srv1", c.forFirst}, {"srv2", c.forSecond}, {TMAN_APPLICATION, kOk}}) {
      // A command that succeeds changes the tree, so each one starts from the same stored text.
      ASSERT_EQ(load(tree), kOk);
      EXPECT_EQ(c.command(who, c.path), expected) << c.name << " for '" << who << "'";
      EXPECT_TRUE(expected == kOk || dump() == tree) << c.name;
    }
  }
}

TEST_F(RightsTest, WithoutAnyAclNoServerMayDoAnything) {
  // The loaded root carries no ACL, and with nothing to inherit a server is denied even Get.
  load("<huxtree><version>1.02</version>" + interiorNode(".") + "</huxtree>");
  EXPECT_EQ(get("srv", "."), kDenied);
  EXPECT_EQ(add("srv", "./x"), kDenied);
}

TEST_F(RightsTest, AProgramIsKnownByItsNameAtLocalhost) {
  addNode("./A", "Get=HUX.localhost");
  // ./A has no children and thus an empty value, so a null buffer of size 0 is enough.
  const auto getAs = [](const std::string& inProgram) {
    uint32_t length = 0;
    return TMAN_HUX_getValue(inProgram.c_str(), "./A", nullptr, 0, &length);
  };
  EXPECT_EQ(getAs("HUX"), kOk);
  // ".localhost" adds 10 characters: 246 + 10 makes 256, which is accepted as an id and then
  // denied by the ACL, while 247 + 10 makes 257, which is too long.
  EXPECT_EQ(getAs(std::string(246, 'p')), kDenied);
  EXPECT_EQ(getAs(std::string(247, 'p')), TYKO_ERR_NAME_TOO_LONG);
}

TEST_F(RightsTest, AServerThatCannotReplaceTheParentOwnsItsNewInteriorNode) {
  TYKO_Tree_replaceACL(".", "Add=*&Get=*&Replace=admin");
  TYKO_Tree_registerAclNotify(onAcl);
  EXPECT_EQ(add("srv1", "./Vendor/Sub/leaf"), kOk);
  EXPECT_EQ(add("admin", "./Admin/leaf"), kOk);
  EXPECT_EQ(add(TMAN_APPLICATION, "./App/leaf"), kOk);
  // Only the topmost new node, ./Vendor, gets an ACL; Sub and the leaf inherit it. admin may
  // replace the root and the application needs no right, so their nodes get none.
  EXPECT_EQ(calls, Lines{"acl ./Vendor Add=srv1&Delete=srv1&Replace=srv1"});
  // The new ACL grants no Get, and it hides the root's "Get=*" even from the server that made the
  // node.
  EXPECT_EQ(get("srv1", "./Vendor/Sub/leaf"), kDenied);
}

// Such an id may come from a stored tree. Written into the new node's ACL it would name others: "a+b" servers a and b,
// "x&Delete=*" and "*" everybody.
TEST_F(RightsTest, AServerWhoseIdReadsAsOthersGivesThemNoNode) {
  TYKO_Tree_replaceACL(".", "Add=*&Get=*&Replace=admin");
  TYKO_Tree_registerAclNotify(onAcl);
  const std::pair<const char*, const char*> cases[] = {{"a+b", "a"}, {"x&Delete=*", "y"}, {"*", "y"}};
  for (const auto& [creator, other] : cases) {
    SCOPED_TRACE(creator);
    EXPECT_EQ(add(creator, "./Made/leaf"), kOk);
    // Without an ACL the node falls under the root's, which gives Delete to no server. The creator
    // keeps no hold on it, and the other id gains none.
    EXPECT_EQ(property("./Made", "ACL"), "");
    EXPECT_EQ(TMAN_deleteNode(other, "./Made"), kDenied);
    EXPECT_EQ(TMAN_deleteNode(TMAN_APPLICATION, "./Made"), kOk);
  }
  EXPECT_EQ(calls, Lines{});
}

TEST_F(RightsTest, NewNodesGetTheAccessTypesOfTheirPath) {
  // The rows share one tree, so each path must be new, while ancestors made by earlier rows are
  // reused. Near misses get the ordinary types: ./DMAccX is not ./DMAcc, and a leaf directly below
  // ./DMAcc is in no account. A secret directly under Auth, without the level between, gets 0x30
  // and not 0x20. A path without "./" follows the same rules.
  const struct {
    int32_t version;
    const char* path;
    bool isLeaf;
    TREE_NodeFlags expected;
  } cases[] = {
      {2, "./Other/x", false, 0x3F},
      {2, "./Other/y", true, 0x3E},
      {2, "./DMAccX/a/ServerID", true, 0x3E},
      {2, "./DMAcc/leaf", true, 0x3E},
      {2, "./DMAcc/a/AppAuth", false, 0x34},
      {2, "DMAcc/a/ServerID", true, 0x10},
      {2, "./DMAcc/a/AAuthPref", true, 0x30},
      {2, "./DMAcc/a/AppAuth/1/AAuthData", true, 0x20},
      {1, "./DMAcc/b", false, 0x34},
      {1, "./DMAcc/b/Name", true, 0x3E},
      {1, "./DMAcc/b/ServerID", true, 0x10},
      {1, "./DMAcc/b/AppAuth/1/AAuthSecret", true, 0x20},
      {2, "./SyncML/DMAcc/a", false, 0x34},
      {2, "./SyncML/DMAcc/a/ServerId", true, 0x10},
      {2, "./SyncML/DMAcc/a/ServerID", true, 0x10},
      {2, "./SyncML/DMAcc/a/ServerPW", true, 0x20},
      {2, "./SyncML/DMAcc/a/ServerNonce", true, 0x20},
      {2, "./SyncML/DMAcc/a/ClientPW", true, 0x20},
      {2, "./SyncML/DMAcc/a/AuthPref", true, 0x20},
      {2, "./SyncML/DMAcc/a/AppAuth/1/AAuthPref", true, 0x20},
      {2, "./SyncML/DMAcc/a/a/b", true, 0x30},
      {2, "./SyncML/Con/c", false, 0x34},
      {2, "./SyncML/Con/c/NAP", false, 0x30},
      {2, "./SyncML/Con/c/NAP/Auth/1/Secret", true, 0x20},
      {2, "./SyncML/Con/c/PX/Auth/1/Secret", true, 0x20},
      {2, "./SyncML/Con/c/PX/Auth/Secret", true, 0x30},
  };
  for (const auto& c : cases) {
    TYKO_Config_setDMVersion(c.version);
    ASSERT_EQ(TMAN_addNode(TMAN_APPLICATION, c.path, nullptr, nullptr, nullptr, 0, c.isLeaf), kOk) << c.path;
    // The mask leaves out flags that are no access types, such as the one that marks a leaf.
    EXPECT_EQ(TREE_findNode(c.path)->flags & TREE_ACCESS_TYPES, c.expected) << c.path;
  }
}

TEST_F(RightsTest, TheRootKeepsAddForEverybody) {
  const std::string before = property(".", "ACL");
  // The root's ACL must hold a whole Add entry with a whole "*" in it. These have none, or only
  // seem to: one has it after a null character, others have it run together with other letters or
  // as the value of Get.
  for (const std::string& acl :
       {""s, "Get=*"s, "Get=srv"s, "Add=srv"s, "Get=*\0Add=*"s, "Get=Add=*"s, "XAdd=*"s, "Add=*x"s, "Add=x*"s}) {
    EXPECT_EQ(setProperty(TMAN_APPLICATION, ".", "ACL", acl), kNotAllowed) << acl;
    EXPECT_EQ(property(".", "ACL"), before) << acl;
  }
  // The star may stand in a list with other ids, and the entry in any place.
  for (const char* acl : {"Add=srv+*&Replace=*", "Replace=*&Add=*"}) {
    EXPECT_EQ(setProperty(TMAN_APPLICATION, ".", "ACL", acl), kOk) << acl;
  }
  EXPECT_EQ(setProperty("srv", ".", "ACL", "Get=*&Add=*"), kOk);
  // The same server succeeded a line above through "Replace=*". The ACL it then set has no Replace
  // entry, so it can no longer change the root's ACL.
  EXPECT_EQ(setProperty("srv", ".", "ACL", "Add=*"), kDenied);
}

// An id made of ACL syntax would stand for the servers that an entry lists, though it was given to neither.
TEST_F(RightsTest, AnIdThatReadsAsSeveralIdsIsNone) {
  // The entry names a and b. The id "a+b" is spelled just like the list, so comparing it as text
  // with the whole entry would wrongly match.
  addNode("./Shared", "Get=a+b&Replace=a+b");
  addLeaf("./Shared/leaf", "1");
  const std::pair<const char*, TYKO_Error> cases[] = {
      {"a", kOk},
      {"b", kOk},
      {"a+b", kDenied},
      {"b+a", kDenied},
  };
  for (const auto& [who, expected] : cases) {
    EXPECT_EQ(put(who, "./Shared/leaf"), expected) << who;
    EXPECT_EQ(get(who, "./Shared/leaf"), expected) << who;
  }
}

class PruningTest : public TreeTest {
 protected:
  PruningTest() {
    // srv1 is the only one with Get on the root and shares Replace with srv2, so releasing srv1
    // shows both an entry that empties and one that shrinks.
    TYKO_Tree_replaceACL(".", "Add=*&Get=srv1&Replace=srv1+srv2");
    addLeaf("./DMAcc/a/ServerID", "srv1");
    // This leaf has the right name but lies one level too deep to be the id of an account.
    addLeaf("./DMAcc/a/AppAddr/ServerID", "srv1");
    addLeaf("./SyncML/DMAcc/a/ServerId", "srv2");
  }
};

TEST_F(PruningTest, DeletingAnAccountTakesItsServerOutOfEveryAcl) {
  // An entry that loses its last id is dropped, unless no entry would be left: then the first
  // command stays with nobody behind it, as in "Get=". An empty ACL would mean inheriting from the
  // parent, which could open the node. Repeated ids all go. "./similar" holds only longer or
  // shorter ids and keeps its text, even the trailing "&".
  const struct {
    const char* path;
    const char* before;
    const char* after;
  } cases[] = {
      {"./first", "Get=srv1&Replace=srv1+srv2", "Replace=srv2"},
      {"./last", "Exec=srv0+srv1&Get=srv1", "Exec=srv0"},
      {"./middle", "Get=a+srv1+srv1+b&Add=srv1&Exec=*", "Get=a+b&Exec=*"},
      {"./similar", "Get=srv11+xsrv1+srv&", "Get=srv11+xsrv1+srv&"},
      {"./only", "Get=srv1", "Get="},
      {"./all", "Replace=srv1&Get=srv1+srv1", "Replace="},
  };
  for (const auto& c : cases) {
    addNode(c.path);
    storeAcl(c.path, c.before);
  }
  // Registered after the setup, so the log holds only what the Delete causes.
  TYKO_Tree_registerAclNotify(onAcl);
  TYKO_Tree_registerDelete("./DMAcc/a", onDelete, nullptr);

  EXPECT_EQ(TYKO_Tree_deleteNode("DMAcc/a"), kOk);
  for (const auto& c : cases) EXPECT_EQ(property(c.path, "ACL"), c.after) << c.path;
  // The root comes first, then its children from the newest to the oldest, and the account's own
  // Delete handler last. On the root an emptied entry is given to everybody, so "Get=srv1" becomes
  // "Get=*". "./similar" is not changed and not reported.
  EXPECT_EQ(calls, (Lines{"acl . Add=*&Get=*&Replace=srv2",
                          "acl ./all Replace=", "acl ./only Get=", "acl ./middle Get=a+b&Exec=*",
                          "acl ./last Exec=srv0", "acl ./first Replace=srv2", "delete ./DMAcc/a"}));
}

// Whatever right a server had on a node before another server's id goes, it has after, and the id itself has no more
// than a server that never had an account.
TEST_F(PruningTest, ReleasingAnIdOpensNoNodeToOthers) {
  // The root is open to everybody here, so a node that lost its ACL altogether would at once show
  // up with all rights.
  TYKO_Tree_replaceACL(".", "Add=*&Delete=*&Exec=*&Get=*&Replace=*");
  const std::pair<const char*, const char*> nodes[] = {
      {"./Owned", "Get=srv1"},
      {"./Owned/below", ""},
      {"./Shared", "Get=srv1+srv2&Replace=srv1"},
      {"./Open", "Get=*&Replace=srv1"},
      {"./Every", "Add=srv1&Delete=srv1&Exec=srv1&Get=srv1&Replace=srv1"},
  };
  for (const auto& [path, acl] : nodes) {
    addNode(path);
    // ./Owned/below keeps no ACL of its own and so depends on ./Owned.
    if (*acl != '\0') storeAcl(path, acl);
  }
  // Gives one group of five marks per node, "+" where the ACL check passes, so that a single
  // comparison covers all nodes and commands.
  const auto rightsOf = [&](const char* inWho) {
    std::string rights;
    for (const auto& [path, acl] : nodes) {
      for (const TREE_NodeFlags command :
           {TREE_FLAG_ADD, TREE_FLAG_DELETE, TREE_FLAG_EXEC, TREE_FLAG_GET, TREE_FLAG_REPLACE}) {
        rights += TMAN_checkAcl(TREE_findNode(path), command, TMAN_CHECK_ACL_ONLY, inWho) == kOk ? '+' : '-';
      }
      rights += ' ';
    }
    return rights;
  };
  // Add, Delete, Exec, Get and Replace on each node, in the order above.
  const std::string shared = "----- ----- ---+- ---+- ----- ";
  // srv9 is named nowhere and gets only what "Get=*" on ./Open gives. srv2 has that and Get on
  // ./Shared.
  const std::string others = "----- ----- ----- ---+- ----- ";
  ASSERT_EQ(rightsOf("srv2"), shared);
  ASSERT_EQ(rightsOf("srv9"), others);

  EXPECT_EQ(TYKO_Tree_deleteNode("./DMAcc/a"), kOk);
  EXPECT_EQ(rightsOf("srv2"), shared);
  EXPECT_EQ(rightsOf("srv9"), others);
  EXPECT_EQ(rightsOf("srv1"), others);
  // The closed ACL is stored, and read back, as it stands.
  EXPECT_EQ(property("./Owned", "ACL"), "Get=");
  // All five entries named srv1 alone, and the first of them remains as the closed one.
  EXPECT_EQ(property("./Every", "ACL"), "Add=");
  ASSERT_EQ(load(dump()), kOk);
  EXPECT_EQ(property("./Owned", "ACL"), "Get=");
  EXPECT_EQ(rightsOf("srv9"), others);
}

// An account whose leaf stops holding its id, whichever way, releases the id as the account's Delete does, unless
// another account still holds it. A leaf that keeps its id, or that is no account's, releases nothing.
TEST_F(PruningTest, AnIdGoesHoweverItsLeafStopsHoldingIt) {
  // Serves as the source of the copy and stands outside any account, so its srv3 is never held or
  // released.
  addLeaf("./Other", "srv3");
  addNode("./Watch");
  storeAcl("./Watch", "Get=srv1+srv2");
  const std::string before = dump();
  // ./Watch names both ids: srv1 is held by ./DMAcc/a and srv2 by the account under ./SyncML. What
  // is left of its ACL therefore tells which id went. Renaming the leaf or the layout's root ends
  // the account, while renaming the account itself only moves it.
  const struct {
    const char* name;
    std::function<TYKO_Error()> change;
    const char* left;
  } cases[] = {
      {"leaf deleted", [] { return TYKO_Tree_deleteNode("./DMAcc/a/ServerID"); }, "Get=srv2"},
      {"value replaced", [] { return TYKO_Tree_replaceStringValue("./DMAcc/a/ServerID", "srv3"); }, "Get=srv2"},
      {"value set alone", [] { return TMAN_setValueOnly(TMAN_APPLICATION, "./DMAcc/a/ServerID", "x", 1); }, "Get=srv2"},
      {"copied over", [] { return TMAN_copyLeaf(TMAN_APPLICATION, "./DMAcc/a/ServerID", "./Other"); }, "Get=srv2"},
      {"leaf renamed", [] { return TYKO_Tree_replaceProperty("./DMAcc/a/ServerID", "Name", "Id", 2); }, "Get=srv2"},
      {"root renamed", [] { return TYKO_Tree_replaceProperty("./DMAcc", "Name", "Old", 3); }, "Get=srv2"},
      {"other layout's leaf deleted", [] { return TYKO_Tree_deleteNode("./SyncML/DMAcc/a/ServerId"); }, "Get=srv1"},
      {"other layout's value replaced", [] { return TYKO_Tree_replaceStringValue("./SyncML/DMAcc/a/ServerId", "x"); },
       "Get=srv1"},
      {"same value", [] { return TYKO_Tree_replaceStringValue("./DMAcc/a/ServerID", "srv1"); }, "Get=srv1+srv2"},
      {"account renamed", [] { return TYKO_Tree_replaceProperty("./DMAcc/a", "Name", "b", 1); }, "Get=srv1+srv2"},
      {"no account's leaf", [] { return TYKO_Tree_replaceStringValue("./DMAcc/a/AppAddr/ServerID", "x"); },
       "Get=srv1+srv2"},
      {"id held elsewhere",
       [] {
         // The second account is added inside the change, since the tree is loaded anew before
         // each row and the others must not have it.
         addLeaf("./DMAcc/b/ServerID", "srv1");
         return TYKO_Tree_deleteNode("./DMAcc/a/ServerID");
       },
       "Get=srv1+srv2"},
  };
  for (const auto& c : cases) {
    // The rows are independent of one another only through this reload.
    ASSERT_EQ(load(before), kOk);
    EXPECT_EQ(c.change(), kOk) << c.name;
    EXPECT_EQ(property("./Watch", "ACL"), c.left) << c.name;
  }
}

// A change that would release an id is refused where the pruning would fail, and a change that fails releases nothing.
TEST_F(PruningTest, AChangeThatReleasesAnIdIsWholeOrNothing) {
  addNode("./Broken");
  // An entry without "=" cannot be pruned, so the release has to fail, and the value and the name
  // must then stay as they were.
  storeAcl("./Broken", "Get=srv1&broken");
  std::string before = dump();
  EXPECT_EQ(TYKO_Tree_replaceStringValue("./DMAcc/a/ServerID", "x"), TYKO_ERR_UNSPECIFIED);
  EXPECT_EQ(TYKO_Tree_replaceProperty("./DMAcc/a/ServerID", "Name", "Id", 2), TYKO_ERR_UNSPECIFIED);
  EXPECT_EQ(dump(), before);

  // With a proper ACL the pruning could succeed, so now it is the write handler that stops the
  // change.
  storeAcl("./Broken", "Get=srv1");
  constexpr TYKO_Error kRefusedByHost = TYKO_ERR_STORAGE_OPEN_FAILED;
  const auto refuse = [](void*, uint32_t, const void*, uint32_t, uint32_t) { return kRefusedByHost; };
  // The leaf becomes external, so its id comes from the read handler from here on. It has to
  // answer srv1, or there would be no id to release.
  externalValue = "srv1";
  ASSERT_EQ(TYKO_Tree_registerExternalStorage("./DMAcc/a/ServerID", onRead, refuse, nullptr), kOk);
  before = dump();
  EXPECT_EQ(TYKO_Tree_replaceStringValue("./DMAcc/a/ServerID", "x"), kRefusedByHost);
  EXPECT_EQ(dump(), before);
  ASSERT_EQ(TYKO_Tree_registerExternalStorage("./DMAcc/a/ServerID", onRead, onWrite, nullptr), kOk);
  EXPECT_EQ(TYKO_Tree_replaceStringValue("./DMAcc/a/ServerID", "x"), kOk);
  // The write is accepted this time, and ./Broken loses its only id. This shows that the refusal
  // before was what had kept the ACL.
  EXPECT_EQ(property("./Broken", "ACL"), "Get=");
}

// A server id leaf that no handler reads holds no id: it keeps none in the ACLs, releases none, and stops no change.
TEST_F(PruningTest, AServerIdLeafWithoutAReadHandlerHoldsNoId) {
  addLeaf("./DMAcc/b/ServerID", "srv1");
  ASSERT_EQ(TYKO_Tree_registerExternalStorage("./DMAcc/b/ServerID", nullptr, onWrite, nullptr), kOk);
  addNode("./Watch");
  storeAcl("./Watch", "Get=srv1+srv2");
  // srv2 is released although the search for other holders meets a leaf it cannot read.
  EXPECT_EQ(TYKO_Tree_replaceStringValue("./SyncML/DMAcc/a/ServerId", "x"), kOk);
  // srv1 goes as well. The leaf in ./DMAcc/b was given that id before, but without a read handler
  // it does not count as a holder.
  EXPECT_EQ(TYKO_Tree_deleteNode("./DMAcc/a"), kOk);
  EXPECT_EQ(TYKO_Tree_deleteNode("./DMAcc/b"), kOk);
  EXPECT_EQ(property("./Watch", "ACL"), "Get=");
}

TEST_F(PruningTest, AnIdThatNamesNoOneServerPrunesNothing) {
  addLeaf("./DMAcc/nameless/ServerID", "");
  addLeaf("./DMAcc/star/ServerID", "*");
  // It names neither srv1 nor srv2, and the root would hand their Replace to everybody.
  addLeaf("./DMAcc/joined/ServerID", "srv1+srv2");
  addNode("./A");
  // Both entries invite a wrong match: the empty id with the empty "Exec=", and the id "*" with
  // "Get=*".
  storeAcl("./A", "Get=*&Exec=");
  TYKO_Tree_registerAclNotify(onAcl);
  // The first path holds a server id leaf, but it is not the account's own. The others are
  // accounts whose ids stand for no single server.
  for (const char* path : {"./DMAcc/a/AppAddr", "./DMAcc/nameless", "./DMAcc/star", "./DMAcc/joined"}) {
    EXPECT_EQ(TYKO_Tree_deleteNode(path), kOk);
  }
  EXPECT_EQ(calls, Lines{});
}

// An account is a child of either layout's root that has its own server id leaf, whatever the DM version in force; a
// Delete of a node that holds accounts takes all their ids.
TEST_F(PruningTest, AnySubtreeThatHoldsAccountsTakesTheirIds) {
  // srv3 and srv5 are ids of accounts. srv4 and srv6 lie too deep below theirs, and srv7 is not
  // under an account root, so these three stay to the end.
  addLeaf("./DMAcc/b/ServerID", "srv3");
  addLeaf("./DMAcc/b/AppAddr/x/ServerID", "srv4");
  addLeaf("./SyncML/DMAcc/b/ServerId", "srv5");
  addLeaf("./SyncML/DMAcc/b/Ext/ServerId", "srv6");
  addLeaf("./SyncML/Other/ServerId", "srv7");
  addNode("./Watch");
  storeAcl("./Watch", "Get=srv1+srv2+srv3+srv4+srv5+srv6+srv7");
  // The steps follow one another on the same tree. Deleting ./SyncML takes srv2 and srv5 at once,
  // and ./DMAcc then takes srv1; srv3 had gone with ./DMAcc/b.
  const struct {
    int version;
    const char* path;
    const char* left;
  } steps[] = {
      {TYKO_DM_VERSION_12, "./DMAcc/b/AppAddr", "Get=srv1+srv2+srv3+srv4+srv5+srv6+srv7"},
      {TYKO_DM_VERSION_112, "./DMAcc/b", "Get=srv1+srv2+srv4+srv5+srv6+srv7"},
      {TYKO_DM_VERSION_12, "./SyncML", "Get=srv1+srv4+srv6+srv7"},
      {TYKO_DM_VERSION_112, "./DMAcc", "Get=srv4+srv6+srv7"},
  };
  for (const auto& step : steps) {
    TYKO_Config_setDMVersion(step.version);
    EXPECT_EQ(TYKO_Tree_deleteNode(step.path), kOk) << step.path;
    EXPECT_EQ(property("./Watch", "ACL"), step.left) << step.path;
  }
}

// An id goes out of the ACLs only with the last account that holds it, in either layout: an inactive account's mirror
// of the other layout, or a second account of the same server, keeps its rights in place.
TEST_F(PruningTest, AnIdStaysWhileAnotherAccountHoldsIt) {
  // With the accounts of the constructor, srv1 and srv2 now each have a holder in both layouts,
  // while srv3 and srv4 have two in the same one.
  addLeaf("./SyncML/DMAcc/m/ServerId", "srv1");
  addLeaf("./DMAcc/m/ServerID", "srv2");
  addLeaf("./DMAcc/b/ServerID", "srv3");
  addLeaf("./DMAcc/c/ServerID", "srv3");
  addLeaf("./DMAcc/d/ServerID", "srv4");
  addLeaf("./DMAcc/e/ServerID", "srv4");
  addNode("./Watch");
  storeAcl("./Watch", "Get=srv1+srv2+srv3+srv4");
  // The first three steps each remove one of two holders, so nothing changes. Deleting ./DMAcc
  // then removes the last holder of srv1 and srv4 and both holders of srv3 together: accounts that
  // go in the same Delete do not keep an id for one another. srv2 lives on under ./SyncML until
  // the last step.
  const struct {
    int version;
    const char* path;
    const char* left;
  } steps[] = {
      {TYKO_DM_VERSION_12, "./SyncML/DMAcc/m", "Get=srv1+srv2+srv3+srv4"},
      {TYKO_DM_VERSION_112, "./DMAcc/m", "Get=srv1+srv2+srv3+srv4"},
      {TYKO_DM_VERSION_12, "./DMAcc/d", "Get=srv1+srv2+srv3+srv4"},
      {TYKO_DM_VERSION_12, "./DMAcc", "Get=srv2"},
      {TYKO_DM_VERSION_12, "./SyncML", "Get="},
  };
  for (const auto& step : steps) {
    TYKO_Config_setDMVersion(step.version);
    EXPECT_EQ(TYKO_Tree_deleteNode(step.path), kOk) << step.path;
    EXPECT_EQ(property("./Watch", "ACL"), step.left) << step.path;
  }
}

// With a single account, each layout's root is the account, and a node below it is none.
TEST_F(PruningTest, WithASingleAccountTheRootIsTheAccount) {
  // The setting is made between create() and start(), which needs a new engine; the tree is then
  // filled again for this test.
  engine.destroy();
  ASSERT_EQ(engine.create(), kOk);
  ASSERT_EQ(TYKO_Config_setDMAccSingle(1), kOk);
  start();
  addLeaf("./DMAcc/ServerID", "srv1");
  addLeaf("./DMAcc/a/ServerID", "srv2");
  addLeaf("./SyncML/DMAcc/ServerId", "srv3");
  addLeaf("./SyncML/DMAcc/b/ServerId", "srv4");
  addNode("./Watch");
  storeAcl("./Watch", "Get=srv1+srv2+srv3+srv4");
  // Deleting the nodes that would be accounts otherwise releases nothing. The roots then release
  // srv1 and srv3, while srv2 and srv4 were never ids of accounts and remain.
  const std::pair<const char*, const char*> steps[] = {
      {"./DMAcc/a", "Get=srv1+srv2+srv3+srv4"},
      {"./SyncML/DMAcc/b", "Get=srv1+srv2+srv3+srv4"},
      {"./DMAcc", "Get=srv2+srv3+srv4"},
      {"./SyncML", "Get=srv2+srv4"},
  };
  for (const auto& [path, left] : steps) {
    EXPECT_EQ(TYKO_Tree_deleteNode(path), kOk) << path;
    EXPECT_EQ(property("./Watch", "ACL"), left) << path;
  }
}

TEST_F(PruningTest, AFailedDeleteChangesNoAcl) {
  addNode("./Deep/Down/There");
  // The faulty ACL is three levels down, and the root's ACL names srv1 too. The failure must be
  // found before the root or any other node is changed.
  storeAcl("./Deep/Down/There", "Get=srv1&broken");
  TYKO_Tree_registerAclNotify(onAcl);
  std::string before = dump();
  EXPECT_EQ(TYKO_Tree_deleteNode("./DMAcc/a"), TYKO_ERR_UNSPECIFIED);
  EXPECT_EQ(dump(), before);

  // Replaces the faulty ACL with a proper one, so that only a lack of memory can now make the
  // Delete fail.
  TYKO_Tree_replaceACL("./Deep/Down/There", ("Get=srv1+" + std::string(200, 's')).c_str());
  before = dump();
  forEachFault(allocationFaults(), [&] {
    const TYKO_Error result = TYKO_Tree_deleteNode("./DMAcc/a");
    EXPECT_EQ(result, allocationFaults().fired() ? TYKO_ERR_NO_MEMORY : kOk);
    // Account and ACLs change together or not at all. The run without a fault is the one where the
    // dump differs.
    EXPECT_EQ(dump() == before, result != kOk);
  });
}

TEST_F(PruningTest, GoesOnWhenTheNotifyDeletesNodes) {
  addNode("./Later", "Get=srv1+x");
  // Added after ./Later and therefore visited before it, so ./Later still waits for its turn when
  // the notify deletes this node.
  addNode("./Doomed", "Get=srv1");
  TYKO_Tree_registerAclNotify([](const char* inPath, const char*) {
    // The std::string literal makes this a comparison of the text and not of two pointers.
    if (inPath != "./Doomed"s) return;
    EXPECT_EQ(TYKO_Tree_deleteNode(inPath), kOk);
    // This also deletes the account whose Delete is still under way, so the outer call finds its
    // node gone and returns TYKO_ERR_NODE_MISSING. The id has to leave ./Later all the same.
    EXPECT_EQ(TYKO_Tree_deleteNode("./DMAcc"), kOk);
  });
  EXPECT_EQ(TYKO_Tree_deleteNode("./DMAcc/a"), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(property("./Later", "ACL"), "Get=x");
}

}  // namespace
}  // namespace tyko::test
