// What holds for both profiles: authentication, the wait for the PIN, and all-or-nothing under faults.
#include "provisioning_fixture.h"
#include "test_bytes.h"
#include "tyko/log.h"
#include "tyko/tree.h"

namespace tyko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs bootstraps against a simulated host and device, and checks the error each session ends
// with, the questions put to the host and the tree that remains. A test first shapes the tree and
// the settings, then calls powerOn, sends a message and reads the outcome, the reports, the log or
// the stored tree. The later tests arm faults in memory or storage after powerOn, so that they
// strike the bootstrap itself. Overwrites of an existing account run once for each kind of
// message, and must leave either the whole old tree or the whole new one.
constexpr TYKO_SessionType kBootstrap = TYKO_SESSION_TYPE_BOOTSTRAP;

class BootstrapTest : public ProvisioningTest {
 protected:
  // Keys the MAC for the fixture's own document. Tests that send another message call bootstrapMac
  // with that message instead.
  std::string mac(const std::string& inKey) const { return bootstrapMac(inKey, document); }

  // TYKO_ERR_OK means only that the request was taken. The session's result comes later through
  // outcome(), which lets a test act while the PIN is still awaited.
  void requestWithPin() {
    EXPECT_EQ(host.run(HUX_BOOT_PROFILE_WAP, document, TRG_SEC_USERPIN, mac("1234").c_str()), TYKO_ERR_OK);
  }

  const std::string document = provisioningWbxml({w7Application()});
};

