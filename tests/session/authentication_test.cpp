// Who is believed, in both directions. Every digest that the engine is checked against comes from openssl.
#include <set>

#include "session_fixture.h"
#include "test_bytes.h"
#include "test_peers.h"
#include "tyko/log.h"
#include "tyko/tree.h"

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// These values are written out, not computed, so an error in the helpers below cannot hide the
// same error in the engine. kClientMd5 goes with the nonce that the account starts with, and
// kClientMd5WithFreshNonce with the nonce "fresh" that refusal() hands out. A change to the
// client's name, its secret or either nonce needs new constants.
constexpr char kClientBasic[] = "dXNlcjpjbGllbnQtc2VjcmV0";
constexpr char kClientMd5[] = "iJq28/2UizfArUweMHApXQ==";
constexpr char kClientMd5WithFreshNonce[] = "8tVLH906s8LtAd/P20mPFA==";
constexpr char kServerBasic[] = "c3J2OnNlcnZlci1zZWNyZXQ=";
constexpr char kServerMd5[] = "LDqQyO+2ztuB/qAsUiCa+A==";

// The name and secret come joined by a colon, as in "user:client-secret". The two inner digests
// enter the outer one as base64 text, not as raw bytes: digest(name:secret), the nonce as it is,
// and digest(body), with colons between them.
std::string peerMac(const std::string& inNameAndSecret, const std::string& inNonce, const std::string& inBody) {
  const auto digest = [](const std::string& inBytes) { return peerBase64(peerMd5(inBytes)); };
  return digest(digest(inNameAndSecret) + ":" + inNonce + ":" + digest(inBody));
}

ServerMessage setMode(const char* inMode) { return {dm::replace("./Settings/Mode", inMode)}; }

// Overrides the credentials of a single message. A message that does not pass through here follows
// server.auth, so a script can mix the server's usual proof with forged or absent ones. The
// message is taken by value, and the caller's copy stays as it was.
ServerMessage from(ServerAuth inAuth, const char* inSecret, ServerMessage inMessage) {
  inMessage.auth = inAuth;
  inMessage.secret = inSecret;
  return inMessage;
}

// The nonce is fixed to "fresh" because the tests compare the client's next credentials with
// kClientMd5WithFreshNonce or with a MAC over that nonce. The message holds no commands; a test
// that needs some adds them to the result.
ServerMessage refusal(int inStatus, const char* inType = "syncml:auth-md5") {
  return {.headerStatus = inStatus, .challenge = dm::challenge(inType, "fresh")};
}

// Changes the mode that the message sets, once it is signed.
ServerMessage tampered() {
  // "mild" and "evil" have the same length, so the edit leaves the body's size and structure alone
  // and the MAC is all that can give it away.
  ServerMessage message = setMode("mild");
  message.editBody = [](std::string& ioBody) { ioBody.replace(ioBody.find("mild"), 4, "evil"); };
  return message;
}

// Message 0 is the client's package 1, and message n answers the server's message n-1 of the
// script. The list covers the latest session alone, so a test that runs several sessions looks at
// each before it starts the next. An index past the end throws, which fails the test.
class AuthenticationTest : public DialectTest {
 protected:
  const ClientMessage& sent(size_t inIndex) const { return server.received().at(inIndex); }

  // The client's verdict on the server's previous header, and the type that it asks for next.
  std::string verdictIn(size_t inIndex) const {
    // A Status without a challenge gives an empty type, but the space stays. That is why the tests
    // expect "212 " and "200 " with a trailing blank.
    const Element status = sent(inIndex).headerStatus();
    return status["Data"].text + " " + status["Chal/Meta/Type"].text;
  }

  // The nonce travels as base64. The decoded bytes are what the tree stores and what the next
  // digest uses, so the tests can compare them directly.
  std::string nonceIn(size_t inIndex) const {
    return fromBase64(sent(inIndex).headerStatus()["Chal/Meta/NextNonce"].text);
  }

  // Compares the whole header field, so the order of its parts, the quotes and the spaces count
  // too. The MAC is computed over the body as it was received. A signed message must not carry a
  // Cred as well.
  void expectSigned(size_t inIndex, const std::string& inNonce) const {
    const Request& request = sent(inIndex).request;
    EXPECT_EQ(request.field("x-syncml-hmac"),
              "algorithm=MD5, username=\"user\", mac=" + peerMac("user:client-secret", inNonce, request.body()));
    EXPECT_FALSE(sent(inIndex).header.has("Cred"));
  }

  static std::string mode() { return valueOf("./Settings/Mode"); }
};
TYKO_TEST_IN_DIALECTS(AuthenticationTest, kBothVersions);

// ---- The client ----

TEST_P(AuthenticationTest, ClientSendsBasicUntilItIsAcceptedForTheSession) {
  // The scripted replies do not answer the client's header with 212, so the second message has to
  // carry the credentials again.
  ASSERT_EQ(runSession({setMode("2")}), TYKO_ERR_OK);
  for (const size_t index : {0u, 1u}) {
    EXPECT_EQ(sent(index).header["Cred/Meta/Type"].text, "syncml:auth-basic");
    EXPECT_EQ(sent(index).header["Cred/Meta/Format"].text, "b64");
    EXPECT_EQ(sent(index).header["Cred/Data"].text, kClientBasic);
    // With Basic the name is already part of the credential. The digest test below expects the
    // name in LocName, since a digest does not reveal it.
    EXPECT_FALSE(sent(index).header.has("Source/LocName"));
  }

  // The Get gives the client something to answer, so that there is a message after the 212 to look
  // at.
  ASSERT_EQ(runSession({{.commands = dm::get("."), .headerStatus = 212}}), TYKO_ERR_OK);
  EXPECT_FALSE(sent(1).header.has("Cred"));
}

// The challenge comes with a reply that does not refuse the client, so it serves only to renew the
// nonce. Message 0 uses the stored nonce and message 1 the new one.
TEST_P(AuthenticationTest, ClientRenewsItsDigestNonceAndKeepsIt) {
  tree.leaf(account.authPref, "DIGEST");
  ASSERT_EQ(runSession({{.commands = dm::get("."), .challenge = dm::challenge("syncml:auth-md5", "fresh")}}),
            TYKO_ERR_OK);
  EXPECT_EQ(sent(0).header["Cred/Meta/Type"].text, "syncml:auth-md5");
  EXPECT_EQ(sent(0).header["Cred/Data"].text, kClientMd5);
  EXPECT_EQ(sent(0).header["Source/LocName"].text, "user");
  EXPECT_EQ(sent(1).header["Cred/Data"].text, kClientMd5WithFreshNonce);

  // The restart makes the device read its tree from storage again, which shows that the nonce was
  // written and not just held in memory.
  restartDevice();
  EXPECT_EQ(valueOf(account.clientNonce), "fresh");
}

TEST_P(AuthenticationTest, ClientKeepsItsFirstNonceWhenToldTo) {
  // With the setting at 0, the new nonce is for the next session: it is stored at once, while the
  // digests of this session stay on the first one.
  TYKO_Config_setIsClientNoncePerMessage(0);
  tree.leaf(account.authPref, "DIGEST");
  ASSERT_EQ(runSession({{.commands = dm::get("."), .challenge = dm::challenge("syncml:auth-md5", "fresh")}}),
            TYKO_ERR_OK);
  EXPECT_EQ(sent(1).header["Cred/Data"].text, kClientMd5);
  EXPECT_EQ(valueOf(account.clientNonce), "fresh");
}

TEST_P(AuthenticationTest, ClientSignsEveryMessageUnlessTheAccountPrefersOtherwise) {
  // The length is given because the nonce holds a zero byte, at which a plain C string would end.
  // A nonce that is cut there or treated as text gives another MAC in message 1.
  const std::string binaryNonce("a\0\xFF", 3);
  // Without a preference the client signs with HMAC. Message 0 uses the nonce from the account,
  // and message 1 the one from the challenge.
  tree.remove(account.authPref);
  ASSERT_EQ(runSession({{.commands = dm::get("."), .challenge = dm::challenge("syncml:auth-MAC", binaryNonce)}}),
            TYKO_ERR_OK);
  expectSigned(0, kClientNonce);
  expectSigned(1, binaryNonce);
}

