#include "tyko_mq_trigger.h"

#include "tyko_pl_memory.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_logger.h"

namespace {

constexpr uint8_t kBootstrap = sessionBit(TYKO_SESSION_TYPE_BOOTSTRAP);
constexpr uint8_t kDm = sessionBit(TYKO_SESSION_TYPE_DM);
constexpr uint8_t kDownload = sessionBit(TYKO_SESSION_TYPE_DOWNLOAD);
constexpr uint8_t kAnySession = kBootstrap | kDm | kDownload;

constexpr const char* kUnnamed = "<add new trigger to TYKO_DbgTriggerTypeAsString()>";

constexpr TYKO_MQ_TriggerKind kKinds[] = {
    {HUX_TRG_COMM_RECVD, kPriorityCommEvent, kDm | kDownload, "HUX_TRG_COMM_RECVD"},
    {HUX_TRG_COMM_OPENED, kPriorityCommEvent, kDm | kDownload, "HUX_TRG_COMM_OPENED"},
    {HUX_TRG_COMM_BROKEN, kPriorityCommBroken, kDm | kDownload, "HUX_TRG_COMM_BROKEN"},
    {HUX_TRG_CMD_SUSPEND, kPrioritySuspend, kAnySession, "HUX_TRG_CMD_SUSPEND"},
    {HUX_TRG_CMD_RESUME, kPrioritySuspend, kAnySession, "HUX_TRG_CMD_RESUME"},
    {HUX_TRG_CMD_CANCEL, kPriorityCancel, kAnySession, "HUX_TRG_CMD_CANCEL"},
    {HUX_TRG_MMI_NOTI_DATA_HANDLED, kPriorityAnswer, kDm, "HUX_TRG_MMI_NOTI_DATA_HANDLED"},
    {HUX_TRG_MMI_USER_SELECT, kPriorityAnswer, kDm, "HUX_TRG_MMI_USER_SELECT"},
    {HUX_TRG_MMI_PIN_ACCEPTED, kPriorityAnswer, kBootstrap, "HUX_TRG_MMI_PIN_ACCEPTED"},
    {HUX_TRG_MMI_DL_CONFIRM, kPriorityDownloadConfirm, kDownload, "HUX_TRG_MMI_DL_CONFIRM"},
    {HUX_TRG_RESERVED, kPriorityFirst, kAnySession, kUnnamed},
    {HUX_TRG_BOOTSTRAP, kPriorityRequest, 0, "HUX_TRG_BOOTSTRAP"},
    {HUX_TRG_INIT_DM_SERVER, kPriorityServerRequest, 0, "HUX_TRG_INIT_DM_SERVER"},
    {HUX_TRG_INIT_DM_CLIENT, kPriorityRequest, 0, "HUX_TRG_INIT_DM_CLIENT"},
    {HUX_TRG_INIT_DL, kPriorityRequest, 0, "HUX_TRG_INIT_DL"},
    {HUX_TRG_MULTIPLE_GENERIC_ALERTS, kPriorityRequest, 0, kUnnamed},
};

constexpr const char* TRG_Data::*kTexts[] = {&TRG_Data::mac, &TRG_Data::account, &TRG_Data::uri, &TRG_Data::alertType,
                                             &TRG_Data::correlator};

size_t storedSize(const char* inText) { return inText != nullptr ? size_t{TYKO_PL_strlen(inText)} + 1 : 0; }

// One block: the record, its texts, the message.
TRG_Data* copyIntoOneBlock(const TRG_Data& inTrigger) {
  const uint32_t messageLength = inTrigger.msg != nullptr ? inTrigger.msgLen : 0;
  uint64_t size = uint64_t{sizeof(TRG_Data)} + messageLength;
  for (const auto text : kTexts) size += storedSize(inTrigger.*text);
  void* block = size <= tyko::ByteBuffer::kMaxSize ? TYKO_PL_malloc(size) : nullptr;
  if (block == nullptr) return nullptr;

  auto* copy = new (block) TRG_Data(inTrigger);
  char* free = static_cast<char*>(block) + sizeof(TRG_Data);
  const auto place = [&](const void* inBytes, size_t inLength) {
    return inLength != 0 ? TYKO_PL_memcpy(std::exchange(free, free + inLength), inBytes, inLength) : nullptr;
  };
  for (const auto text : kTexts) copy->*text = static_cast<char*>(place(inTrigger.*text, storedSize(inTrigger.*text)));
  copy->msg = static_cast<uint8_t*>(place(inTrigger.msg, messageLength));
  copy->msgLen = messageLength;
  return copy;
}

}  // namespace

std::span<const TYKO_MQ_TriggerKind> TYKO_MQ_triggerKinds() { return kKinds; }

const TYKO_MQ_TriggerKind* TYKO_MQ_findTriggerKind(HUX_TRG_Type inType) {
  for (const TYKO_MQ_TriggerKind& kind : kKinds) {
    if (kind.type == inType) return &kind;
  }
  return nullptr;
}

const char* TYKO_DbgTriggerTypeAsString(HUX_TRG_Type inType) {
  const TYKO_MQ_TriggerKind* kind = TYKO_MQ_findTriggerKind(inType);
  return kind != nullptr ? kind->name : kUnnamed;
}

TRG_Data* TYKO_MQ_cloneTrgData(const TRG_Data& inTrigger) {
  TYKO_LOG(CORE, VERBOSE, "+cloneTrgData\n");
  TRG_Data* copy = copyIntoOneBlock(inTrigger);
  TYKO_LOG(CORE, VERBOSE, "-cloneTrgData\n");
  return copy;
}

void TYKO_MQ_destroyTrgData(TRG_Data* inCopy) {
  TYKO_LOG(CORE, VERBOSE, "+destroyTrgData (%p)\n", static_cast<void*>(inCopy));
  TYKO_PL_free(inCopy);
  TYKO_LOG(CORE, VERBOSE, "-destroyTrgData\n");
}