TEST_F(BootstrapTest, AuthenticatesByEachSecurityMethod) {
  const std::string nss = host.networkSecret;
  // 40 digits are still accepted, as the case "secret and PIN" shows; one more gives
  // TYKO_ERR_BOOT_BAD_PIN.
  const std::string longestPin(40, '7');
  // This method needs no separate MAC: what the user enters is the PIN followed by digits that
  // check it against the document.
  const std::string pinMac = pinWithCheckDigits("12345", document);
  std::string wrongPinMac = pinMac;
  // Flipping the lowest bit turns a digit into its neighbour, such as '4' (0x34) into '5' (0x35).
  // The entry stays well formed, so it fails by authentication and not as a bad PIN.
  wrongPinMac.back() ^= 1;
  std::string upperCaseMac = mac(nss);
  for (char& digit : upperCaseMac) digit = static_cast<char>(toupper(digit));

  const struct {
    const char* name;
    TRG_SecMethod security;
    // An empty optional becomes a null pointer in the call, which is not the same as a MAC of the
    // wrong length.
    std::optional<std::string> mac;
    // An empty optional is a user who refuses, which stops the session. An empty string is a PIN
    // that was given, and it authenticates if the MAC was made with an empty key.
    std::optional<std::string> pin;
    // It is 0 where the MAC is absent or malformed, even for methods that use a PIN: the form of
    // the MAC is checked before the user is troubled.
    int pinQueries;
    TYKO_Error outcome;
  } cases[] = {
      {"no security", TRG_SEC_NONE, {}, {}, 0, TYKO_ERR_OK},
      {"network secret", TRG_SEC_NETWPIN, mac(nss), {}, 0, TYKO_ERR_OK},
      {"MAC in upper case", TRG_SEC_NETWPIN, upperCaseMac, {}, 0, TYKO_ERR_OK},
      {"wrong network secret", TRG_SEC_NETWPIN, mac("another"), {}, 0, TYKO_ERR_BOOT_AUTH_FAILED},
      {"MAC of another message", TRG_SEC_NETWPIN, bootstrapMac(nss, document + "x"), {}, 0, TYKO_ERR_BOOT_AUTH_FAILED},
      {"PIN", TRG_SEC_USERPIN, mac("1234"), "1234", 1, TYKO_ERR_OK},
      {"empty PIN", TRG_SEC_USERPIN, mac(""), "", 1, TYKO_ERR_OK},
      {"wrong PIN", TRG_SEC_USERPIN, mac("1234"), "1235", 1, TYKO_ERR_BOOT_AUTH_FAILED},
      {"PIN of 41", TRG_SEC_USERPIN, mac(longestPin + "7"), longestPin + "7", 1, TYKO_ERR_BOOT_BAD_PIN},
      {"refused PIN", TRG_SEC_USERPIN, mac("1234"), {}, 1, TYKO_ERR_SESSION_STOPPED},
      {"secret and PIN", TRG_SEC_USERNETWPIN, mac(nss + longestPin), longestPin, 1, TYKO_ERR_OK},
      {"PIN without the secret", TRG_SEC_USERNETWPIN, mac("1234"), "1234", 1, TYKO_ERR_BOOT_AUTH_FAILED},
      {"secret with a wrong PIN", TRG_SEC_USERNETWPIN, mac(nss + "1234"), "", 1, TYKO_ERR_BOOT_AUTH_FAILED},
      {"check digits", TRG_SEC_USERPINMAC, {}, pinMac, 1, TYKO_ERR_OK},
      {"20 check digits", TRG_SEC_USERPINMAC, {}, pinWithCheckDigits(std::string(20, '3'), document), 1, TYKO_ERR_OK},
      {"wrong check digit", TRG_SEC_USERPINMAC, {}, wrongPinMac, 1, TYKO_ERR_BOOT_AUTH_FAILED},
      {"4 check digits", TRG_SEC_USERPINMAC, {}, pinWithCheckDigits("1234", document), 1, TYKO_ERR_BOOT_BAD_PIN},
      {"odd length", TRG_SEC_USERPINMAC, {}, pinMac + "0", 1, TYKO_ERR_BOOT_BAD_PIN},
      {"no MAC", TRG_SEC_USERPIN, {}, "1234", 0, TYKO_ERR_BOOT_BAD_MAC},
      {"short MAC", TRG_SEC_NETWPIN, mac(nss).substr(2), {}, 0, TYKO_ERR_BOOT_BAD_MAC},
      {"long MAC", TRG_SEC_NETWPIN, mac(nss) + "00", {}, 0, TYKO_ERR_BOOT_BAD_MAC},
      {"MAC that is not hexadecimal", TRG_SEC_USERNETWPIN, std::string(40, 'g'), "1234", 0, TYKO_ERR_BOOT_BAD_MAC},
      {"unknown method", 5, mac(""), {}, 0, TYKO_ERR_BOOT_UNKNOWN_SEC},
      {"unknown method without MAC", -2, {}, {}, 0, TYKO_ERR_BOOT_BAD_MAC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole host, so the count of PIN queries starts afresh and the network secret is
    // again the default that was read into nss.
    host = {.pin = c.pin};
    powerOn();
    EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, document, c.security, c.mac ? c.mac->c_str() : nullptr), c.outcome);
    EXPECT_EQ(host.pinQueries, c.pinQueries);
    // The account must be in storage exactly when the session succeeded, so a failed case that
    // leaves it behind is caught as well.
    EXPECT_EQ(storedTree().find("BootAcc_newsrv") != std::string::npos, c.outcome == TYKO_ERR_OK);
  }
}

TEST_F(BootstrapTest, FailsWithoutWhatItNeedsFromTheHost) {
  powerOn();
  const TYKO_BootCallbacks none = {};
  // Even the method that asks for neither a secret nor a PIN fails when no callback is set.
  for (const TRG_SecMethod security : {TRG_SEC_NONE, TRG_SEC_NETWPIN, TRG_SEC_USERPIN}) {
    // The MAC is well formed, so its form cannot be what makes the session fail.
    TYKO_triggerBootstrapSession(nullptr, HUX_BOOT_PROFILE_WAP, security, mac("").c_str(),
                                 reinterpret_cast<const uint8_t*>(document.data()), document.size(), &none, nullptr,
                                 nullptr);
    run();
    EXPECT_EQ(outcome(kBootstrap), TYKO_ERR_OPERATION_FAILED) << security;
  }
  // A secret of 17 characters is refused as too long and not cut short: the MAC here is made with
  // the full secret, and the result is still an overflow.
  host.networkSecret = std::string(17, 's');
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, document, TRG_SEC_NETWPIN, mac(host.networkSecret).c_str()),
            TYKO_ERR_BUFFER_OVERFLOW);
  EXPECT_EQ(bootstrap(2, document), TYKO_ERR_BOOT_UNKNOWN_PROFILE);
}

