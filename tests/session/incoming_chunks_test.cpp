// Values that the server sends in chunks.
#include "command_fixture.h"

namespace tyko::test {
namespace {

using namespace dm;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kBig[] = "./Settings/Big";
constexpr char kMoreData[] = "<MoreData/>";

// A message for each chunk. The last one completes the object unless `inGoesOn`.
std::vector<ServerMessage> chunked(const char* inCommand, const char* inTarget, const std::string& inMeta,
                                   const std::vector<std::string>& inChunks, bool inGoesOn = false) {
  // The size of the script counts the messages made so far, which tells the loop whether a chunk
  // is the first or the last.
  std::vector<ServerMessage> script;
  for (const std::string& chunk : inChunks) {
    // With two chunks the second finds one message in the script, and 1 + 1 == 2 makes it the
    // last. With `inGoesOn` no chunk is the last, so each carries MoreData and no message is
    // final.
    const bool isLast = script.size() + 1 == inChunks.size() && !inGoesOn;
    // The meta goes with the first chunk alone, as the Size in it is that of the whole value. One
    // flag both leaves out MoreData and makes the message final.
    script.push_back(
        {command(inCommand, item(inTarget, chunk, script.empty() ? inMeta : "", isLast ? "" : kMoreData)), isLast});
  }
  return script;
}

// Four of the ten bytes it announces, in a message that is not final. The test appends whatever is
// to follow.
std::vector<ServerMessage> unfinishedAdd() { return chunked("Add", kBig, meta("chr", "", 10), {"0123"}, true); }

// Runs scripts of server messages and reads back the codes of the client's statuses and its
// alerts: 1222 asks for the next message, 1225 reports an object that never got its end.
class IncomingChunks : public CommandTest {
 protected:
  std::vector<int> codesOfScript(std::vector<ServerMessage> inScript) {
    EXPECT_EQ(runSession(std::move(inScript)), TYKO_ERR_OK);
    return server.codes();
  }

