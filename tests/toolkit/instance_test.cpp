// Instances, their workspaces, the builders and the dispatcher.
#include "samples.h"
#include "wsm.h"

namespace tyko::test {
namespace {

using testing::ElementsAre;

// TransmitChunkMayMakeRoomOnce compares output with this text byte for byte, so it must stay
// spelled as the builders write it.
constexpr char kStatus[] =
    "<Status><CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>Get</Cmd><Data>200</Data></Status>";

// Each test starts with the toolkit already initialised and with a decoded message of one Status,
// whose header also opens the messages that the tests build.
class Toolkit : public testing::Test {
 protected:
  // Hands each element of the message to its builder.
  static SmlResult build(SmlInstanceId inId, const DecodedMessage& inMessage) {
    // The first builder that fails ends the loop, and its result is returned. The end builders
    // take no structure, only the instance, and a kind that the chain does not list goes to the
    // Replace builder.
    for (const auto& [kind, structure] : inMessage.elements) {
      // S comes from the builder's own parameter, so the cast is only as right as the number
      // beside it: a wrong pairing would compile and read the record as another structure.
      const auto call = [&, record = structure.get()]<typename S>(SmlResult (*inBuilder)(SmlInstanceId, const S*)) {
        return inBuilder(inId, static_cast<const S*>(record));
      };
      // clang-format off
      const SmlResult result =
          kind == 2 ? call(KX_smlAddCmd) : kind == 3 ? call(KX_smlAlertCmd) : kind == 4 ? call(KX_smlStartAtomic) :
          kind == 5 ? KX_smlEndAtomic(inId) : kind == 6 ? call(KX_smlCopyCmd) : kind == 7 ? call(KX_smlDeleteCmd) :
          kind == 8 ? call(KX_smlExecCmd) : kind == 9 ? call(KX_smlGetCmd) : kind == 10 ? call(KX_smlMapCmd) :
          kind == 11 ? call(KX_smlPutCmd) : kind == 12 ? call(KX_smlResultsCmd) : kind == 13 ? call(KX_smlSearchCmd) :
          kind == 14 ? call(KX_smlStartSequence) : kind == 15 ? KX_smlEndSequence(inId) :
          kind == 16 ? call(KX_smlStatusCmd) : kind == 17 ? call(KX_smlStartSync) : kind == 18 ? KX_smlEndSync(inId) :
          call(KX_smlReplaceCmd);
      // clang-format on
      if (result != SML_ERR_OK) return result;
    }
    return SML_ERR_OK;
  }

  SmlResult start(SmlInstanceId inId) const {
    // The tests compare with messages from xmlMessage, which this header comes from too, so the
    // bytes of both headers agree.
    return KX_smlStartMessageExt(inId, static_cast<SmlSyncHdr*>(status_.header.get()), SML_VERSION_1_2);
  }

