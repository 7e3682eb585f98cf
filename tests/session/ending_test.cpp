// How a session ends, what is stored then, and which triggers steer it.
#include "hux_context.h"
#include "hux_dm.h"
#include "session_fixture.h"
#include "tree_file.h"
#include "tyko/tree.h"
#include "tyko/trigger.h"
#include "tyko_mq_scheduler.h"

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs whole sessions against a scripted server and checks how they end: the result code, the
// reports, the messages sent, and whether the stored tree agrees with the one in memory. A script
// is a list of ServerMessage, whose edit functions run while that message is being delivered, so a
// break, cancel, suspend or storage fault comes at a chosen point. Many tests let change() set a
// fresh value and then ask isChangeStored() about it. With kQuestion a session stops at a screen,
// so beginSession() returns with it still open and finishSession() later gives its result.
const std::string kQuestion = dm::alert(1101, {"", "Go on?"});

ServerMessage withReply(std::function<void(Reply&)> inEdit) { return {.editReply = std::move(inEdit)}; }

ServerMessage failingSend(TYKO_Error inCode) {
  // The code is captured by value because the function runs long after this one has returned.
  return withReply([=](Reply& ioReply) { ioReply.sendError = inCode; });
}

class EndingTest : public SessionTest {
 protected:
  // A message that sets a value which no earlier one has set, and whether the tree file holds that.
  ServerMessage change() { return {dm::replace("./Settings/Mode", "change" + std::to_string(++changes_))}; }
  bool isChangeStored() const {
    // The signs around the value keep "change1" from being found in "change12".
    return storedTree().find(">change" + std::to_string(changes_) + "<") != std::string::npos;
  }

  // The tree that the engine holds, as it would store it.
  static std::string memoryTree() {
    // The writer takes a plain function, so the string travels through the untyped pointer.
    // Appending lets the text come in pieces.
    const auto append = [](void* ioText, const void* inData, uint32_t inLength) {
      static_cast<std::string*>(ioText)->append(static_cast<const char*>(inData), inLength);
      return TYKO_ERR_OK;
    };
    std::string text;
    EXPECT_EQ(TREE_writeXml(append, &text), TYKO_ERR_OK);
    return text;
  }

  static void send(HUX_TRG_Type inType) {
    // Zeroed first, so a trigger that needs nothing but its type carries no stray data.
    TRG_Data trigger{};
    trigger.type = inType;
    EXPECT_EQ(TYKO_enqueueTrigger(trigger), TYKO_ERR_OK);
  }

 private:
  int changes_ = 0;
};

TEST_F(EndingTest, AnAnswerOfOnlyTheHeaderStatusToAFinalMessageIsNotSent) {
  // The server gets package 1 and the answer to the first change. The empty message would be
  // answered with the header's Status alone, so the session ends there and the third message is
  // never fetched.
  EXPECT_EQ(runSession({change(), {}, change()}), TYKO_ERR_OK);
  EXPECT_EQ(server.received().size(), 2u);
}

class PackageInMessagesTest : public DialectTest {};
TYKO_TEST_IN_DIALECTS(PackageInMessagesTest, kAllDialects);