  // Those behind package 1, each as its code and target.
  std::vector<std::string> clientAlerts() const {
    std::vector<std::string> alerts;
    // Package 1 is left out because its alerts open the session and say nothing about chunks.
    for (size_t i = 1; i < server.received().size(); ++i) {
      for (const Element& alert : server.received()[i].body.all("Alert")) {
        // A 1222 names no target and stays "1222", while a 1225 becomes "1225./Settings/Big".
        alerts.push_back(alert["Data"].text + alert["Item/Target/LocURI"].text);
      }
    }
    return alerts;
  }
};
TYKO_TEST_IN_DIALECTS(IncomingChunks, kBothEncodings);

// The value must come out the same wherever the chunks are gathered. The empty chunk in the middle
// counts like the others: it gets its own 213 and 1222 and adds no bytes.
TEST_P(IncomingChunks, JoinToTheValueWhereverTheyAreCollected) {
  tree.leaf("./Empty", "");
  handleExec();
  const struct {
    const char* command;
    const char* target;
    const char* storedAt;
  } cases[] = {
      {"Add", "./Inbox", "./Apps/New"},  // in memory
      {"Add", kBig, kBig},               // in the leaf
      {"Replace", kMode, kMode},         // in memory, as the leaf has a value
      {"Replace", "./Empty", "./Empty"},
  };
  provideInbox();
  for (const auto& c : cases) {
    const std::string type = std::string(c.target) == "./Inbox" ? "urn:mo" : "";
    EXPECT_THAT(codesOfScript(chunked(c.command, c.target, meta("chr", type, 10), {"0123", "", "456", "789"})),
                ElementsAre(213, 213, 213, 200));
    EXPECT_THAT(clientAlerts(), ElementsAre("1222", "1222", "1222"));
    EXPECT_EQ(valueOf(c.storedAt), "0123456789") << c.target;
    EXPECT_EQ(propertyOf(c.storedAt, "Format"), "chr");
  }
  // The value went to ./Apps/New, so no node may appear under the path that the command named.
  EXPECT_FALSE(TYKO_Tree_nodeExists("./Inbox"));
  // The last chunk gets the code of the command itself, 202 for this Exec, which runs once with
  // the joined data.
  EXPECT_THAT(codesOfScript(chunked("Exec", kRun, meta("", "", 4), {"ab", "cd"})), ElementsAre(213, 202));
  EXPECT_THAT(executed, ElementsAre("abcd"));
}

TEST_P(IncomingChunks, AMessageAmongThemWithoutAChunkIsAnsweredWithOneRequestForMore) {
  std::vector<ServerMessage> script = chunked("Add", kBig, meta("chr", "", 10), {"01234", "56789"});
  // The message put between the chunks has no command and so adds no code, but the client must
  // still ask for the next one or the sequence would stall. Hence two alerts beside a single 213.
  script.insert(script.begin() + 1, {.isFinal = false});
  EXPECT_THAT(codesOfScript(script), ElementsAre(213, 200));
  EXPECT_THAT(clientAlerts(), ElementsAre("1222", "1222"));
  EXPECT_EQ(valueOf(kBig), "0123456789");
}

TEST_P(IncomingChunks, AreCheckedAgainstTheSizeAndDecodedAcrossTheirBorders) {
  ASSERT_EQ(TYKO_Config_setMaxObjSize(12), TYKO_ERR_OK);
  // Size counts the data as sent, so for base64 its characters, while the limit of 12 holds for
  // the decoded bytes: 16 characters make 16 / 4 * 3 = 12 bytes and pass. "YWJ" and "jZA==" split
  // a group of four, so characters left over from one chunk have to wait for the next. The
  // failures show with the last chunk, after the earlier ones have had their 213.
  const struct {
    const char* format;
    size_t size;
    std::vector<std::string> chunks;
    int lastCode;
    const char* value = nullptr;
  } cases[] = {
      {"chr", 4, {"ab", "cd", ""}, 200, "abcd"},
      {"chr", 12, {"012345", "6789ab"}, 200, "0123456789ab"},
      {"chr", 5, {"ab", "cd"}, 424},
      {"chr", 3, {"ab", "cd"}, 424},
      {"b64", 8, {"YWJ", "jZA=="}, 200, "abcd"},
      {"b64", 8, {"Y", "W", "JjZA=", "="}, 200, "abcd"},
      {"b64", 8, {"YWJj", "ZGU="}, 200, "abcde"},
      {"b64", 16, {"MDEyMzQ1N", "jc4OWFi", ""}, 200, "0123456789ab"},
      {"b64", 8, {"YWJj", "="}, 500},
      {"b64", 8, {"YWJj", "!!!!"}, 500},
      {"b64", 8, {"YWJj", "ZGVmZ"}, 500},
      {"b64", 8, {"YQ", "==YWJj"}, 500},
      {"b64", 4, {"YWJjZ", "G"}, 424},
      {"b64", 4, {"YWJj", "ZGVm"}, 424},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.chunks));
    // Three chunks with a last code of 200 give 213, 213, 200.
    std::vector<int> codes(c.chunks.size(), 213);
    codes.back() = c.lastCode;
    EXPECT_EQ(codesOfScript(chunked("Add", kBig, meta(c.format, "", c.size), c.chunks)), codes);
    EXPECT_EQ(valueOf(kBig), c.value != nullptr ? c.value : kMissing);
    // The same chunks again for a leaf that has a value, where they are collected in memory. Both
    // ways must judge them alike, and a failure here must leave the old "1".
    EXPECT_EQ(codesOfScript(chunked("Replace", kMode, meta(c.format, "", c.size), c.chunks)), codes);
    EXPECT_EQ(valueOf(kMode), c.value != nullptr ? c.value : "1");
    // Base64 is only the form of transport: the leaf holds the decoded bytes and has the format
    // bin.
    EXPECT_TRUE(c.value == nullptr || propertyOf(kBig, "Format") == (c.format[0] == 'b' ? "bin" : "chr"));
    // The next Add needs the leaf to be gone, and the next failed Replace shows only against the
    // old "1". After a failed Add there is nothing to delete, so the result is not looked at.
    TYKO_Tree_deleteNode(kBig);
    TYKO_Tree_replaceStringValue(kMode, "1");
  }
}

