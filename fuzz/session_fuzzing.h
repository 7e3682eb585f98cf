// What the targets of a live session share. An input's first byte picks the DM version and the encoding; the rest is
// the bodies of a server's replies, separated by a byte 0xFE. Whatever they hold, the session ends, its messages are
// well-formed and the stored tree stays readable.
#pragma once

#include <cstdlib>
#include <functional>

#include "test_dm_server.h"
#include "test_engine.h"
#include "test_mmi.h"
#include "test_platform.h"
#include "tyko/config.h"
#include "tyko/inbox.h"
#include "tyko/tree.h"
#include "tyko_utl_cursor.h"

namespace tyko::test {

inline void require(bool inHolds) {
  if (!inHolds) std::abort();
}

// The device's tree, with a value that does not fit one message.
inline TreeFile sessionFuzzTree(DmVersion inVersion) {
  TreeFile tree = deviceTree(inVersion);
  tree.leaf("./Big", "<&]]>" + std::string(2600, 'x'));
  return tree;
}

// Makes the server's reply to the client's message, given as its root element, from the next body of the input.
using FuzzReplyMaker = std::function<Reply(const Element& inMessage, std::string_view inBody)>;

inline Reply plainReply(const Element&, std::string_view inBody) { return httpReply(inBody); }

inline TYKO_MMI_Result answerAtOnce(const Screen& inScreen) {
  if (inScreen.kind == Screen::kInput) return user().notifyInputQueryResult("<typed>");
  if (inScreen.kind == Screen::kConfirmation) return user().notifyConfirmationResult(inScreen.defaultAnswer != 0);
  if (inScreen.kind == Screen::kInfo) return user().notifyInfoMsgClosed();
  return user().notifyChoiceListQueryResult(~inScreen.defaultSelection);
}

// Runs one client-initiated session on a new engine that starts on `inTree`.
inline void fuzzSession(DmVersion inVersion, bool inIsWbxml, const std::string& inTree, ByteReader& ioBodies,
                        const FuzzReplyMaker& inMakeReply) {
  serve("http", [&](const Request& inRequest) {
    const Element message = inIsWbxml ? parseWbxml(inRequest.body()) : parseXml(inRequest.body());
    require(message.children.size() == 2 && message.has("SyncHdr/MsgID"));
    return inMakeReply(message, ioBodies.takeField('\xFE'));
  });
  onScreen(answerAtOnce);

  TestEngine engine;
  require(engine.create() == TYKO_ERR_OK);
  TYKO_Config_setEncodeWBXMLMsg(inIsWbxml);
  TYKO_Config_setDMVersion(inVersion == DmVersion::k112 ? TYKO_DM_VERSION_112 : TYKO_DM_VERSION_12);
  require(engine.start(inTree) == TYKO_ERR_OK);
  TYKO_Tree_registerExecute(
      "./Settings/Mode", [](auto...) { return TYKO_ERR_OK; }, nullptr);
  HUX_TRG_registerMO("urn:mo", [](const char*) { return "./Objects/New"; });

  TYKO_triggerDMSession(nullptr, nullptr, nullptr, 0, nullptr);
  TYKO_run();
  require(sessionReports().size() == 2 && TYKO_isIdle() && openConnections() == 0);
  require(TYKO_Tree_writeToPersistentStorage() == TYKO_ERR_OK && engine.restart() == TYKO_ERR_OK);
}

// The whole round of a target, on the tree of the input's DM version.
inline int fuzzSessionInput(const uint8_t* inData, size_t inSize, const std::string& inTree112,
                            const std::string& inTree12, const FuzzReplyMaker& inMakeReply) {
  ByteReader input(Bytes(inData, inSize));
  uint8_t dialect = 0;
  if (!input.takeU8(&dialect)) return 0;
  resetPlatform();
  const bool isDm112 = (dialect & 1) != 0;
  fuzzSession(isDm112 ? DmVersion::k112 : DmVersion::k12, (dialect & 2) != 0, isDm112 ? inTree112 : inTree12, input,
              inMakeReply);
  require(heapUse().blocks == 0);
  return 0;
}

}  // namespace tyko::test