TEST_F(BootstrapTest, WaitsForThePinOnADeviceWithoutAccounts) {
  tree = TreeFile();
  // The host leaves the query unanswered from here on, so a PIN arrives only through
  // TYKO_notifyUserPinSet.
  host.holdsPinBack = true;
  powerOn();
  requestWithPin();
  // Only the start is reported, so the session is waiting for the PIN and has not ended.
  EXPECT_THAT(sessionReports(), ElementsAre(started(kBootstrap)));
  TYKO_cancelSession();
  run();
  EXPECT_EQ(outcome(kBootstrap), TYKO_ERR_SESSION_STOPPED);

  TYKO_notifyUserPinSet("1234", true);  // too late
  run();
  // A PIN that comes after the cancellation neither revives the old session nor starts another.
  EXPECT_THAT(sessionReports(), IsEmpty());

  requestWithPin();
  // The PIN is set before run(), so this also covers an answer that comes before the engine has
  // gone on with the session.
  TYKO_notifyUserPinSet("1234", true);
  run();
  EXPECT_EQ(outcome(kBootstrap), TYKO_ERR_OK);
  EXPECT_STREQ(TYKO_getCurrentAccount(), "./DMAcc/BootAcc_newsrv");

  // Destroying the engine while the PIN is awaited must still report an end to the session.
  requestWithPin();
  engine.destroy();
  EXPECT_EQ(outcome(kBootstrap), TYKO_ERR_SESSION_STOPPED);
}

TEST_F(BootstrapTest, MirrorsOnlyAfterSuccess) {
  tree.remove("./SyncML");
  powerOn({useMirroring});
  EXPECT_EQ(bootstrap({dm12AccountItems("./DMAcc/acc")}), TYKO_ERR_BOOT_BAD_MESSAGE);

  // The first item does not say where the account is.
  BootItems items = dm12AccountItems("DMAcc/new");
  // The account has to be found from a later item. Its path lacks the leading "./", yet the
  // current account is reported as "./DMAcc/new", so both spellings must name one node.
  items.insert(items.begin(), {"./Other/Leaf", "1"});
  EXPECT_EQ(bootstrap({items}), TYKO_ERR_OK);
  EXPECT_STREQ(TYKO_getCurrentAccount(), "./DMAcc/new");
  // Reading after a restart shows that the mirrored account was stored and not merely held in
  // memory.
  restart();
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/new")["ServerPW"], "server-secret");
}

