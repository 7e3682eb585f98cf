// The first byte picks the DM version and the encoding; the rest is a server's replies to a live session, separated by
// a byte 0xFE. Whatever they hold, the session ends, its messages are well-formed and the stored tree stays readable.
#include <cstdlib>

#include "test_dm_server.h"
#include "test_engine.h"
#include "test_mmi.h"
#include "test_platform.h"
#include "tyko/config.h"
#include "tyko/inbox.h"
#include "tyko/tree.h"
#include "tyko_utl_cursor.h"

using namespace tyko::test;

namespace {

void require(bool inHolds) {
  if (!inHolds) std::abort();
}

// With a value that does not fit one message.
std::string treeOf(DmVersion inVersion) {
  return deviceTree(inVersion).leaf("./Big", "<&]]>" + std::string(2600, 'x')).text();
}

const std::string kTree112 = treeOf(DmVersion::k112);
const std::string kTree12 = treeOf(DmVersion::k12);

TYKO_MMI_Result answerAtOnce(const Screen& inScreen) {
  if (inScreen.kind == Screen::kInput) return user().notifyInputQueryResult("<typed>");
  if (inScreen.kind == Screen::kConfirmation) return user().notifyConfirmationResult(inScreen.defaultAnswer != 0);
  if (inScreen.kind == Screen::kInfo) return user().notifyInfoMsgClosed();
  return user().notifyChoiceListQueryResult(~inScreen.defaultSelection);
}

void runSession(DmVersion inVersion, bool inIsWbxml, tyko::ByteReader& ioReplies) {
  serve("http", [&](const Request& inRequest) {
    const Element message = inIsWbxml ? parseWbxml(inRequest.body()) : parseXml(inRequest.body());
    require(message.children.size() == 2 && message.has("SyncHdr/MsgID"));
    return httpReply(ioReplies.takeField('\xFE'));
  });
  onScreen(answerAtOnce);

  TestEngine engine;
  require(engine.create() == TYKO_ERR_OK);
  TYKO_Config_setEncodeWBXMLMsg(inIsWbxml);
  TYKO_Config_setDMVersion(inVersion == DmVersion::k112 ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12);
  require(engine.start(inVersion == DmVersion::k112 ? kTree112 : kTree12) == TYKO_ERR_OK);
  TYKO_Tree_registerExecute(
      "./Settings/Mode", [](auto...) { return TYKO_ERR_OK; }, nullptr);
  HUX_TRG_registerMO("urn:mo", [](const char*) { return "./Objects/New"; });

  TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr);
  TYKO_run();
  require(sessionReports().size() == 2 && TYKO_isIdle() && openConnections() == 0);
  require(TYKO_Tree_writeToPersistentStorage() == TYKO_ERR_OK && engine.restart() == TYKO_ERR_OK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  tyko::ByteReader input(tyko::Bytes(inData, inSize));
  uint8_t dialect = 0;
  if (!input.takeU8(&dialect)) return 0;
  resetPlatform();
  runSession((dialect & 1) != 0 ? DmVersion::k112 : DmVersion::k12, (dialect & 2) != 0, input);
  require(heapUse().blocks == 0);
  return 0;
}
