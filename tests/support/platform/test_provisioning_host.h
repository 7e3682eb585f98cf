// The host's side of provisioning, for a started TestEngine. Nothing here insists on success, so it also serves under
// injected faults.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "tyko/bootstrap.h"

namespace tyko::test {

// Answers the queries of a bootstrap. It must live until the bootstrap has ended.
struct BootHost {
  std::optional<std::string> pin = "1234";  // none: the user refuses
  bool holdsPinBack = false;                // the user has not answered yet
  std::string networkSecret = "network-secret";
  const char* addrType = "1";
  TYKO_Error addrTypeResult = TYKO_ERR_OK;
  int pinQueries = 0;

  // Requests a bootstrap and runs the engine. Returns the code of the request.
  TYKO_Error run(HUX_BootProfile inProfile, const std::string& inMessage, TRG_SecMethod inSecurity = TRG_SEC_NONE,
                 const char* inMac = nullptr);
};

// What the notification handler was given.
struct Announcement {
  TRG_UiMode uiMode;
  uint16_t version;
  std::string vendorData;

  bool operator==(const Announcement&) const = default;
};

// Hands the notification over and runs the engine. When the handler was called, the session waits for the go-ahead.
std::optional<Announcement> deliverNotification(const std::string& inMessage);

// A subtree in memory: the value of each leaf, by its path below `inPath`. Empty when the node is missing.
std::map<std::string, std::string> leavesBelow(const std::string& inPath);

// Every node in memory, in order and with its properties, but for "./Ext", where the session ids are counted.
std::string describeTree();

}  // namespace tyko::test