// An attack by a bootstrap that need not be authenticated: what the forger sends, to gain an identity or a right that
// another server holds, or to leave an account that cannot work reported as made. Each is refused and changes nothing.
TEST_F(BootstrapTest, GivesNoIdentityThatTheMessageDoesNotOwn) {
  const auto plain = [](const std::string& inId) { return PlainBootstrap{dm12AccountItems("./DMAcc/new", {inId})}; };
  const auto plainDm112 = [](const std::string& inId) {
    // The flag marks the message as one for a DM 1.1.2 account, whose path lies below ./SyncML.
    return PlainBootstrap{dm112AccountItems("./SyncML/DMAcc/new", {inId}), true};
  };
  const auto wap = [](const Characteristic& inApplication) { return provisioningWbxml({inApplication}); };
  Characteristic nameless = w7Application();
  std::erase_if(nameless.children.at(1).parms, [](const auto& inParm) { return inParm.first == "AAUTHNAME"; });
  // Guards the line above: had the fixture's children another order, the name would have been
  // looked for in the wrong one and the cases with this message would prove nothing.
  ASSERT_EQ(nameless.children.at(1).parms.front().second, "APPSRV");
  // Removing one root leaves kServerId held only by an account of the other DM version. A check
  // that looked only among accounts of the message's own version would miss it.
  const auto without = [](const char* inRoot) { return [inRoot](TreeFile& ioTree) { ioTree.remove(inRoot); }; };
  const auto asItIs = [](TreeFile&) {};
  // Copies the text, so that the value taken before a bootstrap can be compared with the one after
  // it, and gives a device without an account a value to compare too.
  const auto currentAccount = [] {
    const char* account = TYKO_getCurrentAccount();
    return std::string(account != nullptr ? account : "(none)");
  };

  const struct {
    const char* name;
    // Changes the tree before powerOn, starting from a fresh copy of the device for each case.
    std::function<void(TreeFile&)> device;
    Settings settings;
    HUX_BootProfile profile;
    std::string message;
  } attacks[] = {
      {"plain DM 1.2 account, id that only DM 1.1.2 holds", without("./DMAcc"), [] {}, HUX_BOOT_PROFILE_PLAIN,
       plain(kServerId).encode()},
      {"plain DM 1.1.2 account, id that only DM 1.2 holds", without("./SyncML"), [] {}, HUX_BOOT_PROFILE_PLAIN,
       plainDm112(kServerId).encode()},
      {"PROVIDER-ID that only DM 1.1.2 holds", without("./DMAcc"), [] {}, HUX_BOOT_PROFILE_WAP,
       wap(w7Application({.id = kServerId}))},
      {"AAUTHNAME that only DM 1.2 holds", without("./SyncML"), useDm112, HUX_BOOT_PROFILE_WAP,
       wap(w7Application({.userName = kServerId}))},
      {"plain id a+b", asItIs, [] {}, HUX_BOOT_PROFILE_PLAIN, plain("a+b").encode()},
      {"plain id a&b", asItIs, [] {}, HUX_BOOT_PROFILE_PLAIN, plain("a&b").encode()},
      {"plain id a=b", asItIs, [] {}, HUX_BOOT_PROFILE_PLAIN, plain("a=b").encode()},
      {"plain id *", asItIs, [] {}, HUX_BOOT_PROFILE_PLAIN, plain("*").encode()},
      {"plain DM 1.1.2 id srv+newsrv", asItIs, [] {}, HUX_BOOT_PROFILE_PLAIN, plainDm112("srv+newsrv").encode()},
      {"PROVIDER-ID a+b", asItIs, [] {}, HUX_BOOT_PROFILE_WAP, wap(w7Application({.id = "a+b"}))},
      {"PROVIDER-ID a&b", asItIs, [] {}, HUX_BOOT_PROFILE_WAP, wap(w7Application({.id = "a&b"}))},
      {"PROVIDER-ID a=b", asItIs, [] {}, HUX_BOOT_PROFILE_WAP, wap(w7Application({.id = "a=b"}))},
      {"PROVIDER-ID *", asItIs, [] {}, HUX_BOOT_PROFILE_WAP, wap(w7Application({.id = "*"}))},
      {"AAUTHNAME srv+newsrv", asItIs, useOnlyDm112, HUX_BOOT_PROFILE_WAP,
       wap(w7Application({.userName = "srv+newsrv"}))},
      {"DM 1.1.2 account without AAUTHNAME", asItIs, useOnlyDm112, HUX_BOOT_PROFILE_WAP, wap(nameless)},
  };
  const TreeFile device = tree;
  for (const auto& attack : attacks) {
    SCOPED_TRACE(attack.name);
    tree = device;
    attack.device(tree);
    powerOn({attack.settings});
    const std::string current = currentAccount();
    EXPECT_EQ(bootstrap(attack.profile, attack.message), TYKO_ERR_BOOT_BAD_MESSAGE);
    EXPECT_EQ(currentAccount(), current);
  }
  // Messages of the same forms with ids of their own make their accounts.
  powerOn();
  EXPECT_EQ(bootstrap(plain("newsrv")), TYKO_ERR_OK);
  EXPECT_EQ(provision({w7Application({.id = "other"})}), TYKO_ERR_OK);
  // Without AAUTHNAME, the DM 1.2 account is made, and no DM 1.1.2 account beside it.
  tree = device;
  powerOn();
  // Taken before the bootstrap, because the test is that this list does not change.
  const std::string dm112Accounts = childrenOf("./SyncML/DMAcc");
  // The same message is refused above under useOnlyDm112. With the default settings the missing
  // name costs only the DM 1.1.2 account.
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, wap(nameless)), TYKO_ERR_OK);
  EXPECT_STREQ(TYKO_getCurrentAccount(), "./DMAcc/BootAcc_newsrv");
  EXPECT_EQ(childrenOf("./SyncML/DMAcc"), dm112Accounts);
  // Nor does it take the place of a DM 1.1.2 account that it may overwrite.
  tree = device;
  tree.leaf("./SyncML/DMAcc/BootAcc_newsrv/ServerId", "newsrv");
  powerOn({allowOverwrite});
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, wap(nameless)), TYKO_ERR_OK);
  // Compares all the leaves, so it would notice both a replaced account and leaves added to the
  // old one.
  EXPECT_EQ(leavesBelow("./SyncML/DMAcc/BootAcc_newsrv"), (Leaves{{"ServerId", "newsrv"}}));
}

