/*
 * Checks which server notifications may start a management session, and what they leave behind in
 * the tree. A test encodes a Notification from a server id, a secret and a nonce and delivers it.
 * Either the handler is told and the session waits for goAhead, or the session is aborted with a
 * code that verify returns. An accepted message whose nonce is all zeros can also reset the stored
 * server nonce, so several tests read that leaf afterwards.
 */
#include "provisioning_fixture.h"
#include "test_peers.h"

namespace tyko::test {
namespace {

constexpr TYKO_Error kForged = TYKO_ERR_BAD_NOTIFICATION_DIGEST;

// The count makes the four NUL bytes part of the string; built from a C literal it would be empty.
const std::string kZeroNonce(4, '\0');

Notification genuine() { return {kServerId, kServerSecret, kServerNonce}; }

class NotificationTest : public ProvisioningTest {
 protected:
  // TYKO_ERR_OK when the handler was told, else the code with which the session was aborted.
  static TYKO_Error verify(const std::string& inMessage) {
    // An announced session is still waiting for the go-ahead. It is cancelled and run to its end
    // so that the next message in the same test meets an idle client.
    if (!deliverNotification(inMessage)) return outcome(TYKO_SESSION_TYPE_DM);
    TYKO_cancelSession();
    run();
    EXPECT_EQ(outcome(TYKO_SESSION_TYPE_DM), TYKO_ERR_CANCELLED);
    return TYKO_ERR_OK;
  }

  static TYKO_Error verify(const Notification& inNotification) { return verify(inNotification.encode()); }

  // Paths below "." are listed without the leading "./", hence substr(2): "./DMAcc/acc/Name" is
  // looked up as "DMAcc/acc/Name".
  static std::string valueOf(const std::string& inPath) { return leavesBelow(".")[inPath.substr(2)]; }

  void goAhead() {
    TYKO_notifyNIASessionProceed();
    run();
    EXPECT_EQ(outcome(TYKO_SESSION_TYPE_DM), TYKO_ERR_OK);
  }
};

TEST_F(NotificationTest, StartsTheSessionOfANewlyProvisionedAccountAfterTheGoAhead) {
  // No account is left, so the notification can only match the one that the bootstrap below
  // creates.
  tree.remove("./DMAcc").remove("./SyncML");
  powerOn();
  const std::string document =
      peerWbxml(provisioningXml({w7Application({kServerId, kServerUrl, kServerSecret, kServerNonce})}));
  ASSERT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, document, TRG_SEC_USERPIN, bootstrapMac("1234", document).c_str()),
            TYKO_ERR_OK);

  const Notification notification = {kServerId, kServerSecret, kServerNonce, 0xFFFE, 0x3FF, 3, "vendor"};
  EXPECT_EQ(deliverNotification(notification.encode()), (Announcement{TRG_UI_MODE_USER_INTERACTION, 0x3FF, "vendor"}));
  EXPECT_STREQ(TYKO_getCurrentAccount(), "./DMAcc/BootAcc_srv");
  // Being announced must not open a connection; that waits for goAhead.
  EXPECT_EQ(openAttempts(), 0);

  goAhead();
  // The session id 0xFFFE of the notification comes back as hexadecimal text.
  EXPECT_EQ(server.received().at(0).header["SessionID"].text, "FFFE");
  EXPECT_EQ(server.received().at(0).body["Alert"]["Data"].text, "1200");
}

TEST_F(NotificationTest, VerifiesAsTheModeSays) {
  // zeroNonce is the result for the right secret with a nonce of zeros, forged the one for a wrong
  // digest. Modes 1 and 2 both accept the zero nonce, but only mode 2 stores it. Mode 4 behaves
  // like mode 2, which is therefore the default.
  const struct {
    int mode;
    TYKO_Error zeroNonce;
    TYKO_Error forged;
    std::string nonceAfter;
  } cases[] = {
      {0, TYKO_ERR_OK, TYKO_ERR_OK, kServerNonce}, {1, TYKO_ERR_OK, kForged, kServerNonce},
      {2, TYKO_ERR_OK, kForged, kZeroNonce},       {3, kForged, kForged, kServerNonce},
      {4, TYKO_ERR_OK, kForged, kZeroNonce},  // refused, so the default stays
  };
  for (const DmVersion version : {DmVersion::k112, DmVersion::k12}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(AccountPaths(version).account + " in mode " + std::to_string(c.mode));
      powerOn({version == DmVersion::k112 ? useOnlyDm112 : useOnlyDm12,
               [&] { TYKO_Config_setNotificationVerificationMode(c.mode); }});
      const std::string before = describeTree();
      EXPECT_EQ(verify(genuine()), TYKO_ERR_OK);
      EXPECT_EQ(verify({kServerId, "guess", kServerNonce}), c.forged);
      EXPECT_EQ(verify({kServerId, "", kZeroNonce}), c.forged);
      EXPECT_EQ(verify(genuine().encode() + "appended"), c.forged);
      // Has to come before the next message, which may rewrite the nonce. Up to here neither
      // genuine nor forged messages may change the tree.
      EXPECT_EQ(describeTree(), before);
      EXPECT_EQ(verify({kServerId, kServerSecret, kZeroNonce}), c.zeroNonce);
      EXPECT_EQ(valueOf(AccountPaths(version).serverNonce), c.nonceAfter);
    }
  }
}

