// Get: a value, a property, or a whole subtree as a TNDS document.
#include "hux_base64.h"
#include "sess_commands.h"
#include "sess_data.h"
#include "sess_helpers.h"
#include "sess_inbox.h"
#include "sess_outgoing.h"
#include "sess_utils.h"
#include "tman.h"
#include "tree_tnds.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_error.h"
#include "xlttnds.h"
#include "xltwriter.h"

using namespace tyko;

namespace {

constexpr std::string_view kTndsOption = "?list=TNDS";
constexpr char kTndsWbxmlType[] = "application/vnd.syncml.dmtnds+wbxml";

// How much larger than the tree's estimate its document is taken to be.
constexpr uint64_t kEstimateFactor = 3;

constexpr uint8_t kAllProperties = 0xFF;

struct TndsProperty {
  char name[sizeof "RTProperties"];
  uint8_t bit;
};

constexpr TndsProperty kTndsProperties[] = {
    {"VALUE", 0x01}, {"RTProperties", 0x02}, {"ACL", TREE_TNDS_ACL},   {"FORMAT", TREE_TNDS_FORMAT},
    {"TITLE", 0x10}, {"TSTAMP", 0x20},       {"TYPE", TREE_TNDS_TYPE}, {"VERNO", 0x80},
};

// What the Results of one item carry.
struct Reading {
  SessData data;
  SessMeta meta;
  bool isTnds = false;
};

TYKO_Error checkServerLimit(const SESS_SessionData& inSession, uint64_t inSize) {
  const bool isTooLarge = inSession.serverMaxObjSize != 0 && inSize > inSession.serverMaxObjSize;
  return isTooLarge ? TYKO_ERR_OBJECT_TOO_LARGE : TYKO_ERR_OK;
}

// Reads a property, or the value when `inProperty` is null. What the server would not take is not read.
TYKO_Error readNode(const SESS_SessionData& inSession, const char* inPath, const char* inProperty, SessData& outData) {
  const char* serverId = inSession.serverId.c_str();
  uint32_t length = 0;
  const auto read = [&](char* outBuffer, uint32_t inSize) {
    return inProperty != nullptr ? TMAN_getProperty(serverId, inPath, inProperty, outBuffer, inSize, &length)
                                 : TMAN_getValue(serverId, inPath, outBuffer, inSize, &length);
  };
  const TYKO_Error measured = read(nullptr, 0);
  if (measured != TYKO_ERR_BUFFER_OVERFLOW) return measured;
  TYKO_TRY(checkServerLimit(inSession, length));
  if (!outData.resize(length)) return TYKO_ERR_NO_MEMORY;
  TYKO_TRY(read(outData.chars(), outData.size()));
  outData.truncate(length);
  return TYKO_ERR_OK;
}

// The server's right to the node has been checked with its value, but a read handler may have deleted it since.
TYKO_Error getMetaItem(const char* inPath, std::string_view inProperty, OwnedText& outText) {
  TREE_Node* node = TREE_findNode(inPath);
  return node != nullptr ? TREE_getPropertyDup(node, inProperty, outText) : TYKO_ERR_NODE_MISSING;
}

// Reads a list such as "+ACL+Type" or "-Value".
uint8_t parsePropertyMask(std::string_view inList) {
  uint8_t mask = inList.starts_with('+') ? 0 : kAllProperties;
  ByteReader reader(inList);
  for (bool isAdded = false; (isAdded = reader.consume('+')) || reader.consume('-');) {
    const std::string_view name = reader.takeWhile([](char inChar) { return inChar != '+' && inChar != '-'; });
    for (const TndsProperty& property : kTndsProperties) {
      if (startsWithIgnoreCase(name, property.name)) mask = isAdded ? mask | property.bit : mask & ~property.bit;
    }
  }
  return mask;
}

bool isTNDSNodeAllowed(const TndsNode* inFirst) {
  const TndsNode* node = inFirst;
  while (node != nullptr && !node->getAllowed) node = nextTndsNode(node);
  return node != nullptr;
}

// The document, followed by a zero byte. The estimate counts no tags, so `inFirstSize` can be too small.
TYKO_Error encodeTnds(const TndsMgmtTree& inTree, uint64_t inFirstSize, SessData& outData) {
  for (uint64_t size = std::max<uint64_t>(inFirstSize, 1); size <= SessData::kMaxSize; size *= 2) {
    if (!outData.resize(size)) break;
    uint8_t* position = outData.data();
    uint32_t length = 0;
    const SmlResult result = KX_xltEncTNDS(position + size - 1, &inTree, &position, &length);
    if (result == SML_ERR_BUFFER_FULL) continue;
    // The encoder's own code could map to a status that blames the server. This one gives 500.
    if (result != SML_ERR_OK) return SML_ERR_NOT_FOUND;
    outData.truncate(length);
    return orNoMemory(outData.append('\0'));
  }
  return TYKO_ERR_NO_MEMORY;
}

TYKO_Error readTnds(const SESS_SessionData& inSession, const char* inPath, const char* inOption, Reading& outReading) {
  ByteReader option{std::string_view(inOption)};
  if (!option.consume(kTndsOption)) return TYKO_ERR_NOT_SUPPORTED;
  HUX_TRACE(SESSION, "GET command with TNDS = %s\n", inOption + 1);
  if (!TYKO_Config_getTndsEnabled()) {
    HUX_TRACE(SESSION, "TNDS Optional feature is disabled. Staus code is set to 406\n");
    return TYKO_ERR_NOT_SUPPORTED;
  }
  const OwnedTndsTree tree(make<TndsMgmtTree>().release());
  if (!tree) return TYKO_ERR_NO_MEMORY;
  uint32_t estimate = 0;
  TYKO_TRY(TMAN_TNDS_getValue(inSession.serverId.c_str(), inPath, &estimate, parsePropertyMask(option.restText()),
                              tree.get()));
  TYKO_TRY(checkServerLimit(inSession, estimate * kEstimateFactor));
  if (!isTNDSNodeAllowed(tree->firstNode)) return TYKO_ERR_ACL_DENIED;
  TYKO_TRY(encodeTnds(*tree, estimate * kEstimateFactor, outReading.data));
  outReading.isTnds = true;
  return orNoMemory(assignText(outReading.meta.format, "bin") && assignText(outReading.meta.type, kTndsWbxmlType));
}

TYKO_Error performGet(const SESS_SessionData& inSession, const char* inTarget, Reading& outReading) {
  if (isNullOrEmpty(inTarget)) return TYKO_ERR_NODE_MISSING;
  const char* option = parseURI(inTarget);
  if (option == nullptr) {
    TYKO_TRY(readNode(inSession, inTarget, nullptr, outReading.data));
    TYKO_TRY(getMetaItem(inTarget, TREE_PROPERTY_FORMAT, outReading.meta.format));
    return getMetaItem(inTarget, TREE_PROPERTY_TYPE, outReading.meta.type);
  }
  const OwnedText path = copyText(std::string_view(inTarget, option));
  if (!path) return TYKO_ERR_NO_MEMORY;
  if (std::string_view(option).starts_with(kListOption)) return readTnds(inSession, path.get(), option, outReading);
  return readNode(inSession, path.get(), option + kPropertyOption.size(), outReading.data);
}

// The value can go in base64, but no form of a Format or a Type that XML cannot carry would leave the message readable.
TYKO_Error checkMeta(const SessMeta& inMeta) {
  const auto carries = [](const OwnedText& inText) { return KX_xmlCanCarry(orEmpty(inText.get())); };
  const bool isCarried = TYKO_Config_getEncodeWBXMLMsg() || (carries(inMeta.format) && carries(inMeta.type));
  return isCarried ? TYKO_ERR_OK : SML_ERR_BAD_CONTENT;
}

TYKO_Error getItem(const SESS_SessionData& inSession, const SessCmd&, SessItem& ioItem) {
  Reading reading;
  TYKO_TRY(performGet(inSession, ioItem.targetURI.get(), reading));
  TYKO_TRY(checkMeta(reading.meta));
  HUX_TRACE(SESSION, "Format=%s\n", orNullWord(reading.meta.format.get()));
  HUX_TRACE(SESSION, "Type=%s\n", orNullWord(reading.meta.type.get()));
  // A leaf of Format "b64" holds its bytes, as one of "bin" does, and the server is told to decode what it gets. So
  // they go in base64 in both encodings, and the server decodes the same bytes from either.
  if (orEmpty(reading.meta.format.get()) == kFormatBase64) TYKO_TRY(encodeBase64(reading.data.bytes(), reading.data));
  ioItem.data = std::move(reading.data);
  if (std::string_view(orEmpty(reading.meta.format.get())).starts_with("null")) ioItem.data.reset();
  HUX_TRACE(SESSION, "Get on '%s' returned length =%zu\n", ioItem.targetURI.get(), ioItem.bytes().size());
  ioItem.meta = std::move(reading.meta);
  if (reading.isTnds) ioItem.flag |= kItemFromTnds;
  // The server's limit holds for what it gets, which base64 makes a third larger. A TNDS document's limit goes by the
  // tree's estimate, which has been judged before it was made.
  if (reading.isTnds) return TYKO_ERR_OK;
  const size_t length = ioItem.bytes().size();
  const TYKO_Error fits =
      checkServerLimit(inSession, SESS_isSentInBase64(ioItem, SESS_CMD_GET) ? base64Length(length) : length);
  if (fits != TYKO_ERR_OK) ioItem.data.reset();
  return fits;
}

}  // namespace

TYKO_Error SESS_handleGetCmd(SESS_SessionData& ioSession, OwnedCmd inCmd) {
  if (inCmd->items.empty()) return SESS_answerCmd(std::move(inCmd), kStatusNotFound, TYKO_ERR_NODE_MISSING);
  TYKO_Error result = TYKO_ERR_OK;
  for (SessItem& item : inCmd->items) {
    if (!item.targetURI || SESS_isInboxUri(item.targetURI.get())) {
      // These two end the command.
      result = item.targetURI ? TYKO_ERR_NOT_ALLOWED : TYKO_ERR_NODE_MISSING;
      SESS_mapErrorCodeToSyncML(result, item);
      setResultCodes(inCmd->items, kStatusNotExecuted);
      break;
    }
    result = SESS_runItem(ioSession, *inCmd, item, getItem);
  }
  return SESS_finishCmd(std::move(inCmd), result);
}
