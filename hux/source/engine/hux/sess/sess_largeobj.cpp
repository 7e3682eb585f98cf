#include "sess_largeobj.h"

#include "hux_base64.h"
#include "sess_context.h"
#include "sess_helpers.h"
#include "sess_inbox.h"
#include "sess_layout.h"
#include "sess_utils.h"
#include "tman.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_pl_memory.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// A base64 group.
constexpr uint32_t kGroupChars = 4;
constexpr uint32_t kGroupBytes = 3;
constexpr char kPadding = '=';

TYKO_Error answerChunk(SessItem& ioItem, uint32_t inStatus) {
  ioItem.resultCode = inStatus;
  return TYKO_ERR_STATUS_ALREADY_SET;
}

// ---- Storing a chunk. The functions that return a status give kStatusOk when it was taken. ----

bool hasRoomFor(const SESS_LargeObject& inObject, uint32_t inLength) {
  if (inLength <= inObject.expected - inObject.received) return true;
  HUX_TRACE(SESSION, "LARGE OBJECT: Data overflow (%u+%u>%u)\n", inObject.received, inLength, inObject.expected);
  return false;
}

TYKO_Error storeBytes(SESS_LargeObject& ioObject, const SessData& inBytes) {
  const TYKO_Error result = ioObject.buffer
                                ? orNoMemory(ioObject.buffer->append(inBytes.view()))
                                : TMAN_loStoreData(ioObject.path.get(), ioObject.received, inBytes.c_str(),
                                                   inBytes.size(), ioObject.expected, ioObject.meta.format.get(),
                                                   ioObject.meta.type.get(), ioObject.cmdType == SESS_CMD_REPLACE);
  if (result != TYKO_ERR_OK) HUX_TRACE(SESSION, "LARGE OBJECT: Store data failed (0x%x)\n", result);
  ioObject.received += inBytes.size();
  return result;
}

TYKO_Error decodeLargeObjectData(SESS_LargeObject& ioObject, SessData& ioGroups) {
  uint32_t length = 0;
  const TYKO_Error result = HUX_b64Decode(ioGroups.c_str(), ioGroups.size(), ioGroups.data(), &length,
                                          std::min(ioGroups.size(), ioObject.expected - ioObject.received));
  if (result != TYKO_ERR_OK) {
    HUX_TRACE(SESSION, "LARGE OBJECT: Pending B64 decode failed\n");
    return result;
  }
  ioGroups.truncate(length);
  return storeBytes(ioObject, ioGroups);
}

// Leaves the whole groups in the text, and keeps the characters after them for the next chunk.
void carryOver(SESS_LargeObject& ioObject, SessData& ioText) {
  ioObject.carriedCount = ioText.size() % kGroupChars;
  const uint32_t wholeGroups = ioText.size() - ioObject.carriedCount;
  TYKO_PL_memcpy(ioObject.carried.data(), ioText.c_str() + wholeGroups, ioObject.carriedCount);
  ioText.truncate(wholeGroups);
}

uint32_t storeBase64(SESS_LargeObject& ioObject, std::string_view inChunk, bool inIsLast) {
  const bool hadCarry = ioObject.carriedCount != 0;
  SessData text;
  if (!text.appendAll({{ioObject.carried.data(), ioObject.carriedCount}, inChunk})) return kStatusCommandFailed;
  if (!hasRoomFor(ioObject, text.size() / kGroupChars * kGroupBytes)) return kStatusSizeMismatch;
  if (hadCarry && text.size() > kGroupChars && text.view()[kGroupChars - 1] == kPadding) {
    HUX_TRACE(SESSION, "LARGE OBJECT: Pending B64 decode and store failed\n");
    return kStatusCommandFailed;
  }

  carryOver(ioObject, text);
  if (text.empty() && hadCarry) return kStatusOk;
  if (inIsLast && ioObject.carriedCount != 0) {
    HUX_TRACE(SESSION, "LARGE OBJECT: B64 data pending after last chunk (%d)\n", ioObject.carriedCount);
    return kStatusCommandFailed;
  }
  if (text.empty()) return kStatusOk;

  // The announced Size counts characters, so only the padding tells how many bytes there are.
  if (inIsLast && text.view().ends_with(kPadding)) ioObject.expected -= text.view().ends_with("==") ? 2 : 1;
  if (decodeLargeObjectData(ioObject, text) != TYKO_ERR_OK) return kStatusCommandFailed;
  if (!inIsLast && ioObject.received % kGroupBytes != 0) {
    HUX_TRACE(SESSION, "LARGE OBJECT: B64 decoded data not multiple of 3 (%u)\n", ioObject.received);
    return kStatusCommandFailed;
  }
  return kStatusOk;
}

