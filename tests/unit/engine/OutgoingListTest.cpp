#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CoreFixture.h"
#include "engine/OutgoingLists.h"
#include "engine/Tag.h"

using namespace ORV;
using namespace ORV::fakes;
using Kind = PatcherCall::Kind;

namespace {
list listOf (std::size_t n, double first)
{
    list values;
    for (std::size_t i = 0; i < n; ++i)
        values.append (first + static_cast<double> (i));
    return values;
}
} // namespace

TEST (OutgoingListPool, CopiesIntoARecordThatIsFreeAgainOnceEveryHolderLetsGo)
{
    OutgoingListPool pool;
    EXPECT_FALSE (pool.isReserved());
    pool.reserve (2, 15);
    ASSERT_TRUE (pool.isReserved());
    EXPECT_EQ (pool.getNumFreeRecords(), 2u);

    const list payload = listOf (15, 1.0);
    std::shared_ptr<list> first = pool.acquire (payload);
    ASSERT_NE (first, nullptr);
    ASSERT_EQ (first->length, 15u);
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ (first->items[i], 1.0 + static_cast<double> (i));
    EXPECT_NE (first->items, payload.items);

    std::shared_ptr<list> copy = first;
    first.reset();
    EXPECT_EQ (pool.getNumFreeRecords(), 1u);
    copy.reset();
    EXPECT_EQ (pool.getNumFreeRecords(), 2u);

    // A record comes back with its own length, whatever it held before.
    std::shared_ptr<list> shorter = pool.acquire (listOf (3, 7.0));
    ASSERT_NE (shorter, nullptr);
    EXPECT_EQ (shorter->length, 3u);
    EXPECT_EQ (shorter->items[2], 9.0);
    EXPECT_EQ (pool.getNumDropped(), 0u);
}

TEST (OutgoingListPool, DropsAndCountsWhenEveryRecordIsHeldOrTooSmallAndGrowsAtTheNextChance)
{
    OutgoingListPool pool;
    pool.reserve (2, 7);
    auto a = pool.acquire (listOf (2, 0.0));
    auto b = pool.acquire (listOf (2, 0.0));
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (pool.acquire (listOf (2, 0.0)), nullptr);
    EXPECT_EQ (pool.getNumDropped(), 1u);

    a.reset();
    EXPECT_EQ (pool.acquire (listOf (20, 0.0)), nullptr); // a free record, but too small
    EXPECT_EQ (pool.getNumDropped(), 2u);

    pool.growAfterDrops();
    EXPECT_EQ (pool.getNumRecords(), OutgoingListPool::DEFAULT_RECORDS);
    EXPECT_GE (pool.getRecordRoom(), 20u);
    auto c = pool.acquire (listOf (20, 0.0));
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->length, 20u);

    // Without new drops a later chance leaves the pool as it is.
    pool.growAfterDrops();
    EXPECT_EQ (pool.getNumRecords(), OutgoingListPool::DEFAULT_RECORDS);
}

TEST (OutgoingListPool, ARecordHeldWhenThePoolGoesIsFreedByItsLastHolder)
{
    std::shared_ptr<list> kept;
    {
        OutgoingListPool pool;
        pool.reserve (3, 7);
        kept = pool.acquire (listOf (5, 2.0));
        auto released = pool.acquire (listOf (1, 0.0));
    }
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->length, 5u);
    EXPECT_EQ (kept->items[4], 6.0);
    kept.reset(); // the sanitizer builds see a leak or a use after free here
}

// --- through the engine --------------------------------------------------------------------

class OutgoingLists : public CoreFixture
{
protected:
    // Each number message received makes the patcher send `count` lists.
    void sendListsOnNumber (int count)
    {
        patcher->onEvent = [count] (RecordingPatcher& p, const PatcherCall& call) {
            if (call.kind != Kind::NumberMessage)
                return;
            for (int i = 0; i < count; ++i)
            {
                const list payload { static_cast<double> (i), call.time };
                p.engine()->sendListMessage (TAG ("monitor"), 9, payload, call.time);
            }
        };
    }

    const OutgoingListPool& pool() { return engine().getOutgoingListPool(); }
};

TEST_F (OutgoingLists, ListsReachTheHandlerInOrderFromRecordsMadeWhenPreparing)
{
    ASSERT_TRUE (pool().isReserved());
    ASSERT_EQ (pool().getNumRecords(), OutgoingListPool::DEFAULT_RECORDS);
    sendListsOnNumber (3);
    engine().scheduleEvent (numberMessage (1, 4.0));
    runBlock();
    handler.drain();
    {
        const auto messages = handler.messageEvents();
        ASSERT_EQ (messages.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            const MessageEvent& m = messages[static_cast<std::size_t> (i)];
            EXPECT_EQ (m.tag, TAG ("monitor"));
            EXPECT_EQ (m.objectId, 9u);
            EXPECT_EQ (m.time, 4.0);
            ASSERT_NE (m.list, nullptr);
            ASSERT_EQ (m.list->length, 2u);
            EXPECT_EQ (m.list->items[0], static_cast<double> (i));
            EXPECT_EQ (m.list->items[1], 4.0);
        }
    }
    EXPECT_EQ (pool().getNumFreeRecords(), OutgoingListPool::DEFAULT_RECORDS - 3);
    handler.clear();
    EXPECT_EQ (pool().getNumFreeRecords(), OutgoingListPool::DEFAULT_RECORDS);
}

TEST_F (OutgoingLists, WithEveryRecordHeldListsAreDroppedAndCountedAndTheNextPreparationGrowsThePool)
{
    const auto records = static_cast<int> (OutgoingListPool::DEFAULT_RECORDS);
    sendListsOnNumber (records + 10);
    engine().scheduleEvent (numberMessage (1, 1.0));
    runBlock();
    handler.drain(); // the handler keeps every event, and with it every record
    EXPECT_EQ (handler.messageEvents().size(), static_cast<std::size_t> (records));
    EXPECT_EQ (pool().getNumDropped(), 10u);

    // The earliest lists got through; the last ones were dropped.
    EXPECT_EQ (handler.messageEvents().back().list->items[0], static_cast<double> (records - 1));

    handler.clear();
    core->prepareToProcess (RATE, BLOCK);
    EXPECT_EQ (pool().getNumRecords(), 2 * OutgoingListPool::DEFAULT_RECORDS);

    engine().scheduleEvent (numberMessage (1, 2 * BLOCK + 1.0));
    runBlock();
    runBlock();
    handler.drain();
    EXPECT_EQ (handler.messageEvents().size(), static_cast<std::size_t> (records + 10));
    EXPECT_EQ (pool().getNumDropped(), 10u);
}
