#include "patch/mapping/GroupTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace ORV;

TEST (GroupSpans, NineteenGroupsCoverTheSoundValuesInOrder)
{
    // Sizes in list order, and the first position of every group.
    const int sizes[numGroups] = { 8, 8, 8, 28, 16, 5, 5, 6, 8, 8, 8, 9, 9, 9, 6, 9, 6, 20, 6 };
    const int firsts[numGroups] = { 0, 8, 16, 24, 52, 68, 73, 78, 84, 92, 100, 108, 117, 126, 135, 141, 150, 156, 176 };
    int total = 0;
    for (int g = 0; g < numGroups; ++g)
    {
        EXPECT_EQ (groupSpans[g].count, sizes[g]) << "group " << g + 1;
        EXPECT_EQ (groupSpans[g].first, firsts[g]) << "group " << g + 1;
        total += groupSpans[g].count;
    }
    EXPECT_EQ (total, numSoundValues);

    EXPECT_EQ (groupOfPosition (0), 0);
    EXPECT_EQ (groupOfPosition (51), 3);
    EXPECT_EQ (groupOfPosition (52), 4);
    EXPECT_EQ (groupOfPosition (181), 18);
    EXPECT_EQ (groupOfPosition (182), -1);

    // The distributor reads the table made from the search; both agree at every position.
    for (int p = 0; p < numListValues; ++p)
        EXPECT_EQ (positionGroups.group[p], groupOfPosition (p)) << "position " << p;
}

// Group 04's regular rows against values worked out by hand: the value at
// inputs 0, 0.5 and 1 and the target each reaches.
TEST (Group04Table, RegularRowsMatchIndependentValues)
{
    struct Expected
    {
        int position;
        double at0, atHalf, at1;
        TargetKind kind;
        int index;
    };
    const int lfo1Phase = static_cast<int> (ScalarTarget::resetPhase_25);
    const int postamp = static_cast<int> (ScalarTarget::limiterPostamp);
    const int keyTrack = static_cast<int> (ScalarTarget::signalScaleFactor_267);
    const int pitchHigh = static_cast<int> (ScalarTarget::notePitchOutputHigh);
    const Expected expected[] = {
        { 25, 0.0, 0.5, 1.0, TargetKind::scalar, lfo1Phase },
        { 27, 0.01, 0.01 + 0.5 * 7.99, 8.0, TargetKind::messageToSignal, 7 },
        { 28, 1.0, 14.0, 27.0, TargetKind::messageToSignal, 11 },
        { 29, 0.01, 0.01 + 0.5 * 14.99, 15.0, TargetKind::messageToSignal, 15 },
        { 30, 0.2, 0.2 + std::pow (0.5, 1.5) * 44.8, 30.0, TargetKind::messageToSignal, 16 },
        { 34, std::pow (10.0, -0.25), std::pow (10.0, -0.15), std::pow (10.0, -0.05), TargetKind::scalar, postamp },
        { 35, 0.5, 1.0, 1.5, TargetKind::messageToSignal, 6 },
        { 36, 0.5, 1.0, 1.5, TargetKind::messageToSignal, 13 },
        { 37, 0.0, 0.5, 1.0, TargetKind::messageToSignal, 14 },
        { 38, 0.0, 0.5, 1.0, TargetKind::messageToSignal, 22 },
        { 41, 0.1, 0.1 + std::pow (0.5, 0.85) * 0.9, 1.0, TargetKind::messageToSignal, 25 },
        { 42, 0.2, 0.2 + std::pow (0.5, 0.8) * 0.8, 1.0, TargetKind::messageToSignal, 24 },
        { 47, 444.0, 444.0 + std::pow (0.5, 0.8) * 18956.0, 19400.0, TargetKind::messageToSignal, 3 },
        { 50, 0.2, 3.1, 6.0, TargetKind::scalar, keyTrack },
        { 51, 0.3, 0.6, 0.9, TargetKind::scalar, pitchHigh },
    };

    for (const auto& e : expected)
    {
        const ElementRow& row = elementRows[e.position];
        SCOPED_TRACE (e.position);
        EXPECT_EQ (row.listPosition, e.position);
        EXPECT_EQ (row.target.kind, e.kind);
        EXPECT_EQ (row.target.index, e.index);
        EXPECT_NEAR (elementValue (row, 0.0, 44100.0), e.at0, 1e-12 * std::fabs (e.at0) + 1e-15);
        EXPECT_NEAR (elementValue (row, 0.5, 44100.0), e.atHalf, 1e-12 * std::fabs (e.atHalf));
        EXPECT_NEAR (elementValue (row, 1.0, 44100.0), e.at1, 1e-12 * std::fabs (e.at1));
    }

    // The clip ends that the values outside 0..1 reach.
    EXPECT_EQ (elementValue (elementRows[27], -5.0, 44100.0), 0.01);
    EXPECT_EQ (elementValue (elementRows[27], 5.0, 44100.0), 16.0);
    EXPECT_EQ (elementValue (elementRows[28], 5.0, 44100.0), 27.0);
    EXPECT_EQ (elementValue (elementRows[47], 5.0, 44100.0), 20000.0);
    // About 0.762 is where position 30 meets its 30 ms clip.
    EXPECT_LT (elementValue (elementRows[30], 0.76, 44100.0), 30.0);
    EXPECT_EQ (elementValue (elementRows[30], 0.763, 44100.0), 30.0);
}