TEST_P(AuthenticationTest, ClientWithoutANonceWaitsForTheChallenge) {
  // A MAC needs a nonce, and there is none yet. The client sends package 1 without a signature or
  // a Cred, and does not fall back on Basic.
  tree.leaf(account.authPref, "HMAC").remove(account.clientNonce);
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
  EXPECT_EQ(sent(0).request.field("x-syncml-hmac"), std::nullopt);
  EXPECT_FALSE(sent(0).header.has("Cred"));
}

TEST_P(AuthenticationTest, ClientAnswersOneChallengeWithPackage1) {
  // A refused client sends package 1 again, recognizable by its Alert 1201 and its Replace, this
  // time with the credentials that the challenge asked for. The session then goes on as usual, and
  // the server's next command runs.
  ASSERT_EQ(runSession({refusal(401), setMode("2")}), TYKO_ERR_OK);
  EXPECT_EQ(sent(1).header["Cred/Data"].text, kClientMd5WithFreshNonce);
  EXPECT_EQ(sent(1).body["Alert/Data"].text, "1201");
  EXPECT_TRUE(sent(1).body.has("Replace"));
  EXPECT_EQ(mode(), "2");

  ASSERT_EQ(runSession({refusal(407, "syncml:auth-MAC")}), TYKO_ERR_OK);
  expectSigned(1, "fresh");

  // The client cannot meet this type. It answers 406 and leaves its credentials out, and the
  // session still ends without an error.
  ASSERT_EQ(runSession({refusal(401, "syncml:auth-X509")}), TYKO_ERR_OK);
  EXPECT_THAT(sent(1).codes(), ElementsAre(406));
  EXPECT_FALSE(sent(1).header.has("Cred"));
}

// Until the server has proved itself, the setting chooses between package 1 again and the Statuses alone.
TEST_P(AuthenticationTest, AChallengeFromAnUnprovedServerIsAnsweredAsTheSettingSays) {
  // DM 1.1.2 demands no proof from the server unless this leaf is there. Without it the server in
  // this test would not count as unproved in that version.
  if (dialect.version == DmVersion::k112) tree.leaf("./Ext/MinServerAuth", "syncml:auth-basic");
  startDevice();
  for (const int32_t allowed : {0, 1}) {
    // The setting is made inside the restart, so that the new start of the device does not undo it
    // before the session runs.
    restartDevice([allowed] { ASSERT_EQ(TYKO_Config_setAllowChallengeWithPkg1(allowed), TYKO_ERR_OK); });
    runSession({from(ServerAuth::kNone, "", refusal(401)), setMode("2")});
    ASSERT_GE(server.received().size(), 2u);
    // Mind the direction: with 0 the client repeats package 1, with its Alert and Replace, and
    // with 1 it sends the Statuses alone. A Status is there in both cases. The result of the
    // session is not checked, because the form of message 1 is what matters here.
    EXPECT_EQ(sent(1).body.has("Alert"), allowed == 0) << allowed;
    EXPECT_EQ(sent(1).body.has("Replace"), allowed == 0) << allowed;
    EXPECT_TRUE(sent(1).body.has("Status")) << allowed;
  }
}

// Only a weaker type waits for the server's proof: the fresh nonce of a challenge for the type that the account
// prefers, or for a stronger one, gives nothing away, whoever sends it.
TEST_P(AuthenticationTest, ClientMeetsAnUnprovedChallengeForTheSameOrAStrongerType) {
  tree.leaf(account.authPref, "DIGEST");
  ASSERT_EQ(runSession({from(ServerAuth::kNone, "", refusal(401)), {dm::get(".")}}), TYKO_ERR_OK);
  EXPECT_EQ(sent(1).header["Cred/Data"].text, kClientMd5WithFreshNonce);

  // Here HMAC is asked of an account that prefers MD5. The stronger type is accepted from an
  // unproved sender, and the signature uses the nonce of that sender's challenge.
  ASSERT_EQ(runSession({from(ServerAuth::kNone, "", refusal(401, "syncml:auth-MAC")), {dm::get(".")}}), TYKO_ERR_OK);
  expectSigned(1, "fresh");
}

