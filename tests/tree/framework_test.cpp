/*
 * Exercises the layer that lets a host serve tree nodes with typed functions. serve() hands over a
 * table of nodes, a path template and the parameters that fill it, and the layer registers itself
 * on the matching nodes. Reads, writes, adds and deletes in the tree then arrive at the static
 * functions below with the account and box, and the changes are recorded in calls. The last test
 * covers the simpler table registration, where a context carries an instance and an index.
 */
#include "tree_fixture.h"
#include "tyko/tree_handlers.h"

namespace tyko::test {
namespace {

// Gives functions of different signatures one type, so that they fit into the same table. Such a
// pointer may be called only after a cast back to its real type, so the value type beside it in
// the table has to match the function.
template <typename Function>
TYKO_Tree_NodeFunc untyped(Function* inFunction) {
  return reinterpret_cast<TYKO_Tree_NodeFunc>(inFunction);
}

// The object "./Mail/<x>/Box/<x>" for the account "home" and the box "in".
class FrameworkTest : public TreeTest {
 protected:
  FrameworkTest() {
    // The stored text differs from anything the host functions give, which shows where a value
    // came from. "Missing" is in the table but deliberately gets no node.
    for (const char* name : {"Title", "Limit", "On", "Mute"}) addLeaf(at(name), "stored");
    addNode(at("Rules"));
  }

  // Runs before the members and the base class go, as the instance still refers to number and to
  // nodes in the tree. It is also reached when no instance was created or a test has destroyed it
  // already.
  ~FrameworkTest() override { TYKO_Tree_CbHandler_destroyInstance(&instance); }

  static std::string at(const char* inName) { return std::string("./Mail/home/Box/in/") + inName; }

  // Records first and answers afterwards, so a call that the host refuses appears in the list too.
  static TYKO_Error note(const char* inAccount, const char* inBox, const std::string& inWhat) {
    calls.push_back(std::string(inAccount) + "/" + inBox + " " + inWhat);
    return handlerResult;
  }

  static TYKO_Error getText(void*, const char*, const char*, char* outBuffer, uint32_t inSize, uint32_t inOffset,
                            uint32_t* outLength) {
    // Passes on to the fixture's reader, which takes the offset before the buffer.
    return onRead(nullptr, inOffset, outBuffer, inSize, outLength);
  }
  static TYKO_Error putText(void*, const char* inAccount, const char* inBox, const char* inData, uint32_t inLength,
                            uint32_t inOffset, uint32_t inTotal) {
    return note(inAccount, inBox,
                std::string(inData, inLength) + " at " + std::to_string(inOffset) + " of " + std::to_string(inTotal));
  }
  static TYKO_Error getNumber(void* inContext, const char*, const char*, uint32_t* outValue) {
    *outValue = *static_cast<uint32_t*>(inContext);
    // The output is set even when the answer is an error, so a caller that ignored the error would
    // show 42.
    return numberAnswer;
  }
  static TYKO_Error putNumber(void*, const char* inAccount, const char* inBox, uint32_t inValue) {
    return note(inAccount, inBox, "=" + std::to_string(inValue));
  }
  static TYKO_Error addChild(void*, const char* inAccount, const char* inBox, const char* inName) {
    return note(inAccount, inBox, std::string("add ") + inName);
  }
  static TYKO_Error remove(void*, const char* inAccount, const char* inBox) { return note(inAccount, inBox, "delete"); }

  // Picks the write function for a leaf that is added below a served node: "int" leads to
  // putNumber(), any other format to putText().
  static TYKO_Tree_NodeFunc resolve(void*, const char* inFormat, const char*) {
    return std::string_view(inFormat) == "int" ? untyped(putNumber) : untyped(putText);
  }

  // Parameters replace the markers from left to right, giving "./Mail/home/Box/in" by default. The
  // result overwrites instance, so a test may succeed with this only once unless it destroys the
  // instance in between.
  bool serve(std::vector<const char*> inParameters = {"home", "in"}, const char* inTemplate = "./Mail/<x>/Box/<x>") {
    instance = TYKO_Tree_CbHandler_createInstance(inParameters.data(), inParameters.size(), inTemplate, nodes,
                                                  std::size(nodes), resolve, nullptr);
    return instance != nullptr;
  }

  static TYKO_Error put(const char* inName, const char* inText) { return replace("srv", at(inName).c_str(), inText); }

