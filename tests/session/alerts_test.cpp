// The server's Alerts, and the user's answers to them.
#include <thread>

#include "command_fixture.h"

namespace tyko::test {
namespace {

using namespace dm;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Sends Alerts to the engine, answers the screens they open, and checks the status codes and
// whether the Exec behind an Alert ran. Most tests go through ask, which answers only once the
// session is waiting; those about timing and failures drive beginSession, run and finishSession
// themselves, or answer from within onScreen. The position of a status depends on the message: in
// a Sequence, status 0 is that of the Sequence and the Alert has 1, while a bare Alert has 0.
class Alerts : public CommandTest {
 protected:
  // Runs the alert before an Exec in a Sequence, with a user who answers later. Gives the codes of those two.
  std::vector<int> ask(const std::string& inAlert, const std::function<void()>& inAnswer) {
    handleExec();
    // A test may call ask several times, and the check below is about this run alone.
    executed.clear();
    beginSession({{sequence(inAlert + exec(kRun))}});
    // Exactly one message from the device means that it has not yet replied to the Alert.
    EXPECT_THAT(server.received(), SizeIs(1)) << "the session does not wait";
    EXPECT_THAT(executed, IsEmpty());
    inAnswer();
    EXPECT_EQ(finishSession(), TYKO_ERR_OK);
    std::vector<int> codes = server.codes();
    // 202 must go with exactly one execution and any other code with none, so the server is never
    // told something that did not happen.
    EXPECT_EQ(executed.size(), codes.at(2) == 202 ? 1u : 0u);
    return {codes.at(1), codes.at(2)};
  }

  Screen screenOf(int inCode, const std::string& inOptions) {
    // The same items serve every kind of alert: options, text and three choices, which kinds
    // without a list do not need. The screen is cancelled since only what it was asked to show is
    // of interest.
    ask(alert(inCode, {inOptions, "Text", "a", "b", "c"}), user().notifyCanceled);
    return screens().back();
  }

  std::vector<std::string> answerIn(size_t inStatus) const {
    std::vector<std::string> texts;
    for (const Element& item : server.statuses().at(inStatus).all("Item")) texts.push_back(item["Data"].text);
    return texts;
  }

  static void sayYes() { user().notifyConfirmationResult(true); }
  static void sayNo() { user().notifyConfirmationResult(false); }

