// The "allParams" distributor through the engine: the order in which the
// element operations run, short and long lists, numbers and bangs.
#include "MappingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace mappingtest;

std::vector<int> positionsFrom (int from, int to)
{
    std::vector<int> v;
    for (int p = from; p >= to; --p)
        v.push_back (p);
    return v;
}

// Distinct values so that every store can be traced back to its position.
std::vector<double> tagged (int n, double offset = 0.0)
{
    return makeValues (n, [offset] (int i) { return 0.001 * i + offset; });
}

TEST (Distributor, ElementsRunInStrictlyDescendingListPosition)
{
    PatchInEngine e;
    ElementTrace trace (*e.patch);
    e.sendList (tagged (186));

    EXPECT_EQ (trace.positions, positionsFrom (181, 0));
    for (std::size_t k = 0; k < trace.positions.size(); ++k)
        EXPECT_EQ (trace.values[k], 0.001 * trace.positions[k]);

    // Every position is stored; the macro values too.
    for (int p = 0; p < 186; ++p)
        EXPECT_EQ (e.distributor().storedValues[static_cast<std::size_t> (p)], 0.001 * p) << p;

    // The parent keeps each group's last list and each pack its output.
    for (int g = 0; g < ORV::numGroups; ++g)
    {
        const auto span = ORV::groupSpans[g];
        const auto& groupList = e.patch->groupLists[static_cast<std::size_t> (g)];
        ASSERT_EQ (groupList.length, static_cast<std::size_t> (span.count)) << g + 1;
        ASSERT_EQ (e.distributor().packs[static_cast<std::size_t> (g)].output.length, groupList.length);
        for (int k = 0; k < span.count; ++k)
            EXPECT_EQ (groupList.items[k], 0.001 * (span.first + k));
    }
}

TEST (Distributor, AHundredItemListRunsGroupsOneToTenOnly)
{
    PatchInEngine e;
    e.sendList (tagged (186, 0.5));
    ElementTrace trace (*e.patch);
    e.sendList (tagged (100));

    // Group 10 ends at position 99; group 11 starts at 100 and is not emitted.
    EXPECT_EQ (trace.positions, positionsFrom (99, 0));
    for (int p = 100; p < 186; ++p)
        EXPECT_EQ (e.distributor().storedValues[static_cast<std::size_t> (p)], 0.001 * p + 0.5) << p;
    EXPECT_EQ (e.patch->groupLists[10].items[0], 0.001 * 100 + 0.5);
}

TEST (Distributor, AShortListReemitsTheStoredRestOfItsLastGroup)
{
    PatchInEngine e;
    e.sendList (tagged (186, 0.5));
    ElementTrace trace (*e.patch);
    e.sendList (tagged (101));

    // Group 11 (100..107) goes out with element 0 new and 1..7 as stored.
    EXPECT_EQ (trace.positions, positionsFrom (107, 0));
    const auto& group11 = e.patch->groupLists[10];
    EXPECT_EQ (group11.items[0], 0.1);
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ (group11.items[k], 0.001 * (100 + k) + 0.5);
}

TEST (Distributor, ALongListActsAsItsFirst186Items)
{
    PatchInEngine longList, exact;
    ElementTrace traceLong (*longList.patch), traceExact (*exact.patch);
    longList.sendList (tagged (200));
    exact.sendList (tagged (186));

    EXPECT_EQ (traceLong.positions, traceExact.positions);
    EXPECT_EQ (traceLong.values, traceExact.values);
    EXPECT_EQ (longList.distributor().storedValues, exact.distributor().storedValues);
    EXPECT_EQ (longList.patch->elementOutput, exact.patch->elementOutput);
}

TEST (Distributor, AnEmptyListStoresAndEmitsNothing)
{
    PatchInEngine e;
    e.sendList (tagged (186, 0.5));
    ElementTrace trace (*e.patch);
    e.sendList ({});
    EXPECT_TRUE (trace.positions.empty());
    EXPECT_EQ (e.distributor().storedValues[0], 0.5);
}

TEST (Distributor, ANumberEmitsGroupOneWithTheStoredRest)
{
    PatchInEngine e;
    e.sendList (tagged (186, 0.5));
    ElementTrace trace (*e.patch);
    e.postNumber ("allParams", 0.25);
    e.block();

    EXPECT_EQ (trace.positions, positionsFrom (7, 0));
    EXPECT_EQ (trace.values[7], 0.25);
    const auto& group01 = e.patch->groupLists[0];
    EXPECT_EQ (group01.items[0], 0.25);
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ (group01.items[k], 0.001 * k + 0.5);
    EXPECT_EQ (e.distributor().storedValues[0], 0.25);
}

