#include "sess_queue.h"

#include "sess_context.h"
#include "tyko_utl_logger.h"

using namespace tyko;

namespace {

constexpr char kTypeNames[SESS_CMD_LAST + 1][sizeof "SEQUENCE_START"] = {
    "UNDEFINED",     "ADD",         "ALERT",   "ATOMIC_START", "ATOMIC_END",     "COPY",         "DELETE",
    "EXEC",          "GET",         "REPLACE", "RESULTS",      "SEQUENCE_START", "SEQUENCE_END", "STATUS",
    "START_MESSAGE", "END_MESSAGE", "PUT",     "SYNC_START",   "SYNC_END",       "MAP",          "LAST"};

// Tells the records of a dump apart.
uint32_t identityOf(const void* inRecord) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inRecord)); }

uint32_t identityOf(const std::optional<SessMeta>& inMeta) { return inMeta ? identityOf(&*inMeta) : 0; }

void dumpItem(const SessItem& inItem) {
  const SessMeta none;
  const SessMeta& meta = inItem.meta ? *inItem.meta : none;
  TYKO_LOG(SESSION_QUEUE, INFO,
           "\titem=0x%.8x:\nsourceURI=%s targetURI=%s meta=0x%.8x meta->format=%s meta->type=%s meta->size=%u "
           "data->len=%zu flag=0x%x resultCode=%u\n",
           identityOf(&inItem), orNullWord(inItem.sourceURI.get()), orNullWord(inItem.targetURI.get()),
           identityOf(inItem.meta), orEmpty(meta.format.get()), orEmpty(meta.type.get()), meta.size,
           inItem.bytes().size(), inItem.flag, inItem.resultCode);
}

void dumpCmd(const SessCmd& inCmd) {
  TYKO_LOG(SESSION_QUEUE, INFO, " cmdType=%-14s (%.2u) [cmdId=%.4s msgId=%.4u resultCode=%.4u meta=0x%.8x]\n",
           kTypeNames[std::min(inCmd.cmdType, SESS_CMD_LAST)], inCmd.cmdType, orEmpty(inCmd.cmdId.get()), inCmd.msgId,
           inCmd.resultCode, identityOf(inCmd.meta));
  if (!inCmd.items.empty()) TYKO_LOG(SESSION_QUEUE, INFO, "\tCommand items are:\n");
  for (const SessItem& item : inCmd.items) dumpItem(item);
}

}  // namespace

SessQueue::~SessQueue() { SESS_destroyQueue(*this); }

void SESS_queueAddTail(SessQueue& ioQueue, OwnedCmd inCmd) {
  TYKO_LOG(SESSION_QUEUE, VERBOSE, "SESS_queueAddTail(%s) called\n", ioQueue.name);
  SessCmd* cmd = inCmd.release();
  (ioQueue.tail != nullptr ? ioQueue.tail->next : ioQueue.head) = cmd;
  ioQueue.tail = cmd;
}

void SESS_queueAddHead(SessQueue& ioQueue, OwnedCmd inCmd) {
  TYKO_LOG(SESSION_QUEUE, VERBOSE, "SESS_queueAddHead(%s) called\n", ioQueue.name);
  inCmd->next = ioQueue.head;
  ioQueue.head = inCmd.release();
  if (ioQueue.tail == nullptr) ioQueue.tail = ioQueue.head;
}

OwnedCmd SESS_queueGetHead(SessQueue& ioQueue) {
  TYKO_LOG(SESSION_QUEUE, VERBOSE, "SESS_queueGetHead(%s) called\n", ioQueue.name);
  OwnedCmd cmd(ioQueue.head);
  if (cmd) ioQueue.head = std::exchange(cmd->next, nullptr);
  if (ioQueue.head == nullptr) ioQueue.tail = nullptr;
  return cmd;
}

SessCmd* SESS_queuePeekHead(const SessQueue& inQueue) {
  TYKO_LOG(SESSION_QUEUE, VERBOSE, "SESS_queuePeekHead(%s) called\n", inQueue.name);
  return inQueue.head;
}

void SESS_destroyQueue(SessQueue& ioQueue) {
  for (SessCmd* cmd = std::exchange(ioQueue.head, nullptr); cmd != nullptr;) {
    const OwnedCmd owner(cmd);
    cmd = owner->next;
  }
  ioQueue.tail = nullptr;
}

void SESS_dumpQueue(const SessQueue& inQueue) {
  TYKO_LOG(SESSION_QUEUE, INFO, "%s\n", inQueue.name);
  if (inQueue.head == nullptr) TYKO_LOG(SESSION_QUEUE, INFO, " (empty)\n");
  for (const SessCmd* cmd = inQueue.head; cmd != nullptr; cmd = cmd->next) dumpCmd(*cmd);
}

TYKO_Error SESS_initQueues() {
  TYKO_LOG(SESSION_QUEUE, VERBOSE, "SESS_initQueues() called\n");
  return TYKO_ERR_OK;
}

void SESS_destroyQueues() {
  TYKO_LOG(SESSION_QUEUE, VERBOSE, "SESS_destroyQueues() called\n");
  SessQueues& queues = SESS_Context_getQueues();
  for (SessQueue* queue : {&queues.command, &queues.status, &queues.result}) SESS_destroyQueue(*queue);
}

void SESS_dumpQueues() {
  const SessQueues& queues = SESS_Context_getQueues();
  for (const SessQueue* queue : {&queues.command, &queues.status, &queues.result}) SESS_dumpQueue(*queue);
}
