/*
 * Prepares a device tree, starts engines on it, and reduces each bootstrap or session to one error
 * code. The constructor fills `tree`, powerOn hands its text to a new engine, and bootstrap and
 * runSession let outcome judge what followed. As outcome takes the collected reports and expects
 * those of a single session, reports must not be left over from earlier work.
 */
#include "provisioning_fixture.h"

#include "tyko/tree.h"

namespace tyko::test {

ProvisioningTest::ProvisioningTest() : tree(deviceTree(DmVersion::k12)) {
  addAccount(tree, DmVersion::k112);
  tree.acl("./Settings", "Get=srv+newsrv&Replace=srv&Add=newsrv");
}

void ProvisioningTest::powerOn(const std::vector<Settings>& inSettings) {
  engine.destroy();
  // Drops what the former engine reported, up to its destruction, or the next outcome would count
  // it.
  takeSessionReports();
  EXPECT_EQ(engine.create(), TYKO_ERR_OK);
  for (const Settings& apply : inSettings) apply();
  start(tree.text());
}

TYKO_Error ProvisioningTest::outcome(TYKO_SessionType inType) {
  const std::vector<SessionReport> reports = takeSessionReports();
  // A request that is refused as it is taken ends without a start.
  if (reports.size() == 1 && reports[0].type == inType && reports[0].state == TYKO_SESSION_STATE_ABORTED) {
    return reports[0].error;
  }
  // Two reports are a start and an end. With another count the result is TYKO_ERR_INVALID_STATE
  // and the matcher below fails too, so a lost or extra report cannot pass for an outcome.
  const TYKO_Error result = reports.size() == 2 ? reports[1].error : TYKO_ERR_INVALID_STATE;
  EXPECT_THAT(reports, ::testing::ElementsAre(started(inType),
                                              result == TYKO_ERR_OK ? completed(inType) : aborted(inType, result)));
  return result;
}

TYKO_Error ProvisioningTest::bootstrap(HUX_BootProfile inProfile, const std::string& inMessage,
                                       TRG_SecMethod inSecurity, const char* inMac) {
  const std::string before = describeTree();
  EXPECT_EQ(host.run(inProfile, inMessage, inSecurity, inMac), TYKO_ERR_OK);
  const TYKO_Error result = outcome(TYKO_SESSION_TYPE_BOOTSTRAP);
  if (result != TYKO_ERR_OK) {
    EXPECT_EQ(describeTree(), before);
  }
  return result;
}

TYKO_Error ProvisioningTest::runSession(std::vector<ServerMessage> inScript) {
  server.script(std::move(inScript));
  EXPECT_EQ(TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr), TYKO_ERR_OK);
  run();
  return outcome(TYKO_SESSION_TYPE_DM);
}

std::string ProvisioningTest::childrenOf(const char* inPath) {
  char names[256];
  uint32_t length = sizeof names;
  // `length` goes in as the capacity and comes back as the size used. Whatever the error, the
  // answer is "(missing)".
  return TYKO_Tree_getBinValue(inPath, names, &length) == TYKO_ERR_OK ? std::string(names, length) : "(missing)";
}

std::string ProvisioningTest::formatOf(const char* inPath) {
  char format[16];
  uint32_t length = sizeof format;
  return TYKO_Tree_getProperty(inPath, "Format", format, &length) == TYKO_ERR_OK ? std::string(format, length)
                                                                                 : "(missing)";
}

ProvisionedServer ProvisioningTest::knownServer() {
  return {.id = kServerId, .address = kServerUrl, .secret = "renewed-secret"};
}

}  // namespace tyko::test
