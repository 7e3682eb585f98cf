// What the targets for unasked messages share. An input is one byte of settings, then the message.
#pragma once

#include <cstdlib>

#include "test_device.h"
#include "test_engine.h"
#include "test_platform.h"
#include "test_provisioning_host.h"
#include "tyko/config.h"

namespace tyko::test {

inline void require(bool inHolds) {
  if (!inHolds) abort();
}

// Calls `inDeliver(message)` on a device that has an account in each layout.
template <typename Deliver>
int fuzzOnDevice(const uint8_t* inData, size_t inSize, Deliver inDeliver) {
  if (inSize < 2) return 0;
  static const std::string kTree = [] {
    TreeFile tree = deviceTree(DmVersion::k12);
    addAccount(tree, DmVersion::k112);
    return tree.text();
  }();
  const auto setting = [&](int inBit) { return inData[0] >> inBit & 1; };
  resetPlatform();
  {
    TestEngine engine;
    require(engine.create() == TYKO_ERR_OK);
    TYKO_Config_setDMAccountConfiguration(setting(0) ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12, "./DMAcc", setting(1),
                                          setting(2));
    TYKO_Config_setAllowBootstrapOverwriteAccount(setting(3));
    TYKO_Config_setDMAccSingle(setting(4));
    TYKO_Config_setIsUsingSAVOServer(setting(5), "P");
    TYKO_Config_setNotificationVerificationMode(inData[0] >> 6);
    require(engine.start(kTree) == TYKO_ERR_OK);
    inDeliver(std::string(inData + 1, inData + inSize));
  }
  require(heapUse().blocks == 0);
  return 0;
}

// A bootstrap ends at once. Unless it completes it changes nothing, and it touches an account only when it may.
inline int fuzzBootstrap(HUX_BootProfile inProfile, const uint8_t* inData, size_t inSize) {
  return fuzzOnDevice(inData, inSize, [&](const std::string& inMessage) {
    const auto accounts = [] { return std::pair(leavesBelow("./DMAcc/acc"), leavesBelow("./SyncML/DMAcc/acc")); };
    const std::string treeBefore = describeTree();
    const auto accountsBefore = accounts();
    BootHost host;
    host.run(inProfile, inMessage);
    require(TYKO_isIdle());
    if (sessionReports().empty() || sessionReports().back() != completed(TYKO_SESSION_TYPE_BOOTSTRAP)) {
      require(describeTree() == treeBefore);
    } else if (!TYKO_Config_getAllowBootstrapOverwriteAccount() && !TYKO_Config_isDmAccountsLocked()) {
      require(accounts() == accountsBefore);
    }
  });
}

}  // namespace tyko::test