  // The table holds its address, so changing it between two reads changes what "Limit" and "On"
  // give.
  uint32_t number = 42;
  // Static because the static getNumber() reads it. It therefore outlives a test, and whoever
  // changes it must set it back.
  static inline TYKO_Error numberAnswer = TYKO_ERR_OK;
  // Must stay ahead of nodes, whose initialisers take pointers into these strings, as members are
  // initialised in order of declaration. Strings are used because the table wants names that are
  // not const.
  std::string names[6] = {"Title", "Limit", "Missing", "On", "Mute", "Rules"};
  // The functions stand in the order get, replace, add, delete, followed by the context. "Mute"
  // can neither be read nor written, and "On" shares its functions with "Limit" but is converted
  // as a boolean.
  TYKO_Tree_NodeInfo nodes[6] = {
      {names[0].data(), true, TYKO_TREE_VALUE_TEXT, untyped(getText), untyped(putText), nullptr, untyped(remove),
       nullptr},
      {names[1].data(), true, TYKO_TREE_VALUE_NUMBER, untyped(getNumber), untyped(putNumber), nullptr, nullptr,
       &number},
      {names[2].data(), true, TYKO_TREE_VALUE_TEXT, untyped(getText), nullptr, nullptr, nullptr, nullptr},
      {names[3].data(), true, TYKO_TREE_VALUE_BOOLEAN, untyped(getNumber), untyped(putNumber), nullptr, nullptr,
       &number},
      {names[4].data(), true, TYKO_TREE_VALUE_TEXT, nullptr, nullptr, nullptr, untyped(remove), nullptr},
      {names[5].data(), false, 0, nullptr, nullptr, untyped(addChild), untyped(remove), nullptr},
  };
  TYKO_Tree_CbHandler* instance = nullptr;
};

TEST_F(FrameworkTest, ServesLeavesInTheFormThatTheHostAsksFor) {
  ASSERT_TRUE(serve());
  // A node that is not in the tree is logged and skipped, and the rest of the table is still
  // served.
  EXPECT_THAT(logText(), ::testing::HasSubstr("cannot register for ./Mail/home/Box/in/Missing, error 0x6003\n"));
  EXPECT_EQ(value(at("Title")) + value(at("Limit")) + value(at("On")), "outside42true");
  number = 0;
  EXPECT_EQ(value(at("On")), "false");
  // A served leaf without a get function fails; it does not fall back to its stored text.
  EXPECT_EQ(value(at("Mute")), failure(TYKO_ERR_UNSPECIFIED));
  EXPECT_EQ(put("Mute", "x"), TYKO_ERR_UNSPECIFIED);

  calls.clear();
  for (const auto& [name, text] : {std::pair{"Title", "Hi"}, {"Limit", "007"}, {"On", "T"}, {"On", "FALSE"}}) {
    EXPECT_EQ(put(name, text), TYKO_ERR_OK) << text;
  }
  // These are turned down before the host is called, so none appears in the list below. Conversion
  // is stricter than in the tree's typed getters, where "12x" reads as 12: here "12a" is refused,
  // and so is 4294967296, one past the range.
  for (const auto& [name, text] : {std::pair{"Limit", "12a"},
                                   {"Limit", ""},
                                   {"Limit", "4294967296"},
                                   {"On", "yes"},
                                   {"On", "truer"},
                                   {"On", ""}}) {
    EXPECT_EQ(put(name, text), TYKO_ERR_INVALID_INPUT) << text;
  }
  EXPECT_EQ(calls, (Lines{"home/in Hi at 0 of 2", "home/in =7", "home/in =1", "home/in =0"}));
}

// A host function may answer with a SyncML status. One of success succeeds as TYKO_ERR_OK does: a number or boolean
// that it gives is the leaf's value, and what it was given is stored.
TEST_F(FrameworkTest, AHostsStatusOfSuccessServesTheValue) {
  ASSERT_TRUE(serve());
  for (const TYKO_Error answer : {TYKO_ERR_SYNCML_STATUS_BASE + 200, TYKO_ERR_SYNCML_STATUS_BASE + 1200}) {
    SCOPED_TRACE(answer);
    numberAnswer = handlerResult = answer;
    EXPECT_EQ(value(at("Limit")) + value(at("On")), "42true");
    EXPECT_EQ(put("Limit", "7"), TYKO_ERR_OK);
    EXPECT_EQ(put("Title", "Hi"), TYKO_ERR_OK);
  }
  // A status that is not a success reaches the caller unchanged, for reads and writes alike.
  numberAnswer = handlerResult = TYKO_ERR_SYNCML_STATUS_BASE + 403;
  EXPECT_EQ(value(at("Limit")), failure(handlerResult));
  EXPECT_EQ(put("Limit", "7"), handlerResult);
  // Static values would carry the refusal over into the next test.
  numberAnswer = handlerResult = TYKO_ERR_OK;
}

TEST_F(FrameworkTest, TellsTheHostOfAddsAndDeletesUntilItIsDestroyed) {
  ASSERT_TRUE(serve());
  addNode(at("Rules/spam"));
  // A new leaf is announced by its text and not by an add. The empty one after it causes no call
  // at all.
  addLeaf(at("Rules/note"), "text");
  addLeaf(at("Rules/empty"));
  EXPECT_EQ(TYKO_Tree_addLeafNode(at("Rules/max").c_str(), "int", nullptr, "5", 1), TYKO_ERR_OK);
  EXPECT_EQ(TYKO_Tree_deleteNode(at("Title").c_str()), TYKO_ERR_OK);
  // The refusal becomes the result of the add, and the listing below shows that no node "no" was
  // left behind.
  handlerResult = TYKO_ERR_FORBIDDEN;
  EXPECT_EQ(TYKO_Tree_addInteriorNode(at("Rules/no").c_str(), nullptr), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(takeCalls(),
            (Lines{"home/in add spam", "home/in text at 0 of 4", "home/in =5", "home/in delete", "home/in add no"}));

  const char* account = "home";
  char* items = nullptr;
  EXPECT_EQ(TYKO_Tree_CbObj_getListItems(&account, 1, "./Mail/<x>/Box/in/Rules", &items), TYKO_ERR_OK);
  EXPECT_STREQ(OwnedText(items).get(), "max/empty/note/spam");

  TYKO_Tree_CbHandler_destroyInstance(&instance);
  // The host would still answer TYKO_ERR_FORBIDDEN, so a handler left in place would get in the
  // way of this add and of the delete below.
  addNode(at("Rules/late"));
  // The leaf reads as empty, as the text it held before it was served does not return.
  EXPECT_EQ(value(at("Limit")), "");
  EXPECT_EQ(TYKO_Tree_deleteNode("./Mail"), TYKO_ERR_OK);
  EXPECT_EQ(calls, Lines{});
}

TEST_F(FrameworkTest, NoHandlerOutlivesTheInstanceOnANodeThatAServerRenamed) {
  addExternal("./Unrelated");
  ASSERT_TRUE(serve());
  // The paths that the instance was created with no longer lead to its nodes, so removing the
  // handlers by those paths would miss them.
  ASSERT_EQ(setProperty("srv", "./Mail/home", "Name", "away"), TYKO_ERR_OK);
  TYKO_Tree_CbHandler_destroyInstance(&instance);

  EXPECT_EQ(value("./Mail/away/Box/in/Limit", "srv"), "");
  addNode("./Mail/away/Box/in/Rules/late");
  EXPECT_EQ(TYKO_Tree_deleteNode("./Mail"), TYKO_ERR_OK);
  EXPECT_EQ(calls, Lines{});
  // The handler of another owner must survive the clean-up.
  EXPECT_EQ(value("./Unrelated"), "outside");
}

TEST_F(FrameworkTest, NeedsAMarkerForEachParameterAndCallsNothingWithFour) {
  EXPECT_FALSE(serve({"home", nullptr}));
  EXPECT_FALSE(serve({"home", "in", "extra"}));
  // Four parameters are accepted at creation, but there is no call with that many. Reads and
  // writes then fail, whereas adds and deletes go through without telling the host.
  ASSERT_TRUE(serve({"Mail", "home", "Box", "in"}, "./<x>/<x>/<x>/<x>"));
  EXPECT_EQ(value(at("Limit")), failure(TYKO_ERR_INVALID_CALL));
  EXPECT_EQ(put("Limit", "1"), TYKO_ERR_INVALID_CALL);
  addNode(at("Rules/r"));
  EXPECT_EQ(TYKO_Tree_deleteNode("./Mail"), TYKO_ERR_OK);
  EXPECT_EQ(calls, Lines{});
}

TEST_F(FrameworkTest, AFailedCreationLeavesTheTreeAsItWas) {
  const std::string before = dump();
  forEachFault(allocationFaults(), [&] {
    const bool isServing = serve();
    EXPECT_EQ(isServing, !allocationFaults().fired());
    // The dump must differ when serving and be unchanged after a failure, so leaves registered
    // before the failing allocation have to be put back.
    EXPECT_EQ(dump() == before, !isServing);
    // Looks at the node itself for the add handler of the interior node.
    EXPECT_EQ(TREE_findNode(at("Rules").c_str())->onAdd.function != nullptr, isServing);
  });
}

TEST_F(FrameworkTest, DescriptorsOwnTheirNames) {
  // A descriptor needs at least one function; with none, no descriptor is made.
  EXPECT_EQ(TYKO_Tree_createLeafNode(nullptr, nullptr, nullptr, "n", TYKO_TREE_VALUE_TEXT, nullptr), nullptr);
  EXPECT_EQ(TYKO_Tree_createInteriorNode(nullptr, nullptr, "n", nullptr), nullptr);
  const Owned<TYKO_Tree_NodeInfo> leaf(
      TYKO_Tree_createLeafNode(untyped(getNumber), untyped(putNumber), nullptr, "n", TYKO_TREE_VALUE_NUMBER, &number));
  const Owned<TYKO_Tree_NodeInfo> interior(TYKO_Tree_createInteriorNode(untyped(addChild), nullptr, nullptr, nullptr));
  // The name is an allocation of its own, freed here apart from the descriptor.
  EXPECT_STREQ(OwnedText(leaf->name).get(), "n");
  EXPECT_TRUE(leaf->isLeaf && leaf->get == untyped(getNumber) && leaf->replace == untyped(putNumber));
  EXPECT_TRUE(!interior->isLeaf && interior->add == untyped(addChild) && interior->name == nullptr);

  TYKO_Tree_NodeInfo copies[3] = {};
  forEachFault(allocationFaults(), [&] {
    const TYKO_Error result = TYKO_Tree_copyNodesArray(nodes, 3, copies);
    // A fault is always reported as lack of memory. The names are looked at after the loop, when a
    // run without a fault has filled the copies.
    EXPECT_EQ(result, allocationFaults().fired() ? TYKO_ERR_NO_MEMORY : TYKO_ERR_OK);
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(OwnedText(copies[i].name).get(), names[i]);
}

TEST_F(FrameworkTest, RegisteringATableGoesOnAndReturnsTheFirstFailure) {
  const std::string title = at("Title");
  // The first entry is an interior node and decides the result. The null and the missing node
  // after it do not keep the last one from being registered.
  const char* uris[] = {"./Mail", nullptr, "./None", title.c_str()};
  // Reports a length and no data: the instance's 42 plus the index 3 of the title give the size 45
  // expected below. The index counts the entries that failed as well.
  const auto read = [](void* inContext, uint32_t, void*, uint32_t, uint32_t* outLength) {
    *outLength = *static_cast<uint32_t*>(TYKO_Tree_BaseCbObj_getInstanceFromContext(inContext)) +
                 TYKO_Tree_BaseCbObj_getIndexFromContext(inContext);
    return TYKO_ERR_OK;
  };
  TYKO_Tree_BaseCbObj* base = TYKO_Tree_BaseCbObj_createInstance();
  EXPECT_EQ(TYKO_Tree_BaseCbObj_registerAll(base, &number, read, nullptr, nullptr, onDelete, uris, 4),
            TYKO_ERR_INTERIOR_NODE);
  EXPECT_EQ(TYKO_Tree_BaseCbObj_registerAll(base, &number, read, nullptr, nullptr, nullptr, uris + 2, 1),
            TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(property(title.c_str(), "Size"), "45") << "a second table leaves the first in force";
  // Takes the same table, null entry included, and has to come before the destruction, while the
  // base object that the registrations belong to still exists.
  TYKO_Tree_BaseCbObj_unregisterAll(base, uris, 4);
  TYKO_Tree_BaseCbObj_destroyInstance(&base);
  EXPECT_EQ(base, nullptr);
}

}  // namespace
}  // namespace tyko::test