// The receiver of a message without Final answers it, with Alert 1222 (Next Message) when it has nothing else to say,
// and the server then sends the next message of its package.
TEST_P(PackageInMessagesTest, EachMessageWithoutFinalIsAnsweredAndTheRestOfThePackageRuns) {
  const ServerMessage onlyStatuses = {.isFinal = false};
  const ServerMessage get = {dm::get("./DevInfo/Man"), false};
  const ServerMessage last = {dm::replace("./Settings/Mode", "3")};
  const struct {
    const char* name;
    std::vector<ServerMessage> package;
    std::vector<bool> asksForMore;  // of the client's answers to them
  } cases[] = {
      {"a Get, Statuses for the Results, Final", {get, onlyStatuses, last}, {false, true, false}},
      {"Statuses for package 1, a Get, Final", {onlyStatuses, get, last}, {true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(runSession(c.package), TYKO_ERR_OK);
    const std::vector<ClientMessage>& answers = server.received();
    // The client's own package 1 comes first, so the answer to message i of the server is at 1 +
    // i.
    ASSERT_EQ(answers.size(), 1 + c.package.size());
    for (size_t i = 0; i < c.asksForMore.size(); ++i) {
      const ClientMessage& answer = answers[1 + i];
      const std::vector<Element> alerts = answer.body.all("Alert");
      EXPECT_EQ(alerts.size(), c.asksForMore[i] ? 1u : 0u) << "answer " << i;
      if (!alerts.empty()) {
        EXPECT_EQ(alerts[0]["Data"].text, "1222");
      }
      // An answer that asks for more has no Status for a command, since the message it answers
      // held no command.
      EXPECT_EQ(answer.statuses().empty(), c.asksForMore[i]) << "answer " << i;
      EXPECT_EQ(answer.isFinal(), i + 1 == c.asksForMore.size()) << "answer " << i;
    }
    EXPECT_THAT(server.codes(), ElementsAre(200, 200));
    ASSERT_EQ(server.results().size(), 1u);
    EXPECT_EQ(server.results()[0]["Data"].text, "Ostrel");
    EXPECT_EQ(valueOf("./Settings/Mode"), "3");
  }
}

TEST_F(EndingTest, AnswersWithFinalOnlyOnceTheServersPackageIsComplete) {
  ASSERT_EQ(runSession({{dm::get("."), false}, {dm::get(".")}}), TYKO_ERR_OK);
  // Index 0 is package 1. Index 1 answers a message without Final and index 2 the one that
  // completes the package.
  EXPECT_FALSE(server.received().at(1).isFinal());
  EXPECT_TRUE(server.received().at(2).isFinal());
}

TEST_F(EndingTest, EachFailureHasItsCodeStoresTheTreeAndLetsTheNextSessionRun) {
  const auto httpStatus = [](int inStatus) {
    return withReply([=](Reply& ioReply) { ioReply = httpReply("x", "", inStatus); });
  };
  const auto edited = [](std::string inFrom, std::string inTo) {
    // The text to replace must occur in the message, because replace() throws when find() gives
    // npos. Putting "1" behind "<SessionID>" turns the id into another number.
    return ServerMessage{
        .editXml = [=](std::string& ioXml) { ioXml.replace(ioXml.find(inFrom), inFrom.size(), inTo); }};
  };
  // The change was answered in the client's second message, so the server holds it as done.
  const struct {
    const char* name;
    ServerMessage message;
    TYKO_Error result;
  } cases[] = {
      {"no failure", {}, TYKO_ERR_OK},
      {"the server aborts", {dm::alert(1223)}, TYKO_ERR_SERVER_ABORT},
      {"HTTP 500", httpStatus(500), TYKO_ERR_COMMS_HTTP_ERROR},
      {"HTTP 401", httpStatus(401), TYKO_ERR_AUTHENTICATION_FAILED},
      {"no reply", withReply([](Reply& ioReply) { ioReply = {}; }), TYKO_ERR_COMMS_NON_FATAL},
      {"half a reply", withReply([](Reply& ioReply) { ioReply = ioReply.cutAfter(200); }), TYKO_ERR_COMMS_NON_FATAL},
      {"too long a reply", {dm::get(std::string(3000, 'x'))}, TYKO_ERR_BUFFER_OVERFLOW},
      {"a fatal send", failingSend(TYKO_ERR_COMMS_FATAL), TYKO_ERR_COMMS_FATAL},
      {"an exception in the host", failingSend(TYKO_ERR_UNSPECIFIED), TYKO_ERR_UNSPECIFIED},
      {"a break with a harmless code", failingSend(TYKO_ERR_SESSION_STOPPED), TYKO_ERR_SESSION_STOPPED},
      {"another session's message", edited("<SessionID>", "<SessionID>1"), TYKO_ERR_UNSPECIFIED},
      {"an unknown element", edited("<Final/>", "<Nonsense/>"), SML_ERR_UNKNOWN_TAG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runSession({change(), c.message}), c.result);
    // Package 1 and the answer to the change. The message under test comes as the reply to that
    // answer, and nothing follows it.
    EXPECT_EQ(server.received().size(), 2u);
    EXPECT_TRUE(isChangeStored());
    EXPECT_EQ(memoryTree(), storedTree());
    // A further session on the same device shows that the failed one left nothing behind that
    // blocks it.
    EXPECT_THAT(codesOf(dm::get(".")), ElementsAre(200));
  }
}

TEST_F(EndingTest, TheFirstReplyMustAnswerTheHeader) {
  ServerMessage message = change();
  message.editXml = [](std::string& ioXml) {
    const size_t start = ioXml.find("<Status>");
    // Cuts from the first Status up to the Replace, so the command itself still arrives and the
    // value below shows that it was not run.
    ioXml.erase(start, ioXml.find("<Replace>") - start);
  };
  EXPECT_EQ(runSession({message}), TYKO_ERR_MISSING_HEADER_STATUS);
  EXPECT_EQ(valueOf("./Settings/Mode"), "1");
}

TEST_F(EndingTest, ARefusedPackage1EndsItOnlyWhenToldTo) {
  const ServerMessage refusing = {.commands = dm::get("."), .commandStatus = 500};
  TYKO_Config_setAbortIfClientCommandFailed(1);
  EXPECT_EQ(runSession({refusing}), TYKO_ERR_CLIENT_COMMAND_FAILED);
  // A 401 does not count as such a refusal, even with the setting on.
  EXPECT_EQ(runSession({{.commands = dm::get("."), .commandStatus = 401}}), TYKO_ERR_OK);
  // The setting does not survive the restart, so the refusal that ended the session above is now
  // ignored.
  restartDevice();
  EXPECT_EQ(runSession({refusing}), TYKO_ERR_OK);
}

TEST_F(EndingTest, ATreeThatCannotBeStoredIsNoSuccess) {
  // The fault is armed during the last reply, after the new session id was stored, so the count
  // begins with the store at the session's end. The first operation that fails there is the
  // opening, and the second one gives the fault's own code.
  EXPECT_EQ(runSession({change(), withReply([](Reply&) { storageFaults().failNth(1); })}),
            TYKO_ERR_STORAGE_OPEN_FAILED);
  EXPECT_FALSE(isChangeStored());
  EXPECT_EQ(runSession({change(), withReply([](Reply&) { storageFaults().failNth(2); })}), kStorageFault);
  EXPECT_FALSE(isChangeStored());
}

// However the session ends, a tree that could not be stored is said so with its code; a session that failed otherwise,
// or was cancelled or stopped, keeps its own code as its result.
TEST_F(EndingTest, ATreeThatCannotBeStoredIsToldOfHoweverTheSessionEnds) {
  const auto storingFails = [](std::function<void(Reply&)> inThen) {
    return withReply([=](Reply& ioReply) {
      // Armed before the ending is brought about, so that the store which follows it is already
      // the one to fail.
      storageFaults().failNth(1);
      inThen(ioReply);
    });
  };
  const struct {
    const char* name;
    ServerMessage ending;
    TYKO_Error result;
  } cases[] = {
      {"a completed session", storingFails([](Reply&) {}), TYKO_ERR_STORAGE_OPEN_FAILED},
      {"a failed session", storingFails([](Reply& ioReply) { ioReply.sendError = TYKO_ERR_COMMS_FATAL; }),
       TYKO_ERR_COMMS_FATAL},
      {"a cancel", storingFails([](Reply&) { TYKO_cancelSession(); }), TYKO_ERR_CANCELLED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty log, or the line from the case before would satisfy the check.
    clearLog();
    EXPECT_EQ(runSession({change(), c.ending}), c.result);
    EXPECT_FALSE(isChangeStored());
    EXPECT_THAT(logText(), HasSubstr("The DM session's tree was not stored: error 0x6016"));
  }

  beginSession({{change().commands + kQuestion}});
  clearLog();
  // The change has already run and the session waits at the question, so the next store is the one
  // that the stop brings about.
  storageFaults().failNth(1);
  TYKO_stop();
  EXPECT_THAT(takeSessionReports(),
              ElementsAre(started(TYKO_SESSION_TYPE_DM), aborted(TYKO_SESSION_TYPE_DM, TYKO_ERR_SESSION_STOPPED)));
  EXPECT_FALSE(isChangeStored());
  EXPECT_THAT(logText(), HasSubstr("The DM session's tree was not stored: error 0x6016"));
}

// A session id that could not be stored costs no more than an id used twice: the session goes on, and says so.
TEST_F(EndingTest, ASessionWhoseIdCannotBeStoredGoesOnAndTellsOfIt) {
  // The device starts before the fault is armed, so the fault hits the store of the session id and
  // not one of the start. One operation fails, and the store at the end works again.
  startDevice();
  storageFaults().failNth(1);
  EXPECT_EQ(runSession({change()}), TYKO_ERR_OK);
  EXPECT_TRUE(isChangeStored());
  EXPECT_THAT(logText(), HasSubstr("The tree holding the new session id was not stored: error 0x6016"));
}

TEST_F(EndingTest, BytesBehindAReplyDoNotReachTheNextMessage) {
  const ServerMessage message = {.commands = dm::get("."), .editBody = [](std::string& ioBody) { ioBody += "\r\n"; }};
  ASSERT_EQ(runSession({message, message}), TYKO_ERR_OK);
  ASSERT_EQ(server.received().size(), 3u);
  // Bytes left over from a reply would stand in front of the next message, which would then not
  // begin with "<".
  for (const Request& request : sentRequests()) EXPECT_EQ(request.body()[0], '<');
}

TEST_F(EndingTest, HalfAnIncomingObjectIsNeverStored) {
  // The object announces 8 characters and brings 4, with MoreData, so the client has to hold it
  // back and answers 213. No later message brings the rest.
  const ServerMessage chunk = {dm::command("Add", dm::item("./Half", "1234", dm::meta("chr", "", 8), "<MoreData/>")),
                               false};
  const ServerMessage cancel = withReply([](Reply&) { TYKO_cancelSession(); });
  const std::pair<ServerMessage, TYKO_Error> cases[] = {
      {{}, TYKO_ERR_OK}, {failingSend(TYKO_ERR_COMMS_FATAL), TYKO_ERR_COMMS_FATAL}, {cancel, TYKO_ERR_CANCELLED}};
  for (const auto& [ending, result] : cases) {
    EXPECT_EQ(runSession({chunk, ending}), result);
    EXPECT_THAT(server.codes(), ElementsAre(213));
    // Even the session that ends without an error drops the half object instead of creating a node
    // with "1234".
    EXPECT_EQ(valueOf("./Half"), "(missing)");
    EXPECT_THAT(storedTree(), Not(HasSubstr("Half")));
  }
}

TEST_F(EndingTest, OpensAndSendsAreRetriedWithTheSameMessage) {
  // Each exchange has its own three retries.
  const ServerMessage broken = failingSend(TYKO_ERR_COMMS_NON_FATAL);
  ServerMessage first = change();
  first.editReply = [](Reply&) { failOpens(1); };
  failOpens(2);
  // The first exchange uses its three retries on two failed opens and one broken send, the second
  // on one failed open and two broken sends. The second begins with a fresh count, or its first
  // failure would end the session.
  ASSERT_EQ(runSession({broken, first, broken, broken}), TYKO_ERR_OK);

  // The first exchange takes four opens: two fail, one leads to the broken send and one to the
  // good one. The second also takes four: one fails, two lead to broken sends and the last to the
  // good one.
  EXPECT_EQ(openAttempts(), 8);
  const std::vector<Request>& sent = sentRequests();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].text, sent[1].text);
  // Requests 0 and 1 are the first message, and 2 to 4 are the second.
  EXPECT_EQ(sent[2].text, sent[4].text);
  EXPECT_TRUE(isChangeStored());
}

TEST_F(EndingTest, TheFourthBreakOfAnExchangeEndsIt) {
  constexpr TYKO_Error kHostsOwnCode = TYKO_ERR_COMMS_NON_FATAL + 5;
  failOpens(4, kHostsOwnCode);
  // The code lies among the non-fatal ones, so it is retried like them, and the session still ends
  // with exactly this code.
  EXPECT_EQ(runSession(), kHostsOwnCode);
  EXPECT_EQ(openAttempts(), 4);

  // A break without a code must not leave the session waiting.
  const ServerMessage closed =
      withReply([](Reply&) { TYKO_notifyCommBrokenEx(nullptr, HUX_Context_getDmState()->connId, TYKO_ERR_OK); });
  // The breaks are retried although they carry TYKO_ERR_OK, and the fourth gives the session a
  // real error code in its place.
  EXPECT_EQ(runSession({closed, closed, closed, closed}), TYKO_ERR_COMMS_NON_FATAL);
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
}

// What ran is kept, answered or not: the engine cannot undo a command.
TEST_F(EndingTest, ACancelStoresWhatRanWhereverItComes) {
  EXPECT_EQ(runSession({change(), withReply([](Reply&) { TYKO_cancelSession(); })}), TYKO_ERR_CANCELLED);
  EXPECT_TRUE(isChangeStored());
  EXPECT_EQ(memoryTree(), storedTree());

  // Here the change has run but its Status has not been sent, as the question behind it holds back
  // the answer.
  beginSession({{change().commands + kQuestion}});
  TYKO_cancelSession();
  EXPECT_EQ(finishSession(), TYKO_ERR_CANCELLED);
  EXPECT_TRUE(isChangeStored());
  EXPECT_EQ(memoryTree(), storedTree());

  // An answer to the screen that was left behind does nothing.
  user().notifyConfirmationResult(true);
  EXPECT_THAT(codesOf(dm::get(".")), ElementsAre(200));
}

// A cancel while the client waits for an answer, to package 1 or to a later message: the answer never comes (the
// connection service breaks the wait), it drips, or it comes whole, with a command or with Statuses alone. The session
// ends with the cancel as soon as the read that was under way returns, reads no more, runs nothing, sends nothing and
// logs no error.
TEST_F(EndingTest, ACancelWhileTheAnswerIsAwaitedEndsTheSessionAndRunsNothingOfIt) {
  constexpr size_t kDripCancelledAt = 40;
  // Empty as long as nothing was read, which is different from a read at byte 0.
  std::optional<size_t> lastRead;
  // Cancels before the read that would bring byte `inAt` of the reply.
  const auto cancelledAt = [&](ServerMessage inMessage, size_t inAt, std::function<void(Reply&)> inShape = {}) {
    inMessage.editReply = [&lastRead, inAt, inShape](Reply& ioReply) {
      // The shape goes first because it may replace the whole reply, and with it a beforeRead that
      // was already set.
      if (inShape) inShape(ioReply);
      ioReply.beforeRead = [&lastRead, inAt](size_t inRead) {
        if (inRead == inAt) TYKO_cancelSession();
        // Set at every read, so a read after the cancel would leave a higher number. When the
        // reply drips one byte at a time, 40 means that bytes 0 to 39 came before the cancel.
        lastRead = inRead;
      };
    };
    return inMessage;
  };
  const auto held = [](Reply& ioReply) { ioReply = {.end = TYKO_ERR_COMMS_NON_FATAL}; };
  const auto dripped = [](Reply& ioReply) { ioReply = ioReply.splitInto({1}); };
  const struct {
    const char* name;
    ServerMessage answer;
    size_t lastRead;
  } cases[] = {
      {"held", cancelledAt(change(), 0, held), 0},
      {"dripped", cancelledAt(change(), kDripCancelledAt, dripped), kDripCancelledAt},
      {"whole, with a command", cancelledAt(change(), 0), 0},
      {"whole, with Statuses alone", cancelledAt({}, 0), 0},
  };
  for (const bool isPackageOne : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (isPackageOne ? ", to package 1" : ", to a later message"));
      std::vector<ServerMessage> script = {c.answer};
      // The client answers a message without Final by asking for the next one, so the wait that is
      // cancelled is now the second of the session.
      if (!isPackageOne) script.insert(script.begin(), ServerMessage{.isFinal = false});
      clearLog();
      EXPECT_EQ(runSession(script), TYKO_ERR_CANCELLED);
      EXPECT_EQ(lastRead, c.lastRead);
      EXPECT_FALSE(isChangeStored());
      // Needed beside the check above, which looks for the value made last, while the cases before
      // it carry earlier ones.
      EXPECT_EQ(valueOf("./Settings/Mode"), "1");
      EXPECT_EQ(server.received().size(), script.size());
      EXPECT_THAT(errorLines(), testing::IsEmpty());
      // Otherwise a case that reads nothing could pass with the number of the one before.
      lastRead.reset();
    }
  }
  EXPECT_EQ(runSession({change()}), TYKO_ERR_OK);
  EXPECT_TRUE(isChangeStored());
}

