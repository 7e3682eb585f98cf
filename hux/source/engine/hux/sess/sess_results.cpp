#include "sess_results.h"

#include <algorithm>

#include "sess_context.h"
#include "sess_message.h"
#include "sess_size.h"
#include "sess_utils.h"
#include "sml.h"
#include "tyko/config.h"
#include "tyko_client_pl_huxdebug.h"
#include "tyko_utl_error.h"

using namespace tyko;

namespace {

// Whether the next message will have more room than this one. At the least it holds two Statuses: for the server's
// header, and for the Alert that asked for it.
bool isCrowded(const SESS_SessionData& inSession) { return inSession.commandCount > 2; }

// For what does not fit this message: it waits for the next one, unless that would be no better.
TYKO_Error lackOfRoom(const SESS_SessionData& inSession) {
  return isCrowded(inSession) ? SML_ERR_BUFFER_FULL : TYKO_ERR_UNSPECIFIED;
}

// Whether a Results that does not fit is better sent whole in the next message than in chunks.
bool shouldWait(const SESS_SessionData& inSession, uint32_t inSize) {
  constexpr uint64_t kMargin = 100;
  return isCrowded(inSession) && inSize + kMargin <= inSession.freeAfterHeaderStatus;
}

// The longest beginning of `inRest` with which the Results stays within the budget. Escaping makes the size grow
// unevenly, hence the search.
size_t fitChunk(const SmlResults& inResults, SESS_OutItem& ioOut, std::string_view inRest, uint32_t inBudget) {
  size_t fits = 0;
  size_t limit = std::min<size_t>(inRest.size(), inBudget);
  while (fits < limit) {
    const size_t middle = limit - (limit - fits) / 2;
    ioOut.item.Data = ioOut.data.dataToPcdata(inRest.substr(0, middle));
    if (SESS_calcSizeOfResults(inResults) <= inBudget) {
      fits = middle;
    } else {
      limit = middle - 1;
    }
  }
  return fits;
}

// Moves a cut out of a base64 group or a UTF-8 character. Half a character would make an XML message malformed, and
// the toolkit refuses to write it: when not even the first character fits, nothing does. WBXML carries any bytes.
size_t alignCut(const SessItem& inItem, std::string_view inRest, size_t inCut) {
  constexpr size_t kLongestUnit = 4;
  const bool isShort = inCut < kLongestUnit;
  if (inCut == inRest.size() || (isShort && (hasFormat(inItem, kFormatBase64) || TYKO_Config_getEncodeWBXMLMsg()))) {
    return inCut;
  }
  if (hasFormat(inItem, kFormatBase64)) return inCut - inCut % kLongestUnit;
  const size_t lowest = isShort ? 0 : inCut - (kLongestUnit - 1);
  for (size_t cut = inCut;; --cut) {
    const bool continuesCharacter = (static_cast<uint8_t>(inRest[cut]) & 0xC0) == 0x80;
    if (!continuesCharacter) return cut;
    if (cut == lowest) return inCut;
  }
}

void traceSize(uint32_t inSize, uint32_t inBudget) {
  HUX_TRACE(SESSION, "addResultsCmd() cmdlen=%u, free=%u\n", inSize, inBudget);
}

// Sends the next chunk of the item's value. The first announces the whole size.
TYKO_Error addChunk(SESS_SessionData& ioSession, const SmlResults& inResults, SESS_OutItem& ioOut,
                    const SessItem& inItem) {
  const std::string_view value = asText(inItem.bytes());
  const uint32_t sent = ioSession.outgoingSent;
  if (sent == 0) {
    HUX_TRACE(SESSION, "addResultsCmd() Start of large object\n");
    const SessMeta none;
    const SessMeta& meta = inItem.meta ? *inItem.meta : none;
    ioOut.item.Meta = ioOut.meta.metaToPcdata(meta.format.get(), meta.type.get(), meta.mark.get(),
                                              static_cast<uint32_t>(value.size()));
  }

  const std::string_view rest = value.substr(std::min<size_t>(sent, value.size()));
  const uint32_t budget = getAvailableBuffer(ioSession);
  const size_t length = alignCut(inItem, rest, fitChunk(inResults, ioOut, rest, budget));
  if (length == 0) {
    HUX_TRACE(SESSION, "addResultsCmd() Large object buffer overflow\n");
    return lackOfRoom(ioSession);
  }

  const bool isLast = length == rest.size();
  const uint32_t sentAfter = isLast ? 0 : sent + static_cast<uint32_t>(length);
  ioOut.item.Data = ioOut.data.dataToPcdata(rest.substr(0, length));
  ioOut.item.flags = isLast ? 0 : SML_FLAG_MOREDATA;
  HUX_TRACE(SESSION, "addResultsCmd() Large object chunk: sent before %u, sent after %u\n", sent, sentAfter);
  traceSize(SESS_calcSizeOfResults(inResults), budget);
  TYKO_TRY(KX_smlResultsCmd(ioSession.instanceId, &inResults));
  ioSession.outgoingSent = sentAfter;
  return TYKO_ERR_OK;
}

TYKO_Error addResultCmd(SESS_SessionData& ioSession, const SmlResults& inResults, SESS_OutItem& ioOut,
                        const SessItem& inItem) {
  if (ioSession.outgoingSent == 0) {
    const uint32_t size = SESS_calcSizeOfResults(inResults);
    const uint32_t budget = getAvailableBuffer(ioSession);
    traceSize(size, budget);
    if (size <= budget) return KX_smlResultsCmd(ioSession.instanceId, &inResults);
    if (shouldWait(ioSession, size)) {
      HUX_TRACE(SESSION, "addResultsCmd() Buffer overflow\n");
      return SML_ERR_BUFFER_FULL;
    }
  }
  return addChunk(ioSession, inResults, ioOut, inItem);
}

TYKO_Error generateResultCommand(SESS_SessionData& ioSession, const SessCmd& inGet, SessItem& ioItem) {
  SESS_OutResults command;
  TYKO_TRY(SESS_Context_getVTable().prepareResult(ioSession, inGet, command));

  SESS_OutItem out;
  TYKO_TRY(convertSessItemToSml(ioItem, out, SESS_CMD_GET));
  out.item.Source = std::exchange(out.item.Target, nullptr);
  command.results.items = out.list();

  TYKO_TRY(addResultCmd(ioSession, command.results, out, ioItem));
  ++ioSession.commandCount;
  // A chunk that has more behind it is the last thing in its message.
  if (ioSession.outgoingSent != 0) return SML_ERR_BUFFER_FULL;
  ioItem.flag |= kItemResultsSent;
  return TYKO_ERR_OK;
}

TYKO_Error generateResults(SESS_SessionData& ioSession, SessCmd& ioGet) {
  for (SessItem& item : ioGet.items) {
    if (item.resultCode != kStatusOk || item.has(kItemResultsSent)) continue;
    HUX_TRACE(SESSION, "Item src = '%s'\n", orNullWord(item.targetURI.get()));
    TYKO_TRY(generateResultCommand(ioSession, ioGet, item));
  }
  return TYKO_ERR_OK;
}

bool hasRoomForAlert(const SESS_SessionData& inSession, uint32_t inCode, const char* inTarget) {
  return SESS_calcSizeOfAlert(inSession.nextCmdId, inCode, inTarget) <= getAvailableBuffer(inSession);
}

}  // namespace