TEST_P(IncomingChunks, ARefusedOneFailsItsSequence) {
  ASSERT_EQ(TYKO_Config_setMaxObjSize(12), TYKO_ERR_OK);
  // The default data are four characters, good as plain text and as one base64 group, so a case
  // that keeps them fails by its meta or its target. The Replace behind the Add must not run: it
  // gets 215 once the Add has failed.
  const auto first = [](const char* inTarget, const std::string& inMeta, const char* inData = "YWJj") {
    return sequence(command("Add", item(inTarget, inData, inMeta, kMoreData)) + replace(kMode, "2"));
  };
  expectCodes({
      {"no Size", first(kBig, meta("chr")), {200, 424, 215}},
      {"too large", first(kBig, meta("chr", "", 13)), {200, 413, 215}},
      {"far too large", first(kBig, meta("chr", "", 0xFFFFFFFF)), {200, 413, 215}},
      {"more than its Size", first(kBig, meta("chr", "", 3)), {200, 424, 215}},
      {"no whole groups", first(kBig, meta("b64", "", 6)), {200, 424, 215}},
      {"padding before the end", first(kBig, meta("b64", "", 8), "YQ=="), {200, 500, 215}},
      {"existing leaf", first(kMode, meta("chr", "", 8)), {200, 418, 215}},
      {"no target", first("", meta("chr", "", 8)), {200, 404, 215}},
  });
  EXPECT_EQ(valueOf(kBig), kMissing);
  EXPECT_EQ(valueOf(kMode), "1");
}

TEST_P(IncomingChunks, AfterARefusalTheServerMaySendASmallerValue) {
  // The first chunk gets 413, and its MoreData is then no reason to ask for the next one: no 1222
  // goes out. The object must also be forgotten, so that the second Replace counts as a value of
  // its own and no 1225 is sent.
  std::vector<ServerMessage> script = chunked("Replace", kMode, meta("chr", "", 100001), {"0123"}, true);
  script.push_back({replace(kMode, "2")});
  EXPECT_THAT(codesOfScript(script), ElementsAre(413, 200));
  EXPECT_THAT(clientAlerts(), ElementsAre());
  EXPECT_EQ(valueOf(kMode), "2");
}

TEST_P(IncomingChunks, AnObjectThatIsBrokenOffIsReportedAndDropped) {
  // An object is broken off when the next item does not continue it. In the last case "45" still
  // joins it and gets 213, and then ./Next breaks it off within the same command.
  const Case cases[] = {
      {"another command", replace(kMode, "2"), {213, 200}},
      {"another path", add("./Other", "x"), {213, 200}},
      {"an item behind a chunk",
       command("Add", item(kBig, "45", "", kMoreData) + item("./Next", "x")),
       {213, 213, 200}},
  };
  for (const Case& c : cases) {
    std::vector<ServerMessage> script = unfinishedAdd();
    script.push_back({c.commands});
    EXPECT_EQ(codesOfScript(script), c.codes) << c.name;
    EXPECT_THAT(clientAlerts(), ElementsAre("1222", "1225./Settings/Big")) << c.name;
    EXPECT_EQ(valueOf(kBig), kMissing) << c.name;
  }
}