  const BareToolkit toolkit_;
  // Const covers only this object, not the structures it points to, so a test may still change a
  // value in them. The next test gets a fresh copy.
  const DecodedMessage status_ = decodeMessage(xmlMessage(kStatus), kXml);
};

TEST_F(Toolkit, HasFourInstancesAndEndsOnlyWithoutAny) {
  const SmlOptions options{};
  EXPECT_EQ(KX_smlInit(&options), SML_ERR_ALREADY_INITIALISED);
  {
    // The names differ because a name that is in use would lead to the existing instance instead
    // of a new one.
    const ToolkitInstance all[] = {{kXml, 9, "a"}, {kXml, 9, "b"}, {kXml, 9, "c"}, {kXml, 9, "d"}};
    EXPECT_EQ(all[3].id, 4);
    EXPECT_EQ(ToolkitInstance(kXml, 9, "e").created, SML_ERR_WORKSPACE_FULL);
    EXPECT_EQ(KX_smlTerminateInstance(2), SML_ERR_OK);
    // The freed id is given out again. This temporary ends with the statement, so 2 is unknown
    // once more in the loop below.
    EXPECT_EQ(ToolkitInstance(kXml, 9, "e").id, 2);
    EXPECT_EQ(KX_smlTerminate(), SML_ERR_WRONG_USE);
    // One negative id, zero, one that was freed and one past the last.
    for (const SmlInstanceId id : {-1, 0, 2, 5}) {
      EXPECT_EQ(KX_smlProcessData(id, SML_ALL_COMMANDS), SML_ERR_UNKNOWN_INSTANCE);
      EXPECT_EQ(KX_smlGetFreeBuffer(id), 0u);
    }
  }
  // The block has ended the remaining instances, without which this would be refused as it was
  // above.
  EXPECT_EQ(KX_smlTerminate(), SML_ERR_OK);
  EXPECT_EQ(KX_smlTerminate(), SML_ERR_WRONG_USE);
  EXPECT_EQ(ToolkitInstance(kXml, 9).created, SML_ERR_WRONG_USE);
}

TEST_F(Toolkit, RefusesInstancesBeyondTheLimitOrWithBadOptions) {
  const SmlOptions options{0, 1000};
  // The fixture has initialised the toolkit already, and new options are taken only after it has
  // ended.
  ASSERT_EQ(KX_smlTerminate(), SML_ERR_OK);
  ASSERT_EQ(KX_smlInit(&options), SML_ERR_OK);
  ToolkitInstance first(kXml, 600, "a");
  // The limit of 1000 covers all instances together, and 600 are taken: 401 is one too many. The
  // large sizes guard against a sum that wraps: in 32 bits 600 + 0xFFFFFFFF is 599, which would
  // seem to fit.
  for (const uint32_t size : {401u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ToolkitInstance(kXml, size, "b").created, SML_ERR_NO_MEMORY) << size;
  }
  EXPECT_EQ(ToolkitInstance(kXml, 400, "b").created, SML_ERR_OK);
  EXPECT_EQ(ToolkitInstance(kXml, 0, "b").created, SML_ERR_BAD_SIZE);
  EXPECT_EQ(ToolkitInstance(SML_ENCODING_UNDEFINED, 9, "b").created, SML_ERR_WRONG_USE);
  EXPECT_EQ(KX_smlSetEncoding(first.id, SML_ENCODING_UNDEFINED), SML_ERR_WRONG_USE);
  const SmlCallbacks callbacks{};
  const SmlInstanceOptions other{kXml, 9, "b"};
  // first.id still names a live instance when it is passed in, and the call is refused though 9
  // more bytes would fit.
  EXPECT_EQ(KX_smlInitInstance(&callbacks, &other, nullptr, &first.id), SML_ERR_WRONG_USE);

  // A name in use gives the same instance with a workspace of the new size: 400 bytes are free,
  // not 600.
  const ToolkitInstance sameName(kXml, 400, "a");
  EXPECT_EQ(sameName.id, first.id);
  EXPECT_EQ(KX_smlGetFreeBuffer(first.id), 400u);
}

TEST_F(Toolkit, WorkspaceIsFilledAtItsEndAndConsumedFromItsFront) {
  ToolkitInstance instance(kXml, 10);
  uint8_t* bytes = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(KX_smlUnlockWriteBuffer(instance.id, 0), SML_ERR_WRONG_USE);
  ASSERT_EQ(KX_smlLockWriteBuffer(instance.id, &bytes, &count), SML_ERR_OK);
  std::copy_n("abcdef", 6, bytes);
  // The write lock is still held, and a read lock has to wait until it is released.
  EXPECT_EQ(KX_smlLockReadBuffer(instance.id, &bytes, &count), SML_ERR_WRONG_USE);
  // Ten bytes were offered, so 11 is too many; the larger counts would be negative as signed
  // numbers.
  for (const uint32_t n : {11u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(KX_smlUnlockWriteBuffer(1, n), SML_ERR_BAD_SIZE);
  // The refused sizes above left the lock in place, so it can still be released with a proper
  // count.
  ASSERT_EQ(KX_smlUnlockWriteBuffer(instance.id, 6), SML_ERR_OK);

  ASSERT_EQ(KX_smlLockReadBuffer(instance.id, &bytes, &count), SML_ERR_OK);
  // Only the six bytes written can be read, although the workspace holds ten.
  for (const uint32_t n : {7u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(KX_smlUnlockReadBuffer(1, n), SML_ERR_BAD_SIZE);
  ASSERT_EQ(KX_smlUnlockReadBuffer(instance.id, 2), SML_ERR_OK);
  // Four of the ten bytes, "cdef", are still unread.
  EXPECT_EQ(KX_smlGetFreeBuffer(instance.id), 6u);

  // The free room is offered as one piece, including the two bytes that were consumed at the
  // front.
  ASSERT_EQ(KX_smlLockWriteBuffer(instance.id, &bytes, &count), SML_ERR_OK);
  ASSERT_EQ(count, 6u);
  std::copy_n("ghijkl", count, bytes);
  ASSERT_EQ(KX_smlUnlockWriteBuffer(instance.id, count), SML_ERR_OK);
  EXPECT_EQ(instance.take(), "cdefghijkl");
}

TEST(Workspaces, AreFoundAndDestroyedByName) {
  // Workspaces of its own, apart from the toolkit's, so this test needs no fixture.
  WsmGlobals workspaces;
  SmlInstanceId handle = 0;
  for (const char* name : {"a", "b"}) ASSERT_EQ(KX_wsmCreate(workspaces, name, 9, &handle), SML_ERR_OK);
  EXPECT_EQ(KX_wsmDestroy(workspaces, "a"), SML_ERR_OK);
  EXPECT_EQ(KX_wsmDestroy(workspaces, "a"), SML_ERR_BAD_HANDLE);
  EXPECT_EQ(KX_wsmOpen(workspaces, "a", &handle), SML_ERR_NOT_FOUND);
  EXPECT_EQ(KX_wsmOpen(workspaces, "b", &handle), SML_ERR_OK);
  // Destroying "a" does not renumber the others: "b" keeps the handle it got as the second.
  EXPECT_EQ(handle, 2);
}

TEST_F(Toolkit, WritesTheSmallestMessageByteForByteAndNeedsAllOfItsRoom) {
  const std::tuple<SmlEncoding, std::string, uint32_t> cases[] = {{kWbxml, wbxmlMessage("\x12"), 82},
                                                                  {kXml, xmlMessage("<Final/>"), 285}};
  for (const auto& [encoding, expected, size] : cases) {
    // Pins the sizes, so that a change to the header shows up here and not as a puzzling failure
    // in the loop.
    ASSERT_EQ(expected.size(), size);
    // The size of a workspace is fixed when the instance is made, so each room needs a new
    // instance. One byte less than the message must already fail.
    for (uint32_t room = 1; room <= size; ++room) {
      ToolkitInstance instance(encoding, room);
      SmlResult result = start(instance.id);
      // For a small room the header alone fails, and its error is kept, since the end would report
      // another one.
      if (result == SML_ERR_OK) result = KX_smlEndMessage(instance.id, true);
      ASSERT_EQ(result, room < size ? SML_ERR_BUFFER_FULL : SML_ERR_OK) << room;
      EXPECT_EQ(instance.take() == expected, room == size);
    }
  }
}

TEST_F(Toolkit, BuildersWriteEveryCommandAndSizeOnlyModeCountsTheSameBytes) {
  const std::string xml = xmlMessage(everyCommand() + putDevInf());
  DecodedMessage message = decodeMessage(xml, kXml);
  // A value with "]]>" cannot stand in a CDATA section, so the count must foresee the escaped,
  // longer form in XML.
  ASSERT_TRUE(setPcdata(message.at<SmlStatus>(0).Data, "<]]>&", SML_PCDATA_CDATA));
  for (const SmlEncoding encoding : {kXml, kWbxml}) {
    ToolkitInstance instance(encoding, 20000);
    int32_t predicted = 0;
    ASSERT_EQ(start(instance.id), SML_ERR_OK);
    // The header is already written, so the evaluation starts from the room that it leaves.
    ASSERT_EQ(KX_smlStartEvaluation(instance.id), SML_ERR_OK);
    EXPECT_EQ(KX_smlStartEvaluation(instance.id), SML_ERR_WRONG_USE);
    ASSERT_EQ(build(instance.id, message), SML_ERR_OK);
    ASSERT_EQ(KX_smlEndEvaluation(instance.id, &predicted), SML_ERR_OK);
    EXPECT_EQ(KX_smlEndEvaluation(instance.id, &predicted), SML_ERR_WRONG_USE);

    // The same commands again, now for real: the evaluation has written nothing, or the comparison
    // with encodeMessage would fail.
    ASSERT_EQ(build(instance.id, message), SML_ERR_OK);
    ASSERT_EQ(KX_smlEndMessage(instance.id, false), SML_ERR_OK);
    // The prediction is the room left and not the bytes needed. It includes the end of the
    // message, as it equals the free room after KX_smlEndMessage. The wider type lets the unsigned
    // and the signed number compare by value.
    EXPECT_EQ(int64_t{KX_smlGetFreeBuffer(instance.id)}, predicted);
    EXPECT_EQ(instance.take(), encodeMessage(message, encoding).bytes);
  }
}

TEST_F(Toolkit, ACommandThatDoesNotFitLeavesTheMessageAsItWas) {
  // The attempt switches the code page before it runs out of room.
  const DecodedMessage large =
      decodeMessage(xmlMessage(replaceWith(element("Meta", metInf("Type", repeated("x", 99))))), kXml);
  // The smallest message takes 82 bytes, which leaves 38 for a command that holds 99 characters.
  ToolkitInstance instance(kWbxml, 120);
  ASSERT_EQ(start(instance.id), SML_ERR_OK);
  int32_t predicted = 0;
  ASSERT_EQ(KX_smlStartEvaluation(instance.id), SML_ERR_OK);
  EXPECT_EQ(build(instance.id, large), SML_ERR_OK);
  ASSERT_EQ(KX_smlEndEvaluation(instance.id, &predicted), SML_ERR_OK);
  // Evaluation reports no error for lack of room; a negative number says how much is missing.
  EXPECT_LT(predicted, 0);
  EXPECT_EQ(build(instance.id, large), SML_ERR_BUFFER_FULL);
  ASSERT_EQ(KX_smlEndMessage(instance.id, true), SML_ERR_OK);
  // The bytes of the attempt are gone and the code page is back as well: otherwise a switch, 00
  // 00, would stand before the 12.
  EXPECT_EQ(instance.take(), wbxmlMessage("\x12"));
}

TEST_F(Toolkit, SizeOnlyModeCountsEvenADevInfThatIsTooLargeToWrite) {
  std::string put = putDevInf();
  const DecodedMessage message = decodeMessage(xmlMessage(put.insert(put.find("the OEM"), 12000, 'x')), kXml);
  const ToolkitInstance instance(kWbxml, 1000);
  int32_t predicted = 0;
  ASSERT_EQ(start(instance.id), SML_ERR_OK);
  ASSERT_EQ(KX_smlStartEvaluation(instance.id), SML_ERR_OK);
  EXPECT_EQ(build(instance.id, message), SML_ERR_OK);
  ASSERT_EQ(KX_smlEndEvaluation(instance.id, &predicted), SML_ERR_OK);
  // The inserted text alone exceeds the workspace by 11000 bytes, so a count that stopped early
  // would give a higher number.
  EXPECT_LT(predicted, 1000 - 12000);
}

TEST_F(Toolkit, TransmitChunkMayMakeRoomOnce) {
  // The smallest XML message takes 285 bytes, so the Status does not fit behind the header and the
  // callback is called.
  ToolkitInstance instance(kXml, 300);
  SmlCallbacks callbacks{};
  callbacks.transmitChunk = [](SmlInstanceId inId, void*) { return KX_mgrResetWorkspace(inId); };
  ASSERT_EQ(KX_smlSetCallbacks(instance.id, &callbacks), SML_ERR_OK);
  ASSERT_EQ(start(instance.id), SML_ERR_OK);
  EXPECT_EQ(build(instance.id, status_), SML_ERR_OK);
  // The callback has emptied the workspace, header included, and the command was then written
  // again from its start.
  EXPECT_EQ(instance.take(), kStatus);

  // With 300 characters the Status is too large even for an empty workspace, so making room does
  // not help and the builder gives up.
  ASSERT_TRUE(setPcdata(status_.at<SmlStatus>(0).Data, repeated("x", 300)));
  EXPECT_EQ(build(instance.id, status_), SML_ERR_BUFFER_FULL);
  // The message is over here, unlike after a full buffer without the callback, where it could
  // still be ended.
  EXPECT_EQ(KX_smlEndMessage(instance.id, true), SML_ERR_UNKNOWN_INSTANCE);
}

TEST_F(Toolkit, AnyOtherFailureAbandonsTheMessage) {
  const ToolkitInstance instance(kXml, 1000);
  // The instance exists, but without a started message the builders do not know it.
  EXPECT_EQ(KX_smlEndMessage(instance.id, true), SML_ERR_UNKNOWN_INSTANCE);
  ASSERT_EQ(start(instance.id), SML_ERR_OK);
  EXPECT_EQ(KX_smlStatusCmd(instance.id, nullptr), SML_ERR_MISSING_ELEMENT);
  // The failed command has ended the message, so even a correct one is refused until a new start.
  EXPECT_EQ(build(instance.id, status_), SML_ERR_UNKNOWN_INSTANCE);
}

TEST_F(Toolkit, DispatchesEachElementToItsCallbackAndKeepsWhatFollows) {
  const std::string xml = xmlMessage(everyCommand() + "<Final/>");
  for (const SmlEncoding encoding : {kXml, kWbxml}) {
    ToolkitInstance instance(encoding, 20000);
    EXPECT_EQ(instance.process(transcode(xml, kXml, encoding).bytes + "rest"), SML_ERR_OK);
    EXPECT_THAT(instance.calls,
                ElementsAre("startMessage", "statusCmd", "alertCmd", "startAtomic", "addCmd", "startSequence",
                            "copyCmd", "endSequence", "endAtomic", "deleteCmd", "execCmd", "getCmd", "putCmd", "mapCmd",
                            "resultsCmd", "searchCmd", "startSync", "replaceCmd", "endSync", "final"));
    // Only the bytes of the message are consumed; what follows it stays in the workspace.
    EXPECT_EQ(instance.take(), "rest");
  }
}

TEST_F(Toolkit, DispatchesOneElementACall) {
  ToolkitInstance instance(kXml, 1000);
  EXPECT_EQ(instance.process(xmlMessage(repeated(kStatus, 2)), SML_NEXT_COMMAND), SML_ERR_OK);
  EXPECT_THAT(instance.calls, ElementsAre("startMessage", "statusCmd"));
  // The empty input adds nothing, so these calls go on with what the first one left. A message
  // without Final finishes with "end" where one with it has "final".
  for (const char* next : {"statusCmd", "end"}) {
    EXPECT_EQ(instance.process("", SML_NEXT_COMMAND), SML_ERR_OK);
    EXPECT_THAT(instance.calls, ElementsAre(next));
  }
}

// A message in Latin-1 is read from its UTF-8 form, which is longer; the workspace loses the bytes that were read.
TEST_F(Toolkit, ConsumesAMessageInLatin1ByteForByte) {
  std::string xml = xmlMessage(repeated(replaceWith(element("Data", "caf\xE9")), 2) + "<Final/>");
  xml.replace(xml.find("UTF-8"), 5, "ISO-8859-1");
  ToolkitInstance instance(kXml, 1000);
  // After this call the workspace must be short by one byte for each E9, not by the two of its
  // UTF-8 form, or the next call would start in the wrong place.
  EXPECT_EQ(instance.process("\xEF\xBB\xBF" + xml + "\xE9rest", SML_NEXT_COMMAND), SML_ERR_OK);
  EXPECT_THAT(instance.calls, ElementsAre("startMessage", "replaceCmd"));
  EXPECT_EQ(instance.process(""), SML_ERR_OK);
  EXPECT_THAT(instance.calls, ElementsAre("replaceCmd", "final"));
  // What follows the message is left as it came, not converted.
  EXPECT_EQ(instance.take(), "\xE9rest");
}

TEST_F(Toolkit, AMissingOrFailingCallbackEndsTheMessage) {
  ToolkitInstance instance(kXml, 1000);
  const auto processWith = [&](auto inChange) {
    SmlCallbacks callbacks = ToolkitInstance::callbacks();
    inChange(callbacks);
    KX_smlSetCallbacks(instance.id, &callbacks);
    // Two commands, so that it shows whether the second one survives the failure of the first or
    // of the header.
    return instance.process(xmlMessage(repeated(kStatus, 2)));
  };
  EXPECT_EQ(processWith([](SmlCallbacks& c) { c.statusCmd = nullptr; }), SML_ERR_NOT_HANDLED);
  // The second Status is dropped with the first: nothing is left for a later call.
  EXPECT_EQ(instance.take(), "");
  EXPECT_EQ(processWith([](SmlCallbacks& c) {
              c.startMessage = [](SmlInstanceId, void*, SmlSyncHdr* inHeader) {
                // The callback has to free the header that it is handed, even when it then fails.
                KX_smlFreeSyncHdr(inHeader);
                return TYKO_ERR_CANCELLED;
              };
            }),
            TYKO_ERR_CANCELLED);
  EXPECT_EQ(instance.take(), "");

  // Only a missing startMessage leaves the commands to the next call.
  EXPECT_EQ(processWith([](SmlCallbacks& c) { c.startMessage = nullptr; }), SML_ERR_NOT_HANDLED);
  EXPECT_EQ(instance.process(""), SML_ERR_OK);
  EXPECT_THAT(instance.calls, ElementsAre("statusCmd", "statusCmd", "end"));
}

TEST_F(Toolkit, ACutMessageIsRefusedAndLeavesNothingBehind) {
  ToolkitInstance instance(kWbxml, 1000);
  const std::string wbxml = wbxmlMessage("\x12");
  for (size_t size = 0; size < wbxml.size(); ++size) {
    // The empty prefix counts as cut too. Each failure empties the workspace, so the next prefix
    // does not follow the remains of the last.
    EXPECT_EQ(instance.process(wbxml.substr(0, size)), SML_ERR_END_OF_BUFFER) << size;
    EXPECT_EQ(instance.take(), "");
  }
  ASSERT_EQ(KX_smlSetEncoding(instance.id, kXml), SML_ERR_OK);
  EXPECT_EQ(instance.process(""), SML_ERR_END_OF_BUFFER);
  const std::string xml = xmlMessage(replaceWith("<!-- c --><Data><![CDATA[x]]></Data>"));
  // Where XML is cut decides which error it gives, so only success is ruled out. The comment and
  // the CDATA section put cuts inside those as well.
  for (size_t size = 0; size < xml.size(); ++size) EXPECT_NE(instance.process(xml.substr(0, size)), SML_ERR_OK) << size;
  // The whole message passes on the same instance, so the failures came from the cuts and did no
  // lasting harm.
  EXPECT_EQ(instance.process(xml), SML_ERR_OK);
}

TEST_F(Toolkit, ReportsEveryLackOfMemory) {
  const std::string xml = xmlMessage(everyCommand());
  const std::string tnds = "<MgmtTree><Node><Node><RTProperties><Format><chr/></Format></RTProperties></Node></Node>";
  const std::pair<SmlEncoding, std::string> cases[] = {
      {kWbxml, transcode(xml, kXml, kWbxml).bytes},
      {kXml, xmlMessage(putDevInf() + replaceWithTnds("<![CDATA[" + tnds + "</MgmtTree>]]>") +
                        replaceWith("<Meta><m:Type xmlns:m='syncml:metinf'>a&amp;b</m:Type></Meta>"))},
  };
  const SmlOptions options{};
  for (const auto& sample : cases) {
    forEachFault(allocationFaults(), [&] {
      // Each run sets everything up anew, so that allocations of the start are tried too. The
      // instance of the run before has ended by now; while one lived, this would be refused.
      KX_smlTerminate();
      SmlResult result = KX_smlInit(&options);
      ToolkitInstance instance(sample.first, 5000);
      // The first failure is kept and the later steps are skipped, so the result compared below is
      // that of the step where memory ran out.
      if (result == SML_ERR_OK) result = instance.created;
      if (result == SML_ERR_OK) result = instance.process(sample.second);
      EXPECT_EQ(result, allocationFaults().fired() ? SML_ERR_NO_MEMORY : SML_ERR_OK);
    });
  }
}

}  // namespace
}  // namespace tyko::test