TEST_F(NotificationTest, RefusesMalformedMessagesAndUnknownServers) {
  tree.remove("./SyncML");
  powerOn({useMirroring});
  const std::string before = describeTree();
  const std::string message = genuine().encode();
  // Tries each proper prefix, from one byte up to one byte short of the whole message.
  for (size_t length = 1; length < message.size(); ++length) {
    EXPECT_EQ(verify(message.substr(0, length)), TYKO_ERR_BAD_NOTIFICATION) << length;
  }
  EXPECT_EQ(verify({"", "", ""}), TYKO_ERR_BAD_NOTIFICATION);
  // "sr" is the beginning of the known id "srv"; a comparison by prefix would find the account.
  EXPECT_EQ(verify({"sr", kServerSecret, kServerNonce}), TYKO_ERR_NODE_MISSING);
  EXPECT_EQ(verify({kServerId, "guess", kServerNonce}), kForged);
  // With mirroring on and ./SyncML removed, an aborted session that still mirrored would add nodes
  // here.
  EXPECT_EQ(describeTree(), before);
}

TEST_F(NotificationTest, FindsTheServersCredentialsInAnyEntry) {
  const std::string appAuth = "./DMAcc/acc/AppAuth/";
  tree.remove(appAuth + "server").leaf(appAuth + "http/AAuthLevel", "HTTP");
  powerOn();
  EXPECT_EQ(verify({kServerId, "", ""}), TYKO_ERR_OK);  // without any, there is nothing to prove

  tree.leaf(appAuth + "third/AAuthLevel", "SRVCRED")
      .leaf(appAuth + "third/AAuthSecret", kServerSecret)
      .leaf(appAuth + "third/AAuthData", kServerNonce);
  powerOn();
  // Once an entry of level SRVCRED exists, the message that was accepted a moment ago has to fail.
  EXPECT_EQ(verify({kServerId, "", ""}), kForged);
  EXPECT_EQ(verify(genuine()), TYKO_ERR_OK);
  EXPECT_EQ(verify({kServerId, kServerSecret, kZeroNonce}), TYKO_ERR_OK);
  EXPECT_EQ(valueOf(appAuth + "third/AAuthData"), kZeroNonce);
}

TEST_F(NotificationTest, EndsTheSessionWhenTheSecretIsMissing) {
  tree.remove("./DMAcc/acc/AppAuth/server/AAuthSecret");
  powerOn();
  // A nonce without a secret is not the same as having no credentials: the check ends in an error
  // instead of letting the message pass.
  EXPECT_EQ(verify({kServerId, "", kServerNonce}), TYKO_ERR_NODE_MISSING);
}

TEST_F(NotificationTest, FollowsTheLayoutInWhichTheAccountIsFound) {
  // Both layouts are in use, but the DM 1.1.2 account now belongs to another server. The nonce and
  // the protocol version must therefore come from the DM 1.2 account.
  tree.leaf("./SyncML/DMAcc/acc/ServerId", "other");
  powerOn({useDm112});
  ASSERT_TRUE(deliverNotification(Notification{kServerId, kServerSecret, kZeroNonce}.encode()));
  EXPECT_EQ(valueOf("./DMAcc/acc/AppAuth/server/AAuthData"), kZeroNonce);
  goAhead();
  EXPECT_EQ(server.received().at(0).header["VerProto"].text, "DM/1.2");
}

TEST_F(NotificationTest, AcceptsNoForgeryAndLeavesNoSessionBehindWhateverFails) {
  const std::string right = genuine().encode();
  for (FaultPlan* plan : {&allocationFaults(), &storageFaults()}) {
    // Both forgeries use an empty secret. They would match if a failed read of the stored
    // credentials were taken for an empty value.
    for (const Notification& forgery : {Notification{kServerId, "", ""}, Notification{kServerId, "", kZeroNonce}}) {
      powerOn({useDm112});
      const std::string before = describeTree();
      forEachFault(*plan, [&] { EXPECT_FALSE(deliverNotification(forgery.encode())); });
      EXPECT_EQ(describeTree(), before);
      // Clears the reports of the aborted sessions before verify asks for the outcome of its own.
      takeSessionReports();
      EXPECT_EQ(verify(right), TYKO_ERR_OK);
    }
  }
  const std::string zeroNonce = Notification{kServerId, kServerSecret, kZeroNonce}.encode();
  // Fails the first allocation, then the second, and so on, until a run finishes without reaching
  // the chosen one.
  for (uint64_t nth = 1, more = true; more; ++nth) {
    powerOn();
    allocationFaults().failNth(nth);
    const bool isAnnounced = deliverNotification(zeroNonce).has_value();
    // Read before disarming. The fault has to be off by the time goAhead runs, since that session
    // is expected to succeed.
    more = allocationFaults().fired();
    allocationFaults().disarm();
    if (isAnnounced) {
      // A message that was announced must have stored its nonce already, whatever allocation
      // failed on the way.
      EXPECT_EQ(valueOf("./DMAcc/acc/AppAuth/server/AAuthData"), kZeroNonce) << nth;
      goAhead();
    }
    EXPECT_TRUE(TYKO_isIdle()) << nth;
  }
}

}  // namespace
}  // namespace tyko::test
