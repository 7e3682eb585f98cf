/*
 * Drives the tree through application callbacks and checks what each callback is told, what its
 * answer does to the operation, and what happens when it changes the tree while it runs. The tests
 * register the fixture's callbacks, which log into calls, answer with handlerResult and run
 * duringCall once, at the next call. Steps within a test build on one another, so an expected call
 * list depends on the order of the lines before it.
 */
#include "sml_owned.h"
#include "tree_fixture.h"
#include "tyko/log.h"

namespace tyko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class HandlersTest : public TreeTest {
 protected:
  // Outside a handler there is no current external node, and the null then reads as "(null)".
  // OwnedText holds the duplicated string until the copy is made.
  static std::string currentUri() { return orNullWord(OwnedText(TYKO_Tree_getExternalNodeURIDup()).get()); }
};

TEST_F(HandlersTest, AnExternalLeafIsReadAndWrittenThroughItsHandlers) {
  addExternal("./A/x");
  externalValue = std::string(200, 'a') + std::string(100, 'b');
  char buffer[100];
  uint32_t length = 0;
  EXPECT_EQ(TREE_getValue(TREE_findNode("A/x"), 0, buffer, 100, &length), TYKO_ERR_BUFFER_OVERFLOW);
  EXPECT_EQ(TREE_getValue(TREE_findNode("A/x"), 200, buffer, 100, &length), TYKO_ERR_OK);
  // The read at offset 200 fetches the last 100 of the 300 bytes, so it starts with 'b', while
  // length gives the size of the whole value and not of the chunk.
  EXPECT_EQ(buffer[0] + std::to_string(length), "b300");
  // Size is found by a read of zero bytes, which the log shows as "read 0". An overflow is a
  // fitting answer to that, so it must not make the property fail.
  handlerResult = TYKO_ERR_BUFFER_OVERFLOW;
  EXPECT_EQ(property("A/x", "Size"), "300");
  handlerResult = TYKO_ERR_OK;

  std::string seen;
  // Inside the write the URI has its "./" although the caller passed "A/x", and the new format int
  // can already be seen. Once the call is over the URI is gone.
  duringCall = [&] { seen = currentUri() + " " + property("A/x", "Format"); };
  EXPECT_EQ(TYKO_Tree_replaceUintValue("A/x", 7), TYKO_ERR_OK);
  EXPECT_EQ(seen + " " + currentUri(), "./A/x int (null)");
  EXPECT_EQ(calls, (Lines{"read 100", "read 100", "read 0", "write '7' at 0 of 1"}));

  TYKO_Tree_registerExternalStorage("A/x", nullptr, onWrite, nullptr);
  EXPECT_EQ(value("A/x"), failure(TYKO_ERR_NO_READ_HANDLER));
  EXPECT_EQ(property("A/x", "Size"), failure(TYKO_ERR_NO_READ_HANDLER));
  TYKO_Tree_registerExternalStorage("A/x", onRead, nullptr, nullptr);
  EXPECT_EQ(replace("", "A/x", "1"), TYKO_ERR_NO_WRITE_HANDLER);
  // With neither handler the leaf is no longer external: its size is 0 and no read handler is
  // missed.
  TYKO_Tree_registerExternalStorage("A/x", nullptr, nullptr, nullptr);
  EXPECT_EQ(property("A/x", "Size"), "0");
}