TEST_P(AuthenticationTest, ClientGivesUpWhenItIsRefused) {
  // Two of the scripts put a Replace beside the refusal. The check of the mode after the loop
  // shows that commands from a server that refuses the client do not run.
  const struct {
    const char* name;
    std::vector<ServerMessage> script;
  } cases[] = {
      {"a second 401", {refusal(401), refusal(401)}},
      {"401 without a challenge", {{.commands = setMode("2").commands, .headerStatus = 401}}},
      {"another status", {{.commands = setMode("2").commands, .headerStatus = 403}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runSession(c.script), TYKO_ERR_AUTHENTICATION_FAILED) << c.name;
    // As many client messages as scripted replies means that the client sent nothing after the
    // last refusal. For "a second 401" that is package 1 and one new attempt, which makes two.
    EXPECT_EQ(server.received().size(), c.script.size()) << c.name;
  }
  EXPECT_EQ(mode(), "1");
  // A failed login does not lock the account: the next session runs as if nothing had happened.
  EXPECT_EQ(runSession(), TYKO_ERR_OK);
}

TEST_P(AuthenticationTest, ClientStoresNoNonceOfAServerThatHasNotProvedItself) {
  // Both replies carry a wrong Basic secret. The client uses the nonce of the challenge for its
  // next message in this session, but the stored one stays. Otherwise anybody could replace the
  // nonce that the real server expects.
  EXPECT_EQ(runSession({from(ServerAuth::kBasic, "wrong", refusal(401)), from(ServerAuth::kBasic, "wrong", {})}),
            TYKO_ERR_AUTHENTICATION_FAILED);
  EXPECT_EQ(sent(1).header["Cred/Data"].text, kClientMd5WithFreshNonce);
  EXPECT_EQ(valueOf(account.clientNonce), kClientNonce);
}

TEST_P(AuthenticationTest, SecretsThatTheServerReplacesHoldFromTheNextSession) {
  // With HMAC every server message is checked, so the second one shows which secret the client
  // holds after the change. With Basic the server would be accepted for the session at its first
  // message and the second would prove nothing.
  server.auth = ServerAuth::kHmac;
  const std::string commands = dm::replace(account.clientSecret, "new") + dm::replace(account.serverSecret, "new");
  ASSERT_EQ(runSession({{commands}, setMode("2")}), TYKO_ERR_OK);
  // Message 2 still carries the old secret, although both were replaced by the first reply. The
  // next session is where both sides switch.
  EXPECT_EQ(sent(2).header["Cred/Data"].text, kClientBasic);

  EXPECT_EQ(runSession({from(ServerAuth::kHmac, "new", setMode("3")), from(ServerAuth::kHmac, "new", {})}),
            TYKO_ERR_OK);
  EXPECT_EQ(fromBase64(sent(0).header["Cred/Data"].text), "user:new");
  EXPECT_EQ(mode(), "3");
}

// ---- The server ----

TEST(ScriptedServer, ComputesTheCredentialsThatOpensslDoes) {
  // Checks the scripted server's own helpers against fixed or independently computed values.
  // Without this, a mistake shared by the scripted server and the engine would let the other tests
  // pass.
  EXPECT_EQ(basicCredential(kServerId, kServerSecret), kServerBasic);
  EXPECT_EQ(md5Credential(kServerId, kServerSecret, kServerNonce), kServerMd5);
  EXPECT_EQ(hmacCredential(kServerId, kServerSecret, kServerNonce, "body"),
            peerMac("srv:server-secret", kServerNonce, "body"));
}

TEST_P(AuthenticationTest, ServerWithBasicIsAcceptedForTheSession) {
  ASSERT_EQ(runSession({setMode("2"), setMode("3")}), TYKO_ERR_OK);
  // The first reply proves the server and gets 212, accepted for the session. The second gets a
  // plain 200. Basic uses no nonce, so the answers hold no challenge and the stored server nonce
  // does not change.
  EXPECT_EQ(verdictIn(1), "212 ");
  EXPECT_EQ(verdictIn(2), "200 ");
  EXPECT_EQ(mode(), "3");
  EXPECT_EQ(valueOf(account.serverNonce), kServerNonce);
}

TEST_P(AuthenticationTest, ServerWithADigestGetsANonceForItsNextSession) {
  server.auth = ServerAuth::kMd5;
  ASSERT_EQ(runSession({setMode("2"), setMode("3")}), TYKO_ERR_OK);
  // The 212 brings a challenge along, whose nonce is for the server's next session. The second
  // answer has none, so the nonce is renewed once in a session.
  EXPECT_EQ(verdictIn(1), "212 syncml:auth-md5");
  EXPECT_EQ(verdictIn(2), "200 ");
  EXPECT_EQ(nonceIn(1).size(), 16u);

  restartDevice();
  EXPECT_EQ(valueOf(account.serverNonce), nonceIn(1));

  // A replay of the first digest is refused, and the challenge lets the real server in.
  server.nonce = kServerNonce;
  // Setting server.nonce back makes the scripted server compute the digest that was good in the
  // session before. The client has moved on to the nonce it issued, so it refuses the Replace with
  // 401. The scripted server then takes up the nonce of that challenge, and its Get is accepted.
  ASSERT_EQ(runSession({setMode("replayed"), {dm::get(".")}}), TYKO_ERR_OK);
  EXPECT_EQ(verdictIn(1), "401 syncml:auth-md5");
  EXPECT_THAT(server.codes(), ElementsAre(401, 200));
  EXPECT_EQ(mode(), "3");
}

TEST_P(AuthenticationTest, ServerNoncesCannotBeForetold) {
  std::set<std::string> nonces;
  server.auth = ServerAuth::kMd5;
  startDevice();
  for (int round = 0; round < 2; ++round) {
    // Each round puts back the same tree, restarts the device and gives the server the same nonce.
    // All that the test controls is equal in both rounds, so a nonce derived from the stored state
    // alone would repeat and leave one element in the set.
    setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
    restartDevice();
    server.nonce = kServerNonce;
    ASSERT_EQ(runSession({setMode("2")}), TYKO_ERR_OK);
    nonces.insert(nonceIn(1));
  }
  EXPECT_EQ(nonces.size(), 2u);
}

TEST_P(AuthenticationTest, ServerWithAnHmacGetsANonceForEveryMessage) {
  server.auth = ServerAuth::kHmac;
  ASSERT_EQ(runSession({setMode("2"), setMode("3")}), TYKO_ERR_OK);
  // HMAC gets 200 and not 212: being accepted once does not free the server from signing its next
  // message. Each answer brings the nonce for that next signature.
  EXPECT_EQ(verdictIn(1), "200 syncml:auth-MAC");
  EXPECT_EQ(verdictIn(2), "200 syncml:auth-MAC");
  EXPECT_NE(nonceIn(1), nonceIn(2));
  EXPECT_EQ(mode(), "3");

  // The answer to the last message is not sent, and neither is its nonce stored.
  restartDevice();
  EXPECT_EQ(valueOf(account.serverNonce), nonceIn(2));
}

TEST_P(AuthenticationTest, ServerKeepsItsHmacNonceForTheSessionWhenToldTo) {
  TYKO_Config_setIsServerNoncePerMessage(0);
  server.auth = ServerAuth::kHmac;
  // editXml serves as a hook here and leaves the text alone. It runs before the message is signed,
  // and puts back the first nonce in place of the one that the client's answer brought. The
  // session succeeds only if the client too still verifies with the first nonce.
  const auto withFirstNonce = [this](ServerMessage inMessage) {
    inMessage.editXml = [this](std::string&) { server.nonce = kServerNonce; };
    return inMessage;
  };
  ASSERT_EQ(runSession({setMode("2"), withFirstNonce(setMode("3")), withFirstNonce({})}), TYKO_ERR_OK);
  EXPECT_EQ(verdictIn(1), "200 syncml:auth-MAC");
  // The nonce for the next session is issued with the first answer and is what the tree stores.
  // Later answers carry none.
  EXPECT_EQ(verdictIn(2), "200 ");
  EXPECT_EQ(valueOf(account.serverNonce), nonceIn(1));
}

// With one server nonce for the whole session, a recorded message still verifies when it is sent again. Its MsgID,
// which is not above the last one, gives it away before any of its commands runs.
TEST_P(AuthenticationTest, AReplayedSignedMessageIsNeverObeyed) {
  TYKO_Config_setIsServerNoncePerMessage(0);
  server.auth = ServerAuth::kHmac;
  tree.leaf("./Run", "");
  startDevice();
  int runs = 0;
  // The toolkit takes a plain function pointer, so the lambda captures nothing and reaches the
  // counter through the user pointer.
  const auto count = [](void* inRuns, const void*, uint32_t, const char*) {
    ++*static_cast<int*>(inRuns);
    return TYKO_ERR_OK;
  };
  ASSERT_EQ(TYKO_Tree_registerExecute("./Run", count, &runs), TYKO_ERR_OK);

  std::string recorded;
  ServerMessage first = {dm::exec("./Run") + dm::add("./New", "x")};
  // The recording is made from the finished reply, with its HTTP header and the MAC in it. The
  // second message is replaced by these bytes as a whole, so its signature is good for its body.
  first.editReply = [&](Reply& ioReply) { recorded = ioReply.bytes; };
  const ServerMessage replay = {.editReply = [&](Reply& ioReply) { ioReply.bytes = recorded; }};
  clearLog();
  EXPECT_EQ(runSession({first, replay}), TYKO_ERR_AUTHENTICATION_FAILED);
  EXPECT_THAT(errorLines(), ElementsAre(HasSubstr("the device refused the server's credentials (HMAC): a message that "
                                                  "was answered before came again")));
  // Only the first message ran the command. The client sent two messages in all, package 1 and the
  // answer to the original, so the replay got no answer, not even a challenge.
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(server.received().size(), 2u);
  EXPECT_THAT(sent(1).codes(), ElementsAre(202, 200));
}

TEST_P(AuthenticationTest, ServerWithTheWrongSecretIsChallengedOnceAndNeverObeyed) {
  const std::pair<ServerAuth, const char*> cases[] = {{ServerAuth::kBasic, "401 syncml:auth-basic"},
                                                      {ServerAuth::kMd5, "401 syncml:auth-md5"},
                                                      {ServerAuth::kHmac, "407 syncml:auth-MAC"}};
  for (const auto& [auth, verdict] : cases) {
    // The Get asks for the client's own secret. No Results may come back, since they would hand
    // the secret to a server that has proved nothing.
    const ServerMessage forged = from(auth, "wrong", {setMode("2").commands + dm::get(account.clientSecret)});
    EXPECT_EQ(runSession({forged, forged}), TYKO_ERR_AUTHENTICATION_FAILED) << verdict;
    // Basic and MD5 are refused with 401 and HMAC with 407, each with a challenge for the type
    // that was tried.
    EXPECT_EQ(verdictIn(1), verdict);
    EXPECT_THAT(server.results(), IsEmpty());

    // Nor may it leave its credentials out, or fall back on weaker ones, once it has been challenged.
    EXPECT_EQ(runSession({forged, from(ServerAuth::kNone, "", setMode("2"))}), TYKO_ERR_AUTHENTICATION_FAILED);
    // The next script uses the server's usual Basic with the right secret. After a challenge for
    // Basic that would be a valid answer, so the case is left out. After a challenge for MD5 or
    // HMAC it is a fall back on a weaker type and fails, right secret or not.
    if (auth == ServerAuth::kBasic) continue;
    EXPECT_EQ(runSession({forged, setMode("2")}), TYKO_ERR_AUTHENTICATION_FAILED);
  }
  EXPECT_EQ(mode(), "1");
}

TEST_P(AuthenticationTest, ATamperedFirstReplyIsChallenged) {
  server.auth = ServerAuth::kHmac;
  ASSERT_EQ(runSession({tampered(), {dm::get("./Settings/Mode")}}), TYKO_ERR_OK);
  // The challenge lets the real server sign again. The Get that follows reports the old value,
  // which shows that the altered Replace did not run.
  EXPECT_THAT(server.codes(), ElementsAre(407, 200));
  EXPECT_EQ(server.results().at(0)["Data"].text, "1");
}

TEST_P(AuthenticationTest, ALaterReplyWithoutAGoodHmacEndsTheSession) {
  ServerMessage otherAlgorithm = setMode("evil");
  // Only the name of the algorithm changes. The MAC stays the right one for MD5, so the client has
  // to refuse the message for the algorithm that it names.
  otherAlgorithm.editReply = [](Reply& ioReply) { ioReply.bytes.replace(ioReply.bytes.find("=MD5"), 4, "=MD4"); };
  server.auth = ServerAuth::kHmac;
  // The first message has proved the server, so a bad one after it gets no challenge: the client
  // stops after two messages. The mode stays at "2" from the good message.
  for (const ServerMessage& forged : {tampered(), from(ServerAuth::kNone, "", setMode("evil")), otherAlgorithm}) {
    EXPECT_EQ(runSession({setMode("2"), forged}), TYKO_ERR_AUTHENTICATION_FAILED);
    EXPECT_EQ(server.received().size(), 2u);
    EXPECT_EQ(mode(), "2");
  }
  // Shows that the failed sessions left the nonces of both sides in step. A client that had
  // changed its stored nonce for a forged message would refuse this session.
  EXPECT_EQ(runSession({setMode("3")}), TYKO_ERR_OK);
}

// An HMAC header that names no algorithm means MD5. One that carries no MAC proves nothing, as a wrong MAC does not.
TEST_P(AuthenticationTest, AnHmacHeaderWithoutAlgorithmIsMd5AndOneWithoutMacIsNoProof) {
  // Cuts a parameter out of the HMAC header, from its name up to the next comma or the end of the
  // line, whichever comes first. "algorithm=MD5, username=..." becomes ", username=...". For the
  // last parameter the carriage return is the nearer end. If there is no comma at all, find gives
  // npos, the largest value, and std::min still picks the line end.
  const auto withoutValue = [](ServerMessage inMessage, std::string inKey) {
    inMessage.editReply = [=](Reply& ioReply) {
      const size_t start = ioReply.bytes.find(inKey);
      ioReply.bytes.erase(start, std::min(ioReply.bytes.find(',', start), ioReply.bytes.find('\r', start)) - start);
    };
    return inMessage;
  };
  server.auth = ServerAuth::kHmac;
  EXPECT_EQ(runSession({setMode("2"), withoutValue(setMode("3"), "algorithm=")}), TYKO_ERR_OK);
  EXPECT_EQ(mode(), "3");
  EXPECT_EQ(runSession({setMode("4"), withoutValue(setMode("evil"), "mac=")}), TYKO_ERR_AUTHENTICATION_FAILED);
  EXPECT_EQ(mode(), "4");
  // As the first reply, such a message is challenged with 407 instead of ending the session at
  // once. The second one ends it unanswered, so a single code is recorded.
  const ServerMessage unproved = withoutValue(setMode("evil"), "mac=");
  EXPECT_EQ(runSession({unproved, unproved}), TYKO_ERR_AUTHENTICATION_FAILED);
  EXPECT_THAT(server.codes(), ElementsAre(407));
  EXPECT_EQ(mode(), "4");
}

TEST_P(AuthenticationTest, ServerWithoutCredentialsIsObeyedOnlyInDm112) {
  server.auth = ServerAuth::kNone;
  // Three kinds of command, to show that none slips through: one that changes a leaf, one that
  // would create a node and one that reads. In DM 1.2 they get 407, 401 and 401, and none of them
  // leaves a trace in the tree or in the Results.
  const ServerMessage message = {setMode("2").commands + dm::add("./New", "x") + dm::get("./Settings/Mode")};
  if (dialect.version == DmVersion::k112) {
    ASSERT_EQ(runSession({message}), TYKO_ERR_OK);
    EXPECT_EQ(verdictIn(1), "200 ");
    EXPECT_EQ(mode(), "2");
    return;
  }
  EXPECT_EQ(runSession({message, message}), TYKO_ERR_AUTHENTICATION_FAILED);
  EXPECT_EQ(verdictIn(1), "407 syncml:auth-basic");
  EXPECT_THAT(server.codes(), ElementsAre(407, 401, 401));
  EXPECT_THAT(server.results(), IsEmpty());
  EXPECT_EQ(mode(), "1");
  EXPECT_EQ(valueOf("./New"), "(missing)");
}

// A reply without credentials is answered with a challenge, and its commands with refusals. Where the client's messages
// are too small for that answer, the session ends as it does when the same server answers the challenge without
// credentials again: the server did not prove itself, whatever the reply said of the client.
class UnprovedReplyTest : public AuthenticationTest {};
TYKO_TEST_IN_DIALECTS(UnprovedReplyTest, kAllDialects);

TEST_P(UnprovedReplyTest, TooLargeToRefuseEndsAsAServerThatDidNotProveItself) {
  if (dialect.version == DmVersion::k112) tree.leaf("./Ext/MinServerAuth", "syncml:auth-basic");
  startDevice();
  // The type decides how much room the client's credentials take in a message, and so at which
  // size the answer stops fitting. Hence all three are tried.
  for (const char* preferred : {"BASIC", "DIGEST", "HMAC"}) {
    tree.leaf(account.authPref, preferred);
    setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
    // Sweeps the limit from 400 to 1500 bytes in steps of 50, which is 23 sizes. With three
    // preferences and two verdicts that makes 138 sessions, so the test does not depend on the
    // exact size at which the refusal no longer fits.
    for (int32_t room = 400; room <= 1500; room += 50) {
      restartDevice([room] {
        ASSERT_EQ(TYKO_Config_setMaxMsgSize(room), TYKO_ERR_OK);
        // The check at the end looks for the reason in the log. The level is set inside the
        // restart, together with the size, so that it holds for the sessions that follow.
        TYKO_UTL_Logger_setComponentLevel(TYKO_COMPONENT_AUTH, TYKO_LOG_VERBOSE);
      });
      for (const int verdict : {200, 212}) {
        // Two Alerts make the refusal longer, as each needs a Status. The reply is not final, so
        // the server still has more to send and the session has no regular end here. The verdict
        // tells the client that it is accepted, which must not change the result.
        const ServerMessage forged =
            from(ServerAuth::kNone, "",
                 {.commands = dm::alert(1222) + dm::alert(1222), .isFinal = false, .headerStatus = verdict});
        const TYKO_Error result = runSession({forged, forged});
        // No client message means that package 1 did not fit. There was then no reply to judge,
        // and the next test covers that case.
        if (server.received().empty()) continue;  // too small for package 1 itself
        EXPECT_EQ(result, TYKO_ERR_AUTHENTICATION_FAILED) << preferred << ", " << verdict << " in " << room << " bytes";
      }
    }
  }
  EXPECT_THAT(logText(), HasSubstr("server did not prove itself"));
}

// The rule is for a reply that cannot be refused: the same answer to a server that proved itself, and package 1, which
// answers no reply, end as any message that does not fit, with the toolkit's code for a full buffer.
TEST_P(UnprovedReplyTest, NeitherAProvenServerNorPackage1IsTakenForAnUnprovedReply) {
  if (dialect.version == DmVersion::k112) tree.leaf("./Ext/MinServerAuth", "syncml:auth-basic");
  startDevice();
  std::set<TYKO_Error> results;
  for (int32_t room = TYKO_CONFIG_MIN_MSG_SIZE; room <= 1500; room += 50) {
    restartDevice([room] { ASSERT_EQ(TYKO_Config_setMaxMsgSize(room), TYKO_ERR_OK); });
    // This message keeps the server's usual credentials, so it proves its sender although it
    // refuses the client. The two Alerts and the missing Final give it the same shape as the
    // forged reply of the test above.
    ServerMessage proven = refusal(401);
    proven.commands = dm::alert(1222) + dm::alert(1222);
    proven.isFinal = false;
    const TYKO_Error result = runSession({proven});
    if (server.received().empty()) {
      EXPECT_EQ(result, SML_ERR_BUFFER_FULL) << "package 1 in " << room << " bytes";
    }
    EXPECT_NE(result, TYKO_ERR_AUTHENTICATION_FAILED) << room << " bytes";
    results.insert(result);
  }
  // Makes sure that the sweep really reached the case. If everything had fitted at every size, the
  // checks in the loop would have shown nothing about a full buffer.
  EXPECT_THAT(results, ::testing::Contains(SML_ERR_BUFFER_FULL));
}

// A reply that proves nothing and holds only Statuses would end the session. With the server's proof demanded, the
// session ends as for any server that does not prove itself, and a report that such a reply answers is not delivered.
TEST_P(AuthenticationTest, AReplyWithoutProofCannotCompleteTheSession) {
  // A header verdict and no commands: the client has nothing to refuse, so without a special rule
  // the session would be complete.
  const auto statusesAlone = [](int inVerdict) { return from(ServerAuth::kNone, "", {.headerStatus = inVerdict}); };
  if (dialect.version == DmVersion::k112) {
    EXPECT_EQ(runSession({statusesAlone(200)}), TYKO_ERR_OK) << "DM 1.1.2 demands no proof without the leaf";
    tree.leaf("./Ext/MinServerAuth", "syncml:auth-basic");
    // The changed tree has to reach storage before the restart, because the device has already run
    // a session with the old one.
    setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
    restartDevice();
  }
  for (const int verdict : {200, 212}) {
    EXPECT_EQ(runSession({statusesAlone(verdict)}), TYKO_ERR_AUTHENTICATION_FAILED) << verdict;
  }
  EXPECT_THAT(logText(), HasSubstr("refused the server's credentials (Basic): a reply without proof ends the session"));

  // A report session needs its own trigger, so the script is set by hand and finishSession() waits
  // for the result in place of runSession().
  server.script({statusesAlone(200)});
  ASSERT_EQ(TYKO_triggerReportSession("./Update/Run", 200, nullptr, "org.example.update", "job-7", nullptr),
            TYKO_ERR_OK);
  EXPECT_EQ(finishSession(), TYKO_ERR_AUTHENTICATION_FAILED);
  // The report went out in package 1, as the third element of its body. It is therefore the reply
  // without proof, and not a missing report, that makes the session fail.
  EXPECT_EQ(server.received().at(0).body.children.at(2)["Data"].text, "1226");
}

TEST_P(AuthenticationTest, TheTreeSetsTheWeakestServerType) {
  tree.leaf("./Ext/MinServerAuth", "syncml:auth-md5");
  // The closing message of both sessions, with MD5 and the right secret. It lets the session end
  // well, so that the verdict on the message before it can be examined.
  const ServerMessage proven = from(ServerAuth::kMd5, kServerSecret, {dm::get(".")});
  ASSERT_EQ(runSession({from(ServerAuth::kNone, "", setMode("2")), proven}), TYKO_ERR_OK);
  // A message without credentials gets 407, and one whose credentials are too weak gets 401, even
  // though its Basic secret is right. Both challenges name the type from the leaf.
  EXPECT_EQ(verdictIn(1), "407 syncml:auth-md5");
  ASSERT_EQ(runSession({setMode("2"), proven}), TYKO_ERR_OK);
  EXPECT_EQ(verdictIn(1), "401 syncml:auth-md5");
  EXPECT_EQ(mode(), "1");
}

TEST_P(AuthenticationTest, TheWeakestServerTypeHoldsEvenWhenItsLeafIsHiddenOrMalformed) {
  // A value that cannot be understood must not lower the demand. The type followed by 20 spaces is
  // no known name, and the client asks for HMAC, the strongest type. The value "DIGEST" is valid,
  // but its ACL grants Get to srv alone; the client obeys it all the same.
  const std::pair<std::string, const char*> cases[] = {
      {"DIGEST", "401 syncml:auth-md5"}, {"syncml:auth-md5" + std::string(20, ' '), "401 syncml:auth-MAC"}};
  startDevice();
  for (const auto& [value, verdict] : cases) {
    tree.leaf("./Ext/MinServerAuth", value).acl("./Ext/MinServerAuth", value == "DIGEST" ? "Get=srv" : "Get=*");
    setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
    restartDevice();
    EXPECT_EQ(runSession({setMode("2"), from(ServerAuth::kNone, "", setMode("2"))}), TYKO_ERR_AUTHENTICATION_FAILED);
    EXPECT_EQ(verdictIn(1), verdict);
    EXPECT_EQ(mode(), "1");
  }
}

TEST_P(AuthenticationTest, NoHeaderLetsAStrangerIn) {
  // Applies each edit to the first match in the XML and skips an edit whose text is not there, so
  // that one list can serve messages with and without a Cred.
  const auto edited = [](ServerAuth inAuth, std::vector<std::pair<std::string, std::string>> inEdits) {
    ServerMessage message = from(inAuth, "", setMode("evil"));
    message.editXml = [inEdits](std::string& ioXml) {
      for (const auto& [old, text] : inEdits) {
        if (const size_t at = ioXml.find(old); at != ioXml.npos) ioXml.replace(at, old.size(), text);
      }
    };
    return message;
  };
  // A message that names the other DM version must not bring that version's rules with it. DM
  // 1.1.2 may do without the server's proof, so a claim of DM/1.1 would otherwise open a device
  // that runs DM 1.2.
  const std::pair<std::string, std::string> otherVersion =
      dialect.version == DmVersion::k112 ? std::pair("DM/1.1", "DM/1.2") : std::pair("DM/1.2", "DM/1.1");
  const ServerMessage tricks[] = {
      from(ServerAuth::kNone, "", setMode("evil")),
      from(ServerAuth::kHmac, "", setMode("evil")),
      from(ServerAuth::kMd5, "", refusal(401)),
      edited(ServerAuth::kNone, {otherVersion}),
      edited(ServerAuth::kBasic, {otherVersion}),
      edited(ServerAuth::kBasic, {otherVersion, {"auth-basic", "auth-none"}}),
      edited(ServerAuth::kBasic, {{"auth-basic", "auth-none"}}),
      edited(ServerAuth::kBasic, {{"auth-basic", "auth-MAC"}}),
      edited(ServerAuth::kBasic, {{"auth-basic", "auth-X509"}}),
      edited(ServerAuth::kBasic, {{basicCredential(kServerId, ""), ""}}),
  };
  if (dialect.version == DmVersion::k112) tree.leaf("./Ext/MinServerAuth", "syncml:auth-basic");
  // Ten tricks, each followed by each, make 100 sessions. A trick may fail as a first reply and
  // still work as the answer to the client's challenge. The second one is sent twice, so it is
  // also tried as a third reply.
  for (const ServerMessage& first : tricks) {
    for (const ServerMessage& second : tricks) {
      EXPECT_NE(runSession({first, second, second}), TYKO_ERR_OK);
      // Stops at the first breach, because later sessions would start from a changed mode. The
      // message gives the positions of the two tricks in the array.
      ASSERT_EQ(mode(), "1") << &first - tricks << " then " << &second - tricks;
    }
  }
}

TEST_F(SessionTest, AForgedMessageCannotWaitBehindARefusedOneForTheRealServer) {
  ServerMessage twice = from(ServerAuth::kNone, "", setMode("evil"));
  // Puts two complete messages into one HTTP body. The client refuses the first and must drop the
  // second with it. If it stayed in the buffer, it could be handled in place of the reply that
  // comes next, or be taken for part of it.
  twice.editBody = [](std::string& ioBody) { ioBody += std::string(ioBody); };
  EXPECT_EQ(runSession({twice, {dm::get(".")}}), TYKO_ERR_OK);
  EXPECT_EQ(valueOf("./Settings/Mode"), "1");
}

// A proven server may challenge the client and send commands in the same message. They wait for the client's answer.
TEST_P(AuthenticationTest, CommandsBesideAChallengeRunOnceTheClientIsAccepted) {
  tree.leaf(account.authPref, "DIGEST");
  ServerMessage challenge = refusal(401);
  challenge.commands = setMode("2").commands + dm::get("./Settings/Mode");
  // The client is refused a second time, so the commands that were waiting are dropped: nothing
  // changes and no Status reports on them.
  EXPECT_EQ(runSession({challenge, refusal(401)}), TYKO_ERR_AUTHENTICATION_FAILED);
  EXPECT_EQ(mode(), "1");
  EXPECT_THAT(server.statuses(), IsEmpty());

  ASSERT_EQ(runSession({challenge, {dm::get("./Settings/Mode")}}), TYKO_ERR_OK);
  EXPECT_EQ(sent(1).header["Cred/Data"].text, kClientMd5WithFreshNonce);
  std::vector<std::string> answers;
  for (const Element& status : server.statuses()) {
    answers.push_back(status["MsgRef"].text + " " + status["Cmd"].text + " " + status["Data"].text);
  }
  // The waiting commands run first and their Statuses refer to message 1. The Get of the accepting
  // reply follows with a reference to message 2.
  EXPECT_THAT(answers, ElementsAre("1 Replace 200", "1 Get 200", "2 Get 200"));
  // Each Results names the message of its own Get.
  std::vector<std::string> results;
  for (const ClientMessage& message : server.received()) {
    for (const Element& result : message.body.all("Results")) {
      results.push_back(result["MsgRef"].text + " " + result["Item/Data"].text);
    }
  }
  // The first Get already sees "2", so the waiting Replace ran before it: the commands keep their
  // order while they wait.
  EXPECT_THAT(results, ElementsAre("1 2", "2 2"));
  EXPECT_EQ(mode(), "2");

  ASSERT_EQ(runSession(), TYKO_ERR_OK);
  EXPECT_EQ(sent(0).header["Cred/Data"].text, kClientMd5WithFreshNonce);
  restartDevice();
  EXPECT_EQ(valueOf(account.clientNonce), "fresh");

  // A next reply that fails to prove itself has them refused with its own.
  server.auth = ServerAuth::kHmac;
  // The server proves itself in the first message but not in the second. The two waiting commands
  // and the new Replace get 407, 401 and 401 together in the client's third message. The last
  // reply is good again, and the one Results answers its Get.
  ASSERT_EQ(runSession({challenge, from(ServerAuth::kHmac, "wrong", setMode("3")), {dm::get("./Settings/Mode")}}),
            TYKO_ERR_OK);
  EXPECT_THAT(sent(2).codes(), ElementsAre(407, 401, 401));
  EXPECT_EQ(server.results().at(0)["Data"].text, "2");
  EXPECT_EQ(mode(), "2");
}

// The answer to such commands follows the Final flag of the reply that accepted the client, even when that reply holds
// nothing but Statuses. Without Final the server would ask for the rest of the client's package for ever.
TEST_P(AuthenticationTest, CommandsBesideAChallengeAreAnsweredWithTheFinalOfTheReplyThatAcceptsTheClient) {
  tree.leaf(account.authPref, "DIGEST");
  ServerMessage challenge = refusal(401);
  challenge.commands = setMode("2").commands;
  // Sent only if the client's answer has no Final, in place of the server's request for more.
  const ServerMessage closing = {.interrupts = true};
  ASSERT_EQ(runSession({challenge, {}, closing}), TYKO_ERR_OK);
  // Package 1, the repeated package with new credentials, and the answer to the waiting Replace.
  // The third has the Final flag, so the closing message was not needed.
  EXPECT_EQ(server.received().size(), 3u);
  EXPECT_THAT(sent(2).codes(), ElementsAre(200));
  EXPECT_TRUE(sent(2).isFinal());
  EXPECT_EQ(mode(), "2");
}

// Whoever has proved nothing may not ask the client for weaker credentials, nor have them sent elsewhere.
TEST_P(AuthenticationTest, AnUnprovedChallengeCannotWeakenTheClientsCredentials) {
  constexpr char kForger[] = "http://forger.example/steal";
  constexpr char kBasicType[] = "syncml:auth-basic";
  // The forger's address leads to the same scripted server. A request that goes there is therefore
  // recorded with the others, and the loop below can find it by its URL.
  serve("http://forger.example", [this](const Request& inRequest) { return server.answer(inRequest); });
  // The old text has to be in the message. If it is missing, find gives npos and replace throws,
  // so a changed message format cannot quietly turn an attack into a harmless reply.
  const auto editing = [](ServerMessage inMessage, std::string inOld, std::string inNew) {
    inMessage.editXml = [=](std::string& ioXml) { ioXml.replace(ioXml.find(inOld), inOld.size(), inNew); };
    return inMessage;
  };
  const auto challengingTheAlert = [&](ServerMessage inMessage) {
    return editing(std::move(inMessage), "<Cmd>Alert</Cmd>", "<Cmd>Alert</Cmd>" + dm::challenge(kBasicType));
  };
  // The same Status, behind the commands, and the message sent from the forger's address if `inRespUri`.
  const auto challengingTheAlertBehindTheCommands = [&](ServerMessage inMessage, bool inRespUri) {
    // Moves a Status in four steps: find the one that encloses the Alert's Cmd, cut it out, add
    // the challenge behind its Cmd, and insert it before the end of the body. Each position is
    // looked up anew after the text has changed, since earlier offsets no longer hold. The RespURI
    // goes behind the first Source, which is the header's.
    inMessage.editXml = [=](std::string& ioXml) {
      const size_t cmd = ioXml.find("<Cmd>Alert</Cmd>");
      const size_t start = ioXml.rfind("<Status>", cmd);
      const size_t end = ioXml.find("</Status>", cmd) + std::string_view("</Status>").size();
      std::string status = ioXml.substr(start, end - start);
      ioXml.erase(start, end - start);
      status.insert(status.find("</Cmd>") + std::string_view("</Cmd>").size(), dm::challenge(kBasicType));
      ioXml.insert(ioXml.find("</SyncBody>"), status);
      if (inRespUri)
        ioXml.insert(ioXml.find("</Source>") + std::string_view("</Source>").size(),
                     std::string("<RespURI>") + kForger + "</RespURI>");
    };
    return inMessage;
  };
  const ServerMessage forgedBasic = from(ServerAuth::kNone, "", refusal(401, kBasicType));
  ServerMessage laterBasic = forgedBasic;
  // The Get makes sure that the client answers this reply, so there is a later message whose
  // credentials can be checked.
  laterBasic.commands = dm::get(".");
  const struct {
    const char* name;
    const char* preferred;  // by the account
    std::vector<ServerMessage> script;
    const char* weaker;  // the type that the client must not send
  } attacks[] = {
      {"no credentials and a Basic challenge", "DIGEST", {forgedBasic}, kBasicType},
      {"the same with a RespURI",
       "DIGEST",
       {editing(forgedBasic, "</Source>", std::string("</Source><RespURI>") + kForger + "</RespURI>")},
       kBasicType},
      {"wrong credentials and a Basic challenge",
       "HMAC",
       {from(ServerAuth::kBasic, "wrong", refusal(401, kBasicType))},
       kBasicType},
      {"no credentials and an MD5 challenge", "HMAC", {from(ServerAuth::kNone, "", refusal(407))}, "syncml:auth-md5"},
      {"a Basic challenge for the Alert",
       "DIGEST",
       {challengingTheAlert(from(ServerAuth::kNone, "", {dm::get(".")}))},
       kBasicType},
      {"a Basic challenge in a later, unchecked reply", "DIGEST", {setMode("2"), laterBasic}, kBasicType},
      {"a Basic challenge for the Alert behind the commands, with a RespURI",
       "DIGEST",
       {challengingTheAlertBehindTheCommands(from(ServerAuth::kNone, "", {dm::get(".")}), true)},
       kBasicType},
  };
  startDevice();
  for (const auto& c : attacks) {
    tree.leaf(account.authPref, c.preferred);
    setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
    restartDevice();
    // The attacks may end in different ways, so the result is not checked. What counts is what the
    // client sent on the way.
    runSession(c.script);
    // More client messages than scripted replies means that the client answered the last one too.
    // For a script of one message that is at least two, package 1 and the reaction to the attack.
    // Without it the loop below could pass on package 1 alone.
    ASSERT_GT(server.received().size(), c.script.size()) << c.name;
    for (const ClientMessage& message : server.received()) {
      // The whole request is searched, not just the Cred element, so the credential would be found
      // in any other place as well.
      EXPECT_EQ(message.request.text.find(kClientBasic), std::string::npos) << c.name;
      EXPECT_NE(message.header["Cred/Meta/Type"].text, c.weaker) << c.name;
      EXPECT_TRUE(message.request.url.starts_with(kServerOrigin)) << c.name << ": " << message.request.url;
    }
  }

  // The client answers as it answers a challenge that it cannot meet, and the session ends if the forger goes on.
  tree.leaf(account.authPref, "DIGEST");
  setStoredItem(TYKO_STORAGE_TYPE_TREE, tree.text());
  restartDevice();
  EXPECT_EQ(runSession({forgedBasic, forgedBasic}), TYKO_ERR_AUTHENTICATION_FAILED);
  // The weaker type is declined with 406, and the client goes on with the MD5 that its account
  // prefers.
  EXPECT_THAT(sent(1).codes(), ElementsAre(406));
  EXPECT_EQ(sent(1).header["Cred/Meta/Type"].text, "syncml:auth-md5");

  // A server that proves itself in the same message may ask for less.
  for (const ServerAuth auth : {ServerAuth::kBasic, ServerAuth::kHmac}) {
    // The same Basic challenge as in the attacks, but sent with the server's right credentials.
    // The account still prefers MD5, so the Basic credential in message 1 is due to the challenge.
    server.auth = auth;
    ASSERT_EQ(runSession({refusal(401, kBasicType), setMode("2")}), TYKO_ERR_OK);
    EXPECT_EQ(sent(1).header["Cred/Data"].text, kClientBasic);
  }
  server.auth = ServerAuth::kBasic;
  // The challenge on the Alert's Status is met in either place, before or behind the commands,
  // once the message proves its server. This shows that the attacks above failed for want of proof
  // and not because the client overlooks such a challenge.
  for (const ServerMessage& message :
       {challengingTheAlert({dm::get(".")}), challengingTheAlertBehindTheCommands({dm::get(".")}, false)}) {
    ASSERT_EQ(runSession({message}), TYKO_ERR_OK);
    EXPECT_EQ(sent(1).header["Cred/Data"].text, kClientBasic);
  }
  EXPECT_EQ(mode(), "2");
}

// The HTTP login of the DM connection is meant for the account's server. A RespURI that leads to another origin has it
// only from a message that proved its server.
class HttpLoginTest : public AuthenticationTest {};
TYKO_TEST_IN_DIALECTS(HttpLoginTest, kAllDialects);

TEST_P(HttpLoginTest, GoesToAnotherOriginOnlyOnTheWordOfAServerThatProvedItself) {
  constexpr char kOwnOrigin[] = "http://dm.example:8080";
  constexpr char kForger[] = "http://forger.example";
  constexpr char kMirror[] = "http://mirror.example";
  constexpr char kLogin[] = "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==";  // the example of RFC 7617
  ASSERT_EQ(TYKO_Config_setDMHttpAuthentication(TYKO_HTTP_AUTH_BASIC, "Aladdin", "open sesame"), TYKO_ERR_OK);
  // Both foreign origins are served by the same scripted server, so its record shows every request
  // with the address that it went to.
  for (const char* origin : {kForger, kMirror}) {
    serve(origin, [this](const Request& inRequest) { return server.answer(inRequest); });
  }
  const auto respondingAt = [](const std::string& inOrigin, ServerMessage inMessage) {
    inMessage.editXml = [=](std::string& ioXml) {
      ioXml.insert(ioXml.find("</Source>") + std::string_view("</Source>").size(),
                   "<RespURI>" + inOrigin + "/session</RespURI>");
    };
    return inMessage;
  };
  const struct {
    const char* name;
    ServerAuth auth;  // the server's usual
    std::vector<ServerMessage> script;
    const char* origin;  // that the RespURI names
    // Left out, this is false: no login may reach the named origin.
    bool isLoginDue;
  } cases[] = {
      {"no Cred", ServerAuth::kBasic, {respondingAt(kForger, from(ServerAuth::kNone, "", setMode("2")))}, kForger},
      {"a wrong Cred",
       ServerAuth::kBasic,
       {respondingAt(kForger, from(ServerAuth::kBasic, "wrong", setMode("2")))},
       kForger},
      {"a wrong HMAC",
       ServerAuth::kHmac,
       {respondingAt(kForger, from(ServerAuth::kHmac, "wrong", setMode("2")))},
       kForger},
      {"a Chal for the same type",
       ServerAuth::kBasic,
       {respondingAt(kForger, from(ServerAuth::kNone, "", refusal(401, "syncml:auth-basic")))},
       kForger},
      {"a Chal for a stronger type",
       ServerAuth::kBasic,
       {respondingAt(kForger, from(ServerAuth::kNone, "", refusal(401)))},
       kForger},
      {"a later reply without Cred", ServerAuth::kBasic, {setMode("2"), respondingAt(kForger, setMode("3"))}, kForger},
      {"no Cred, to the own origin",
       ServerAuth::kBasic,
       {respondingAt(kOwnOrigin, from(ServerAuth::kNone, "", setMode("2")))},
       kOwnOrigin,
       true},
      {"a good Cred", ServerAuth::kBasic, {respondingAt(kMirror, setMode("2"))}, kMirror, true},
      {"a good HMAC", ServerAuth::kHmac, {setMode("2"), respondingAt(kMirror, setMode("3"))}, kMirror, true},
  };
  for (const auto& c : cases) {
    server.auth = c.auth;
    runSession(c.script);
    ASSERT_GT(server.received().size(), c.script.size()) << c.name;
    // The client does follow the RespURI, even that of an unproved message; what it holds back is
    // the login. The URL is compared with the bare origin although the RespURI ends in "/session",
    // so the path is no part of it here.
    EXPECT_EQ(server.received().back().request.url, c.origin) << c.name;
    for (const ClientMessage& message : server.received()) {
      const std::string& url = message.request.url;
      // The account's own origin gets the login in all cases, also after a bad reply. Another
      // origin gets it only in the cases marked for it. Where it is not due, the field has to be
      // missing altogether, not just empty.
      const bool isLoginDue = url == kOwnOrigin || (c.isLoginDue && url == c.origin);
      EXPECT_EQ(message.request.field("Authorization"), isLoginDue ? std::optional(kLogin) : std::nullopt)
          << c.name << ": " << url;
    }
  }
}

TEST_P(AuthenticationTest, ClientStopsSigningOnceItIsAcceptedForTheSession) {
  tree.leaf(account.authPref, "HMAC");
  // Being accepted with 212 ends the client's signing for the rest of the session. The server's
  // own HMAC gets 200 instead, as seen above, and has to be repeated.
  ASSERT_EQ(runSession({{.commands = dm::get("."), .headerStatus = 212}}), TYKO_ERR_OK);
  expectSigned(0, kClientNonce);
  EXPECT_EQ(sent(1).request.field("x-syncml-hmac"), std::nullopt);
}

TEST_F(SessionTest, ADm12AccountMayFixTheTypesOfBothSides) {
  // One leaf fixes the server's type and the other the client's. The server's HMAC has the right
  // secret and is a stronger type, yet it is refused, because the account names MD5. Its second
  // message with MD5 is accepted.
  tree.leaf("./DMAcc/acc/AppAuth/APPSRV/AAuthType", "DIGEST")
      .leaf(account.authPref, "")
      .leaf("./DMAcc/acc/AppAuth/client/AAuthType", "DIGEST");
  const ServerMessage stronger = from(ServerAuth::kHmac, kServerSecret, setMode("2"));
  ASSERT_EQ(runSession({stronger, from(ServerAuth::kMd5, kServerSecret, {dm::get(".")})}), TYKO_ERR_OK);
  EXPECT_EQ(server.received().at(0).header["Cred/Data"].text, kClientMd5);
  EXPECT_THAT(server.codes(), ElementsAre(407, 200));
}

// ---- The log ----

// The scheduler's line of the failed trigger, which names only the code, is not a second error line.
TEST_P(AuthenticationTest, LogsOneErrorLineThatSaysWhoseCredentialsOfWhichTypeWereRefused) {
  // The same forged message twice: the first is answered with a challenge, and the second ends the
  // session with the error that is to be logged.
  const auto forged = [](ServerAuth inAuth) {
    const ServerMessage message = from(inAuth, "forged", setMode("2"));
    return std::vector{message, message};
  };
  ServerMessage otherAlgorithm = from(ServerAuth::kHmac, kServerSecret, setMode("3"));
  otherAlgorithm.editReply = [](Reply& ioReply) { ioReply.bytes.replace(ioReply.bytes.find("=MD5"), 4, "=MD4"); };
  const ServerMessage proven = from(ServerAuth::kHmac, kServerSecret, setMode("2"));
  ServerMessage httpRefusal;
  // Replaces the finished reply with a bare HTTP 401, so the refusal comes from the HTTP layer and
  // not from a SyncML Status.
  httpRefusal.editReply = [](Reply& ioReply) { ioReply = httpReply("no", "", 401); };
  const struct {
    const char* name;
    std::vector<ServerMessage> script;
    const char* said;
  } cases[] = {
      {"a second 401", {refusal(401), refusal(401)}, "the server refused the device's credentials (MD5)"},
      {"401 without a challenge", {{.headerStatus = 401}}, "the server refused the device's credentials (Basic)"},
      {"another status", {{.headerStatus = 403}}, "the server refused the device's credentials (Basic)"},
      {"the server's Basic twice", forged(ServerAuth::kBasic), "the device refused the server's credentials (Basic)"},
      {"the server's MD5 twice", forged(ServerAuth::kMd5), "the device refused the server's credentials (MD5)"},
      {"the server's HMAC twice", forged(ServerAuth::kHmac), "the device refused the server's credentials (HMAC)"},
      {"a later message without an HMAC",
       {proven, from(ServerAuth::kNone, "", setMode("3"))},
       "the device refused the server's credentials (HMAC)"},
      {"another algorithm", {proven, otherAlgorithm}, "the device refused the server's credentials (HMAC)"},
      {"HTTP 401", {httpRefusal}, "the server refused the device's HTTP credentials (none)"},
  };
  for (const auto& c : cases) {
    clearLog();
    EXPECT_EQ(runSession(c.script), TYKO_ERR_AUTHENTICATION_FAILED) << c.name;
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u) << c.name << ": " << testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(c.said)) << c.name;
    // The line names whose credentials failed and their type, but must not show the secret itself,
    // neither the real ones nor the one that was tried.
    for (const char* secret : {kClientSecret, kServerSecret, "forged"}) {
      EXPECT_THAT(errors[0], testing::Not(HasSubstr(secret))) << c.name;
    }
  }
}