TEST (Group04Table, HandWrittenRowsCarryTheirScaleObjects)
{
    struct Expected { int position; double outLow, outHigh, exponent; };
    const Expected expected[] = {
        { 24, -1000.0, 2000.0, 1.2 }, { 26, 0.005, 0.4, 2.2 },   { 33, 6.0, 34.0, 1.0 },
        { 39, 44.0, 686.0, 1.8 },     { 40, 0.0, 1.745, 1.4 },   { 43, 200.0, 18000.0, 0.7 },
        { 44, 200.0, 15000.0, 2.4 },  { 48, 144.0, 19400.0, 1.25 }, { 49, 244.0, 19400.0, 1.3 },
    };
    for (const auto& e : expected)
    {
        const ElementRow& row = elementRows[e.position];
        SCOPED_TRACE (e.position);
        EXPECT_EQ (row.target.kind, TargetKind::hand);
        ASSERT_TRUE (row.hasScale);
        EXPECT_EQ (row.scale.inputLow, 0.0);
        EXPECT_EQ (row.scale.inputHigh, 1.0);
        EXPECT_EQ (row.scale.outputLow, e.outLow);
        EXPECT_EQ (row.scale.outputHigh, e.outHigh);
        EXPECT_EQ (row.scale.exponent, e.exponent);
    }
    for (int p : { 31, 32, 45, 46 })
    {
        EXPECT_EQ (elementRows[p].target.kind, TargetKind::hand) << p;
        EXPECT_FALSE (elementRows[p].hasScale) << p;
    }
    for (int k = 0; k < numSoundValues; ++k)
        EXPECT_EQ (elementRows[k].listPosition, k);
}
} // namespace

namespace
{
// Each group's envelope is the object that the note handling runs for it.
TEST (GroupEnvelopes, EachGroupFillsItsEnvelopeObject)
{
    using namespace ORV;
    EXPECT_EQ (envelopeOf::group15, trigger_01); // the first pack and trigger of a note-on
    EXPECT_EQ (envelopeOf::group06, trigger_03); // its list also goes to "message_obj-1557"
    EXPECT_EQ (envelopeOf::group19, trigger_06);
    EXPECT_EQ (envelopeOf::group17, trigger_07);
    EXPECT_EQ (envelopeOf::group07, trigger_08);
    EXPECT_EQ (envelopeOf::group08, trigger_11);
    EXPECT_EQ (envelopeOf::group03, trigger_12); // two ramps from one list
    EXPECT_EQ (triggerTable[envelopeOf::group03].secondCurveRamp, 14);
    EXPECT_EQ (envelopeOf::group09, restart_02);
    EXPECT_EQ (envelopeOf::group16, restart_04);
    EXPECT_EQ (envelopeOf::group12, restart_05);
    EXPECT_EQ (envelopeOf::group13, restart_09);
    EXPECT_EQ (envelopeOf::group10, restart_10);
    EXPECT_EQ (envelopeOf::group11, restart_13);

    // Every row that writes a pack or restart item names its own group's object.
    const int packOf[20] = { 0, 0, 0, trigger_12, 0, 0, trigger_03, trigger_08, trigger_11, 0,
                             0, 0, 0, 0, 0, trigger_01, 0, trigger_07, 0, trigger_06 };
    const int restartOf[20] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, restart_02,
                                restart_10, restart_13, restart_05, restart_09, 0, 0, restart_04, 0, 0, 0 };
    for (const ElementRow& row : elementRows)
    {
        const int group = groupOfPosition (row.listPosition) + 1;
        if (row.target.kind == TargetKind::packItem)
        {
            EXPECT_EQ (row.target.index, packOf[group]) << row.listPosition;
        }
        if (row.target.kind == TargetKind::restartItem)
        {
            EXPECT_EQ (row.target.index, restartOf[group]) << row.listPosition;
        }
    }
}
} // namespace