TEST (Distributor, ABangResendsEveryGroupWithTheStoredValues)
{
    {
        // Right after start-up: all 19 groups, every element 0.
        PatchInEngine e;
        ElementTrace trace (*e.patch);
        e.postBang ("allParams");
        e.block();
        EXPECT_EQ (trace.positions, positionsFrom (181, 0));
        for (double v : trace.values)
            EXPECT_EQ (v, 0.0);
    }
    {
        PatchInEngine e;
        e.sendList (tagged (186));
        ElementTrace trace (*e.patch);
        e.postBang ("allParams");
        e.block();
        EXPECT_EQ (trace.positions, positionsFrom (181, 0));
        for (std::size_t k = 0; k < trace.positions.size(); ++k)
            EXPECT_EQ (trace.values[k], 0.001 * trace.positions[k]);
    }
}

TEST (Distributor, MacroPositionsAreStoredAndReachNoElement)
{
    PatchInEngine e;
    ElementTrace trace (*e.patch);
    std::vector<double> values (186, 0.0);
    values[182] = 0.1;
    values[183] = 0.2;
    values[184] = 0.3;
    values[185] = 0.4;
    e.sendList (values);
    EXPECT_EQ (e.distributor().storedValues[182], 0.1);
    EXPECT_EQ (e.distributor().storedValues[185], 0.4);
    for (int p : trace.positions)
        EXPECT_LT (p, 182);
    // The Stress parameter keeps its value: the macros reach the patch as parameters.
    EXPECT_EQ (e.patch->getParameterValue (ORV::orvpatch::paramStress), 100.0);
}

TEST (Distributor, GroupEighteenGoesOutThroughItsMessageBox)
{
    PatchInEngine e;
    e.sendList (tagged (186));
    const auto lists = e.handler.listout ("message_obj-1440");
    ASSERT_EQ (lists.size(), 1u);
    ASSERT_EQ (lists[0].size(), 20u);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ (lists[0][static_cast<std::size_t> (k)], 0.001 * (156 + k));
}

TEST (Distributor, ValuesAreNotValidated)
{
    PatchInEngine e;
    ElementTrace trace (*e.patch);
    std::vector<double> values (186, 0.5);
    values[51] = std::numeric_limits<double>::quiet_NaN();
    values[50] = std::numeric_limits<double>::infinity();
    e.sendList (values);
    // Both reach their elements as they came; the scale of 50 is linear.
    EXPECT_TRUE (std::isinf (e.patch->signalScaleFactor_267));
    EXPECT_TRUE (std::isnan (e.patch->midiScales[ORV::scale_pitch].scale.outputHigh));
}

TEST (Distributor, SetCurrentTimeClampsTheOffsetIntoTheBlock)
{
    PatchInEngine e;
    auto& d = e.distributor();
    const double start = e.core.getCurrentTime();
    d.blockSize = 64;
    d.setCurrentTime (start - 10.0);
    EXPECT_EQ (d.sampleOffset, 0);
    d.setCurrentTime (start + 1000.0);
    EXPECT_EQ (d.sampleOffset, 63);
    d.blockSize = 0;
    d.setCurrentTime (start + 1000.0);
    EXPECT_EQ (d.sampleOffset, 0);
}
} // namespace

namespace
{
using namespace mappingtest;

// A list that falls inside a block takes effect at its sample: the distributor
// and the patch share the list's sample offset, and a message-to-signal value
// is held from that sample on (the samples before it keep the old value).
TEST (Distributor, AListInsideABlockActsAtItsSampleOffset)
{
    PatchInEngine e;
    std::vector<double> values (186, 0.0);
    values[37] = 0.25; // LFO 1's phase offset, held raw in messageToSignal_14
    e.sendList (values);

    ORV::orvpatch& p = *e.patch;
    const double blockStart = p.getLinkedEngine()->getCurrentTime();
    const double time = blockStart + 10.0 / 44.1; // sample 10 at 44.1 kHz
    values[37] = 0.75;
    ORV::list payload;
    for (double v : values)
        payload.append (v);
    p.processListMessage (TAG ("allParams"), 0, time, payload);

    EXPECT_EQ (p.sampleOffset, 10);
    EXPECT_EQ (e.distributor().sampleOffset, 10);
    const auto& buffer = p.messageToSignal (14);
    EXPECT_EQ (buffer.heldValue, 0.75);
    ASSERT_EQ (buffer.writtenCount, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (buffer.data()[i], 0.25) << i;

    // A list past the block's end lands on its last sample.
    values[37] = 0.5;
    ORV::list late;
    for (double v : values)
        late.append (v);
    p.processListMessage (TAG ("allParams"), 0, blockStart + 1000.0, late);
    EXPECT_EQ (p.sampleOffset, 63);
    EXPECT_EQ (buffer.writtenCount, 63);
    EXPECT_EQ (buffer.data()[62], 0.75);
    EXPECT_EQ (buffer.heldValue, 0.5);
}
} // namespace
