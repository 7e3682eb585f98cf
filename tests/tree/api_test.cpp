/*
 * Calls the tree's public C functions on a live engine and compares what they return with fixed
 * results. The fixture builds nodes and reads them back, and failure() turns an error code into
 * text, so one string comparison covers both a value and an error. The tests change one shared
 * tree through the API and then look at its values, properties or recorded callbacks. The last
 * test does so from two threads at once.
 */
#include <thread>

#include "tree_fixture.h"

namespace tyko::test {
namespace {

class ApiTest : public TreeTest {
 protected:
  // Gives the number as text, or the failure text if the getter refuses. A bool goes through
  // std::to_string as well, so true reads "1" and false "0".
  template <typename Value>
  static std::string got(TYKO_Error (*inGetter)(const char*, Value*)) {
    // Starts at 1 rather than 0, so that a getter which clears its output before it fails is
    // noticed below.
    Value number = 1;
    const TYKO_Error result = inGetter("./v", &number);
    if (result == TYKO_ERR_OK) return std::to_string(number);
    EXPECT_EQ(number, Value{1});
    return failure(result);
  }

  static std::string effectiveAcl(const std::string& inPath) {
    char text[64];
    // Goes in as the size of the buffer and comes back as the length of the ACL, which is why the
    // string is built from both and needs no terminator.
    uint32_t length = sizeof(text);
    const TYKO_Error result = TYKO_Tree_getACL(inPath.c_str(), text, &length);
    return result == TYKO_ERR_OK ? std::string(text, length) : failure(result);
  }
};

TEST_F(ApiTest, TypedGettersReadWhatIsInTheirRange) {
  const std::string no = failure(TYKO_ERR_LEAF_NODE);
  const std::string tooLong = failure(TYKO_ERR_BUFFER_OVERFLOW);
  // Length is judged before content. The 11 characters of "-2147483648" still parse as a number,
  // but the 12 of "000000000001" overflow although their value is 1. For a boolean, the 6
  // characters of "falsey" are merely no boolean, while 10 digits are too long. A number ends at
  // the first character that is no digit, so "12x" gives 12 and "TRUE" gives 0, yet an empty text
  // is refused. 4294967296 is one past the largest uint32_t.
  const struct {
    std::string text, asUnsigned, asSigned, asBoolean;
  } cases[] = {
      {"", no, no, no},
      {"12x", "12", "12", no},
      {"-17", no, "-17", no},
      {"2147483647", "2147483647", "2147483647", tooLong},
      {"2147483648", "2147483648", no, tooLong},
      {"4294967295", "4294967295", no, tooLong},
      {"4294967296", no, no, tooLong},
      {"-2147483648", no, "-2147483648", tooLong},
      {"-2147483649", no, no, tooLong},
      {"000000000001", tooLong, tooLong, tooLong},
      {"TRUE", "0", "0", "1"},
      {"False", "0", "0", "0"},
      {"falsey", "0", "0", no},
  };
  addLeaf("./v");
  for (const auto& c : cases) {
    TYKO_Tree_replaceStringValue("./v", c.text.c_str());
    EXPECT_EQ(got(TYKO_Tree_getUintValue), c.asUnsigned) << c.text;
    EXPECT_EQ(got(TYKO_Tree_getIntValue), c.asSigned) << c.text;
    EXPECT_EQ(got(TYKO_Tree_getBoolValue), c.asBoolean) << c.text;
  }
}

TEST_F(ApiTest, TypedSettersSetTheFormatAndKeepTheType) {
  // 254 characters is a type that the setters can still carry over. One more, set further down,
  // makes the same kind of call fail.
  const std::string type(254, 't');
  addLeaf("./v", "", type.c_str());
  // The setter has already run when this body starts, because it is the argument. The format and
  // value read here are therefore those after the change.
  const auto after = [](TYKO_Error inResult) {
    return inResult == TYKO_ERR_OK ? property("./v", "Format") + " " + value("./v") : failure(inResult);
  };
  EXPECT_EQ(after(TYKO_Tree_replaceUintValue("./v", UINT32_MAX)), "int 4294967295");
  EXPECT_EQ(after(TYKO_Tree_replaceIntValue("./v", INT32_MIN)), "int -2147483648");
  EXPECT_EQ(after(TYKO_Tree_replaceBoolValue("./v", true)), "bool true");
  EXPECT_EQ(after(TYKO_Tree_replaceBinValue("./v", "\1\2", 2)), "bin \1\2");
  // A null text is stored as an empty one, unlike a null binary value with a length of 1, which is
  // refused.
  EXPECT_EQ(after(TYKO_Tree_replaceStringValue("./v", nullptr)), "chr ");
  EXPECT_EQ(property("./v", "Type"), type);
  setProperty("", "./v", "Type", type + "t");
  EXPECT_EQ(after(TYKO_Tree_replaceBoolValue("./v", false)), failure(TYKO_ERR_BUFFER_OVERFLOW));
}

TEST_F(ApiTest, TextsComeWithTheirLengthOrAsACopy) {
  addLeaf("./v", "abc");
  addLeaf("./empty");
  char text[] = "----";
  uint32_t length = 99;
  EXPECT_EQ(TYKO_Tree_getStringValue("./v", nullptr, &length), TYKO_ERR_BUFFER_OVERFLOW);
  EXPECT_EQ(TYKO_Tree_getStringValue("./v", text, &length), TYKO_ERR_OK);
  // The last dash survives, which shows that three bytes were written and no terminator. Callers
  // have to rely on the length.
  EXPECT_STREQ(text, "abc-");

  TYKO_Error result = TYKO_ERR_UNSPECIFIED;
  EXPECT_STREQ(OwnedText(TYKO_Tree_getStringValueDup("./v", nullptr)).get(), "abc");
  // Null comes back for an empty value as well as for a missing node. The error code is what tells
  // the two apart.
  EXPECT_EQ(TYKO_Tree_getStringValueDup("./empty", &result), nullptr);
  EXPECT_EQ(result, TYKO_ERR_OK);
  EXPECT_EQ(TYKO_Tree_getStringValueDup("./none", &result), nullptr);
  EXPECT_EQ(result, TYKO_ERR_NODE_MISSING);
}

TEST_F(ApiTest, FindsTheInheritedAclHoweverThePathIsSpelt) {
  // The path has 204 characters and no leading "./", and both spellings must lead to the same ACL.
  const std::string deep = "A/" + std::string(200, 'b') + "/c";
  load("<huxtree><version>1.02</version>" + interiorNode(".") + "</huxtree>");
  addLeaf(deep);
  EXPECT_EQ(effectiveAcl(deep), "");
  // With no ACL on the way up, a node below the root gets success and an empty text, but the root
  // itself is answered with a missing node.
  EXPECT_EQ(effectiveAcl("."), failure(TYKO_ERR_NODE_MISSING));
  TYKO_Tree_replaceACL(".", "Add=*");
  TYKO_Tree_replaceACL("./A", "Get=a");
  // The nearest ancestor with an ACL decides alone: "Get=a" on A hides "Add=*" on the root, and
  // the two are not merged. Emptying A's ACL lets the root's through again.
  EXPECT_EQ(effectiveAcl(deep) + effectiveAcl("./" + deep), "Get=aGet=a");
  TYKO_Tree_replaceACL("./A", "");
  EXPECT_EQ(effectiveAcl(deep), "Add=*");
}

// An ACL is entries joined by "&", each a command, "=", and ids joined by "+". Any other text leaves the ACL as it was
// and tells nobody, whereas a tree file keeps what it holds.
TEST_F(ApiTest, ReplacesAnAclOnlyWithAWellFormedOne) {
  addNode("./A", "Get=old");
  TYKO_Tree_registerAclNotify(onAcl);
  // Views carry their length, which the last entry needs: its 7 bytes include a NUL, and cut off
  // there it would read "Get=*", which is well formed.
  const std::string_view malformed[] = {
      "Bogus=*",        "Get",   "Get=*&",   "&Get=*", "Get=srv+", "Get=*&&Replace=*",
      "Replace=*&Get=", "get=*", "Get =*",   "=*",     "Get=+srv", "Copy=*",
      "Get=a+b&Exec",   "Get:*", "Get=*&Ad", "&",      "Get=a++b", {"Get=*\0x", 7},
  };
  for (const std::string_view acl : malformed) {
    EXPECT_EQ(TYKO_Tree_replaceProperty("./A", "ACL", acl.data(), acl.size()), TYKO_ERR_INVALID_INPUT) << acl;
    // A C string would end at the NUL, so that entry can be tried through the call that takes a
    // length, but not through this one.
    if (acl.find('\0') == std::string_view::npos) {
      EXPECT_EQ(TYKO_Tree_replaceACL("./A", acl.data()), TYKO_ERR_INVALID_INPUT) << acl;
    }
    EXPECT_EQ(property("./A", "ACL"), "Get=old") << acl;
  }
  EXPECT_THAT(takeCalls(), ::testing::IsEmpty());

  // A command may come twice, and an id may hold "=", since the first one ends the command:
  // "Replace=a=b+c.localhost" has the ids "a=b" and "c.localhost". The text is kept as given,
  // neither sorted nor merged.
  const char* wellFormed[] = {
      "Add=srv1+srv2+*&Delete=srv1&Exec=*&Get=srv2+srv3&Replace=srv1+srv2",
      "Get=*&Get=srv1",
      "Replace=a=b+c.localhost",
  };
  for (const char* acl : wellFormed) {
    EXPECT_EQ(TYKO_Tree_replaceACL("./A", acl), TYKO_ERR_OK) << acl;
    EXPECT_EQ(property("./A", "ACL"), acl);
  }
  EXPECT_EQ(TYKO_Tree_replaceACL("./A", ""), TYKO_ERR_OK);
  EXPECT_EQ(property("./A", "ACL"), "");
  // One notification for each of the three ACLs and one for the emptying make four.
  EXPECT_EQ(takeCalls().size(), std::size(wellFormed) + 1);

  ASSERT_EQ(load("<huxtree><version>1.02</version><node><name>.</name><acl>Bogus=*&amp;Get</acl></node></huxtree>"),
            TYKO_ERR_OK);
  EXPECT_EQ(property(".", "ACL"), "Bogus=*&Get");
}

TEST_F(ApiTest, RefusesNullArgumentsAndSurvivesWithoutAnEngine) {
  uint32_t length = 0;
  const TYKO_Error results[] = {
      TYKO_Tree_addLeafNode("./x", nullptr, nullptr, nullptr, 1),
      TYKO_Tree_addChildLeafNode(".", nullptr, nullptr, nullptr, nullptr, 0),
      TYKO_Tree_addInteriorChildNode(nullptr, "x", nullptr),
      TYKO_Tree_deleteNode(nullptr),
      TYKO_Tree_getBinValue(".", nullptr, nullptr),
      TYKO_Tree_getUintValue(nullptr, &length),
      TYKO_Tree_replaceBinValue(".", nullptr, 1),
      TYKO_Tree_getProperty(".", nullptr, nullptr, &length),
      TYKO_Tree_replaceACL(".", nullptr),
      TYKO_Tree_registerExecute(nullptr, onExec, nullptr),
  };
  EXPECT_THAT(results, ::testing::Each(TYKO_ERR_INVALID_INPUT));
  EXPECT_FALSE(TYKO_Tree_nodeExists(nullptr));

  // From here on there is no tree. Calls that look up a node report it or its parent as missing,
  // while those that need the engine itself report an invalid call.
  engine.destroy();
  EXPECT_EQ(TYKO_Tree_addInteriorNode("./A/B", nullptr), TYKO_ERR_PARENT_MISSING);
  EXPECT_EQ(TYKO_Tree_deleteNode("./A"), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(TYKO_Tree_registerAclNotify(onAcl), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_Tree_writeToPersistentStorage(), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(TYKO_Tree_getExternalNodeURIDup(), nullptr);
}

// A name of "." or ".." is refused like an empty one, also by the calls that only look a node up.
TEST_F(ApiTest, EveryCallRefusesDotNames) {
  addLeaf("./A/x", "1");
  // Some of these paths would reach a real node if dots were resolved: "./A/../A/x" would be
  // "./A/x", and its value would turn from 1 into 2. Comparing dumps shows that no call did so.
  const std::string before = dump();
  char text[16];
  uint32_t length = sizeof(text);
  const TYKO_Error results[] = {
      TYKO_Tree_addLeafNode("./A/../y", nullptr, nullptr, nullptr, 0),
      TYKO_Tree_addChildLeafNode("./A", "..", nullptr, nullptr, nullptr, 0),
      TYKO_Tree_addInteriorChildNode("./A", ".", nullptr),
      TYKO_Tree_addInteriorNode("./A/./B", nullptr),
      TYKO_Tree_deleteNode("./A/x/.."),
      TYKO_Tree_getBinValue("./A/./x", text, &length),
      TYKO_Tree_replaceStringValue("./A/../A/x", "2"),
      TYKO_Tree_getProperty("./A/..", "ACL", text, &length),
      TYKO_Tree_replaceACL("./A/.", "Get=*"),
      TYKO_Tree_getACL("./A/x/..", text, &length),
      TYKO_Tree_registerExecute("./A/..", onExec, nullptr),
      TYKO_Tree_registerExternalStorage("./A/./x", onRead, onWrite, nullptr),
      TYKO_Tree_registerDeleteSubtree("./.", onDelete, nullptr),
  };
  EXPECT_THAT(results, ::testing::Each(TYKO_ERR_INVALID_INPUT));
  EXPECT_FALSE(TYKO_Tree_nodeExists("./A/x/.."));
  EXPECT_EQ(dump(), before);
}

TEST_F(ApiTest, ThreadsShareTheTree) {
  // The threads use leaves of their own but share the parent, the root's mode and the stored file.
  // Each call must succeed in whatever order they interleave. Both set the same mode, so neither
  // can upset the other's save.
  const auto work = [](const std::string& inPath) {
    for (int round = 0; round < 100; ++round) {
      addLeaf(inPath);
      EXPECT_EQ(TYKO_Tree_replaceIntValue(inPath.c_str(), round), TYKO_ERR_OK);
      EXPECT_EQ(HUX_TREE_setNodeDynamicMode(".", HUX_TREE_NODE_DYNAMIC_MODE_PERSISTENT), TYKO_ERR_OK);
      EXPECT_EQ(TYKO_Tree_writeToPersistentStorage(), TYKO_ERR_OK);
      EXPECT_EQ(TYKO_Tree_deleteNode(inPath.c_str()), TYKO_ERR_OK);
    }
  };
  std::thread other(work, "./Shared/a");
  work("./Shared/b");
  // The join has to come before the last look at the tree, or the other thread could still have
  // its leaf there. The parent stays behind without children.
  other.join();
  EXPECT_EQ(value("./Shared"), "");
}

}  // namespace
}  // namespace tyko::test