// The server's first message changes a value and adds a node, the client answers both 200, and then the session fails.
TEST_F(EndingTest, KeepsWhatTheServerWasToldHoweverTheSessionEnds) {
  const auto tampered = [](ServerMessage inMessage) {
    // The bytes change after the HMAC was made for them. Both words have four letters, so no
    // length in the message gives the change away.
    inMessage.editBody = [](std::string& ioBody) { ioBody.replace(ioBody.find("mild"), 4, "evil"); };
    return inMessage;
  };
  const struct {
    const char* name;
    ServerMessage second;
    TYKO_Error result;
  } cases[] = {
      {"a cancel", withReply([](Reply&) { TYKO_cancelSession(); }), TYKO_ERR_CANCELLED},
      {"HTTP 401", withReply([](Reply& ioReply) { ioReply = httpReply("x", "", 401); }),
       TYKO_ERR_AUTHENTICATION_FAILED},
      {"a wrong HMAC", tampered({dm::replace("./Settings/Mode", "mild") + dm::add("./P/Evil", "x")}),
       TYKO_ERR_AUTHENTICATION_FAILED},
  };
  server.auth = ServerAuth::kHmac;
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // What earlier rounds did is kept, so each needs a value and a node of its own. An Add of a
    // node that is still there would not give 200.
    const std::string mode = "chg" + std::to_string(++round);
    const std::string added = "./P/New" + std::to_string(round);
    EXPECT_EQ(runSession({{dm::replace("./Settings/Mode", mode) + dm::add(added, "x")}, c.second}), c.result);
    EXPECT_THAT(server.codes(), ElementsAre(200, 200));
    const std::string kept = memoryTree();
    EXPECT_EQ(storedTree(), kept);
    // Up to here the tree could be right in memory alone. After the restart it comes from storage,
    // and must give the same text again.
    restartDevice();
    EXPECT_EQ(memoryTree(), kept);
    EXPECT_EQ(valueOf("./Settings/Mode"), mode);
    EXPECT_EQ(valueOf(added), "x");
    EXPECT_FALSE(TYKO_Tree_nodeExists("./P/Evil"));
  }
}

