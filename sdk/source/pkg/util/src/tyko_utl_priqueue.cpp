/*
 * Keeps the items in a doubly linked ring, sorted by priority at insertion, so that the next to
 * leave is right after the sentinel. Enqueue looks for the place from the back; dequeue and peek
 * share one test of the front item against the threshold. The sentinel is part of the queue object
 * and stands for both ends, which spares insertion and removal any special case for an empty ring.
 * The count covers the items without the sentinel and changes together with the links.
 */
#include "tyko_utl_priqueue.h"

#include "tyko_utl_logger.h"
#include "tyko_utl_owned.h"

// A ring: from the sentinel, the `after` links visit the items in the order they leave.
struct TYKO_UTL_PriQueue {
  struct Node {
    uint32_t priority;
    Node* before;
    Node* after;
    void* data;
  };

  // Points at itself while the queue is empty. The neighbours hold its address, so a queue must
  // never be copied or moved to another place.
  Node sentinel{0, &sentinel, &sentinel, nullptr};
  uint32_t count = 0;
};

namespace {

using Node = TYKO_UTL_PriQueue::Node;

// Gives "%p" the void pointer it requires, whatever the object's type.
const void* address(const void* inPointer) { return inPointer; }

// The node must be an item, not the sentinel. Its data is not freed, so a caller that needs the
// pointer reads it first.
void removeNode(TYKO_UTL_PriQueue& ioQueue, Node* inNode) {
  inNode->before->after = inNode->after;
  inNode->after->before = inNode->before;
  --ioQueue.count;
  tyko::destroy(inNode);
}

Node* nextToLeave(const TYKO_UTL_PriQueue& inQueue, uint32_t inThreshold) {
  // Without this test an empty ring would offer the sentinel as an item, since its priority 0
  // passes every threshold.
  if (inQueue.count == 0) {
    TYKO_LOG(UTIL, DEBUG, "PriQueue is Empty :-) (%p)\n", address(&inQueue));
    return nullptr;
  }
  // The front item has the smallest priority, so if it is over the threshold, all are. With 10 and
  // 20 queued, a threshold of 15 gives the 10 and a threshold of 5 gives nothing.
  if (inQueue.sentinel.after->priority > inThreshold) {
    TYKO_LOG(UTIL, DEBUG, "PriQueue: no items with priority >= threshold(%u) (%p)\n", inThreshold, address(&inQueue));
    return nullptr;
  }
  return inQueue.sentinel.after;
}

TYKO_Error insert(TYKO_UTL_PriQueue* ioQueue, void* inData, uint32_t inPriority) {
  if (ioQueue == nullptr) return TYKO_ERR_INVALID_CALL;
  // Stops at the last item whose priority is not larger, which keeps equals in order of arrival.
  // With 10, 20, 20 queued, a new 10 passes both 20s and lands behind the old 10; a new 20 stays
  // at the back.
  Node* before = ioQueue->sentinel.before;
  while (inPriority < before->priority) before = before->before;  // the sentinel's priority 0 ends the walk
  // The node gets its own links first and the neighbours are changed only after the null check, so
  // a failed allocation leaves the ring whole.
  Node* node = tyko::make<Node>(inPriority, before, before->after, inData).release();
  if (node == nullptr) return TYKO_ERR_NO_MEMORY;
  node->before->after = node;
  node->after->before = node;
  ++ioQueue->count;
  TYKO_LOG(UTIL, VERBOSE, "PriQueue_enqueue: enqueued (pItem = %p, pItem->priority=%u, count=%u) (%p)\n", address(node),
           inPriority, ioQueue->count, address(ioQueue));
  return TYKO_ERR_OK;
}

}  // namespace

TYKO_UTL_PriQueue* TYKO_UTL_PriQueue_create() {
  TYKO_LOG(UTIL, VERBOSE, "+TYKO_UTL_PriQueue_create\n");
  TYKO_UTL_PriQueue* queue = tyko::make<TYKO_UTL_PriQueue>().release();
  TYKO_LOG(UTIL, VERBOSE, "-TYKO_UTL_PriQueue_create (%p)\n", address(queue));
  return queue;
}

