#include <gtest/gtest.h>

#include "CoreFixture.h"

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
