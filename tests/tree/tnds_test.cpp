/*
 * Checks the export of a subtree as a TNDS document and the comparison of an incoming list with
 * the tree. An export runs from exportTree, which fills tree and estimate, to exported, which
 * turns the nodes into lines, or encoded, which turns them into bytes. Both read whatever the
 * latest export left in tree. The last test repeats the main operations on a very deep tree with
 * little stack.
 */
#include "small_stack.h"
#include "tree_fixture.h"
#include "tree_tnds.h"
#include "xlttnds.h"

namespace tyko::test {
namespace {

using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;

class TndsTest : public TreeTest {
 protected:
  TYKO_Error exportTree(const char* inRequester, const char* inPath, uint8_t inMask = 0) {
    // The empty document passes to the fixture's owner before it is filled, so whatever a failed
    // export has built is still released. If even this allocation fails, the tree from the
    // previous export stays.
    TndsMgmtTree* empty = make<TndsMgmtTree>().release();
    if (empty == nullptr) return TYKO_ERR_NO_MEMORY;
    tree.reset(empty);
    return TMAN_TNDS_getValue(inRequester, inPath, &estimate, inMask, empty);
  }

  // A line for each node, parents first.
  static void describe(const TndsNode* inNode, const TndsNode* inParent, Lines& ioLines) {
    // Siblings are looped over and children recursed into, which suits shallow trees only. An
    // absent field shows as "_", an empty one as nothing.
    for (const TndsNode* node = inNode; node != nullptr; node = node->nextSibling) {
      EXPECT_EQ(node->parent, inParent);
      std::string line = node->getAllowed ? "+" : "-";
      for (const SmlPcdata* field : {node->Path, node->NodeName, node->ACL, node->Format, node->Type, node->Value}) {
        line += " " + (field != nullptr ? std::string(textOf(field)) : "_");
      }
      ioLines.push_back(line);
      describe(node->firstChild, node, ioLines);
    }
  }

  Lines exported() const {
    Lines lines;
    describe(tree->firstNode, nullptr, lines);
    return lines;
  }

  std::string encoded() const {
    std::vector<uint8_t> bytes(2000);
    uint8_t* position = bytes.data();
    uint32_t length = 0;
    // The first argument is the end of the buffer. The encoder moves position past the last byte
    // written, so the returned text runs from the start up to there.
    EXPECT_EQ(KX_xltEncTNDS(position + bytes.size(), tree.get(), &position, &length), SML_ERR_OK);
    return {bytes.data(), position};
  }

  using Entries = std::vector<std::pair<std::string, TREE_ListKind>>;

  // Nothing after a failure.
  static Entries compare(const Entries& inIncoming, const char* inPath) {
    TREE_OwnedList list;
    // Goes backwards because each entry is put in front of the list. The owner holds the finished
    // part between rounds, so an early return frees it.
    for (auto entry = inIncoming.rbegin(); entry != inIncoming.rend(); ++entry) {
      TREE_NodeList* first = TREE_newListEntry(entry->first, entry->second, nullptr);
      if (first == nullptr) return {};
      first->next = list.release();
      list.reset(first);
    }
    if (TREE_CompareListToTree(list.get(), inPath) != TYKO_ERR_OK) return {};
    Entries result;
    for (const TREE_NodeList* entry = list.get(); entry != nullptr; entry = entry->next) {
      result.emplace_back(entry->path.get(), entry->kind);
    }
    return result;
  }