uint32_t SESS_storeLargeObjectData(SESS_LargeObject& ioObject, const SessItem& inItem) {
  if (inItem.bytes().empty()) return kStatusOk;
  if (ioObject.isBase64) return storeBase64(ioObject, inItem.data->view(), !inItem.has(kItemMoreData));
  if (!hasRoomFor(ioObject, inItem.data->size())) return kStatusSizeMismatch;
  return storeBytes(ioObject, *inItem.data) == TYKO_ERR_OK ? kStatusOk : kStatusCommandFailed;
}

// ---- The first chunk and the last ----

// Sets the sizes from the first chunk's meta. Returns kStatusOk, or the status that refuses the object.
uint32_t acceptSize(SESS_LargeObject& ioObject, SessItem& ioItem) {
  const uint32_t size = ioItem.meta ? ioItem.meta->size : 0;
  if (size == 0) {
    HUX_TRACE(SESSION, "LARGE OBJECT: Size not specified\n");
    return kStatusSizeMismatch;
  }
  ioObject.isBase64 = hasFormat(ioItem, kFormatBase64);
  if (ioObject.isBase64 && size % kGroupChars != 0) {
    HUX_TRACE(SESSION, "LARGE OBJECT: B64 encoded data not multiple of 4\n");
    return kStatusSizeMismatch;
  }
  if (ioObject.isBase64) setDecodedFormat(*ioItem.meta);
  ioObject.expected = ioObject.isBase64 ? size / kGroupChars * kGroupBytes : size;
  const int32_t limit = TYKO_Config_getMaxObjSize();
  if (int64_t{ioObject.expected} > limit) {
    HUX_TRACE(SESSION, "LARGE OBJECT: Size too big (%u>%d)\n", ioObject.expected, limit);
    return kStatusTooLarge;
  }
  return kStatusOk;
}

// TYKO_ERR_NO_DIRECT_STORAGE when the object must be collected in memory.
TYKO_Error startDirectStorage(const char* inServerId, const SessCmd& inCmd, const SessItem& inItem,
                              SESS_LargeObject& ioObject) {
  const char* target = inItem.targetURI.get();
  // A server id is judged whole, when the object is complete.
  if (isNullOrEmpty(target) || parseURI(target) != nullptr || SESS_isServerIdPath(target)) {
    return TYKO_ERR_NO_DIRECT_STORAGE;
  }
  const SessMetaView meta = SESS_combineMeta(inCmd.meta, inItem.meta);
  if (inCmd.cmdType == SESS_CMD_REPLACE) {
    return TMAN_loReplaceStart(inServerId, target, meta.type, meta.format, ioObject.expected);
  }
  if (inCmd.cmdType != SESS_CMD_ADD || orEmpty(meta.format) == kFormatNode || SESS_isInboxUri(target)) {
    return TYKO_ERR_NO_DIRECT_STORAGE;
  }
  TYKO_TRY(TREE_firstMissingPath(target, ioObject.madeTop));
  const TYKO_Error result = TMAN_loAddStart(inServerId, target, meta.type, meta.format, inItem.meta->size);
  if (result != TYKO_ERR_OK) ioObject.madeTop.reset();
  return result;
}

TYKO_Error startObject(SESS_SessionData& ioSession, const SessCmd& inCmd, SessItem& ioItem) {
  HUX_TRACE(SESSION, "LARGE OBJECT: Start of new large object\n");
  SESS_LargeObject object;
  const uint32_t status = acceptSize(object, ioItem);
  if (status != kStatusOk) return answerChunk(ioItem, status);
  if (!ioItem.targetURI) return TYKO_ERR_NODE_MISSING;
  if (!assignText(object.path, ioItem.targetURI.get())) return TYKO_ERR_NO_MEMORY;

  const TYKO_Error result = startDirectStorage(ioSession.serverId.c_str(), inCmd, ioItem, object);
  if (result == TYKO_ERR_NO_DIRECT_STORAGE) {
    HUX_TRACE(SESSION, "LARGE OBJECT: Buffering data\n");
    if (!object.buffer.emplace().reserve(object.expected)) return TYKO_ERR_NO_MEMORY;
  } else if (result != TYKO_ERR_OK) {
    HUX_TRACE(SESSION, "LARGE OBJECT: Set up direct storage failed\n");
    return result;
  }
  object.cmdType = inCmd.cmdType;
  object.meta = std::move(*ioItem.meta);
  ioItem.meta.reset();
  ioSession.incoming = std::move(object);
  return TYKO_ERR_OK;
}