// DM 1.2 keeps each side's credentials in an AppAuth entry of its level.
TEST_F(SessionTest, AnAccountThatLacksWhatASessionNeedsSaysWhat) {
  const std::pair<std::string, const char*> cases[] = {
      {account.account + "/AppAuth/client", "no device's credentials: no AppAuth entry of level CLCRED"},
      {account.account + "/AppAuth/server", "no server's credentials: no AppAuth entry of level SRVCRED"},
      {account.addr, "the account's address or port cannot be read"},
      {"./DevInfo/DevId", "the device id cannot be read"},
  };
  startDevice();
  for (const auto& [missing, said] : cases) {
    // A fresh copy in each round, so that the tree lacks one thing at a time and the message can
    // be matched to it.
    TreeFile lacking = tree;
    lacking.remove(missing);
    setStoredItem(TYKO_STORAGE_TYPE_TREE, lacking.text());
    restartDevice();
    clearLog();
    EXPECT_EQ(runSession({setMode("2")}), TYKO_ERR_NODE_MISSING) << missing;
    const std::vector<std::string> errors = errorLines();
    ASSERT_EQ(errors.size(), 1u) << missing << ": " << testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(account.account)) << missing;
    EXPECT_THAT(errors[0], HasSubstr(said)) << missing;
  }
}

