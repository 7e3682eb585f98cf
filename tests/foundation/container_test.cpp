/*
 * Exercises the priority queue, the growing array, the map, the context slots, and the byte
 * buffer, reader and writer. The queue tests share four one-character items, which queueOfFour
 * enqueues and drain reads back as a string, so that an order of removal can be compared as text.
 * Containers hold addresses, and the tests compare these to tell equal content from the same item.
 * Injected allocation failures show that a failed call leaves content as it was and wakes nobody.
 */
#include <gmock/gmock.h>

#include <thread>

#include "foundation_fixture.h"
#include "test_platform.h"
#include "tyko_utl_buffer.h"
#include "tyko_utl_context.h"
#include "tyko_utl_cursor.h"
#include "tyko_utl_dynarray.h"
#include "tyko_utl_map.h"
#include "tyko_utl_msgqueue.h"

namespace tyko::test {
namespace {

using ::testing::HasSubstr;

using ContainerTest = FoundationTest;
using OwnedQueue = OwnedBy<TYKO_UTL_MsgQueue, TYKO_UTL_MsgQueue_destroy>;

// Static, so that the items outlive any queue, array or map that holds their addresses.
char gA = 'A', gB = 'B', gC = 'C', gD = 'D';

// Takes items until the queue offers none whose priority number is at or below the threshold.
// Items above it stay queued.
std::string drain(const OwnedQueue& inQueue, uint32_t inThreshold) {
  std::string order;
  while (void* item = TYKO_UTL_MsgQueue_dequeue(inQueue.get(), inThreshold)) order += *static_cast<char*>(item);
  return order;
}

// A lower number leaves first and equal numbers leave in order of arrival, so the four come out as
// B, D, A, C.
OwnedQueue queueOfFour() {
  OwnedQueue queue(TYKO_UTL_MsgQueue_create(nullptr));
  const std::pair<char*, uint32_t> items[] = {{&gA, 90}, {&gB, 40}, {&gC, 90}, {&gD, 40}};
  for (const auto& [item, priority] : items) EXPECT_EQ(TYKO_UTL_MsgQueue_enqueue(queue.get(), item, priority), 0);
  return queue;
}

TEST_F(ContainerTest, QueueKeepsPriorityOrderAndThreshold) {
  const OwnedQueue queue = queueOfFour();
  char first = '<', last = '>';
  TYKO_UTL_MsgQueue_enqueue(queue.get(), &last, 0xFFFFFFFF);
  TYKO_UTL_MsgQueue_enqueue(queue.get(), &first, 0);
  // The queue now stands as <, B, D, A, C, >, so index 2 is D and index 6 is the first past the
  // end.
  EXPECT_EQ(TYKO_UTL_MsgQueue_item(queue.get(), 2), &gD);
  EXPECT_EQ(TYKO_UTL_MsgQueue_item(queue.get(), 6), nullptr);
  EXPECT_EQ(drain(queue, 0), "<");
  // The threshold is inclusive: 89 stops short of the items at 90, and 90 takes them.
  EXPECT_EQ(drain(queue, 89), "BD");
  EXPECT_EQ(TYKO_UTL_MsgQueue_peek(queue.get(), 89), nullptr);
  EXPECT_EQ(TYKO_UTL_MsgQueue_peek(queue.get(), 90), &gA);
  EXPECT_EQ(drain(queue, 90), "AC");
  EXPECT_EQ(drain(queue, 0xFFFFFFFF), ">");
  EXPECT_TRUE(TYKO_UTL_MsgQueue_isQueueEmpty(queue.get()));
}

TEST_F(ContainerTest, QueueOffersOnlyOnePriorityForRemovalAndWarnsOfLeftovers) {
  OwnedQueue queue = queueOfFour();
  std::string offered;
  // Notes each item it is offered but accepts only D, so the string shows which items the queue
  // put to it.
  const auto isD = [](void* inItem, void* ioOffered) {
    *static_cast<std::string*>(ioOffered) += *static_cast<char*>(inItem);
    return inItem == &gD;
  };
  TYKO_UTL_MsgQueue_condRemove(queue.get(), 40, isD, &offered);
  EXPECT_EQ(offered, "BD");
  EXPECT_EQ(drain(queue, 40), "B");
  // Only A is given a text. C's stays null and must be printed as NULL.
  TYKO_UTL_MsgQueue_DbgDump(queue.get(), [](void* inItem, char** outText) {
    if (inItem == &gA) *outText = TYKO_UTL_strdup("first");
  });
  // Destroys the queue with A and C still in it, before the log is read.
  queue.reset();
  for (const char* line : {"[0 : P=(090)]\t[ first ]", "[1 : P=(090)]\t[ NULL ]", "(count=2 )"}) {
    EXPECT_THAT(logText(), HasSubstr(line));
  }
}

TEST_F(ContainerTest, QueueWakesTheHostOnlyAfterASuccess) {
  forEachFault(allocationFaults(), [] {
    WakeUp wakeUp;
    const OwnedQueue queue(TYKO_UTL_MsgQueue_create(&wakeUp));
    // Either the creation or the enqueueing may be the call that fails, so the queue itself is
    // tested first.
    const bool queued = queue && TYKO_UTL_MsgQueue_enqueue(queue.get(), &gA, 1) == TYKO_ERR_OK;
    EXPECT_EQ(queued, !allocationFaults().fired());
    EXPECT_EQ(wakeUp.signalCount(), queued ? 1U : 0U);
  });
}

TEST_F(ContainerTest, QueueKeepsEachProducersOrder) {
  constexpr uint32_t kProducers = 4;
  constexpr uint32_t kItems = 300;
  // The last producer's number. Its items have priority 3 and stay behind the threshold of 2 used
  // below.
  constexpr uint32_t kHeldBack = kProducers - 1;
  struct Item {
    uint32_t producer, number;
  } items[kProducers][kItems];
  WakeUp wakeUp;
  const OwnedQueue queue(TYKO_UTL_MsgQueue_create(&wakeUp));
  std::vector<std::jthread> producers;
  for (uint32_t producer = 0; producer < kProducers; ++producer) {
    producers.emplace_back([&, producer] {
      for (uint32_t i = 0; i < kItems; ++i) {
        items[producer][i] = {producer, i};
        EXPECT_EQ(TYKO_UTL_MsgQueue_enqueue(queue.get(), &items[producer][i], producer), TYKO_ERR_OK);
      }
    });
  }

  uint32_t next[kProducers] = {};
  // Ends after 900 items, 300 from each of three producers. The inner loop empties all that can be
  // taken at a wake-up, so the count does not rely on one wake-up per item.
  for (uint32_t taken = 0; taken < kHeldBack * kItems;) {
    wakeUp.wait();
    for (; auto* item = static_cast<Item*>(TYKO_UTL_MsgQueue_dequeue(queue.get(), kHeldBack - 1)); ++taken) {
      EXPECT_EQ(item->number, next[item->producer]++);
    }
  }
  // Joins the producers, so that the held-back one has enqueued all its items before they are
  // counted.
  producers.clear();
  EXPECT_THAT(next, testing::ElementsAre(kItems, kItems, kItems, 0));
  EXPECT_EQ(TYKO_UTL_MsgQueue_count(queue.get()), kItems);
}

TEST_F(ContainerTest, ArrayGrowsLeavesHolesAndRefusesBadIndexes) {
  const OwnedDynArray array(TYKO_UTL_DynArray_create());
  EXPECT_EQ(TYKO_UTL_DynArray_appendItem(array.get(), &gA), 0U);
  // Setting an index far past the end leaves 1 to 19 as holes, and the next append goes to 21, not
  // into a hole.
  EXPECT_EQ(TYKO_UTL_DynArray_setItem(array.get(), 20, &gB), TYKO_ERR_OK);
  EXPECT_EQ(array->capacity, 24);
  EXPECT_EQ(TYKO_UTL_DynArray_appendItem(array.get(), &gC), 21U);
  EXPECT_EQ(TYKO_UTL_DynArray_removeItem(array.get(), 20), &gB);
  // Removing index 20 leaves a hole, as 21 is still in use. Removing 21 then drops the trailing
  // holes as well, which brings the count from 22 down to 1.
  EXPECT_EQ(array->count, 22);
  EXPECT_EQ(TYKO_UTL_DynArray_removeItem(array.get(), 21), &gC);
  EXPECT_EQ(array->count, 1);

  EXPECT_EQ(TYKO_UTL_DynArray_setItem(array.get(), -1, &gB), TYKO_ERR_INVALID_INPUT);
  // An index whose count would not fit in 32 bits is refused as a lack of memory, and the array
  // stays usable.
  EXPECT_EQ(TYKO_UTL_DynArray_setItem(array.get(), INT32_MAX, &gB), TYKO_ERR_NO_MEMORY);
  EXPECT_EQ(TYKO_UTL_DynArray_getItem(array.get(), -1), nullptr);
  EXPECT_EQ(TYKO_UTL_DynArray_removeItem(array.get(), -1), nullptr);
  EXPECT_EQ(TYKO_UTL_DynArray_getItem(array.get(), 0), &gA);
}

TEST_F(ContainerTest, MapFindsTheFirstEqualKey) {
  const auto compare = [](const void* inLeft, const void* inRight, void*) {
    return *static_cast<const char*>(inLeft) - *static_cast<const char*>(inRight);
  };
  for (const bool duplicates : {false, true}) {
    TYKO_UTL_Map* map = TYKO_UTL_Map_create(compare, nullptr, duplicates);
    // Equal to gA in content but at another address, so it is found only through the comparison.
    char sameAsA = 'A';
    EXPECT_EQ(TYKO_UTL_Map_add(map, &gA, &gB), TYKO_ERR_OK);
    EXPECT_EQ(TYKO_UTL_Map_add(map, &sameAsA, &gC), duplicates ? TYKO_ERR_OK : TYKO_ERR_NOT_ALLOWED);
    void *key = nullptr, *value = nullptr;
    EXPECT_EQ(TYKO_UTL_Map_find(map, &sameAsA, &value), 0);
    EXPECT_EQ(value, &gB);
    TYKO_UTL_Map_removeAt(map, 0);
    // Removal leaves the other pairs at their indexes: the duplicate that was added second is
    // still found at 1.
    EXPECT_EQ(TYKO_UTL_Map_find(map, &gA, nullptr), duplicates ? 1 : -1);
    EXPECT_EQ(TYKO_UTL_Map_getPair(map, TYKO_UTL_Map_getSize(map), &key, &value), TYKO_ERR_INDEX_OUT_OF_RANGE);
    TYKO_UTL_Map_destroy(&map);
  }
}

TEST_F(ContainerTest, ContextIsMadeOnceAndEndsItsMembers) {
  using Slot = ContextSlot<ByteBuffer, TYKO_CONTEXT_TREE>;
  EXPECT_EQ(TYKO_UTL_Context_create(TYKO_CONTEXT_TREE, 0), TYKO_ERR_NO_MEMORY);
  ASSERT_EQ(Slot::create(), TYKO_ERR_OK);
  ASSERT_TRUE(Slot::get()->append("kept"));
  // A second creation is refused and must not replace the first object, whose content is still
  // there.
  EXPECT_EQ(Slot::create(), TYKO_ERR_INVALID_CALL);
  EXPECT_EQ(Slot::get()->view(), "kept");
  Slot::destroy();
  EXPECT_EQ(Slot::get(), nullptr);
  // Destroying a context that is already gone counts as success.
  EXPECT_EQ(TYKO_UTL_Context_destroy(TYKO_CONTEXT_TREE), TYKO_ERR_OK);
}

TEST(BufferTest, TakesItsOwnContentAndIsUnchangedByAFailure) {
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.appendFormat("%s%d", "a", 1));
  // The pieces point into the buffer itself, which may move as it grows. "a1" followed by "a1",
  // "-" and "a1" gives "a1a1-a1".
  ASSERT_TRUE(buffer.appendAll({buffer.view(), "-", buffer.view()}));
  EXPECT_STREQ(buffer.c_str(), "a1a1-a1");
  // Again from its own content: dropping one character gives "1a1-a1", and dropping two more
  // leaves "1-a1".
  ASSERT_TRUE(buffer.assign(buffer.view().substr(1)));
  buffer.dropFront(2);
  EXPECT_STREQ(buffer.c_str(), "1-a1");