TYKO_Error TYKO_UTL_PriQueue_destroy(TYKO_UTL_PriQueue** ioQueue) {
  if (ioQueue == nullptr || *ioQueue == nullptr) return TYKO_ERR_INVALID_CALL;
  // Frees the queue object when the function returns, after the loop below has emptied the ring.
  // The nodes are separate blocks that this owner does not reach.
  const tyko::Owned<TYKO_UTL_PriQueue> queue(std::exchange(*ioQueue, nullptr));
  TYKO_LOG(UTIL, VERBOSE, "+PriQueue_Destroy (%p)\n", address(queue.get()));
  if (queue->count > 0) {
    TYKO_LOG(UTIL, WARNING, "Destroy: Queue is not empty     \t\t\t\t\t(count=%u )- potential memory leak\n",
             queue->count);
  }
  while (queue->count > 0) removeNode(*queue, queue->sentinel.after);
  TYKO_LOG(UTIL, VERBOSE, "-PriQueue_Destroy\n");
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_UTL_PriQueue_enqueue(TYKO_UTL_PriQueue* ioQueue, void* inData, uint32_t inPriority) {
  TYKO_LOG(UTIL, VERBOSE, "+PriQueue_enqueue(inData=%p, inPriority=%u queue=%p)\n", inData, inPriority,
           address(ioQueue));
  const TYKO_Error result = insert(ioQueue, inData, inPriority);
  TYKO_LOG(UTIL, VERBOSE, "-PriQueue_enqueue (result= 0x%x)\n", result);
  return result;
}

TYKO_Error TYKO_UTL_PriQueue_dequeue(TYKO_UTL_PriQueue* ioQueue, uint32_t inThreshold, void** outData) {
  if (ioQueue == nullptr || outData == nullptr) return TYKO_ERR_INVALID_CALL;
  TYKO_LOG(UTIL, VERBOSE, "+PriQueue_dequeue(inThreshold=%u, count=%u queue=%p)\n", inThreshold, ioQueue->count,
           address(ioQueue));
  if (Node* node = nextToLeave(*ioQueue, inThreshold)) {
    *outData = node->data;
    removeNode(*ioQueue, node);
  }
  // Reads the caller's variable even if nothing was taken, so it must be initialised before the
  // call. The result is TYKO_ERR_OK in both cases.
  TYKO_LOG(UTIL, VERBOSE, "-PriQueue_dequeue (outData=%p, count=%u, queue=%p)\n", *outData, ioQueue->count,
           address(ioQueue));
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_UTL_PriQueue_peek(const TYKO_UTL_PriQueue* inQueue, uint32_t inThreshold, void** outData) {
  if (inQueue == nullptr || outData == nullptr) return TYKO_ERR_INVALID_CALL;
  TYKO_LOG(UTIL, VERBOSE, "+PriQueue_peek (inThreshold=%u) (queue=%p)\n", inThreshold, address(inQueue));
  const Node* node = nextToLeave(*inQueue, inThreshold);
  *outData = node != nullptr ? node->data : nullptr;
  TYKO_LOG(UTIL, VERBOSE, "-TYKO_UTL_PriQueue_peek (outData=%p, queue=%p)\n", *outData, address(inQueue));
  return TYKO_ERR_OK;
}

TYKO_Error TYKO_UTL_PriQueue_condRemove(TYKO_UTL_PriQueue* ioQueue, uint32_t inPriority,
                                        TYKO_UTL_PriQueueCondFunc inPredicate, void* inContext) {
  if (ioQueue == nullptr || inPredicate == nullptr) return TYKO_ERR_INVALID_CALL;
  TYKO_LOG(UTIL, VERBOSE, "+PriQueue_condRemove (inPriority=%u, count=%u, queue=%p)\n", inPriority, ioQueue->count,
           address(ioQueue));
  if (ioQueue->count == 0) TYKO_LOG(UTIL, DEBUG, "PriQueue_condRemove: Queue is Empty :-)\n");
  // Visits the whole ring, and the predicate sees only items of the given priority. It must not
  // remove items from this queue itself, because the link onward is read from the current node
  // after it returns.
  for (Node* node = ioQueue->sentinel.after; node != &ioQueue->sentinel;) {
    const bool remove = node->priority == inPriority && inPredicate(node->data, inContext);
    // Steps on before the removal, which frees the visited node.
    Node* visited = std::exchange(node, node->after);
    if (remove) removeNode(*ioQueue, visited);
  }
  TYKO_LOG(UTIL, VERBOSE, "-PriQueue_condRemove (count=%u, , queue=%p)\n", ioQueue->count, address(ioQueue));
  return TYKO_ERR_OK;
}

uint32_t TYKO_UTL_PriQueue_count(const TYKO_UTL_PriQueue* inQueue) { return inQueue->count; }

void* TYKO_UTL_PriQueue_item(const TYKO_UTL_PriQueue* inQueue, uint32_t inIndex) {
  // Keeps the walk below from coming round to the sentinel. Each call starts again at the front,
  // so a high index costs more steps.
  if (inIndex >= inQueue->count) return nullptr;
  const Node* node = inQueue->sentinel.after;
  while (inIndex-- > 0) node = node->after;
  return node->data;
}

TYKO_Error TYKO_UTL_PriQueue_isQueueEmpty(const TYKO_UTL_PriQueue* inQueue, bool* outEmpty) {
  if (inQueue == nullptr || outEmpty == nullptr) return TYKO_ERR_INVALID_CALL;
  *outEmpty = inQueue->count == 0;
  return TYKO_ERR_OK;
}

void TYKO_UTL_PriQueue_dbgDump(const TYKO_UTL_PriQueue* inQueue, TYKO_UTL_PriQueueDescribeFunc inDescribe) {
  TYKO_LOG(UTIL, INFO, "{ { { { (queue=%p)\n", address(inQueue));
  if (inQueue->count == 0) TYKO_LOG(UTIL, INFO, " -- Queue is Empty :-) --\n");
  int number = 0;
  for (const Node* node = inQueue->sentinel.after; node != &inQueue->sentinel; node = node->after, ++number) {
    char* text = nullptr;
    // Runs whatever the log threshold is. The text must come from the engine's heap, as
    // TYKO_PL_free takes it back after the record.
    inDescribe(node->data, &text);
    TYKO_LOG(UTIL, INFO, "  [%d : P=(%03u)]\t[ %s ] \n", number, node->priority, text != nullptr ? text : "NULL");
    TYKO_PL_free(text);
  }
  TYKO_LOG(UTIL, INFO, "} } } }\n");
}