TYKO_Error SESS_processResultQ(SESS_SessionData& ioSession) {
  HUX_TRACE(SESSION, "SESS_processResultQ()\n");
  if (ioSession.incoming.isPending()) {
    if (!hasRoomForAlert(ioSession, kAlertNextMessage, nullptr)) return SML_ERR_BUFFER_FULL;
    HUX_TRACE(SESSION, "LARGE OBJECT: Sending alert 1222 - next message\n");
    return SESS_Context_getVTable().prepareAlertCmd(ioSession, kAlertNextMessage, nullptr);
  }

  SessQueue& queue = SESS_Context_getQueues().result;
  while (SessCmd* head = SESS_queuePeekHead(queue)) {
    if (head->cmdType == SESS_CMD_ALERT) {
      if (!hasRoomForAlert(ioSession, head->alertCode, head->alertText.get())) return lackOfRoom(ioSession);
      TYKO_TRY(SESS_prepareAlert(ioSession, head->alertCode, head->alertText.get()));
    } else if (head->cmdType == SESS_CMD_GET) {
      TYKO_TRY(generateResults(ioSession, *head));
    }
    SESS_queueGetHead(queue);
  }
  return TYKO_ERR_OK;
}

TYKO_Error SESS_prepareResult(SESS_SessionData& ioSession, const SessCmd& inGet, SESS_OutResults& outResults) {
  SmlResults& results = outResults.results;
  results.kind = SML_PE_RESULTS;
  results.CmdID = outResults.cmdId.iu32ToPcdata(ioSession.nextCmdId++);
  results.MsgRef = outResults.msgRef.iu32ToPcdata(inGet.msgId);
  results.CmdRef = outResults.cmdRef.strToPcdata(orEmpty(inGet.cmdId.get()));
  return TYKO_ERR_OK;
}
