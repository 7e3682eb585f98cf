/*
 * Checks how the tree resolves, reads, changes, walks, searches and detaches nodes, through both
 * the TREE_ functions and the public calls. Tests build their nodes with addLeaf, or with load
 * where siblings should keep the order of a file, then compare short strings made from the
 * results. A new node goes in front of its siblings, so expected orders are often the reverse of
 * the order of adding. The static handlerResult decides what external storage and the walk's
 * visitor answer.
 */
#include "tree_fixture.h"

namespace tyko::test {
namespace {

using StoreTest = TreeTest;

TEST_F(StoreTest, ResolvesPathsExactly) {
  addLeaf("./A/B");
  for (const char* path : {".", "./A", "A", "./A/B", "A/B"}) EXPECT_TRUE(TYKO_Tree_nodeExists(path)) << path;
  for (const char* path : {"", "./", "/A/B", "./A/B/", "./A//B", "./a", "./A/Bx", "./A/B/c", "././A"}) {
    EXPECT_FALSE(TYKO_Tree_nodeExists(path)) << path;
  }
}

TEST_F(StoreTest, ReadsPathsAndValuesThroughAWindow) {
  // Added backwards, since each new node goes to the front: the value of ./Vendor then reads
  // "a/b/c".
  for (const char* name : {"c", "b", "a"}) addLeaf(std::string("./Vendor/") + name, "12345");
  const struct {
    const char* path;
    uint32_t offset;
    std::string bytes;
    TYKO_Error result;
  } cases[] = {
      {"./Vendor", 0, "a/b-", TYKO_ERR_BUFFER_OVERFLOW},   {"./Vendor", 2, "b/c-", TYKO_ERR_OK},
      {"./Vendor/a", 1, "234-", TYKO_ERR_BUFFER_OVERFLOW}, {"./Vendor/a", 3, "45--", TYKO_ERR_OK},
      {"./Vendor/a", UINT32_MAX, "----", TYKO_ERR_OK},
  };
  uint32_t length = 0;
  for (const auto& c : cases) {
    // Only 3 bytes are offered, so the fourth dash shows that nothing, not even a terminator, is
    // written past them. From "12345", offset 1 gives "234" and an overflow because "5" is left
    // over, while offset 3 gives "45" and success. The length is the whole 5 either way.
    std::string buffer = "----";
    EXPECT_EQ(TREE_getValue(TREE_findNode(c.path), c.offset, buffer.data(), 3, &length), c.result) << c.bytes;
    EXPECT_EQ(buffer, c.bytes);
    EXPECT_EQ(length, 5U);
  }

  std::string path = "------";
  // The lookup may omit "./", but the path comes back with it: "./Vendor/b" has 10 bytes, of which
  // 5 fit.
  EXPECT_EQ(TREE_getPath(TREE_findNode("Vendor/b"), path.data(), 5, &length), TYKO_ERR_BUFFER_OVERFLOW);
  EXPECT_EQ(path, "./Ven-");
  EXPECT_EQ(length, 10U);
}

TEST_F(StoreTest, KeepsPiecesOfOneTotalAndRefusesThoseBeyondIt) {
  addLeaf("./v");
  TREE_Node* leaf = TREE_findNode("./v");
  EXPECT_EQ(TREE_setValue(leaf, 0, "abcdef", 6, 10), TYKO_ERR_OK);
  EXPECT_EQ(TREE_setValue(leaf, 6, "ghij", 4, 10), TYKO_ERR_OK);
  // In 32 bits this offset plus 2 wraps round to 1, which would pass a plain check against the
  // total of 10.
  EXPECT_EQ(TREE_setValue(leaf, UINT32_MAX, "xy", 2, 10), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(value("./v"), "abcdefghij");
}

TEST_F(StoreTest, KnowsEachPropertyOfEachKindOfNode) {
  addLeaf("./A/b", std::string(1234, 'x'), "text/plain");
  // A failed read would put its "failed with" text into the joined string, so this also shows that
  // asking for the ACL of ./A is no error.
  EXPECT_EQ(property("./A/b", "Name") + property("./A/b", "Format") + property("./A/b", "Size"), "bchr1234");
  EXPECT_EQ(property("./A", "Format") + property("./A", "Type") + property("./A", "ACL"), "nodetext/plain");
  EXPECT_EQ(property("./A", "Size"), failure(TYKO_ERR_UNKNOWN_PROPERTY));
  EXPECT_EQ(property("./A/b", "name"), failure(TYKO_ERR_UNKNOWN_PROPERTY));

  EXPECT_EQ(setProperty("", "./A", "Format", "chr"), TYKO_ERR_PROPERTY_NOT_REPLACEABLE);
  EXPECT_EQ(setProperty("", "./A/b", "Size", "1"), TYKO_ERR_PROPERTY_NOT_REPLACEABLE);
  EXPECT_EQ(setProperty("", "./A", "Size", "1"), TYKO_ERR_UNKNOWN_PROPERTY);
  EXPECT_EQ(setProperty("", "./A/b", "Title", "t"), TYKO_ERR_UNKNOWN_PROPERTY);

  // Unlike a value, a property is not copied in part: "chr" needs 3 bytes, so the buffer stays as
  // it was and only the length is set.
  std::string tooSmall = "--";
  uint32_t length = 2;
  EXPECT_EQ(TYKO_Tree_getProperty("./A/b", "Format", tooSmall.data(), &length), TYKO_ERR_BUFFER_OVERFLOW);
  EXPECT_EQ(tooSmall + std::to_string(length), "--3");
}

TEST_F(StoreTest, WalksOneSubtreeInOrderUntilAVisitFails) {
  load(treeFile(interiorNode("A", interiorNode("B", leafNode("c", "")) + interiorNode("D") + leafNode("e", "")) +
                leafNode("outside", "")));
  // Captures nothing, so the text travels through the void pointer; handlerResult is static and
  // needs no capture.
  const auto visitor = [](TREE_Node* inNode, TREE_WalkKind inKind, void* ioVisits) {
    *static_cast<std::string*>(ioVisits) += inNode->name.get() + std::to_string(inKind);
    return inKind == TREE_WALK_LEAF ? handlerResult : TYKO_ERR_OK;
  };
  const auto visits = [&](auto inWalk, const char* inPath) {
    std::string text;
    const TYKO_Error result = inWalk(inPath, visitor, &text);
    return result == TYKO_ERR_OK ? text : text + failure(result);
  };
  // The digits are 1 on entering an interior node, 2 on leaving it and 0 for a leaf. D is empty
  // and still gets both visits.
  EXPECT_EQ(visits(TREE_walkTree, "./A"), "A1B1c0B2D1D2e0A2");
  EXPECT_EQ(visits(TREE_walkTreeOnce, "./A"), "A1B1c0D1e0");
  EXPECT_EQ(visits(TREE_walkTree, "./A/B/c"), "c0");
  EXPECT_EQ(visits(TREE_walkTree, "./X"), failure(TYKO_ERR_NODE_MISSING));
  handlerResult = TYKO_ERR_FORBIDDEN;
  // The failure at c ends the walk at once, so B and A get no leaving visit.
  EXPECT_EQ(visits(TREE_walkTree, "./A"), "A1B1c0" + failure(TYKO_ERR_FORBIDDEN));
}

TEST_F(StoreTest, FindsALeafByItsWholeValue) {
  addLeaf("./Acc/match/Id", "srv");
  addLeaf("./Acc/longer/Id", "srv1");
  addLeaf("./Acc/shorter/Id", "sr");
  addLeaf("./Acc/otherName/Name", "srv");
  addLeaf("./Acc/unreadable/Id");
  // Without a read handler the leaf is passed over, whereas a handler that fails, as further down,
  // ends the search.
  TYKO_Tree_registerExternalStorage("./Acc/unreadable/Id", nullptr, onWrite, nullptr);
  const auto find = [](const char* inPath, std::string_view inValue) {
    char path[32];
    uint32_t length = 0;
    const TYKO_Error result = TMAN_findValue(inPath, "Id", inValue.data(), inValue.size(), path, sizeof(path), &length);
    return result == TYKO_ERR_OK ? std::string(path, length) : failure(result);
  };
  EXPECT_EQ(find("Acc", "srv"), "./Acc/match/Id");
  EXPECT_EQ(find("Acc", "s"), failure(TYKO_ERR_NODE_MISSING));
  EXPECT_EQ(find("Acc/match/Id", "srv"), failure(TYKO_ERR_NODE_MISSING));

  // Being new, this node stands before the match, so its error is met first.
  addExternal("./Acc/failing/Id");
  handlerResult = TYKO_ERR_FORBIDDEN;
  EXPECT_EQ(find("Acc", "srv"), failure(TYKO_ERR_FORBIDDEN));
}

// The search reads each value into one buffer of the sought length, so a longer value leaves its start behind there.
TEST_F(StoreTest, AShorterValueIsNoMatchWhateverTheLongerOneBeforeItLeft) {
  addLeaf("./Acc/shorter/Id", "srv");
  addLeaf("./Acc/longer/Id", "srv1x");
  ASSERT_STREQ(TREE_findNode("./Acc")->firstChild->name.get(), "longer");  // a new node comes first
  TREE_Node* found = nullptr;
  // "srv1x" leaves "srv1" in the buffer, and "srv" then overwrites just the first three bytes. The
  // buffer still reads "srv1", so only the length of 3 tells the values apart.
  EXPECT_EQ(TREE_findLeafByValue("./Acc", "Id", "srv1", 4, &found), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(found, nullptr);
}

TEST_F(StoreTest, UndoesADeletionWithoutMemory) {
  for (const char* name : {"last", "b", "a", "first"}) addLeaf(std::string("./Acc/") + name + "/Id", name);
  TYKO_Tree_replaceACL("./Acc/a", "Get=a");
  TYKO_Tree_registerDeleteSubtree("./Acc/a", onDelete, nullptr);
  const std::string before = dump();
  {
    TREE_DetachedNode held[3];
    allocationFaults().failNth(1, true);
    // Array elements are destroyed last to first, so last, b and a return in the reverse order of
    // leaving, and each finds its old neighbours in place again.
    held[0].detach(TREE_findNode("./Acc/a"));
    held[1].detach(TREE_findNode("./Acc/b"));
    held[2].detach(TREE_findNode("./Acc/last"));
    EXPECT_FALSE(TYKO_Tree_nodeExists("./Acc/a"));
  }
  allocationFaults().disarm();
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(calls, Lines{});

  TREE_DetachedNode old;
  // Discarding makes the deletion final: the handler hears of the old nodes, parent first, while
  // the new node at the same path stays.
  old.detach(TREE_findNode("./Acc/a"));
  addLeaf("./Acc/a/Id", "new");
  old.discard();
  EXPECT_EQ(calls, (Lines{"delete ./Acc/a", "delete ./Acc/a/Id"}));
  EXPECT_EQ(value("./Acc") + " " + value("./Acc/a/Id"), "a/first/b/last new");
}

}  // namespace
}  // namespace tyko::test