class SecrecyTest : public DialectTest {};
TYKO_TEST_IN_DIALECTS(SecrecyTest, kBothEncodings);

TEST_P(SecrecyTest, TheLogHoldsNoSecretAtAnyLevel) {
  const std::string replaced = "Replaced-Sesame", typed = "Typed-Swordfish";
  TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_VERBOSE);
  // The default level may not reach a component that has a level of its own, so each component
  // number up to TYKO_COMPONENT_HTTP is set as well.
  for (int32_t component = 0; component <= TYKO_COMPONENT_HTTP; ++component) {
    TYKO_UTL_Logger_setComponentLevel(component, TYKO_LOG_VERBOSE);
  }
  // Plays the user who answers the password prompt. The typed text goes to the server in a Status
  // and is one of the secrets that the log must not hold.
  onScreen([&](const Screen&) { return user().notifyInputQueryResult(typed.c_str()); });
  server.auth = ServerAuth::kHmac;
  // Brings the secrets through different paths: in plain text to the device, back to the server in
  // Results, as base64 to the device, and from the user's input in answer to Alert 1102.
  const std::string commands = dm::replace(account.clientSecret, replaced) + dm::get(account.clientSecret) +
                               dm::replace(account.serverSecret, toBase64(replaced), dm::meta("b64")) +
                               dm::alert(1102, {"ET=P", "Password?"});
  // The challenge makes the client sign its second message, so there is a MAC to look for in the
  // log.
  ASSERT_EQ(runSession({refusal(401, "syncml:auth-MAC"), {commands}}), TYKO_ERR_OK);
  // Confirms that the typed text did travel. Otherwise its absence from the log would mean
  // nothing.
  ASSERT_EQ(server.statuses().at(3)["Item/Data"].text, typed);

  std::string log = logText();
  // Makes sure that the log holds a dump of the received data, the place where secrets would most
  // likely show. An empty or terse log would pass the search without proving anything.
  ASSERT_THAT(log, HasSubstr("Data read in..."));
  // A dump may group or wrap its output. Without blanks and line ends, a secret that was split
  // that way is whole again.
  std::erase_if(log, [](char inChar) { return inChar == ' ' || inChar == '\n'; });
  const std::string signature = server.received().at(1).request.field("x-syncml-hmac").value();
  const std::string mac = signature.substr(signature.find("mac=") + 4);
  const std::string secrets[] = {replaced, typed, kClientSecret, kServerSecret, kClientBasic, kClientNonce, mac};
  for (const std::string& secret : secrets) {
    // Wherever a dump breaks its lines or base64 its groups, some piece stays whole.
    for (size_t at = 0; at + 9 <= secret.size(); ++at) {
      // Nine bytes make twelve base64 characters without padding, so a piece that begins on a
      // group boundary appears unchanged inside the encoding of a longer text. Moving on by one
      // byte at a time meets each of the three possible alignments. A secret of 15 characters
      // gives seven pieces, and one shorter than nine would not be checked at all.
      const std::string piece = secret.substr(at, 9);
      // Six bytes give twelve hex digits, short enough to fit within a line of a dump. Both cases
      // of the digits are tried, since the search is exact.
      std::string upperHex = toHex(piece.substr(0, 6));
      for (char& digit : upperHex) digit = static_cast<char>(toupper(digit));
      for (const std::string& form : {piece, toBase64(piece), toHex(piece.substr(0, 6)), upperHex}) {
        EXPECT_EQ(log.find(form), log.npos) << secret << " as " << form;
      }
    }
  }
}

}  // namespace
}  // namespace tyko::test
