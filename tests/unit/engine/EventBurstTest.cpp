#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/Tag.h"

using namespace ORV;
using namespace ORV::fakes;
using Kind = PatcherCall::Kind;

class EventBurst : public CoreFixture
{
};

// A burst of incoming events larger than the room the pending list was given
// when preparing is handed over a list-full at a time instead of growing the
// list on the audio thread: nothing is lost and the order stays.
TEST_F (EventBurst, MoreIncomingEventsThanTheListHoldsArriveOverTheFollowingBlocksInOrder)
{
    const std::size_t room = engine().getPendingEvents().capacity();
    ASSERT_GE (room, EngineCore::PREPARED_EVENT_LIST_RESERVE);

    const int burst = static_cast<int> (room) + 100;
    for (int k = 0; k < burst; ++k)
        core->setParameterValue (0, static_cast<double> (k % 2 == 0 ? 0.25 : 0.75), 0.0);

    auto parameterValues = [this] {
        std::vector<double> values;
        for (const PatcherCall& call : delivered())
            if (call.kind == Kind::Parameter)
                values.push_back (call.value);
        return values;
    };

    runBlock();
    EXPECT_EQ (engine().getPendingEvents().capacity(), room);
    const std::size_t firstBlock = parameterValues().size();
    EXPECT_LE (firstBlock, room); // whatever else was pending shares the room
    EXPECT_GT (firstBlock, room / 2);

    runBlock();
    const auto values = parameterValues();
    ASSERT_EQ (values.size(), static_cast<std::size_t> (burst));
    for (int k = 0; k < burst; ++k)
        EXPECT_EQ (values[static_cast<std::size_t> (k)], k % 2 == 0 ? 0.25 : 0.75) << k;
    EXPECT_EQ (engine().getPendingEvents().capacity(), room);
}

namespace
{
ParameterEventInterfaceImpl::QueueCounters countersOf (CoreObject& core)
{
    auto* async = dynamic_cast<ParameterInterfaceAsync*> (core.getParameterInterface());
    return async != nullptr ? async->getImpl()->getQueueCounters() : ParameterEventInterfaceImpl::QueueCounters {};
}
} // namespace

// Callers that set values faster than blocks run fill the incoming ring; a
// parameter change that finds it full is not lost but owed, and reaches the
// engine with the value then current once the ring has been taken.
TEST_F (EventBurst, ParameterChangesBeyondTheIncomingRoomArriveAsTheirNewestValue)
{
    const int room = static_cast<int> (BOUNDED_INCOMING_ROOM);
    for (int k = 0; k < room + 50; ++k)
        core->setParameterValue (0, k < room ? 0.25 : 0.5 + 0.001 * (k - room), 0.0);
    core->getParameterInterface()->scheduleEvent (numberMessage (TAG ("lost"), 0.0)); // no room, and nothing to keep of it

    EXPECT_EQ (core->getParameterValue (0), 0.549);
    const auto counters = countersOf (*core);
    EXPECT_EQ (counters.coalescedIncoming, 50u);
    EXPECT_EQ (counters.droppedIncoming, 1u);

    for (int b = 0; b < 4; ++b)
        runBlock();
    std::vector<double> values;
    for (const PatcherCall& call : delivered())
        if (call.kind == Kind::Parameter)
            values.push_back (call.value);
    ASSERT_EQ (values.size(), static_cast<std::size_t> (room + 1));
    EXPECT_EQ (values.back(), 0.549);
    for (const PatcherCall& call : delivered())
        EXPECT_NE (call.kind, Kind::NumberMessage) << "the refused message never arrives";
}

// A drain that stalls: the outgoing ring fills; of a number message only the
// newest value per tag is kept, delivered after the ring's content, and any
// other event is dropped and counted. Nothing grows.
TEST_F (EventBurst, OutgoingEventsBeyondTheRoomKeepTheNewestNumberOfEachTag)
{
    runBlock(); // the interface registers with the engine
    handler.drain();
    handler.clear();

    const int room = static_cast<int> (BOUNDED_OUTGOING_ROOM);
    for (int k = 0; k < room; ++k)
        engine().sendNumberMessage (TAG ("level"), 0, 0.5, 0.0);
    for (int k = 0; k < 30; ++k)
    {
        engine().sendNumberMessage (TAG ("level"), 0, static_cast<double> (k), 0.0);
        engine().sendNumberMessage (TAG ("note"), 0, 100.0 + k, 0.0);
    }
    engine().sendBangMessage (TAG ("bang"), 0, 0.0);

    const auto counters = countersOf (*core);
    EXPECT_EQ (counters.coalescedOutgoing, 60u);
    EXPECT_EQ (counters.droppedOutgoing, 1u);

    handler.drain();
    const auto messages = handler.messageEvents();
    ASSERT_EQ (messages.size(), static_cast<std::size_t> (room + 2));
    EXPECT_EQ (messages[static_cast<std::size_t> (room)].tag, TAG ("level"));
    EXPECT_EQ (messages[static_cast<std::size_t> (room)].number, 29.0);
    EXPECT_EQ (messages[static_cast<std::size_t> (room + 1)].tag, TAG ("note"));
    EXPECT_EQ (messages[static_cast<std::size_t> (room + 1)].number, 129.0);

    // Drained, the ring takes every event again.
    handler.clear();
    engine().sendNumberMessage (TAG ("level"), 0, 7.0, 0.0);
    engine().sendBangMessage (TAG ("bang"), 0, 0.0);
    handler.drain();
    EXPECT_EQ (handler.messageEvents().size(), 2u);
}
