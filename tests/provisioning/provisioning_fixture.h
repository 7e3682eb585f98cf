#pragma once

#include <functional>

#include "engine_fixture.h"
#include "test_dm_server.h"
#include "test_provisioning.h"
#include "test_provisioning_host.h"

namespace tyko::test {

using Leaves = std::map<std::string, std::string>;
using Settings = std::function<void()>;

inline void allowOverwrite() { TYKO_Config_setAllowBootstrapOverwriteAccount(1); }
inline void useDm112() { TYKO_Config_setDMVersion(TYKO_DM_VERSION_112); }
inline void useOnlyDm112() { TYKO_Config_setDMAccountConfiguration(TYKO_DM_VERSION_112, nullptr, 1, 0); }
inline void useOnlyDm12() { TYKO_Config_setDMAccountConfiguration(TYKO_DM_VERSION_12, nullptr, 1, 0); }
inline void useMirroring() { TYKO_Config_setDMAccountConfiguration(TYKO_DM_VERSION_12, nullptr, 0, 1); }
inline void useSingleAccount() { TYKO_Config_setDMAccSingle(1); }

// Texts that XML cannot carry, each behind a plain character, as a bootstrap may hold them in any value.
inline const std::pair<const char*, std::string> kNoXmlText[] = {
    {"control byte", "a\x01"},
    {"invalid UTF-8", "a\xFF"},
    {"encoded surrogate", "a\xED\xA0\x80"},
    {"overlong form", "a\xC0\xAF"},
};

// A device whose tree has, unless a test changes it, the account "acc" of the server "srv" in both layouts.
class ProvisioningTest : public EngineTest {
 protected:
  ProvisioningTest();

  // The engine may still call the host and the server while it stops.
  ~ProvisioningTest() override { engine.destroy(); }

  // A new engine with these settings on `tree`.
  void powerOn(const std::vector<Settings>& inSettings = {});

  // How the one session since the last call has ended: TYKO_ERR_OK when it completed, else the code of its abort.
  static TYKO_Error outcome(TYKO_SessionType inType);

  // Runs a bootstrap and gives its outcome. One that is aborted must have changed nothing.
  TYKO_Error bootstrap(HUX_BootProfile inProfile, const std::string& inMessage, TRG_SecMethod inSecurity = TRG_SEC_NONE,
                       const char* inMac = nullptr);
  TYKO_Error bootstrap(const PlainBootstrap& inMessage) {
    return bootstrap(HUX_BOOT_PROFILE_PLAIN, inMessage.encode());
  }
  TYKO_Error provision(const ProvisioningDocument& inDocument) {
    return bootstrap(HUX_BOOT_PROFILE_WAP, provisioningWbxml(inDocument));
  }

  // Runs a client-initiated session of the default account.
  TYKO_Error runSession(std::vector<ServerMessage> inScript = {});

  // The names of a node's children, joined by "/".
  static std::string childrenOf(const char* inPath);
  static std::string formatOf(const char* inPath);

  // The server of the accounts in `tree`, with another secret.
  static ProvisionedServer knownServer();

  TreeFile tree;
  BootHost host;
  DmServer server;
};

}  // namespace tyko::test