TEST_P(IncomingChunks, AnUnfinishedLeafNeverOutlivesTheSession) {
  // Three ways to end after the first chunk: a message without commands, a cancel by the
  // application and an HTTP error. The edit hooks only serve to act at that moment.
  const std::pair<ServerMessage, TYKO_Error> endings[] = {
      {{}, TYKO_ERR_OK},
      {{.editXml = [](std::string&) { TYKO_cancelSession(); }}, TYKO_ERR_CANCELLED},
      {{.editReply = [](Reply& ioReply) { ioReply = httpReply("Sorry", "", 500); }}, TYKO_ERR_COMMS_HTTP_ERROR},
  };
  for (const auto& [ending, result] : endings) {
    std::vector<ServerMessage> script = unfinishedAdd();
    script.push_back(ending);
    EXPECT_EQ(runSession(script), result);
    EXPECT_THAT(server.codes(), ElementsAre(213));
    EXPECT_EQ(valueOf(kBig), kMissing) << result;
    // The partial leaf must be gone from the stored tree too, not just from the one in memory.
    EXPECT_THAT(storedTree(), Not(HasSubstr("Big"))) << result;
  }
}

// An Add that stores its chunks in the leaf makes the leaf's missing ancestors at once; they go with it when it fails.
TEST_P(IncomingChunks, AnAddThatDoesNotCompleteLeavesNoneOfTheNodesItMade) {
  constexpr char kDeep[] = "./New/Deep/Big";
  // Hangs the edit on the second message, so that it runs after the first chunk was answered. at()
  // throws if a script has no second message.
  const auto onSecond = [](std::vector<ServerMessage> inScript, std::function<void(std::string&)> inEdit) {
    inScript.at(1).editXml = std::move(inEdit);
    return inScript;
  };
  std::vector<ServerMessage> brokenOff = chunked("Add", kDeep, meta("chr", "", 10), {"0123"}, true);
  brokenOff.push_back({replace(kMode, "2")});
  std::vector<ServerMessage> ended = chunked("Add", kDeep, meta("chr", "", 10), {"0123"}, true);
  ended.push_back({});
  const struct {
    const char* name;
    std::vector<ServerMessage> script;
    std::vector<int> codes;
  } cases[] = {
      {"fewer bytes than its size", chunked("Add", kDeep, meta("chr", "", 5), {"ab", "cd"}), {213, 424}},
      {"more bytes than its size", chunked("Add", kDeep, meta("chr", "", 3), {"ab", "cd"}), {213, 424}},
      {"broken off", brokenOff, {213, 200}},
      {"left at the session's end", ended, {213}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codesOfScript(c.script), c.codes) << c.name;
    // Asking for ./New covers the whole branch, as ./New/Deep and the leaf cannot exist without
    // it.
    EXPECT_FALSE(TYKO_Tree_nodeExists("./New")) << c.name;
    EXPECT_THAT(storedTree(), Not(HasSubstr("<name>New</name>"))) << c.name;
  }

  // What the application put there meanwhile stays, with the nodes above it.
  const auto addOther = [](std::string&) { TYKO_Tree_addLeafNode("./New/Other", nullptr, nullptr, "o", 1); };
  EXPECT_THAT(codesOfScript(onSecond(chunked("Add", kDeep, meta("chr", "", 5), {"ab", "cd"}), addOther)),
              ElementsAre(213, 424));
  // The value of an interior node lists its children, so "Other" alone shows that Deep is gone.
  EXPECT_EQ(valueOf("./New"), "Other");

  // An empty node that was there before the Add stays, whether the leaf was to be its child or below a new one.
  ASSERT_EQ(TYKO_Tree_addInteriorNode("./Hollow", nullptr), TYKO_ERR_OK);
  for (const char* target : {"./Hollow/Big", "./Hollow/New/Big"}) {
    EXPECT_THAT(codesOfScript(chunked("Add", target, meta("chr", "", 5), {"ab", "cd"})), ElementsAre(213, 424))
        << target;
    EXPECT_TRUE(TYKO_Tree_nodeExists("./Hollow")) << target;
    EXPECT_EQ(valueOf("./Hollow"), "") << target;
    EXPECT_THAT(storedTree(), HasSubstr("<name>Hollow</name>")) << target;
  }
}