  EXPECT_FALSE(buffer.resize(SIZE_MAX));
  // The next allocation fails, and a hundred more characters cannot be taken without one.
  allocationFaults().failNth(1);
  EXPECT_FALSE(buffer.append(std::string(100, 'x')));
  EXPECT_STREQ(buffer.release().get(), "1-a1");
  EXPECT_TRUE(buffer.empty());
}

TEST(CursorTest, FailedStepsMoveNothing) {
  // Split in two because "ab" would otherwise be read as more digits of the hex escape.
  ByteReader reader(
      "\x05"
      "ab\x80");
  Bytes bytes;
  std::string_view text;
  uint32_t number = 0;
  // The prefix promises five bytes and three follow. The reader must go back to before the prefix,
  // or the steps below would start in the wrong place.
  EXPECT_FALSE(reader.takeU8Prefixed(&bytes));
  EXPECT_FALSE(reader.takeUntil(';', &text));
  EXPECT_FALSE(reader.skip(SIZE_MAX));
  EXPECT_TRUE(reader.takeUntil('b', &text));
  // 0x80 announces a further byte that is not there, and it stays unread.
  EXPECT_EQ(reader.takeMultiByteU32(&number), ByteReader::MultiByte::kCutOff);
  EXPECT_EQ(reader.remaining(), 1U);
  // Seven bits a byte: 0x10 shifted by 28 is already 2^32, one bit too many, while 0x0F there with
  // four times 0x7F gives 0xFFFFFFFF.
  EXPECT_EQ(ByteReader("\x90\x80\x80\x80\x01").takeMultiByteU32(&number), ByteReader::MultiByte::kTooLarge);
  EXPECT_EQ(ByteReader("\x8F\xFF\xFF\xFF\x7F").takeMultiByteU32(&number), ByteReader::MultiByte::kOk);
  EXPECT_EQ(number, 0xFFFFFFFF);

  uint8_t block[5];
  ByteWriter writer(block);
  EXPECT_TRUE(writer.putU32LittleEndian(0x64636261));
  // One byte of the five is free and two are needed, so not even the first is written.
  EXPECT_FALSE(writer.put("ef"));
  EXPECT_EQ(asText({block, writer.written()}), "abcd");
}

}  // namespace
}  // namespace tyko::test
