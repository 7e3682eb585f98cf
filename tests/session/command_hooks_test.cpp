// The slots of the operations table through which the server's commands pass.
#include "command_fixture.h"
#include "sess_context.h"

namespace tyko::test {
namespace {

using namespace dm;
using ::testing::ElementsAre;

// Puts its own functions into single slots of the operations table and reads from the server's
// codes which slot a command reached and what its answer led to. The constructor installs a copy
// of the current table by address, so a slot that a test assigns later takes effect at once. The
// other slots keep their usual functions. The destructor takes the table out while the member
// still exists.
class CommandHooks : public CommandTest {
 protected:
  CommandHooks() {
    startDevice();
    table = SESS_Context_getVTable();
    SESS_Context_setVTable(&table);
  }
  ~CommandHooks() override { SESS_Context_setVTable(nullptr); }

  SESS_VTable table{};
  const std::string ok = get(kMode);
};

constexpr Dialect kOneDialect[] = {{}};
TYKO_TEST_IN_DIALECTS(CommandHooks, kOneDialect);

// The status is a template parameter because a slot takes a plain function, which cannot capture
// it. A different code for each slot makes a mix-up visible.
template <uint32_t kStatus>
TYKO_Error answerWith(SESS_SessionData&, OwnedCmd inCmd) {
  return SESS_answerCmd(std::move(inCmd), kStatus, TYKO_ERR_OK);
}

TEST_P(CommandHooks, EachCommandGoesToItsSlot) {
  table.handleAddCmd = answerWith<1201>;
  table.handleReplaceCmd = answerWith<1202>;
  table.handleDeleteCmd = answerWith<1203>;
  table.handleExecCmd = answerWith<1204>;
  table.handleGetCmd = answerWith<1205>;
  EXPECT_THAT(codesOf(add("./New", "1") + replace(kMode, "2") + dm::remove(kMode) + exec(kRun) + ok),
              ElementsAre(1201, 1202, 1203, 1204, 1205));

  // An error from this hook gives the command no Status of its own but ends the session with that
  // error.
  table.validateCmd = [](SESS_SessionData&, const SessCmd& inCmd) {
    return inCmd.cmdType == SESS_CMD_COPY ? TYKO_ERR_FORBIDDEN : TYKO_ERR_OK;
  };
  EXPECT_EQ(runSession({{copy(kMode, "./New")}}), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(valueOf("./New"), kMissing);
}

TEST_P(CommandHooks, OnlyAnUnknownAlertGoesToItsHook) {
  // Alert 1222 also gets 200, though this hook would fail it, so it never came here. An error with
  // a resultCode set is answered with that code, as 403 for 2003, and one without becomes 500, as
  // for 2004.
  table.handleOtherAlert = [](SESS_SessionData&, SessCmd& ioAlert) {
    if (ioAlert.alertCode == 2001) return TYKO_ERR_OK;
    if (ioAlert.alertCode == 2002) return TYKO_ERR_QUEUE_EMPTY;
    if (ioAlert.alertCode == 2003) ioAlert.resultCode = kStatusForbidden;
    return TYKO_ERR_UNSPECIFIED;
  };
  expectCodes({
      {"handled", sequence(alert(2001) + alert(2002) + alert(1222) + ok), {200, 200, 200, 200, 200}},
      {"refused with a status", sequence(alert(2003) + ok), {200, 403, 215}},
      {"failed", sequence(alert(2004) + ok), {200, 500, 215}},
  });
}

TEST_P(CommandHooks, AnUnknownCommandFailsItsBlockWhateverItsHookSays) {
  // No callback makes such a record, so the Exec is turned into one.
  table.handleExecCmd = [](SESS_SessionData&, OwnedCmd inCmd) {
    inCmd->cmdType = SESS_CMD_PUT;
    // Back at the head, the changed record is the next one taken, still before the Get that
    // follows it in the block.
    SESS_queueAddHead(SESS_Context_getQueues().command, std::move(inCmd));
    return TYKO_ERR_OK;
  };
  const std::string commands = sequence(exec(kRun) + ok) + ok;
  EXPECT_THAT(codesOf(commands), ElementsAre(200, 500, 215, 200));

  table.handleUnknownCmd = [](SESS_SessionData&, SessCmd& ioCmd, bool& ioBlockFailed) {
    ioCmd.items[0].resultCode = kStatusNotSupported;
    // The hook's status is used, 406 in place of 500, but the cleared flag is not: the next
    // command in the block still gets 215.
    ioBlockFailed = false;
    return TYKO_ERR_OK;
  };
  EXPECT_THAT(codesOf(commands), ElementsAre(200, 406, 215, 200));
}

TEST_P(CommandHooks, TheStatusHookSeesTheCodeAndCanRefuseTheMessage) {
  table.onStatusReceived = [](SessCmd& ioStatus, const SmlStatus&) {
    return ioStatus.resultCode == kStatusOk ? TYKO_ERR_OK : TYKO_ERR_FORBIDDEN;
  };
  EXPECT_THAT(codesOf(ok), ElementsAre(200));
  // The refusal comes before the commands of the same message, so its Replace does not run.
  EXPECT_EQ(runSession({{.commands = replace(kMode, "2"), .commandStatus = 404}}), TYKO_ERR_FORBIDDEN);
  EXPECT_EQ(valueOf(kMode), "1");
}

}  // namespace
}  // namespace tyko::test