TEST_P(IncomingChunks, ALeafThatTheApplicationReplacedMeanwhileKeepsItsValue) {
  tree.leaf(kBig, "");
  std::vector<ServerMessage> script = chunked("Replace", kBig, meta("chr", "", 10), {"0123", "456789"});
  // The application writes between the two chunks. The last chunk then has to fail, as completing
  // the object would overwrite the newer value.
  script[1].editXml = [](std::string&) { TYKO_Tree_replaceStringValue(kBig, "x"); };
  EXPECT_THAT(codesOfScript(script), ElementsAre(213, 500));
  EXPECT_EQ(valueOf(kBig), "x");
}

TEST_P(IncomingChunks, AnExternalLeafGetsEachChunkAndHearsOfAnAbort) {
  tree.leaf(kBig, "", "bin");
  startDevice();
  std::vector<std::string> calls;
  const auto write = [](void* inCalls, uint32_t inOffset, const void* inData, uint32_t inLength, uint32_t inTotal) {
    // A std::string must not be made from a null pointer, so a call without data is noted as ''.
    const std::string data(inData != nullptr ? static_cast<const char*>(inData) : "", inLength);
    static_cast<std::vector<std::string>*>(inCalls)->push_back(std::to_string(inOffset) + " '" + data + "' of " +
                                                               std::to_string(inTotal));
    return TYKO_ERR_OK;
  };
  // `calls` is handed over by address and filled during the sessions, so it has to outlive them.
  ASSERT_EQ(TYKO_Tree_registerExternalStorage(kBig, nullptr, write, &calls), TYKO_ERR_OK);
  EXPECT_THAT(codesOfScript(chunked("Replace", kBig, meta("b64", "", 8), {"YWJjZ", "A=="})), ElementsAre(213, 200));
  // Eight base64 characters hold at most 8 / 4 * 3 = 6 bytes, the total given at first. "YWJjZ"
  // yields 'abc' and keeps back the Z, which with "A==" makes 'd' at offset 3. Only then is the
  // true total of 4 known.
  EXPECT_THAT(calls, ElementsAre("0 '' of 6", "0 'abc' of 6", "3 'd' of 4"));
  calls.clear();
  codesOfScript(chunked("Replace", kBig, meta("bin", "", 8), {"ab"}, true));
  // The object is still unfinished when the session ends, and the storage hears of it by a call
  // without data and with a total of 0.
  EXPECT_THAT(calls, ElementsAre("0 '' of 8", "0 'ab' of 8", "0 '' of 0"));
}

TEST_P(IncomingChunks, WithoutMemoryNoPartOfAValueIsKept) {
  std::vector<ServerMessage> script = chunked("Add", kBig, meta("b64", "", 8), {"YWJjZ"}, true);
  // Written by hand because `chunked` would make the message of the last chunk final, and another
  // sequence is to follow in the same session.
  script.push_back({command("Add", item(kBig, "A==")), false});
  for (ServerMessage& message : chunked("Replace", kMode, meta("chr", "", 4), {"ab", "cd"})) script.push_back(message);
  sweepAllocations(script, {213, 200, 213, 200}, [&](const std::vector<int>& inCodes) {
    // This server goes on after a refused first chunk, and its last chunk then is a value like any other.
    if (inCodes[0] == 500 || inCodes[2] == 500) return;
    // Either the value is whole or the old state is back, and the old state must not have been
    // answered with 200.
    EXPECT_TRUE(valueOf(kBig) == "abcd" || (valueOf(kBig) == kMissing && inCodes[1] != 200));
    EXPECT_TRUE(valueOf(kMode) == "abcd" || (valueOf(kMode) == "1" && inCodes[3] != 200));
  });
}

}  // namespace
}  // namespace tyko::test