  OwnedTndsTree tree;
  uint32_t estimate = 0;
};

TEST_F(TndsTest, ExportsTheMaskedPropertiesOfWhatTheServerMayRead) {
  addLeaf("./After");
  addNode("./Vendor", "Get=*");
  addLeaf("./Vendor/Mode", "2", "t");
  addNode("./Vendor/App", "Get=srv2");
  addLeaf("./Vendor/App/empty");
  addExternal("./Vendor/App/ext");
  TYKO_Tree_replaceACL("./Vendor/App/ext", "Get=srv1");

  forEachFault(allocationFaults(), [&] {
    const TYKO_Error result = exportTree("srv1", "Vendor", 0x4C);
    EXPECT_EQ(result, allocationFaults().fired() ? TYKO_ERR_NO_MEMORY : TYKO_ERR_OK);
  });
  // App is readable by srv2 alone, and its leaf "empty" follows it, so both are blank lines. They
  // keep their place because ext below App has its own ACL for srv1. Mode shows the "Get=*" it
  // takes from Vendor.
  EXPECT_EQ(exported(),
            (Lines{"+ . Vendor Get=* node _ _", "- _ _ _ _ _ _", "+ ./Vendor/App ext Get=srv1 chr _ outside",
                   "- _ _ _ _ _ _", "+ ./Vendor Mode Get=* chr t 2"}));
  EXPECT_EQ(textOf(tree->VerDTD), "1.2");

  // This mask shares no bit with 0x4C, and ACL, format and type are gone from the lines.
  ASSERT_EQ(exportTree(TMAN_APPLICATION, ".", 0xB3), TYKO_ERR_OK);
  EXPECT_EQ(exported().at(0) + exported().at(2), "+ _ . _ _ _ _+ ./Vendor App _ _ _ _");
  EXPECT_EQ(exportTree("srv1", "./None"), TYKO_ERR_NODE_MISSING);
  handlerResult = TYKO_ERR_FORBIDDEN;
  EXPECT_EQ(exportTree("srv1", "Vendor"), TYKO_ERR_FORBIDDEN);
}

TEST_F(TndsTest, EstimatesEachTextWithTwoBytesMore) {
  addLeaf("./A/b", "xyz");
  exportTree("srv", "./A/b");
  EXPECT_EQ(estimate, 18U);
  exportTree("srv", "./A", TREE_TNDS_FORMAT);
  // Asking for the format adds 3 + 2 = 5 for "chr" on the leaf. The parent brings "." and "A" at 3
  // each and "node" at 6.
  EXPECT_EQ(estimate, 18U + 5 + (3 + 3 + 6) + 28);
}

TEST_F(TndsTest, TheDocumentHoldsWholeValuesAndNoSecret) {
  addLeaf("./DMAcc/a/AppAuth/1/AAuthSecret", "hush");
  addLeaf("./DMAcc/a/AppAuth/1/AAuthName", "be\0fore"s);
  ASSERT_EQ(exportTree("srv", "./DMAcc"), TYKO_ERR_OK);
  // The byte 07 counts the whole value, including its NUL. It is written apart from the text
  // because a hex escape would swallow the "be" after it as further digits.
  EXPECT_THAT(encoded(), HasSubstr("\xC3\x07"s + "be\0fore"s));
  EXPECT_THAT(encoded(), Not(HasSubstr("hush")));
}

TEST_F(TndsTest, WhatTheServerMayNotReadIsNeitherReadNorCounted) {
  addNode("./DMAcc/a/AppAuth/1");
  // The parent nodes exist already, so the second export can differ only by what is added below.
  ASSERT_EQ(exportTree("srv", ".", 0xFF), TYKO_ERR_OK);
  const auto before = std::pair(estimate, encoded());

  addLeaf("./DMAcc/a/AppAuth/1/AAuthSecret", "hush");
  addExternal("./DMAcc/a/AppAuth/1/AAuthData");
  addNode("./Other", "Get=other");
  addLeaf("./Other/x", "1");
  // Any read of AAuthData would now fail the export and also leave an entry in calls.
  handlerResult = TYKO_ERR_FORBIDDEN;
  ASSERT_EQ(exportTree("srv", ".", 0xFF), TYKO_ERR_OK);
  EXPECT_EQ(std::pair(estimate, encoded()), before);
  EXPECT_EQ(calls, Lines{});
}

TEST_F(TndsTest, ComparesAListWithASubtree) {
  load(treeFile(interiorNode("A", leafNode("b", "") + interiorNode("d", leafNode("e", "")))));
  for (const std::string& a : {"./A"s, "A"s}) {
    const Entries incoming = {{a, TREE_LIST_INTERIOR},
                              {a + "/b", TREE_LIST_LEAF},
                              {a + "/c", TREE_LIST_INTERIOR},
                              {a + "/d", TREE_LIST_LEAF}};
    // The list has d as a leaf but the tree has it as an interior node, so the entry counts as new
    // and the tree's d and d/e are appended. Appended paths start with "./" even where the list's
    // do not.
    const Entries expected = {
        {a, TREE_LIST_INTERIOR},        {a + "/b", TREE_LIST_LEAF},     {a + "/c", TREE_LIST_NEW_INTERIOR},
        {a + "/d", TREE_LIST_NEW_LEAF}, {"./A/d", TREE_LIST_TREE_ONLY}, {"./A/d/e", TREE_LIST_TREE_ONLY}};
    forEachFault(allocationFaults(), [&] {
      const Entries result = compare(incoming, a.c_str());
      EXPECT_EQ(result, allocationFaults().fired() ? Entries{} : expected);
    });
  }
  EXPECT_EQ(compare({{"./X", TREE_LIST_LEAF}}, "./X"), (Entries{{"./X", TREE_LIST_NEW_LEAF}}));
  // Only the two plain kinds may come in. The empty result means a refusal, since a success would
  // return at least the entry itself.
  EXPECT_EQ(compare({{"./A", TREE_LIST_NEW_INTERIOR}}, "./A"), Entries{});
}

TEST_F(TndsTest, NoDepthOverflowsASmallStack) {
  std::string path = ".";
  // Makes 1999 nodes named n, which with the leaf gives the 2000 entries compared below.
  for (int depth = 1; depth < 2000; ++depth) path += "/n";
  path += "/leaf";
  onSmallStack([&] {
    ASSERT_EQ(TMAN_addNode("srv", path.c_str(), nullptr, "chr", "deep", 4, true), TYKO_ERR_OK);
    ASSERT_EQ(TREE_write(), TYKO_ERR_OK);
    ASSERT_EQ(TREE_read(), TYKO_ERR_OK);

    TREE_Node* found = nullptr;
    ASSERT_EQ(TREE_findLeafByValue(".", "leaf", "deep", 4, &found), TYKO_ERR_OK);
    EXPECT_EQ(TREE_getNodeFullPathDup(found).get(), path);
    EXPECT_EQ(compare({{"./n", TREE_LIST_INTERIOR}}, "./n").size(), 2000U);
    ASSERT_EQ(exportTree("srv", "./n"), TYKO_ERR_OK);
    // A loop, because describe would recurse once per level.
    const TndsNode* deepest = tree->firstNode;
    while (deepest->firstChild != nullptr) deepest = deepest->firstChild;
    EXPECT_EQ(textOf(deepest->Value), "deep");
    // Reset here so that freeing the deep document also runs on the small stack.
    tree.reset();

    TYKO_Tree_registerDelete(path.c_str(), onDelete, nullptr);
    EXPECT_EQ(TMAN_deleteNode("srv", "./n"), TYKO_ERR_OK);
  });
  EXPECT_EQ(calls, Lines{"delete " + path});
  EXPECT_EQ(value("."), "");
}

}  // namespace
}  // namespace tyko::test