TEST_F(EndingTest, TheEnginesStopEndsItAndStoresTheTree) {
  beginSession({{change().commands + kQuestion}});
  TYKO_stop();
  // The stop itself produces the end report, without another run of the engine or an answer to the
  // question.
  EXPECT_THAT(takeSessionReports(),
              ElementsAre(started(TYKO_SESSION_TYPE_DM), aborted(TYKO_SESSION_TYPE_DM, TYKO_ERR_SESSION_STOPPED)));
  EXPECT_TRUE(isChangeStored());
}

TEST_F(EndingTest, AReplyThatArrivesWhileSuspendedIsHandledAfterTheResume) {
  const auto suspending = [&] {
    ServerMessage message = change();
    // The suspend is sent while the reply is being delivered, so the reply arrives at a session
    // that may not handle it yet.
    message.editReply = [](Reply&) { send(HUX_TRG_CMD_SUSPEND); };
    return message;
  };
  for (const size_t replies : {1, 2}) {
    SCOPED_TRACE(replies);
    // With 1 the suspend meets the reply to package 1, with 2 the one to the next message. The
    // suspending message is made last, so isChangeStored() asks about its value.
    std::vector<ServerMessage> script(replies - 1, change());
    script.push_back(suspending());
    beginSession(script);
    EXPECT_THAT(sessionReports(), ElementsAre(started(TYKO_SESSION_TYPE_DM)));
    const size_t received = server.received().size();

    EXPECT_FALSE(isChangeStored());

    send(HUX_TRG_CMD_RESUME);
    EXPECT_EQ(finishSession(), TYKO_ERR_OK);
    // One more message, the answer to the held reply, so the reply was handled once and not
    // fetched again.
    EXPECT_EQ(server.received().size(), received + 1);
    EXPECT_TRUE(isChangeStored());
  }
}