TEST_F(BootstrapTest, LogsNoSecret) {
  powerOn({[] { TYKO_UTL_Logger_setDefaultLevel(TYKO_LOG_VERBOSE); }, useMirroring});
  // The secrets here and in the fixture share the endings "-secret" and "-nonce", so a search for
  // these finds any of them, even if only the tail was logged.
  const std::string message = provisioningWbxml({{"NAPDEF", {{"AUTHSECRET", "nap-secret"}}},
                                                 {"PXLOGICAL", {}, {{"PXAUTHINFO", {{"PXAUTH-PW", "proxy-secret"}}}}},
                                                 w7Application()});
  host.pin = "pin-secret";
  // For this method the key is the network secret followed directly by the PIN.
  const std::string messageMac = bootstrapMac(host.networkSecret + *host.pin, message);
  EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, message, TRG_SEC_USERNETWPIN, messageMac.c_str()), TYKO_ERR_OK);
  EXPECT_EQ(bootstrap({dm12AccountItems("./DMAcc/plain", {.id = "plain"})}), TYKO_ERR_OK);
  EXPECT_TRUE(deliverNotification(Notification{"plain", "server-secret", "server-nonce"}.encode()));

  // Shows that the log did reach the element that holds the proxy's password. Without this, an
  // empty log would pass the search below.
  EXPECT_THAT(logText(), HasSubstr("PXLOGICAL/PXAUTHINFO/PXAUTH-PW"));
  // Looks for the secrets as text and in hexadecimal, and for the MAC that the message was sent
  // with.
  for (const std::string& secret : {std::string("-secret"), std::string("-nonce"), toHex("-secret"), messageMac}) {
    EXPECT_THAT(logText(), Not(HasSubstr(secret)));
  }
}

