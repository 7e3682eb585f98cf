/*
 * Checks the operations that add, rename, replace, copy and store nodes in chunks, above all that
 * a refused or failed one leaves the tree as it was. Many tests take a dump() first and compare it
 * afterwards, which also catches ancestors left behind by an Add. The chunk tests follow a fixed
 * path: a start prepares a block for the announced total, the stores fill it, and an abort drops
 * it. Callbacks from the fixture record which operations the application hears of.
 */
#include "tree_fixture.h"

namespace tyko::test {
namespace {

using namespace std::string_literals;

class ManagerTest : public TreeTest {
 protected:
  // A missing type adds nothing after the last space, so such a leaf reads "42 int " with the
  // space kept.
  static std::string described(const char* inPath) {
    return value(inPath) + " " + property(inPath, "Format") + " " + property(inPath, "Type");
  }

  // The default total of 10 is the size that startReplace() announces; a test passes another total
  // to disagree with it.
  static TYKO_Error store(uint32_t inOffset, const std::string& inChunk, uint32_t inTotal = 10) {
    return TMAN_loStoreData("./big", inOffset, inChunk.data(), inChunk.size(), inTotal, "chr", nullptr, true);
  }

  static TYKO_Error startReplace(const char* inType = nullptr, const char* inFormat = "chr") {
    return TMAN_loReplaceStart("srv", "./big", inType, inFormat, 10);
  }
};

TEST_F(ManagerTest, EveryWayOfAddingRefusesABadPlace) {
  addLeaf("./leaf", "1");
  const std::string before = dump();
  const std::pair<const char*, TYKO_Error> cases[] = {
      {"./leaf/x", TYKO_ERR_LEAF_NODE},   {"./leaf/x/y", TYKO_ERR_LEAF_NODE},   {"./A/", TYKO_ERR_INVALID_INPUT},
      {"./A//b", TYKO_ERR_INVALID_INPUT}, {"/A", TYKO_ERR_INVALID_INPUT},       {"", TYKO_ERR_INVALID_INPUT},
      {"./A/..", TYKO_ERR_INVALID_INPUT}, {"./A/../b", TYKO_ERR_INVALID_INPUT}, {"./.", TYKO_ERR_INVALID_INPUT},
      {"././A", TYKO_ERR_INVALID_INPUT},  {"..", TYKO_ERR_INVALID_INPUT},       {"./leaf/.", TYKO_ERR_INVALID_INPUT},
  };
  // The application is not held to ACLs, yet a malformed path or a leaf as parent stops it just as
  // it stops a server.
  for (const char* who : {"srv", TMAN_APPLICATION}) {
    for (const auto& [path, expected] : cases) {
      EXPECT_EQ(TMAN_addNode(who, path, nullptr, nullptr, nullptr, 0, false), expected) << path;
      EXPECT_EQ(TMAN_validateAdd(who, path), expected) << path;
      EXPECT_EQ(TMAN_loAddStart(who, path, nullptr, nullptr, 1), expected) << path;
      EXPECT_EQ(TMAN_copyLeaf(who, path, "./leaf"), expected) << path;
    }
  }
  // The second path has no "./" and still names the existing leaf.
  for (const char* path : {".", "leaf"}) EXPECT_EQ(TYKO_Tree_addInteriorNode(path, nullptr), TYKO_ERR_NODE_EXISTS);
  // A path such as "./A//b" must not leave ./A behind, though its first part is proper.
  EXPECT_EQ(dump(), before);
}

TEST_F(ManagerTest, TheAddHandlerSetsAccessTypesOrRefusesWithTheAncestorsThatTheAddMade) {
  addNode("./A");
  TYKO_Tree_registerAdd("./A", onAdd, nullptr);
  // The handler gives the same access types for both nodes, but Add does not take hold on a leaf:
  // x ends with Get, y with Add and Get.
  newAccessTypes = 0x51;
  addLeaf("A/x", "1");
  addNode("./A/y");
  EXPECT_EQ(TREE_findNode("./A/x")->flags, TREE_FLAG_LEAF | TREE_FLAG_GET);
  EXPECT_EQ(TREE_findNode("./A/y")->flags, TREE_FLAG_ADD | TREE_FLAG_GET);
  EXPECT_EQ(takeCalls(), (Lines{"add A/x chr '1'", "add ./A/y node null"}));

  // The Add of ./A/B/C/d first has to make ./A/B, and that call runs this function. It adds C
  // itself, registers a handler there and arranges for the next call, the one for d, to refuse.
  duringCall = [] {
    addNode("./A/B/C");
    TYKO_Tree_registerAdd("./A/B/C", onAdd, nullptr);
    duringCall = [] { handlerResult = TYKO_ERR_FORBIDDEN; };
  };
  EXPECT_EQ(TYKO_Tree_addLeafNode("./A/B/C/d", nullptr, "t", "", 0), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(takeCalls(), (Lines{"add ./A/B node null", "add ./A/B/C/d (null) ''"}));
  // The refusal removes ./A/B, which the Add had made, and with it the node C that the handler put
  // there. Only y and x remain, newest first.
  EXPECT_EQ(value("./A"), "y/x");
}

TEST_F(ManagerTest, RenamesOnlyToAFreeAndProperName) {
  addLeaf("./A/x", "1");
  addLeaf("./A/y");
  // The names are std::string so that "y\0z" arrives at its full length. Cut at the null it would
  // be "y", which is taken, and the error would be a different one.
  for (const std::string& name : {""s, "a/b"s, "y\0z"s, "."s, ".."s}) {
    EXPECT_EQ(setProperty("srv", "./A/x", "Name", name), TYKO_ERR_INVALID_INPUT) << name;
  }
  EXPECT_EQ(setProperty("srv", "./A/x", "Name", "y"), TYKO_ERR_NODE_EXISTS);
  EXPECT_EQ(setProperty("srv", "./A/x", "Name", "z"), TYKO_ERR_OK);
  EXPECT_EQ(value("./A/z"), "1");
  // These two hold for the application as well: the root has neither a new name nor an end.
  EXPECT_EQ(setProperty(TMAN_APPLICATION, ".", "Name", "root"), TYKO_ERR_NOT_ALLOWED);
  EXPECT_EQ(TYKO_Tree_deleteNode("."), TYKO_ERR_NOT_ALLOWED);
}

TEST_F(ManagerTest, APermanentNodeKeepsItsPlaceNameTypeAndFormat) {
  load(treeFile(interiorNode("A",
                             "<leaf><name>typed</name><permanent/><format>int</format><type>t</type></leaf>"
                             "<leaf><name>bare</name><permanent/></leaf>") +
                leafNode("text", "x")));
  constexpr TYKO_Error kRefused = TYKO_ERR_PERMANENT_NODE;
  EXPECT_EQ(TYKO_Tree_deleteNode("./A"), kRefused);
  EXPECT_EQ(setProperty("", "./A/bare", "Name", "n"), kRefused);
  // A change of format or type counts as a change of the permanent node, so a replace or copy that
  // brings other ones is refused as a whole, value included.
  EXPECT_EQ(setProperty("", "./A/bare", "Format", "int"), kRefused);
  EXPECT_EQ(TMAN_copyLeaf("", "./A/typed", "./text"), kRefused);
  EXPECT_EQ(replace("", "./A/typed", "1", "chr", "t"), kRefused);
  // Leaving out the type does not mean keeping it: the leaf has type t, and null does not match
  // it.
  EXPECT_EQ(replace("", "./A/typed", "1", "int", nullptr), kRefused);
  EXPECT_EQ(replace("", "./A/bare", "1", "chr", ""), kRefused);

  EXPECT_EQ(replace("", "./A/typed", "1", "int", "t"), TYKO_ERR_OK);
  // This leaf states neither format nor type, so null for both matches.
  EXPECT_EQ(replace("", "./A/bare", "1", nullptr, nullptr), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_Tree_replaceStringValue("./A/bare", "2"), TYKO_ERR_OK);
  // Only the value changes here, and it is not checked against the format: "two" is stored in an
  // int leaf.
  EXPECT_EQ(TMAN_setValueOnly("", "./A/typed", "two", 3), TYKO_ERR_OK);
  EXPECT_EQ(described("./A/typed"), "two int t");
}

TEST_F(ManagerTest, OnlyAReplaceOfTheValueTellsTheNotify) {
  TYKO_Tree_registerReplaceNotify(onReplace, nullptr);
  addLeaf("./a", "1");
  // The first copy adds ./b and the second overwrites it; neither tells the notify.
  EXPECT_EQ(TMAN_copyLeaf("srv", "./b", "./a"), TYKO_ERR_OK);
  EXPECT_EQ(TMAN_copyLeaf("srv", "./b", "./a"), TYKO_ERR_OK);
  EXPECT_EQ(TMAN_setValueOnly("srv", "./a", "2", 1), TYKO_ERR_OK);
  EXPECT_EQ(replace("srv", ".", "3"), TYKO_ERR_INTERIOR_NODE);
  EXPECT_EQ(replace("srv", "a", "42", "int", "t"), TYKO_ERR_OK);
  // The refused replace of the root is not told either. The path is passed on as the caller wrote
  // it, "a".
  EXPECT_EQ(calls, Lines{"replaced a '42' at 0 of 2 int t"});
}

TEST_F(ManagerTest, CopiesValueTypeAndFormat) {
  ASSERT_EQ(TYKO_Tree_addLeafNode("./source", "int", nullptr, "42", 2), TYKO_ERR_OK);
  addLeaf("./A/old", "x", "t");
  TYKO_Tree_registerAdd("./A", onAdd, nullptr);
  // The targets are an existing leaf of type t, which loses that type, a new leaf, and the source
  // itself under its other spelling.
  for (const char* target : {"./A/old", "./A/new", "source"}) {
    EXPECT_EQ(TMAN_copyLeaf("srv", target, "./source"), TYKO_ERR_OK);
    EXPECT_EQ(described(target), "42 int ") << target;
  }
  // The Add handler learns the format but gets null for the value, unlike in a plain Add of a
  // leaf.
  EXPECT_EQ(calls, Lines{"add ./A/new int null"});
  EXPECT_EQ(TMAN_copyLeaf("srv", "./A", "./source"), TYKO_ERR_INTERIOR_NODE);
  EXPECT_EQ(TMAN_copyLeaf("srv", "./source", "./A"), TYKO_ERR_INTERIOR_NODE);
  EXPECT_EQ(TMAN_copyLeaf("srv", "./source", "./none"), TYKO_ERR_NODE_MISSING);
}

TEST_F(ManagerTest, AFailingHandlerLeavesTheTargetAsItWas) {
  ASSERT_EQ(TYKO_Tree_addLeafNode("./plain", "int", "t", "42", 2), TYKO_ERR_OK);
  addExternal("./external");
  const std::string before = dump();
  handlerResult = TYKO_ERR_FORBIDDEN;
  EXPECT_EQ(replace("srv", "./external", "1", "int", "t"), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(TMAN_copyLeaf("srv", "./external", "./plain"), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(TMAN_copyLeaf("srv", "./plain", "./external"), TYKO_ERR_FORBIDDEN);
  // Here the read fails, and the new leaf must not stay behind empty.
  EXPECT_EQ(TMAN_copyLeaf("srv", "./new", "./external"), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(dump(), before);
}

TEST_F(ManagerTest, ALackOfMemoryChangesNothing) {
  // Everybody may add but no server may replace the root, so srv's new interior node also gets an
  // ACL, which brings that step and its notify under the test.
  TYKO_Tree_replaceACL(".", "Add=*&Get=*");
  TYKO_Tree_registerAclNotify(onAcl);
  addLeaf("./source", "value", "t");
  ASSERT_EQ(TYKO_Tree_addLeafNode("./target", "int", "u", "1", 1), TYKO_ERR_OK);
  const std::function<TYKO_Error()> changes[] = {
      [] { return TMAN_addNode("srv", "./leaf", "t", "chr", "1", 1, true); },
      [] { return TMAN_addNode("srv", "./node", "t", nullptr, nullptr, 0, false); },
      [] { return TMAN_loAddStart("srv", "./big", "t", "chr", 10); },
      [] { return TMAN_copyLeaf("srv", "./copy", "./source"); },
      [] { return TMAN_copyLeaf("", "./target", "./source"); },
      [] { return replace("", "./target", "another", "xml", "v"); },
      [] { return setProperty("", "./target", "ACL", "Get=x"); },
      [] { return setProperty("", "./target", "Name", "renamed"); },
  };
  for (const auto& change : changes) {
    const std::string before = dump();
    // The change is repeated with one allocation after another failing. While a fault fires, the
    // result is NO_MEMORY and the dump is unchanged; the final run has no fault and makes the
    // change, from which the next entry starts.
    forEachFault(allocationFaults(), [&] {
      const TYKO_Error result = change();
      EXPECT_EQ(result, allocationFaults().fired() ? TYKO_ERR_NO_MEMORY : TYKO_ERR_OK) << &change - changes;
      EXPECT_EQ(dump() == before, allocationFaults().fired()) << &change - changes;
    });
  }
}

TEST_F(ManagerTest, APlainLeafShowsALargeObjectOnlyWhenItIsWhole) {
  TYKO_Tree_registerReplaceNotify(onReplace, nullptr);
  addLeaf("./big");
  // A start that names another type, or no format, does not agree with the leaf and finds no
  // storage.
  EXPECT_EQ(startReplace("text/plain"), TYKO_ERR_NO_DIRECT_STORAGE);
  EXPECT_EQ(startReplace(nullptr, nullptr), TYKO_ERR_NO_DIRECT_STORAGE);
  ASSERT_EQ(startReplace(), TYKO_ERR_OK);
  EXPECT_EQ(store(0, "abcd"), TYKO_ERR_OK);
  EXPECT_EQ(store(4, "efgh"), TYKO_ERR_OK);
  // Eight of ten bytes are stored, but a reader still gets the old, empty value.
  EXPECT_EQ(value("./big"), "");
  // Offset 8 plus one byte reaches the lowered total of 9, which completes the object. The empty
  // chunk that follows at 9 is accepted and changes nothing.
  EXPECT_EQ(store(8, "i", 9), TYKO_ERR_OK) << "base64 padding lowers the total";
  EXPECT_EQ(store(9, "", 9), TYKO_ERR_OK);
  EXPECT_EQ(value("./big"), "abcdefghi");
  // The notify hears of a chunk when it is stored, before the value can be read.
  EXPECT_EQ(calls.at(1), "replaced ./big 'efgh' at 4 of 10 chr (null)");
  // The leaf now has a value, and a start needs an empty one.
  EXPECT_EQ(startReplace(), TYKO_ERR_NO_DIRECT_STORAGE);
}

TEST_F(ManagerTest, AChunkNeedsThePreparedBlockAndMustFit) {
  addLeaf("./big");
  ASSERT_EQ(startReplace(), TYKO_ERR_OK);
  // 8 + 3 is 11, one more than the block of 10 holds. Raising the total to 11 does not help, since
  // the block keeps its size. UINT32_MAX + 3 would wrap to 2 in 32 bits and seem to fit.
  EXPECT_EQ(store(8, "abc"), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(store(8, "abc", 11), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(store(UINT32_MAX, "abc"), TYKO_ERR_INVALID_CALL);
  TMAN_loReplaceAbort("./big");
  EXPECT_EQ(store(0, "abc"), TYKO_ERR_INVALID_CALL);

  // An ordinary replace between start and chunk takes the block away, even with an empty value or
  // with one of exactly the announced ten bytes. The abort afterwards must leave that value alone.
  for (const char* meanwhile : {"", "x", "0123456789"}) {
    // Each round empties the leaf first, because a start on a filled one is refused.
    TYKO_Tree_replaceStringValue("./big", "");
    ASSERT_EQ(startReplace(), TYKO_ERR_OK);
    TYKO_Tree_replaceStringValue("./big", meanwhile);
    EXPECT_EQ(store(4, "abc"), TYKO_ERR_INVALID_CALL);
    TMAN_loReplaceAbort("./big");
    EXPECT_EQ(value("./big"), meanwhile);
  }
}

TEST_F(ManagerTest, AnAddInChunksTellsNoHandlerAndItsAbortRemovesTheLeaf) {
  TYKO_Tree_registerAdd(".", onAdd, nullptr);
  TYKO_Tree_registerReplaceNotify(onReplace, nullptr);
  EXPECT_EQ(TMAN_loAddStart("srv", "./big", "", "chr", 4), TYKO_ERR_NO_DIRECT_STORAGE);
  ASSERT_EQ(TMAN_loAddStart("srv", "./big", "t", "chr", 4), TYKO_ERR_OK);
  // The last argument is false here, where store() passes true, and the replace notify stays
  // silent.
  EXPECT_EQ(TMAN_loStoreData("./big", 0, "abcd", 4, 4, "chr", "t", false), TYKO_ERR_OK);
  EXPECT_EQ(described("./big"), "abcd chr t");
  TMAN_loAddAbort("./big");
  EXPECT_EQ(store(0, "a"), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(calls, Lines{});
}

TEST_F(ManagerTest, AnExternalLeafSeesStartChunksAndAbort) {
  addExternal("./big");
  EXPECT_EQ(startReplace(), TYKO_ERR_OK);
  EXPECT_EQ(store(0, "abcd"), TYKO_ERR_OK);
  EXPECT_EQ(store(4, ""), TYKO_ERR_OK);
  TMAN_loReplaceAbort("./big");
  EXPECT_EQ(replace("srv", "./big", ""), TYKO_ERR_OK);
  // The handler can tell the calls apart by their data: a start is null with the total, an abort
  // null with total 0, and a replace by nothing an empty text that is not null. The empty chunk at
  // offset 4 is not passed on.
  EXPECT_EQ(calls,
            (Lines{"write null at 0 of 10", "write 'abcd' at 0 of 10", "write null at 0 of 0", "write '' at 0 of 0"}));

  // Without a write handler nothing can be started or stored, and the abort has nobody to tell.
  TYKO_Tree_registerExternalStorage("./big", onRead, nullptr, nullptr);
  EXPECT_EQ(startReplace(), TYKO_ERR_NO_WRITE_HANDLER);
  EXPECT_EQ(store(4, "efgh"), TYKO_ERR_NO_WRITE_HANDLER);
  TMAN_loReplaceAbort("./big");
}

}  // namespace
}  // namespace tyko::test
