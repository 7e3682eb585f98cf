// Statuses and Results within the size of a message, and values that take several.
#include "sess_outgoing.h"
#include "sess_size.h"
#include "session_fixture.h"
#include "sml.h"
#include "test_bytes.h"
#include "test_peers.h"

// The linker routes the session's KX_smlResultsCmd through the wrapper below; the names are those of its symbol.
extern "C" SmlResult __real__Z16KX_smlResultsCmdsPK10SmlResults(SmlInstanceId inId, const SmlResults* inCommand);

namespace tyko::test {
namespace {

// The Results that the session hands to the toolkit. One that fails is refused as if it did not fit the message.
FaultPlan gResultsAppends;
// A fault still armed when a test ends would otherwise hit the Results of the next one.
const OnPlatformReset kDisarmResultsAppends([] { gResultsAppends.disarm(); });

}  // namespace
}  // namespace tyko::test

extern "C" SmlResult __wrap__Z16KX_smlResultsCmdsPK10SmlResults(SmlInstanceId inId, const SmlResults* inCommand) {
  // The real function is not called here, so the toolkit's message stays as it was and the session
  // has to offer the same Results again.
  if (tyko::test::gResultsAppends.nextCallFails()) return SML_ERR_BUFFER_FULL;
  return __real__Z16KX_smlResultsCmdsPK10SmlResults(inId, inCommand);
}

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// At least that long.
std::string repeated(std::string_view inPattern, size_t inSize) {
  std::string text;
  // The number behind each round makes the repeats differ, so a lost, doubled or swapped chunk
  // changes the value: "value" with a size of 12 gives "value0value1".
  for (int round = 0; text.size() < inSize; ++round) text.append(inPattern).append(std::to_string(round));
  return text;
}

// Gives the server a limit of 1500 bytes, lets it fetch ./Big and puts the value together again
// from the Results, checking on the way how the chunks are marked and how large the messages are.
class MessageSizeTest : public DialectTest {
 protected:
  MessageSizeTest() { server.maxMsgSize = 1500; }

  // Package 1 goes out before the server has named its limit.
  void expectEveryMessageFits() const {
    for (size_t i = 1; i < server.received().size(); ++i) {
      EXPECT_LE(server.received()[i].request.body().size(), server.maxMsgSize) << "message " << i;
      // Only the last message may be final, since a value or a list of statuses goes on in the
      // ones before it.
      EXPECT_EQ(server.received()[i].isFinal(), i + 1 == server.received().size()) << "message " << i;
    }
  }

  // The Results must be the chunks of one value.
  std::string joinChunks() const {
    const std::vector<Element> chunks = server.results();
    // With more than two there is a first, a middle and a last chunk to check.
    EXPECT_GT(chunks.size(), 2u);
    std::string value;
    for (const Element& chunk : chunks) {
      EXPECT_EQ(chunk["Source/LocURI"].text, "./Big");
      // The loop must go by reference, as it tells the first and the last chunk by their address.
      // Size belongs to the first, and MoreData to all but the last.
      EXPECT_EQ(chunk.has("Meta/Size"), &chunk == &chunks.front());
      EXPECT_EQ(chunk.has("MoreData"), &chunk != &chunks.back());
      value += chunk["Data"].text;
    }
    // Size counts the data as sent, so for base64 its characters. at() throws if no Results came,
    // as the check of the count above does not stop the test.
    EXPECT_EQ(chunks.at(0)["Meta/Size"].text, std::to_string(value.size()));
    expectEveryMessageFits();
    return value;
  }

  void expectValueArrives(const std::string& inValue) {
    tree.leaf("./Big", inValue);
    ASSERT_EQ(runSession({{dm::get("./Big")}}), TYKO_ERR_OK);
    EXPECT_EQ(joinChunks(), inValue);
  }
};
TYKO_TEST_IN_DIALECTS(MessageSizeTest, kBothEncodings);

TEST_P(MessageSizeTest, AValueWithMarkupArrivesInChunks) {
  // The pattern has the "]]>" that would end a CDATA section early, and a closing tag that must
  // not be taken for the real one.
  expectValueArrives(repeated("<a>&</Data>]]><![CDATA[ some words between them ", 10000));
}

TEST_P(MessageSizeTest, SoDoesOneThatGrowsFivefoldWhenEscaped) {
  TYKO_Config_setPCDataOpaqueAsCDATA(0);
  // Outside CDATA each & becomes "&amp;", so 3000 bytes grow to 15000. A chunk measured by its raw
  // length would overrun the message.
  expectValueArrives(std::string(3000, '&'));
}

// A CR goes as a reference, in and out of CDATA, which makes it five bytes long too.
TEST_P(MessageSizeTest, SoDoesOneOfLineEnds) {
  for (const bool opaqueAsCdata : {false, true}) {
    TYKO_Config_setPCDataOpaqueAsCDATA(opaqueAsCdata);
    expectValueArrives(repeated("\r\r\n", 2000));
  }
}