// A tree write that fails once a bootstrap's result is fixed, by its refusal or by its report, leaves that result as it
// is; the log says which write failed and with what.
TEST_F(BootstrapTest, TellsOfATreeThatCannotBeStoredOnceItsResultIsFixed) {
  const auto failNextStore = [] { storageFaults().failNth(1); };
  // The handler runs while the account is being added. Arming the fault there makes the next
  // storage call fail, which is the write of the rolled-back tree, and the refusal starts that
  // rollback.
  const auto refuseAndFail = [](void*, const void*, uint32_t, uint32_t, uint32_t, const char*, const char*, uint8_t*,
                                uint32_t) { return storageFaults().failNth(1), TYKO_ERR_FORBIDDEN; };
  // Arms the fault only when completion is reported, so it hits the write that follows the report
  // and not an earlier one.
  const auto failAfterCompleted = [](TYKO_SessionType inType, TYKO_SessionState inState, TYKO_Error, uint32_t,
                                     TYKO_SessionContext**) {
    if (inType == kBootstrap && inState == TYKO_SESSION_STATE_COMPLETED) storageFaults().failNth(1);
  };
  const struct {
    const char* name;
    std::function<void()> arm;
    TYKO_Error outcome;
    const char* line;
  } cases[] = {
      {"the new session id", failNextStore, TYKO_ERR_OK,
       "The tree holding the new session id was not stored: error 0x6016"},
      {"the rolled-back tree", [&] { TYKO_Tree_registerAdd("./DMAcc", refuseAndFail, nullptr); }, TYKO_ERR_FORBIDDEN,
       "The tree as it was before the refused bootstrap was not stored: error 0x6016"},
      {"the completed tree", [&] { TYKO_registerSessionStateObserver(failAfterCompleted); }, TYKO_ERR_OK,
       "The completed bootstrap's tree was not stored: error 0x6016"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    powerOn();
    clearLog();
    // Comes after powerOn, whose own storage calls could otherwise use up the fault, and after
    // clearLog, so that the line found belongs to this bootstrap.
    c.arm();
    EXPECT_EQ(bootstrap(HUX_BOOT_PROFILE_WAP, document), c.outcome);
    EXPECT_THAT(logText(), HasSubstr(c.line));
  }
}

// A bootstrap that replaces the account "acc".
struct Overwrite {
  const char* name;
  HUX_BootProfile profile;
  std::string message;
  // The account that is replaced. Its parent is the root where the tests register their add
  // handler.
  const char* account;
};

// GoogleTest finds this by the type's namespace and uses the text as the end of the test's name,
// so a name may hold only letters, digits and underscores.
void PrintTo(const Overwrite& inOverwrite, std::ostream* ioStream) { *ioStream << inOverwrite.name; }

class OverwriteTest : public ProvisioningTest, public ::testing::WithParamInterface<Overwrite> {
 public:
  static std::vector<Overwrite> all() {
    BootItems dm12 = dm12AccountItems("./DMAcc/acc", knownServer());
    // A leaf outside the account roots, so an abort has to take back more than the account.
    dm12.push_back({"./Outside/The/Roots", "1"});
    ProvisionedServer wap = knownServer();
    // PROVIDER-ID and AAUTHNAME then carry the same known id, so the message names one server
    // throughout.
    wap.userName = wap.id;
    return {
        {"Dm12", HUX_BOOT_PROFILE_PLAIN, PlainBootstrap{dm12}.encode(), "./DMAcc/acc"},
        {"Dm112", HUX_BOOT_PROFILE_PLAIN,
         PlainBootstrap{dm112AccountItems("./SyncML/DMAcc/acc", knownServer()), true}.encode(), "./SyncML/DMAcc/acc"},
        {"Wap", HUX_BOOT_PROFILE_WAP, provisioningWbxml({w7Application(wap)}), "./DMAcc/acc"}};
  }

 protected:
  OverwriteTest() {
    // Neighbours in both roots, which an overwrite of "acc" has to leave as they are.
    tree.leaf("./DMAcc/next/ServerID", "next").leaf("./SyncML/DMAcc/next/ServerId", "next");
    tree.acl(GetParam().account, "Get=srv");
  }

  // Whatever call fails, the tree is the old one after an abort and the new one otherwise, also in storage.
  void sweep(FaultPlan& ioPlan) {
    const std::string mac = bootstrapMac("1234", GetParam().message);
    // The result of the call is dropped on purpose: under a fault the request itself may be
    // refused, and then no session is reported.
    const auto request = [&] { host.run(GetParam().profile, GetParam().message, TRG_SEC_USERPIN, mac.c_str()); };
    powerOn({allowOverwrite});
    const std::string before = describeTree();
    request();
    // A run without faults gives the tree that every completed run below is compared with. It also
    // shows that the host answers with the PIN the MAC was made for.
    ASSERT_EQ(outcome(kBootstrap), TYKO_ERR_OK);
    const std::string after = describeTree();

    int aborts = 0;
    // Moves the fault one call further each time, until it no longer fires. If the bootstrap made
    // 3 calls, 1 to 3 would fire and 4 would end the loop. The first failed expectation ends it
    // too.
    for (uint64_t nth = 1, more = true; more && !HasFailure(); ++nth) {
      // First one call fails and the abort can work normally; then the later calls fail as well,
      // so the abort has to manage without them.
      for (const bool andLater : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "call " << nth << (andLater ? " and later" : ""));
        // Brings back the old device, since the pass before may have completed the overwrite.
        powerOn({allowOverwrite});
        ioPlan.failNth(nth, andLater);
        request();
        // Read before the plan is disarmed. Disarming must come before the checks, or the fault
        // could strike describeTree or restart instead of the bootstrap.
        more = ioPlan.fired();
        ioPlan.disarm();
        const bool wasReported = !sessionReports().empty();
        // The outcome is asked for only if something was reported. A request without any report
        // counts as not completed, so the old tree is expected.
        const bool isCompleted = wasReported && outcome(kBootstrap) == TYKO_ERR_OK;
        aborts += wasReported && !isCompleted;
        // An abort must also leave the DM version as it was; only a completed DM 1.1.2 bootstrap
        // selects that version.
        EXPECT_EQ(TYKO_Config_getDMVersion() == TYKO_DM_VERSION_112,
                  isCompleted && GetParam().name == std::string("Dm112"));
        EXPECT_EQ(describeTree(), isCompleted ? after : before);
        // The second comparison reads what was stored, which may differ from the tree in memory if
        // a write failed unnoticed.
        restart();
        EXPECT_EQ(describeTree(), isCompleted ? after : before);
      }
    }
    // Without a single abort the sweep would have shown nothing about rolling back.
    EXPECT_GT(aborts, 0);
  }
};

