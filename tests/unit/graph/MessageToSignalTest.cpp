// Message values placed at their exact sample in the block.
#include "patch/graph/MessageToSignalBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ORV;

TEST (MessageToSignalBuffer, ValuesTakeEffectAtTheirOffset)
{
    struct Event { int64_t offset; double value; };
    struct Case { double held; std::vector<Event> events; std::vector<std::pair<int, double>> expected; };
    const Case cases[] = {
        // note 60 at sample 10 after note 50
        { 50.0, { { 10, 60.0 } }, { { 0, 50.0 }, { 9, 50.0 }, { 10, 60.0 }, { 63, 60.0 } } },
        // two events at 5 and 20
        { 3.0, { { 5, 1.0 }, { 20, 2.0 } }, { { 4, 3.0 }, { 5, 1.0 }, { 19, 1.0 }, { 20, 2.0 }, { 63, 2.0 } } },
        // offset 0: the whole block takes the new value
        { 3.0, { { 0, 7.0 } }, { { 0, 7.0 }, { 63, 7.0 } } },
        // an offset beyond the block lands on its last sample
        { 3.0, { { 500, 7.0 } }, { { 62, 3.0 }, { 63, 7.0 } } },
        // no event: the held value throughout
        { 4.5, {}, { { 0, 4.5 }, { 63, 4.5 } } },
    };
    for (const auto& c : cases)
    {
        MessageToSignalBuffer b (c.held);
        b.resize (64);
        for (const auto& e : c.events)
            b.setValue (e.value, e.offset, 64);
        std::vector<double> out (64, -1.0);
        b.perform (out.data(), 64);
        for (const auto& [i, v] : c.expected)
            EXPECT_EQ (out[(size_t) i], v) << "sample " << i;
        EXPECT_EQ (b.writtenCount, 0);

        // the next block carries the last value
        b.perform (out.data(), 64);
        EXPECT_EQ (out[0], c.expected.back().second);
    }
}

TEST (MessageToSignalBuffer, PulseRunsAcrossBlocksBeforeTheHeldValue)
{
    MessageToSignalBuffer b (0.0);
    b.resize (8);
    b.startPulse (3, 0.5, 6, 8);   // pulse of 3, then 0.5
    b.catchUp (7, 8);               // a later writer in the same block writes sample 6
    std::vector<double> out (8);
    b.perform (out.data(), 8);
    EXPECT_EQ (out[5], 0.0);
    EXPECT_EQ (out[6], 1.0);
    EXPECT_EQ (out[7], 0.5);   // the reader itself does not write the pulse
    EXPECT_EQ (b.pendingOnes, 2);

    b.catchUp (4, 8);           // next block: the two remaining ones first
    b.perform (out.data(), 8);
    EXPECT_EQ (out[0], 1.0);
    EXPECT_EQ (out[1], 1.0);
    EXPECT_EQ (out[2], 0.5);
    EXPECT_EQ (b.pendingOnes, 0);
}

TEST (MessageToSignalBuffer, BeforePreparationOnlyTheHeldValueChanges)
{
    MessageToSignalBuffer b (1.0);
    b.setValue (2.0, 10, 64);
    EXPECT_FALSE (b.isAllocated());
    EXPECT_EQ (b.writtenCount, 0);
    EXPECT_EQ (b.heldValue, 2.0);

    // growing keeps what was written and zeroes the rest
    b.resize (4);
    b.setValue (3.0, 2, 4);
    b.resize (8);
    std::vector<double> out (8);
    b.perform (out.data(), 8);
    EXPECT_EQ (out[1], 2.0);
    EXPECT_EQ (out[2], 3.0);
}