// What XML cannot carry goes in base64, as a binary value does.
TEST_P(MessageSizeTest, AValueThatXmlCannotCarryArrivesWhole) {
  // The length is given because the pattern contains a zero byte, at which a plain literal would
  // end.
  const std::string value = repeated({"a\0\x01", 3}, 2500);
  tree.leaf("./Big", value);
  ASSERT_EQ(runSession({{dm::get("./Big")}}), TYKO_ERR_OK);
  EXPECT_EQ(joinChunks(), dialect.isWbxml ? value : toBase64(value));
  EXPECT_EQ(server.results().at(0)["Meta/Format"].text, dialect.isWbxml ? "chr" : "b64");
}

TEST_P(MessageSizeTest, NoChunkEndsInsideACharacter) {
  // Characters of 3, 4, 2 and 3 bytes, so that a cut at a fixed length would soon fall inside one.
  expectValueArrives(repeated("\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA4\xE2\x82\xAC", 3000));
  if (dialect.isWbxml) return;
  std::string messages;
  for (const ClientMessage& message : server.received()) {
    // The joined value would hide a split character, so the messages themselves are parsed. What
    // stands before <SyncML is cut off, as an XML declaration is not allowed inside another
    // element.
    messages += message.request.body().substr(message.request.body().find("<SyncML"));
  }
  runPeer("xmllint --noout -", "<all>" + messages + "</all>");
}

// Whatever room the commands before it leave: with room for less than one character the chunk waits for the next
// message, as it does with none.
TEST_P(MessageSizeTest, AChunkThatFindsRoomForPartOfACharacterWaits) {
  const std::string value = repeated("\xF0\x9F\x98\x80", 3000);
  tree.leaf("./Big", value);
  startDevice();
  const std::string crowd = dm::replace("./Settings/Mode", "2") + dm::remove("./a") + dm::remove("./b");
  // Steps of one byte let the room left for the chunk pass through each remainder of a four-byte
  // character.
  for (uint32_t size = 1600; size <= 1900; ++size) {
    server.maxMsgSize = size;
    ASSERT_EQ(runSession({{crowd + dm::get("./Big")}}), TYKO_ERR_OK) << size;
    ASSERT_EQ(joinChunks(), value) << size;
  }
}

TEST_P(MessageSizeTest, ABinaryValueIsEncodedOnce) {
  TYKO_Config_setB64EncodeBinDataOverWBXML(1);
  const std::string value = repeated({"\0\xFF\x80", 3}, 2500);
  tree.leaf("./Big", value, "bin");
  ASSERT_EQ(runSession({{dm::get("./Big")}}), TYKO_ERR_OK);
  // A value encoded twice would be longer than this and differ from it.
  EXPECT_EQ(joinChunks(), toBase64(value));
  for (const Element& chunk : server.results()) {
    EXPECT_EQ(chunk["Meta/Format"].text, "b64");
    // Whole groups of four, so that each chunk can be decoded by itself.
    EXPECT_EQ(chunk["Data"].text.size() % 4, 0u);
  }
}

TEST_P(MessageSizeTest, AChunkThatFindsNoRoomIsNotLost) {
  const std::string value = repeated("value", 3000);
  tree.leaf("./Big", value);
  startDevice();
  for (size_t filler = 0; filler <= 300; filler += 25) {
    // Besides asking for more, the second message brings a Delete, whose status competes with the
    // next chunk for room.
    const std::string crowd = dm::alert(1222) + dm::remove("./" + std::string(filler + 1, 'x'));
    ASSERT_EQ(runSession({{dm::get("./Big")}, {.commands = crowd, .isFinal = false, .interrupts = true}}), TYKO_ERR_OK);
    EXPECT_EQ(joinChunks(), value) << filler;
  }
}

TEST_P(MessageSizeTest, AChunkThatTheToolkitRefusesIsSentAgain) {
  const std::string value = repeated("value", 3000);
  tree.leaf("./Big", value);
  startDevice();
  int refused = 0;
  forEachFault(gResultsAppends, [&] {
    SCOPED_TRACE("append " + std::to_string(++refused) + " refused");
    ASSERT_EQ(runSession({{dm::get("./Big")}}), TYKO_ERR_OK);
    // Compared as a bool, so that a failure prints this short text and not both long values.
    EXPECT_TRUE(joinChunks() == value) << "the chunks make another value";
  });
  // Few rounds would mean that the refusals hardly reached the wrapper, which the joined value
  // alone does not show.
  EXPECT_GT(refused, 3);
}

TEST_P(MessageSizeTest, TheServerCanDropAnObjectAndGetsWhatWaitsBehindIt) {
  tree.leaf("./Big", repeated("value", 5000));
  // The server takes a first chunk, asks for more with 1222 and then gives the object up with
  // 1225. The value of ./Settings/Mode has to wait until then.
  ASSERT_EQ(runSession({{dm::get("./Big") + dm::get("./Settings/Mode")},
                        {.commands = dm::alert(1222), .isFinal = false, .interrupts = true},
                        {.commands = dm::alert(1225), .isFinal = false, .interrupts = true}}),
            TYKO_ERR_OK);
  const std::vector<Element> results = server.received().back().results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["Data"].text, "1");
  EXPECT_TRUE(server.results().at(0).has("MoreData"));
  // Package 1 and one answer to each of the three server messages, so dropping the object costs no
  // further round.
  EXPECT_EQ(server.received().size(), 4u);
}