INSTANTIATE_TEST_SUITE_P(, OverwriteTest, ::testing::ValuesIn(OverwriteTest::all()),
                         ::testing::PrintToStringParamName());

TEST_P(OverwriteTest, IsAllOrNothingWhenMemoryIsShort) { sweep(allocationFaults()); }

TEST_P(OverwriteTest, IsAllOrNothingWhenStorageFails) { sweep(storageFaults()); }

TEST_P(OverwriteTest, TellsTheOldAccountsDeleteHandlerOnlyOfSuccess) {
  powerOn({allowOverwrite});
  const std::string before = describeTree();
  const std::string account = GetParam().account;
  // Cuts off the last segment: "./DMAcc/acc" gives "./DMAcc".
  const std::string root = account.substr(0, account.rfind('/'));
  int deletions = 0;
  TYKO_Tree_registerDelete(
      account.c_str(), [](void* inCount, const char*) { return ++*static_cast<int*>(inCount), TYKO_ERR_OK; },
      &deletions);

  // The host stores the half-made tree, and then refuses the account.
  TYKO_Tree_registerAdd(
      root.c_str(),
      [](void*, const void*, uint32_t, uint32_t, uint32_t, const char*, const char*, uint8_t*, uint32_t) {
        // Storage now holds a tree in which the bootstrap is half done, so an abort that restored
        // only the memory would leave that tree for the next start.
        return TYKO_Tree_writeToPersistentStorage(), TYKO_ERR_FORBIDDEN;
      },
      nullptr);
  EXPECT_EQ(bootstrap(GetParam().profile, GetParam().message), TYKO_ERR_FORBIDDEN);
  // The deletion was undone, so the handler must not have heard of it.
  EXPECT_EQ(deletions, 0);
  // Kept now, because the successful bootstrap below changes the storage again.
  const std::string stored = storedTree();

  // A null handler lifts the refusal, so the same message can succeed.
  TYKO_Tree_registerAdd(root.c_str(), nullptr, nullptr);
  EXPECT_EQ(bootstrap(GetParam().profile, GetParam().message), TYKO_ERR_OK);
  EXPECT_EQ(deletions, 1);

  engine.destroy();
  // Starts from the tree stored right after the refusal, which must be the old one and not the
  // half-made one.
  start(stored);
  EXPECT_EQ(describeTree(), before);
}

}  // namespace
}  // namespace tyko::test