// Until the resume nothing runs. Then all runs in the order in which it would have: the cancel first.
TEST_F(EndingTest, WhatComesWhileSuspendedWaitsForTheResume) {
  const auto suspendAtQuestion = [&] {
    // The change stands behind the question, so it can run only once the answer has been handled.
    beginSession({{kQuestion + change().commands}});
    send(HUX_TRG_CMD_SUSPEND);
    user().notifyConfirmationResult(true);
  };
  for (const bool isCancelled : {false, true}) {
    SCOPED_TRACE(isCancelled ? "cancelled" : "answered");
    suspendAtQuestion();
    // The cancel is sent after the answer but is handled before it, which is why the change does
    // not run in this round.
    if (isCancelled) TYKO_cancelSession();
    // Accepted although a session is open. The new one waits and starts after the first has ended.
    EXPECT_EQ(TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr), TYKO_ERR_OK);
    run();
    EXPECT_THAT(sessionReports(), ElementsAre(started(TYKO_SESSION_TYPE_DM)));
    // Just package 1: neither the answer to the question nor the second trigger has led to a
    // message yet.
    EXPECT_EQ(server.received().size(), 1u);

    send(HUX_TRG_CMD_RESUME);
    run();
    const SessionReport end =
        isCancelled ? aborted(TYKO_SESSION_TYPE_DM, TYKO_ERR_CANCELLED) : completed(TYKO_SESSION_TYPE_DM);
    EXPECT_THAT(takeSessionReports(), ElementsAre(started(TYKO_SESSION_TYPE_DM), end, started(TYKO_SESSION_TYPE_DM),
                                                  completed(TYKO_SESSION_TYPE_DM)));
    EXPECT_EQ(isChangeStored(), !isCancelled);
  }
}