TEST_P(MessageSizeTest, AValueThatFitsTheNextMessageWaitsForIt) {
  server.maxMsgSize = 0;
  tree.leaf("./Big", std::string(1300, 'x'));
  // Both values are 1300 bytes long and do not fit one message together. The second is not cut to
  // fill the first message but goes whole in the next.
  ASSERT_EQ(runSession({{dm::command("Get", dm::item("./Big") + dm::item("./Big")) + dm::get("./None")}}), TYKO_ERR_OK);
  ASSERT_EQ(server.results().size(), 2u);
  for (const Element& result : server.results()) EXPECT_EQ(result["Data"].text.size(), 1300u);
  EXPECT_EQ(server.received().size(), 3u);
}

TEST_P(MessageSizeTest, StatusesGoOnWhereTheLastMessageStopped) {
  std::string items;
  std::vector<std::string> expected;
  for (int i = 0; i < 24; ++i) {
    const std::string path = "./Settings/Leaf" + std::to_string(i);
    // Every other leaf exists, so the codes alternate between 200 and 404 and no two neighbours
    // can share a status.
    if (i % 2 == 0) tree.leaf(path, "x");
    items += dm::item(path);
    expected.push_back(path + (i % 2 == 0 ? " 200" : " 404"));
  }
  ASSERT_EQ(runSession({{dm::command("Delete", items)}}), TYKO_ERR_OK);

  std::vector<std::string> answered;
  for (const Element& status : server.statuses()) {
    if (status["Cmd"].text == "Delete") answered.push_back(status["TargetRef"].text + " " + status["Data"].text);
  }
  // The order counts too: nothing may be lost or repeated where one message ends and the next
  // begins.
  EXPECT_THAT(answered, ElementsAreArray(expected));
  EXPECT_GT(server.received().size(), 2u);
  expectEveryMessageFits();
}

TEST_P(MessageSizeTest, ItemsThatFareAlikeShareOneStatus) {
  ASSERT_THAT(codesOf(dm::command("Delete", dm::item("./A") + dm::item("./B"))), ElementsAre(404));
  // Without a TargetRef the one status speaks for both items.
  EXPECT_FALSE(server.statuses()[0].has("TargetRef"));
}

TEST_P(MessageSizeTest, AnyLimitIsKeptOrEndsTheSession) {
  tree.leaf("./Big", repeated("<value>", 300));
  // Two of four bytes, so the client also has an object to ask more of while it answers under the
  // limit.
  const std::string chunk = dm::command("Add", dm::item("./In", "12", dm::meta("chr", "", 4), "<MoreData/>"));
  std::vector<TYKO_Error> endings;
  // The loop counts in the server's own field, so each session runs with the next limit, from 100
  // up to 1687.
  for (server.maxMsgSize = 100; server.maxMsgSize < 1700; server.maxMsgSize += 23) {
    const TYKO_Error result = runSession({{chunk, false}, {dm::get("./Big")}});
    // Notes a result only when it changes, so the front belongs to the smallest limit and the back
    // to the largest.
    if (endings.empty() || endings.back() != result) endings.push_back(result);
    // Only the sizes are checked, since a session that ends early need not have a final message.
    for (size_t i = 1; i < server.received().size(); ++i) {
      ASSERT_LE(server.received()[i].request.body().size(), server.maxMsgSize);
    }
  }
  EXPECT_EQ(endings.front(), SML_ERR_BUFFER_FULL);
  EXPECT_EQ(endings.back(), TYKO_ERR_OK);
}

TEST_F(SessionTest, EstimatesAnElementAtItsLengthInXml) {
  SESS_OutValue values[5];
  SmlStatus status{};
  status.CmdID = values[0].strToPcdata("3");
  status.MsgRef = values[1].strToPcdata("1");
  status.CmdRef = values[2].strToPcdata("0");
  status.Cmd = values[3].strToPcdata("SyncHdr");
  status.Data = values[4].strToPcdata("200");
  // The tags and texts take 103 bytes, and the CDATA marks add 12 to each of the five values: 103
  // + 5 * 12 = 163.
  EXPECT_EQ(SESS_calcSizeOfStatus(status), 163u);
  TYKO_Config_setPCDataOpaqueAsCDATA(0);
  EXPECT_EQ(SESS_calcSizeOfStatus(status), 103u);

  const std::string data = "&<" + std::string(998, 'x');
  SESS_OutItem out;
  EXPECT_EQ(SESS_calcSizeOfItem(out.item), 13u);
  out.item = {nullptr, out.source.uri("./twenty/characters."), out.meta.metaToPcdata("chr", nullptr, nullptr),
              out.data.dataToPcdata(data), 0};
  // CDATA is still off here, so & and < grow by 4 and 3 bytes. The rest is 13 for the Item, 54 for
  // the Source, 55 for the Meta with its namespace and 1013 for the Data.
  EXPECT_EQ(SESS_calcSizeOfItem(out.item), 1135u + 4 + 3);
}

}  // namespace
}  // namespace tyko::test
