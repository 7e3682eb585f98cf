#include "test_provisioning_host.h"

#include "tree.h"
#include "tyko/engine.h"

namespace tyko::test {

namespace {

BootHost& hostOf(void* inContext) { return *static_cast<BootHost*>(inContext); }

TYKO_Error getPin(uint32_t*, void* inContext) {
  BootHost& host = hostOf(inContext);
  ++host.pinQueries;
  return host.holdsPinBack ? TYKO_ERR_OK
                           : TYKO_notifyUserPinSet(host.pin ? host.pin->c_str() : nullptr, host.pin.has_value());
}

// Like a careless host, it reports the whole length of a secret that does not fit.
TYKO_Error getNss(uint8_t* outBuffer, uint32_t inSize, uint32_t* outLength, void* inContext) {
  const std::string& secret = hostOf(inContext).networkSecret;
  secret.copy(reinterpret_cast<char*>(outBuffer), inSize);
  *outLength = static_cast<uint32_t>(secret.size());
  return TYKO_ERR_OK;
}

TYKO_Error getAddrType(const char*, const char** outType, void* inContext) {
  *outType = hostOf(inContext).addrType;
  return hostOf(inContext).addrTypeResult;
}

std::optional<Announcement> lastAnnouncement;

TYKO_Error announce(TRG_UiMode inUiMode, uint16_t inVersion, const uint8_t* inData, uint16_t inLength,
                    TYKO_SessionContext*) {
  lastAnnouncement = {inUiMode, inVersion, std::string(asText({inData, inLength}))};
  return TYKO_ERR_OK;
}

std::string valueOf(const TREE_Node& inLeaf) {
  return std::string(std::string_view(inLeaf.value.get(), inLeaf.valueLength));
}

void collectLeaves(const TREE_Node& inParent, const std::string& inPrefix,
                   std::map<std::string, std::string>& outLeaves) {
  for (const TREE_Node* node = inParent.firstChild; node != nullptr; node = node->nextSibling) {
    if (TREE_isLeaf(node)) outLeaves[inPrefix + node->name.get()] = valueOf(*node);
    collectLeaves(*node, inPrefix + node->name.get() + "/", outLeaves);
  }
}

void describe(const TREE_Node& inNode, const std::string& inPath, std::string& ioText) {
  if (inPath == "./Ext") return;
  ioText += inPath + " " + std::to_string(inNode.flags) + " [" + orEmpty(inNode.acl.get()) + "] " +
            orEmpty(inNode.format.get()) + " " + valueOf(inNode) + "\n";
  for (const TREE_Node* node = inNode.firstChild; node != nullptr; node = node->nextSibling) {
    describe(*node, inPath + "/" + node->name.get(), ioText);
  }
}

}  // namespace

TYKO_Error BootHost::run(HUX_BootProfile inProfile, const std::string& inMessage, TRG_SecMethod inSecurity,
                         const char* inMac) {
  const TYKO_BootCallbacks callbacks = {getPin, getNss, getAddrType};
  const TYKO_Error result =
      TYKO_triggerBootstrapSession(nullptr, inProfile, inSecurity, inMac, asBytes(inMessage).data(),
                                   static_cast<uint32_t>(inMessage.size()), &callbacks, this, nullptr);
  TYKO_run();
  return result;
}

std::optional<Announcement> deliverNotification(const std::string& inMessage) {
  lastAnnouncement.reset();
  TYKO_triggerNIADMSession(asBytes(inMessage).data(), static_cast<uint32_t>(inMessage.size()), announce, nullptr);
  TYKO_run();
  return lastAnnouncement;
}

std::map<std::string, std::string> leavesBelow(const std::string& inPath) {
  std::map<std::string, std::string> leaves;
  if (const TREE_Node* node = TREE_findNode(inPath.c_str())) collectLeaves(*node, "", leaves);
  return leaves;
}

std::string describeTree() {
  std::string text;
  describe(*TREE_findNode("."), ".", text);
  return text;
}

}  // namespace tyko::test