TEST_F(EndingTest, TheEnginesStopWhileSuspendedEndsTheSessionAndDropsWhatWaits) {
  beginSession({{kQuestion + change().commands}});
  send(HUX_TRG_CMD_SUSPEND);
  user().notifyConfirmationResult(true);
  // The heap check of every test sees a context that is not destroyed.
  EXPECT_EQ(TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, TYKO_createSessionContext("waiting", nullptr)),
            TYKO_ERR_OK);
  run();
  TYKO_stop();
  // The waiting trigger leaves no report, so its session was never started.
  EXPECT_THAT(takeSessionReports(),
              ElementsAre(started(TYKO_SESSION_TYPE_DM), aborted(TYKO_SESSION_TYPE_DM, TYKO_ERR_SESSION_STOPPED)));
  EXPECT_EQ(openConnections(), 0);
}

TEST_F(EndingTest, TriggersThatItDoesNotWaitForChangeNothing) {
  const auto sendStrays = [] {
    TYKO_notifyNIASessionProceed();
    TYKO_notifyMMIEvent();
    // No connection has this id, so the engine must not take the trigger for news of the open one.
    TYKO_notifyCommOpened(nullptr, 12345);
    TYKO_notifyCommTransport(nullptr, TYKO_CONN_ID_NONE);
    TYKO_notifyCommBroken(nullptr, 12345, true);
  };
  ServerMessage first = {kQuestion + change().commands};
  // The strays come once while the reply is being delivered and once more at the question, so both
  // kinds of waiting are tried.
  first.editReply = [&](Reply&) { sendStrays(); };
  beginSession({first});
  sendStrays();
  run();
  EXPECT_EQ(server.received().size(), 1u);

  user().notifyConfirmationResult(false);
  EXPECT_EQ(finishSession(), TYKO_ERR_OK);
  // The real answer still counts after the strays. The declined alert gives 304, and as no block
  // surrounds it, the Replace behind it runs.
  EXPECT_THAT(server.codes(), ElementsAre(304, 200));
  EXPECT_EQ(screens().size(), 1u);
}

TEST_F(EndingTest, ItGoesOnWhenItsServerDeletesTheLastAccount) {
  // The 200 is sent after the account is gone, so the session no longer depends on its nodes.
  EXPECT_THAT(codesOf(dm::remove("./DMAcc")), ElementsAre(200));
  EXPECT_THAT(storedTree(), Not(HasSubstr("DMAcc")));
}

}  // namespace
}  // namespace tyko::test