TYKO_Error completeObject(SESS_SessionData& ioSession, SessItem& ioItem) {
  const SESS_LargeObject& pending = ioSession.incoming;
  if (pending.received != pending.expected || pending.carriedCount != 0) {
    HUX_TRACE(SESSION, "LARGE OBJECT: Data underflow (%u<%u)\n", pending.received, pending.expected);
    cancelLargeObject(ioSession);
    return answerChunk(ioItem, kStatusSizeMismatch);
  }
  SESS_LargeObject object = std::exchange(ioSession.incoming, {});
  object.meta.size = object.received;
  ioItem.meta = std::move(object.meta);
  ioItem.targetURI = std::move(object.path);
  ioItem.data = std::move(object.buffer);
  HUX_TRACE(SESSION, "LARGE OBJECT: Buffer %s\n", ioItem.data ? "isn't NULL!" : "NULL");
  HUX_TRACE(SESSION, "LARGE OBJECT: Object complete\n");
  return ioItem.data ? TYKO_ERR_OK : answerChunk(ioItem, kStatusOk);
}

// An Add that does not complete leaves none of the nodes that it made, unless the application has put others below
// them meanwhile.
void abortAdd(const SESS_LargeObject& inObject) {
  const TREE_NodeWatch top(inObject.madeTop ? TREE_findNode(inObject.madeTop.get()) : nullptr);
  TREE_NodeWatch node(TREE_findParentNode(inObject.path.get(), true));
  TMAN_loAddAbort(inObject.path.get());
  while (TREE_Node* current = node.get()) {
    if (top.get() == nullptr || current->parent == nullptr || TREE_isLeaf(current) || current->firstChild != nullptr) {
      return;
    }
    const bool isTop = current == top.get();
    const TREE_NodeWatch parent(current->parent);
    TREE_deleteNode(current);
    node.reset(isTop ? nullptr : parent.get());
  }
}

// Returns the path that the object had.
OwnedText dropObject(SESS_SessionData& ioSession) {
  HUX_TRACE(SESSION, "LARGE OBJECT: Cancel reading large object\n");
  SESS_LargeObject object = std::exchange(ioSession.incoming, {});
  if (object.isPending() && !object.buffer) {
    if (object.cmdType == SESS_CMD_REPLACE) {
      TMAN_loReplaceAbort(object.path.get());
    } else {
      abortAdd(object);
    }
  }
  return std::move(object.path);
}

}  // namespace

TYKO_Error SESS_handleLargeObject(SESS_SessionData& ioSession, const SessCmd& inCmd, SessItem& ioItem) {
  HUX_TRACE(SESSION, "SESS_handleLargeObject >>\n");
  SESS_LargeObject& object = ioSession.incoming;
  if (object.isPending() && &ioItem != inCmd.items.begin()) {
    HUX_TRACE(SESSION, "LARGE OBJECT: Item following chunk item\n");
    TYKO_TRY(SESS_Context_getVTable().alertNoEndOfData(ioSession));
    // A replaced slot may have left the object.
    if (object.isPending()) cancelLargeObject(ioSession);
  }
  const bool isFirst = !object.isPending();
  if (isFirst) {
    // Nothing marks a last chunk. After a refusal the server must stop, so what it sends next is a whole value.
    if (!ioItem.has(kItemMoreData)) return TYKO_ERR_OK;
    TYKO_TRY(startObject(ioSession, inCmd, ioItem));
  }
  const uint32_t status = SESS_storeLargeObjectData(object, ioItem);
  if (status != kStatusOk) {
    cancelLargeObject(ioSession);
    return answerChunk(ioItem, status);
  }
  if (!ioItem.has(kItemMoreData)) return completeObject(ioSession, ioItem);
  HUX_TRACE(SESSION, "LARGE OBJECT: %s stored: %u received out of %u\n", isFirst ? "First chunk" : "Chunk",
            object.received, object.expected);
  return answerChunk(ioItem, kStatusChunkAccepted);
}

TYKO_Error SESS_alertNoEndOfData(SESS_SessionData& ioSession) {
  HUX_TRACE(SESSION, "LARGE OBJECT: Create alert 1225 - no end of data\n");
  OwnedText path = dropObject(ioSession);
  OwnedCmd alert = SESS_makeCmd(SESS_CMD_ALERT, ioSession.incomingMsgId);
  if (!alert) return TYKO_ERR_NO_MEMORY;
  alert->alertCode = kAlertNoEndOfData;
  alert->alertText = std::move(path);
  SESS_queueAddHead(SESS_Context_getQueues().result, std::move(alert));
  return TYKO_ERR_OK;
}

void cancelLargeObject(SESS_SessionData& ioSession) { dropObject(ioSession); }