  const std::string confirm = alert(1101, {"", "Sure?"});
  const std::string input = alert(1102, {"", "Name?"});
};
TYKO_TEST_IN_DIALECTS(Alerts, kBothVersions);

TEST_P(Alerts, OnlyAYesRunsTheCommandsBehindAConfirmation) {
  startDevice();
  // The pair is the Alert's code and the Exec's. Whatever the reason for the missing yes, the Exec
  // gets 215, not executed; only the first code tells the reasons apart.
  EXPECT_THAT(ask(confirm, sayYes), ElementsAre(200, 202));
  EXPECT_THAT(ask(confirm, sayNo), ElementsAre(304, 215));
  EXPECT_THAT(ask(confirm, user().notifyCanceled), ElementsAre(214, 215));
  EXPECT_THAT(ask(confirm, user().notifyTimeoutEvent), ElementsAre(408, 215));
  EXPECT_THAT(ask(confirm, user().notifyMmiUnavailable), ElementsAre(405, 215));
  EXPECT_EQ(screens().at(0).kind, Screen::kConfirmation);
  EXPECT_EQ(screens().at(0).text, "Sure?");
}

TEST_P(Alerts, AFailedScreenIsNoConsent) {
  handleExec();
  const std::pair<TYKO_MMI_Result, int> cases[] = {
      {TYKO_MMI_TEXT_TOO_LONG, 416}, {TYKO_MMI_TOO_MANY_OPTIONS, 416}, {TYKO_MMI_FAILED, 500}};
  for (const auto& c : cases) {
    // The user says yes during the display call, and then the call reports a failure. The failure
    // must win over the answer.
    onScreen([&](const Screen&) { return sayYes(), c.first; });
    // The Get is outside the Sequence and still runs, so a failed screen stops only the commands
    // behind it in the Sequence.
    EXPECT_THAT(codesOf(sequence(confirm + exec(kRun)) + get(kMode)), ElementsAre(200, c.second, 215, 200));
  }
  EXPECT_THAT(screens(), SizeIs(3));
  EXPECT_THAT(executed, IsEmpty());
}

TEST_P(Alerts, AMalformedAlertShowsNothingAndIsNoConsent) {
  handleExec();
  const auto guarding = [](const std::string& inAlert) { return sequence(inAlert + exec(kRun)); };
  // The first item holds the options and the second the text, which is declared as base64 but has
  // characters outside its alphabet.
  const std::string badText = "<Data>1101</Data>" + item("") + item("", "!!!!", meta("b64"));
  // The 2 in `2 + 33` is for the options and the text. 33 choices are one more than the 32 that a
  // later test gets shown.
  expectCodes({
      {"no items", guarding(alert(1101)), {200, 500, 215}},
      {"no text", guarding(alert(1101, {"MINDT=1"})), {200, 500, 215}},
      {"bad base64", guarding(command("Alert", badText)), {200, 500, 215}},
      {"no choice", guarding(alert(1103, {"", "Pick"})), {200, 500, 215}},
      {"an empty choice", guarding(alert(1103, {"", "Pick", "a", ""})), {200, 500, 215}},
      {"33 choices", guarding(alert(1104, std::vector<std::string>(2 + 33, "x"))), {200, 416, 215}},
  });
  EXPECT_THAT(screens(), IsEmpty());
  EXPECT_THAT(executed, IsEmpty());
}

TEST_P(Alerts, AMessageIsShownUntilItIsClosed) {
  startDevice();
  const std::string message = command("Alert", "<Data>1100</Data>" + item("") + item("", "SGVsbG8=", meta("b64")));
  EXPECT_THAT(ask(message, user().notifyInfoMsgClosed), ElementsAre(200, 202));
  EXPECT_EQ(screens().at(0).kind, Screen::kInfo);
  EXPECT_EQ(screens().at(0).text, "Hello");
  // A message asks for no consent, so unlike a confirmation it lets the Exec run even when it
  // could not be shown.
  EXPECT_THAT(ask(message, user().notifyMmiUnavailable), ElementsAre(405, 202));
}

TEST_P(Alerts, TheEnteredTextAndTheChoicesGoBackToTheServer) {
  // The answer has characters that XML must escape, and they have to reach the server unchanged.
  EXPECT_THAT(ask(input, [] { user().notifyInputQueryResult("Ann <&> Bo"); }), ElementsAre(200, 202));
  EXPECT_THAT(answerIn(1), ElementsAre("Ann <&> Bo"));
  // A null text counts as an empty answer: the status still has its item, with no text in it.
  EXPECT_THAT(ask(input, [] { user().notifyInputQueryResult(nullptr); }), ElementsAre(200, 202));
  EXPECT_THAT(answerIn(1), ElementsAre(""));

  // Bit 0 stands for the first choice, but the server counts from 1, so bit 1 is sent as "2".
  ask(alert(1103, {"", "Pick", "a", "b", "c"}), [] { user().notifyChoiceListQueryResult(0b010); });
  EXPECT_EQ(screens().back().kind, Screen::kSingleChoice);
  EXPECT_THAT(screens().back().choices, ElementsAre("a", "b", "c"));
  EXPECT_THAT(answerIn(1), ElementsAre("2"));

  // 0x80000005 has bits 0, 2 and 31 set, which become "1", "3" and "32". The last is the highest
  // choice that the mask has room for.
  ask(alert(1104, std::vector<std::string>(2 + 32, "x")), [] { user().notifyChoiceListQueryResult(0x80000005); });
  EXPECT_EQ(screens().back().kind, Screen::kMultipleChoice);
  EXPECT_THAT(answerIn(1), ElementsAre("1", "3", "32"));
}

TEST_P(Alerts, OptionsHoldUpToTheFirstMalformedOne) {
  startDevice();
  // In the default text "+" stands for a space and "%26" for "&", which unencoded would start the
  // next option.
  const Screen text = screenOf(1102, "MINDT=10&MAXDT=60&MAXLEN=8&ET=P&IT=I&DR=a+b%26c");
  EXPECT_EQ(text.minDisplayTime, 10u);
  EXPECT_EQ(text.maxDisplayTime, 60u);
  EXPECT_EQ(text.maxLength, 8u);
  EXPECT_EQ(text.echoType, uint32_t{TYKO_MMI_ECHO_PASSWORD});
  EXPECT_EQ(text.inputType, uint32_t{TYKO_MMI_INPUT_IP_ADDRESS});
  EXPECT_EQ(text.defaultText, "a b&c");

  EXPECT_EQ(screenOf(1101, "").defaultAnswer, TYKO_MMI_DEFAULT_NONE);
  EXPECT_EQ(screenOf(1101, "DR=0").defaultAnswer, TYKO_MMI_DEFAULT_NO);
  EXPECT_EQ(screenOf(1101, "DR=1").defaultAnswer, TYKO_MMI_DEFAULT_YES);
  // The 0 and the empty part are passed over; 2 and 3 set bits 1 and 2, which is 0b110.
  EXPECT_EQ(screenOf(1104, "DR=0-2--3").defaultSelection, 0b110u);
  // A number beyond the list ends the reading: 1 sets bit 0, 33 stops it, and the valid 2 behind
  // it is lost.
  EXPECT_EQ(screenOf(1104, "DR=1-33-2").defaultSelection, 0b001u);
  EXPECT_EQ(screenOf(1104, "").defaultSelection, 0u);

  // Each bad option stands between two good ones. MINDT before it must hold and MAXDT after it
  // must be ignored. DR=1 is bad here because a plain message has no default answer.
  for (const std::string bad : {"MAXLEN=abc", "MAXLEN=", "maxlen=1", "ET=TP", "IT=X", "DR=1", "loose"}) {
    const Screen screen = screenOf(1100, "MINDT=1&" + bad + "&MAXDT=2");
    EXPECT_EQ(screen.minDisplayTime, 1u) << bad;
    EXPECT_EQ(screen.maxDisplayTime, 0u) << bad;
  }
}

// A host in Java takes the times and the length as ints, which must not come out negative.
TEST_P(Alerts, ATimeOrALengthAboveTheLargestIntIsMalformed) {
  startDevice();
  // 2147483647 is 2^31 - 1, the largest value of a 32-bit signed int, and must still be taken.
  const Screen largest = screenOf(1102, "MINDT=2147483647&MAXDT=2147483647&MAXLEN=2147483647");
  EXPECT_EQ(largest.minDisplayTime, 2147483647u);
  EXPECT_EQ(largest.maxDisplayTime, 2147483647u);
  EXPECT_EQ(largest.maxLength, 2147483647u);

  // As a signed int, 4294967295 would be -1. MINDT is already malformed, so this line does not
  // test the other two; the loop below gives each its own turn.
  const Screen tooLarge = screenOf(1102, "MINDT=4294967295&MAXDT=2147483648&MAXLEN=4294967295");
  EXPECT_EQ(tooLarge.minDisplayTime + tooLarge.maxDisplayTime + tooLarge.maxLength, 0u);
  for (const std::string option : {"MINDT=2147483648", "MAXDT=4294967295", "MAXLEN=2147483648"}) {
    const Screen screen = screenOf(1102, "ET=P&" + option + "&IT=N");
    EXPECT_EQ(screen.echoType, uint32_t{TYKO_MMI_ECHO_PASSWORD}) << option;
    EXPECT_EQ(screen.minDisplayTime + screen.maxDisplayTime + screen.maxLength, 0u) << option;
    // IT=N follows the bad option and is ignored with it, while ET=P before it has held.
    EXPECT_EQ(screen.inputType, 0u) << option;
  }
}

TEST_P(Alerts, ASecondAnswerNeitherCountsNorAnswersTheNextScreen) {
  beginSession({{confirm + confirm}});
  sayNo();
  // Comes before the engine has run again, so the second screen is not open yet. This yes must
  // neither overrule the no nor be kept for that screen.
  sayYes();
  run();
  EXPECT_THAT(screens(), SizeIs(2));
  // Still one message: the second screen is open and waits for an answer of its own.
  EXPECT_THAT(server.received(), SizeIs(1));
  user().notifyTimeoutEvent();
  EXPECT_EQ(finishSession(), TYKO_ERR_OK);
  EXPECT_THAT(server.codes(), ElementsAre(304, 408));
}

TEST_P(Alerts, AnAnswerMayComeDuringTheDisplayCallEvenFromAnotherThread) {
  onScreen([](const Screen&) {
    // The engine mutex is held here, so an answer that needed it would never return.
    std::thread([] { user().notifyInputQueryResult(screens().size() == 1 ? "first" : nullptr); }).join();
    // By now the other thread has answered, as the join made sure, so "second" comes too late and
    // must be dropped.
    if (screens().size() == 1) user().notifyInputQueryResult("second");
    return TYKO_MMI_OK;
  });
  EXPECT_THAT(codesOf(input + input), ElementsAre(200, 200));
  EXPECT_THAT(answerIn(0), ElementsAre("first"));
  EXPECT_THAT(answerIn(1), ElementsAre(""));
}

TEST_P(Alerts, NothingOfAnAnswerOutlivesItsSession) {
  beginSession({{input}});
  // Taken by the open screen, but the cancel comes before the engine has run on it.
  user().notifyInputQueryResult("overtaken by the cancel");
  TYKO_cancelSession();
  EXPECT_EQ(finishSession(), TYKO_ERR_CANCELLED);
  user().notifyInputQueryResult("between sessions");

  // Runs while the server's reply is being made, so this answer falls within the new session but
  // before its screen.
  const auto answerTooEarly = [](std::string&) { user().notifyInputQueryResult("before the screen"); };
  beginSession({{.commands = input, .editXml = answerTooEarly}});
  // The session waits although three answers were given before its screen. Had one been kept, the
  // reply would already be sent.
  EXPECT_THAT(server.received(), SizeIs(1));
  user().notifyInputQueryResult(nullptr);
  EXPECT_EQ(finishSession(), TYKO_ERR_OK);
  EXPECT_THAT(answerIn(0), ElementsAre(""));
}

TEST_P(Alerts, AnswersMayRaceWithTheSessionAndTheEnginesStop) {
  std::string alerts;
  // Two threads give 80 answers for 20 screens, so many of them find no screen waiting, and some
  // may come after the stop.
  for (int i = 0; i < 20; ++i) alerts += input;
  beginSession({{alerts}});
  // Each thread uses its own copy of the observer and does not call user() while the engine stops.
  const auto answer = [observer = user()] {
    for (int i = 0; i < 40; ++i) {
      observer.notifyInputQueryResult("text");
      std::this_thread::yield();
    }
  };
  std::thread first(answer), second(answer);
  TYKO_run();
  // The threads are joined only after the stop, so that answers can arrive during it.
  EXPECT_EQ(TYKO_stop(), TYKO_ERR_OK);
  first.join();
  second.join();
  // How many Alerts were handled before the stop depends on timing, possibly none, so only the
  // codes are checked and not their number.
  EXPECT_THAT(server.codes(), ::testing::Each(200));
}

TEST_P(Alerts, TheOtherAlerts) {
  EXPECT_THAT(codesOf(alert(1222) + alert(1225) + alert(1224) + get(kMode)), ElementsAre(200, 200, 406, 200));
  EXPECT_THAT(server.results(), SizeIs(1));
  // Alert 1223 ends the session where it stands: the Replace before it keeps its effect and the
  // one after it does not run, so the value stays "2".
  EXPECT_EQ(runSession({{replace(kMode, "2") + alert(1223) + replace(kMode, "3")}}), TYKO_ERR_SERVER_ABORT);
  EXPECT_EQ(valueOf(kMode), "2");
}

TEST_P(Alerts, WithoutMemoryNothingRunsUnasked) {
  size_t answers = 0;
  onScreen([&](const Screen& inScreen) {
    // A screen that is shown at all must be complete. One with a cut text or missing choices would
    // get an answer to a question the user never saw.
    EXPECT_EQ(inScreen.text, "Text");
    if (inScreen.kind == Screen::kInput) {
      EXPECT_EQ(inScreen.defaultText, "default");
      user().notifyInputQueryResult("typed");
    } else {
      EXPECT_THAT(inScreen.choices, ElementsAre("a", "b"));
      user().notifyChoiceListQueryResult(0b10);
    }
    ++answers;
    return TYKO_MMI_OK;
  });
  const std::string commands = alert(1102, {"DR=default", "Text"}) + alert(1103, {"", "Text", "a", "b"}) + exec(kRun);
  // The four codes are those of the Sequence, the input, the choice and the Exec. The checks below
  // must hold for each outcome, also where a failed allocation has changed the codes.
  sweepAllocations({{sequence(commands)}}, {200, 200, 200, 202}, [&](const std::vector<int>& inCodes) {
    // The Exec may run only after both screens have been answered.
    EXPECT_TRUE(executed.empty() || answers == 2);
    // If the server is told that the input succeeded, the typed text must be there too.
    EXPECT_TRUE(inCodes[1] != 200 || answerIn(1) == std::vector<std::string>{"typed"});
    EXPECT_TRUE(inCodes[1] != 500 || executed.empty());
    // The next round counts its answers from zero, or old ones could hide a screen that was
    // skipped.
    answers = 0;
  });
}

}  // namespace
}  // namespace tyko::test
