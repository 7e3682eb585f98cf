// Sequence and Atomic.
#include "command_fixture.h"

namespace tyko::test {
namespace {

using namespace dm;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends command lists with nested Sequence and Atomic blocks through whole sessions and compares
// the codes that the server gets back. The tests join the strings ok, failing and forbidden into
// blocks, and handleExec() must come first where a wrongly run Exec is to show up in `executed`.
// Besides the codes, the values left in the tree tell whether a skipped command really did
// nothing.
class Blocks : public CommandTest {
 protected:
  const std::string ok = get(kMode);
  const std::string failing = get("./None");
  const std::string forbidden = exec(kRun);  // wherever it stands, it must not run
};
TYKO_TEST_IN_DIALECTS(Blocks, kBothEncodings);

TEST_P(Blocks, AFailureStopsTheRestOfItsBlockAndNothingElse) {
  handleExec();
  // A block's own code stands before those of its commands. In the first case 200 is the Sequence,
  // 200 and 404 are ok and failing, 215 is the skipped Exec, and the last 200 is the ok behind the
  // block.
  expectCodes({
      {"Sequence", sequence(ok + failing + forbidden) + ok, {200, 200, 404, 215, 200}},
      {"no block", failing + ok + sequence(ok), {404, 200, 200, 200}},
      {"every kind of command",
       sequence(failing + add("./New", "2") + replace(kMode, "2") + dm::remove(kMode) + copy(kMode, "./New") + ok +
                alert(1101, {"", "Sure?"}) + alert(1223)),
       {200, 404, 215, 215, 215, 215, 215, 215, 215}},
      {"not supported is no failure", sequence(get("./Settings?list=Struct") + ok), {200, 406, 200}},
      {"an unknown alert is one", sequence(alert(1999) + forbidden), {200, 406, 215}},
      {"Atomic", atomic(replace(kMode, "2") + forbidden) + ok, {406, 215, 215, 200}},
      {"Sequence in an Atomic", atomic(ok + sequence(forbidden) + forbidden) + ok, {406, 215, 200, 215, 215, 200}},
      {"Sequence in a failed Sequence",
       sequence(failing + sequence(forbidden) + forbidden) + ok,
       {200, 404, 200, 215, 215, 200}},
      {"Atomic in a failed Sequence", sequence(failing + atomic(forbidden) + forbidden), {200, 404, 406, 215, 215}},
      {"Atomic in a Sequence", sequence(atomic(forbidden) + ok + failing + forbidden), {200, 406, 215, 200, 404, 215}},
      {"an inner failure", sequence(ok + sequence(failing + forbidden) + ok), {200, 200, 200, 404, 215, 200}},
  });
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_THAT(screens(), IsEmpty());
  // The cases share one device and nothing resets the value between them, so a skipped Replace
  // that ran in one of them would still show here.
  EXPECT_EQ(valueOf(kMode), "1");
  EXPECT_EQ(valueOf("./New"), kMissing);
}

TEST_P(Blocks, NothingIsRolledBack) {
  EXPECT_THAT(codesOf(sequence(replace(kMode, "2") + failing)), ElementsAre(200, 200, 404));
  EXPECT_EQ(valueOf(kMode), "2");
}

TEST_P(Blocks, ADeclinedAlertAlsoStopsInnerBlocksAndWhatFollowsThem) {
  handleExec();
  beginSession({{sequence(alert(1101, {"", "Sure?"}) + sequence(forbidden) + forbidden) + ok}});
  user().notifyConfirmationResult(false);
  EXPECT_EQ(finishSession(), TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), ElementsAre(200, 304, 200, 215, 215, 200));
  EXPECT_THAT(executed, IsEmpty());
}

TEST_P(Blocks, AnOpenBlockEndsWithItsSession) {
  EXPECT_EQ(runSession({{sequence(ok + sequence(alert(1223)))}}), TYKO_ERR_SERVER_ABORT);
  // If the block state outlived the aborted session, the 404 would make the following Get a 215.
  EXPECT_THAT(codesOf(failing + ok), ElementsAre(404, 200));

  beginSession({{sequence(alert(1101, {"", "Sure?"}))}});
  TYKO_cancelSession();
  EXPECT_EQ(finishSession(), TYKO_ERR_CANCELLED);
  EXPECT_THAT(codesOf(failing + ok), ElementsAre(404, 200));
}

}  // namespace
}  // namespace tyko::test