TEST_F(HandlersTest, SubtreeRegistrationsReachTheNodesThatCanHaveTheHandler) {
  addLeaf("./Other/x", "kept");
  addLeaf("./A/B/x");
  EXPECT_EQ(TYKO_Tree_registerExternalStorage("./A", onRead, onWrite, nullptr), TYKO_ERR_INTERIOR_NODE);
  EXPECT_EQ(TYKO_Tree_registerAddSubtree("./A/B/x", onAdd, nullptr), TYKO_ERR_LEAF_NODE);
  EXPECT_EQ(TYKO_Tree_registerDeleteSubtree("./None", onDelete, nullptr), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(TYKO_Tree_registerExternalStorageSubtree("./A", onRead, onWrite, nullptr), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_Tree_registerAddSubtree("./A", onAdd, nullptr), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_Tree_registerDeleteSubtree("./A", onDelete, nullptr), TYKO_ERR_OK);
  // The parts are the child list of ./A/B, "x", then the external value "outside" and the
  // untouched "kept". The interior nodes below ./A were passed over without an error.
  EXPECT_EQ(value("./A/B") + value("./A/B/x") + value("./Other/x"), "xoutsidekept");

  calls.clear();
  addNode("./A/B/y");
  std::string seen;
  // Only the first Delete call runs this, and it still finds the whole subtree in place: ./A/B
  // lists y and x. The node y came after the registration, so it has no Delete handler and is
  // absent from the log.
  duringCall = [&] { seen = currentUri() + " " + value("./A/B"); };
  handlerResult = TYKO_ERR_FORBIDDEN;
  EXPECT_EQ(TYKO_Tree_deleteNode("A"), TYKO_ERR_OK);
  EXPECT_EQ(calls, (Lines{"add ./A/B/y node null", "delete ./A", "delete ./A/B", "delete ./A/B/x"}));
  EXPECT_EQ(seen + " " + value("."), "./A y/x Other");
}

TEST_F(HandlersTest, ExecGivesTheHandlersResult) {
  addNode("./Run");
  EXPECT_EQ(TMAN_execNode("srv", "./Run", "go", 2, "c1"), TYKO_ERR_NO_EXEC_HANDLER);
  TYKO_Tree_registerExecute("./Run", onExec, nullptr);
  handlerResult = TYKO_ERR_SYNCML_STATUS_BASE + 202;
  EXPECT_EQ(TMAN_execNode("srv", "./Run", "go", 2, "c1"), handlerResult);
  EXPECT_EQ(calls, Lines{"exec 'go' c1"});
}

// A handler may answer with a SyncML status. One of success (2xx or 12xx) succeeds as TYKO_ERR_OK does, whichever
// handler gives it and whoever asks; any other fails. An Exec handler's status alone is passed on, since it tells the
// server how the Exec has ended.
TEST_F(HandlersTest, AStatusOfSuccessSucceedsForEveryHandler) {
  addExternal("./A/x");
  addNode("./B");
  ASSERT_EQ(TYKO_Tree_registerAdd("./B", onAdd, nullptr), TYKO_ERR_OK);
  ASSERT_EQ(TYKO_Tree_registerExecute("./A/x", onExec, nullptr), TYKO_ERR_OK);
  externalValue = "abc";
  newAccessTypes = TYKO_TREE_ACCESS_DEFAULT;
  constexpr TYKO_Error kStatus = TYKO_ERR_SYNCML_STATUS_BASE;
  // The answers lie on both sides of the ranges: 199 and 1300 are just outside, 200 and 1200 are
  // their first values.
  const struct {
    TYKO_Error answer;
    bool succeeds;
  } cases[] = {{kStatus + 200, true},  {kStatus + 202, true},   {kStatus + 1200, true},
               {kStatus + 403, false}, {kStatus + 1300, false}, {kStatus + 199, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    handlerResult = TYKO_ERR_OK;
    // Format goes back to chr while the handler still succeeds, so that the check after the
    // replace with int tells a change from a refusal.
    ASSERT_EQ(setProperty("", "./A/x", "Format", "chr"), TYKO_ERR_OK);
    handlerResult = c.answer;
    const TYKO_Error outcome = c.succeeds ? TYKO_ERR_OK : c.answer;
    EXPECT_EQ(value("./A/x"), c.succeeds ? "abc" : failure(c.answer));
    EXPECT_EQ(property("./A/x", "Size"), c.succeeds ? "3" : failure(c.answer));
    EXPECT_EQ(replace("srv", "./A/x", "7", "int"), outcome);
    EXPECT_EQ(property("./A/x", "Format"), c.succeeds ? "int" : "chr");
    EXPECT_EQ(TYKO_Tree_replaceStringValue("./A/x", "8"), outcome);
    EXPECT_EQ(property("./A/x", "Format"), "chr");
    EXPECT_EQ(TMAN_loReplaceStart("srv", "./A/x", nullptr, "chr", 4), outcome);
    EXPECT_EQ(TMAN_loStoreData("./A/x", 0, "ab", 2, 4, "chr", nullptr, true), outcome);
    EXPECT_EQ(TYKO_Tree_addLeafNode("./B/n", nullptr, nullptr, "v", 1), outcome);
    EXPECT_EQ(TYKO_Tree_nodeExists("./B/n"), c.succeeds);
    EXPECT_EQ(TMAN_execNode("srv", "./A/x", nullptr, 0, nullptr), c.answer);
    // Makes room for the next round. Where the Add was refused there is nothing to delete, so the
    // result is not checked.
    TYKO_Tree_deleteNode("./B/n");
  }
}

TEST_F(HandlersTest, ANodeThatAHandlerDeletedIsMissing) {
  const auto exportAll = [] {
    const OwnedTndsTree tree(make<TndsMgmtTree>().release());
    uint32_t estimate = 0;
    return TMAN_TNDS_getValue("srv", ".", &estimate, 0, tree.get());
  };
  TREE_Node* found = nullptr;
  // Each operation reaches a callback that deletes ./A under it: an Add handler, a read or a
  // write. The third goes through the ACL notify, because srv may add below ./A/Owned but not
  // replace it, and so is given an ACL on its new node. In the copy onto ./ext it is the source
  // that disappears.
  const std::function<TYKO_Error()> operations[] = {
      [] { return TYKO_Tree_addLeafNode("./A/new", "chr", nullptr, "1", 1); },
      [] { return TYKO_Tree_addLeafNode("./A/New/new", "chr", nullptr, "1", 1); },
      [] { return TMAN_addNode("srv", "./A/Owned/new", nullptr, nullptr, nullptr, 0, false); },
      [] { return replace("", "./A/ext", "1", "int", "t"); },
      [] { return TMAN_copyLeaf("", "./A/new", "./plain"); },
      [] { return TMAN_copyLeaf("", "./A/ext", "./plain"); },
      [] { return TMAN_copyLeaf("", "./plain", "./A/ext"); },
      [] { return TMAN_copyLeaf("", "./A/plain", "./ext"); },
      [&] { return TREE_findLeafByValue("./A", "ext", "outside", 7, &found); },
      exportAll,
  };
  addLeaf("./plain", "1");
  addExternal("./ext");
  TYKO_Tree_registerAclNotify(onAcl);
  newAccessTypes = TREE_FLAG_GET;
  // The callback takes ./A away with its handlers, so each round builds and registers it anew.
  // duringCall is set last, or the setup could use it up.
  for (const auto& operation : operations) {
    addLeaf("./A/plain");
    addExternal("./A/ext");
    addNode("./A/Owned", "Add=*");
    TYKO_Tree_registerAdd("./A", onAdd, nullptr);
    duringCall = [] {
      EXPECT_EQ(TYKO_Tree_deleteNode("./A"), TYKO_ERR_OK);
      EXPECT_THAT(currentUri(), Not(HasSubstr("./A")));
    };
    EXPECT_EQ(operation(), TYKO_ERR_NODE_MISSING) << &operation - operations;
  }
}

TEST_F(HandlersTest, DeleteHandlersRunOnceEvenWhenOneDeletesMore) {
  for (const char* victim : {"./Top/A", "./Top/A/x", "./Top"}) {
    addLeaf("./Top/A/y");
    addLeaf("./Top/A/x");
    TYKO_Tree_registerDeleteSubtree("./Top/A", onDelete, nullptr);
    // The first call, for ./Top/A, only arms the inner function; the second, for ./Top/A/x, then
    // deletes the victim. The victims are the node being deleted, the node whose handler runs, and
    // an ancestor of both.
    duringCall = [victim] { duringCall = [victim] { TYKO_Tree_deleteNode(victim); }; };
    EXPECT_EQ(TYKO_Tree_deleteNode("./Top/A"), TYKO_ERR_OK);
    EXPECT_EQ(takeCalls(), (Lines{"delete ./Top/A", "delete ./Top/A/x", "delete ./Top/A/y"})) << victim;
    EXPECT_FALSE(TYKO_Tree_nodeExists("./Top/A"));
  }
}

TEST_F(HandlersTest, TheTraceShowsLengthsAndNoData) {
  // A fresh engine lets the verbose level be set between create() and start().
  engine.destroy();
  engine.create();
  TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_VERBOSE);
  start();
  addExternal("./x");
  TYKO_Tree_registerExecute("./x", onExec, nullptr);
  // The three data lengths differ, 7 read, 6 written and 5 executed, so each can be told apart in
  // the log. The character ~ is 7E in hex, hence the search for both spellings.
  externalValue = "~~~~~~~";
  clearLog();
  value("./x");
  replace("srv", "./x", "~~~~~~");
  TMAN_execNode("srv", "./x", "~~~~~", 5, nullptr);
  EXPECT_THAT(logText(), AllOf(HasSubstr("outDataLen=7"), HasSubstr("inDataLen=6"), HasSubstr("inSize=5")));
  EXPECT_THAT(logText(), Not(::testing::ContainsRegex("~|7[eE] 7[eE]")));
}

}  // namespace
}  // namespace tyko::test
