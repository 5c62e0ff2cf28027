// The envelope lists the groups describe, through the engine: groups 13 and 03
// for all-zero and all-one lists, and the three-segment envelopes of groups 09
// to 12 at a note-on before any list has arrived.
#include "MappingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace mappingtest;

// A curve ramp's pending segments as (target, length in ms) pairs, read right
// after a note-on that arrived at the start of a block (nothing consumed yet).
std::vector<std::pair<double, double>> segmentsOf (ORV::orvpatch& p, int ramp)
{
    const auto& v = p.curveRamp (ramp).pendingSegments();
    std::vector<std::pair<double, double>> result;
    double previousEnd = static_cast<double> (p.sampleCounter + p.sampleOffset);
    for (std::size_t i = 0; i + 3 < v.size(); i += 4)
    {
        result.push_back ({ v[i], (v[i + 1] - previousEnd) / (p.sampleRate * 0.001) });
        previousEnd = v[i + 1];
    }
    return result;
}

// The length a segment of t ms gets: at least one sample.
double lengthOf (double t, double sampleRate = 44100.0)
{
    const double samples = t * sampleRate * 0.001;
    return (samples <= 0.0 ? 1.0 : samples) / (sampleRate * 0.001);
}

// A note-on delivered to the patch at the engine's time, between blocks.
void noteOnNow (PatchInEngine& e, std::uint8_t note, std::uint8_t velocity)
{
    const std::uint8_t bytes[3] = { 0x90, note, velocity };
    e.patch->processMidiEvent (e.core.getCurrentTime(), 0, bytes, 3);
}

void expectSegments (ORV::orvpatch& p, int ramp, const std::vector<double>& list)
{
    const auto segments = segmentsOf (p, ramp);
    ASSERT_EQ (segments.size() * 3, list.size());
    for (std::size_t k = 0; k < segments.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (segments[k].first, list[3 * k], 1e-9 * std::fmax (1.0, std::fabs (list[3 * k])));
        EXPECT_NEAR (segments[k].second, lengthOf (list[3 * k + 1]), 1e-9 * std::fmax (1.0, list[3 * k + 1]));
    }
}

std::vector<double> itemsOf (const ORV::orvpatch& p, int restart)
{
    const auto& items = p.restartEnvelopes[static_cast<std::size_t> (restart)].items;
    return std::vector<double> (items.begin(), items.end());
}

void expectNear (const std::vector<double>& actual, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR (actual[k], expected[k], tolerance) << "item " << k;
}

TEST (Golden, GroupThirteenForAllZeroAndAllOneLists)
{
    // Stress 100 (its initial value) stretches items 4 and 7.
    {
        PatchInEngine e;
        e.sendList (std::vector<double> (186, 0.0));
        const std::vector<double> expected { 0, 0.2, -0.66, 0.1, 63.096, -0.66, 0, 92.4, -0.66 };
        std::vector<double> items = itemsOf (*e.patch, ORV::restart_09);
        items[0] = e.patch->restartHotValue_09;
        expectNear (items, expected, 1e-9);
        noteOnNow (e, 60, 100);
        expectSegments (*e.patch, 9, expected);
    }
    {
        PatchInEngine e;
        e.sendList (std::vector<double> (186, 1.0));
        const std::vector<double> expected { 1, 84, 0.66, 1.0, 2336.464, 0.66, 0.7, 1489.6, 0.66 };
        std::vector<double> items = itemsOf (*e.patch, ORV::restart_09);
        items[0] = e.patch->restartHotValue_09;
        expectNear (items, expected, 1e-9);
        noteOnNow (e, 60, 100);
        expectSegments (*e.patch, 9, expected);
    }
}

TEST (Golden, GroupThreeForAllZeroAndAllOneLists)
{
    struct Case { double value; std::vector<double> pack; };
    const Case cases[] = {
        { 0.0, { 0, 2, 1, 1.1, 22, -0.7, 0.4, 68, -0.77, 0, 143, -0.77 } },
        { 1.0, { 1, 2, 1, 1.1, 115, 0.7, 0.98, 400, 0.77, 0, 600, 0.68 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        PatchInEngine e;
        e.sendList (std::vector<double> (186, c.value));
        noteOnNow (e, 60, 100);
        const auto& stored = e.patch->triggerEnvelopes[ORV::trigger_12].storedSegments;
        expectNear (std::vector<double> (stored.begin(), stored.end()), c.pack, 1e-12);

        // Both envelopes start from the one list, each with its own factor:
        // A = (position 45 * 1.4 + 0.2) * velocity factor * clip(Fluid 0.01, 0.1, 3),
        // B = (position 46 + 0.4) * Fluid 0.01. The velocity factor is 0 before
        // the first note-on, when the list was unpacked.
        const double factorA = e.patch->triggerEnvelopes[ORV::trigger_12].timeFactor;
        const double factorB = e.patch->triggerEnvelopes[ORV::trigger_12].timeFactorB;
        EXPECT_EQ (factorA, 0.0);
        EXPECT_NEAR (factorB, c.value + 0.4, 1e-15);
        for (auto [ramp, factor] : { std::pair<int, double> { 12, factorA }, { 14, factorB } })
        {
            std::vector<double> scaled = c.pack;
            for (std::size_t k = 1; k < scaled.size(); k += 3)
                scaled[k] *= factor;
            SCOPED_TRACE (ramp);
            const auto segments = segmentsOf (*e.patch, ramp);
            // The running start-up envelope was cut at the note: skip its remains.
            ASSERT_GE (segments.size(), 4u);
            const std::size_t first = segments.size() - 4;
            for (std::size_t k = 0; k < 4; ++k)
            {
                EXPECT_NEAR (segments[first + k].first, scaled[3 * k], 1e-12);
                EXPECT_NEAR (segments[first + k].second, lengthOf (scaled[3 * k + 1]), 1e-9);
            }
        }
    }
}

TEST (Golden, GroupThreeWithTheStartFactors)
{
    // Before Fluid has run, the factors are their defaults 1.1 and 0.5:
    // envelope A's times 2.2, 24.2, 74.8, 157.3 ms, B's 1, 11, 34, 71.5 ms.
    PatchInEngine e;
    e.sendList (std::vector<double> (186, 0.0));
    auto& envelope = e.patch->triggerEnvelopes[ORV::trigger_12];
    envelope.timeFactor = 1.1;
    envelope.timeFactorB = 0.5;
    noteOnNow (e, 60, 100);
    const auto a = segmentsOf (*e.patch, 12);
    const auto b = segmentsOf (*e.patch, 14);
    ASSERT_GE (a.size(), 4u);
    ASSERT_GE (b.size(), 4u);
    const double timesA[] = { 2.2, 24.2, 74.8, 157.3 };
    const double timesB[] = { 1, 11, 34, 71.5 };
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (a[a.size() - 4 + k].second, timesA[k], 1e-9);
        EXPECT_NEAR (b[b.size() - 4 + k].second, timesB[k], 1e-9);
    }
}

TEST (Golden, TwoSegmentEnvelopeTimesFollowStress)
{
    // Groups 15, 17 and 19 restart at a note-on with their times multiplied by
    // s, 0.5 s + 0.5 and 0.7 s + 0.35 (s = Stress * 0.028).
    struct Case
    {
        double stress, value;
        int ramp;
        std::vector<double> expected; // target, ms, curve of both segments
    };
    const double time19 = 1.0 + std::pow (0.5, 1.4) * 98.0; // 38.14 ms
    const Case cases[] = {
        // Group 19 element 1 at 0.5: 38.14 ms, stretched by 2.31 to 88.1 ms.
        { 100.0, 0.5, 6, { 0.5, time19 * 2.31, 0.0, 0.5, (76.0 + std::pow (0.5, 1.2) * 674.0) * 2.31, 0.01 } },
        // Stress 500: group 15's second time reaches 371 * 14 = 5194 ms.
        { 500.0, 1.0, 1, { 1.06, 10.0 * 14.0, 0.79, 1.0, 5194.0, 0.7 } },
        // Stress 0: group 19 at 0.35 of its times, group 17 at half of them,
        // group 15 at factor 0, so one sample per segment.
        { 0.0, 1.0, 6, { 1.3, 99.0 * 0.35, 0.79, 1.6, 750.0 * 0.35, 0.71 } },
        { 0.0, 1.0, 7, { 1.3, 110.0 * 0.5, 0.79, 1.6, 950.0 * 0.5, 0.71 } },
        { 0.0, 1.0, 1, { 1.06, 0.0, 0.79, 1.0, 0.0, 0.7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("Stress " + std::to_string (c.stress) + ", ramp " + std::to_string (c.ramp));
        PatchInEngine e;
        e.setParameter ("Stress", c.stress);
        e.sendList (std::vector<double> (186, c.value));
        noteOnNow (e, 60, 100);
        const auto segments = segmentsOf (*e.patch, c.ramp);
        // The start-up envelope, still running, was cut at the note: the
        // note's two segments are the last ones.
        ASSERT_GE (segments.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k)
        {
            const auto& segment = segments[segments.size() - 2 + k];
            EXPECT_NEAR (segment.first, c.expected[3 * k], 1e-12);
            EXPECT_NEAR (segment.second, lengthOf (c.expected[3 * k + 1]), 1e-9 * std::fmax (1.0, c.expected[3 * k + 1]));
        }
    }
    // The rounded figures as stated.
    EXPECT_NEAR (time19, 38.14, 0.005);
    EXPECT_NEAR (time19 * 2.31, 88.1, 0.05);
}

TEST (Golden, EnvelopePacksOfGroupsSixToEightAtANoteOnBeforeAnyList)
{
    // The start-up chains have run: the mod wheel at 64 made group 07's item 4
    // a product with a left operand still 0, and Fluid 100 made the three time
    // factors 0 (group 14's side is still 0). Group 08's first target is the
    // pack's initial hot value.
    PatchInEngine e;
    noteOnNow (e, 60, 100);
    struct Case { int trigger, ramp; std::vector<double> list; };
    const Case cases[] = {
        { ORV::trigger_03, 3, { 0, 10, 1, 0, 20, 2 } },   // group 06
        { ORV::trigger_08, 8, { 0, 10, 1, 0, 0, 2 } },    // group 07
        { ORV::trigger_11, 11, { 440, 10, 1, 0, 20, 2 } }, // group 08
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ramp);
        const auto& envelope = e.patch->triggerEnvelopes[static_cast<std::size_t> (c.trigger)];
        EXPECT_EQ (std::vector<double> (envelope.storedSegments.begin(), envelope.storedSegments.end()), c.list);
        EXPECT_EQ (envelope.timeFactor, 0.0);
        const auto segments = segmentsOf (*e.patch, c.ramp);
        ASSERT_GE (segments.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k)
        {
            EXPECT_EQ (segments[segments.size() - 2 + k].first, c.list[3 * k]);
            EXPECT_NEAR (segments[segments.size() - 2 + k].second, lengthOf (0.0), 1e-12); // one sample
        }
    }
    // Group 06's pack also shows its list in "message_obj-1557".
    e.block(); // hands the outgoing messages over
    const auto shown = e.handler.listout ("message_obj-1557");
    ASSERT_FALSE (shown.empty());
    EXPECT_EQ (shown.back(), cases[0].list);
}

TEST (Golden, ThreeSegmentEnvelopesAtANoteOnBeforeAnyList)
{
    // The start-up chains (Stress 100, mod wheel 64) have run; no list yet.
    PatchInEngine e;
    noteOnNow (e, 60, 100);
    const double narrow64 = 0.778 + 0.322 * 64.0 / 127.0;
    // Group 09 ("button_obj-289", curveRamp_02).
    expectSegments (*e.patch, 2, { 1, 0, 0, 0, 20, -0.5, 0, 20, -0.2 });
    // Group 10 ("button_obj-684", curveRamp_10).
    expectSegments (*e.patch, 10, { 1, 0.9, 0, 0, 0, -0.5, 0, 30.0 * narrow64, -0.2 });
    // Group 11 (the last restart, curveRamp_13).
    expectSegments (*e.patch, 13, { 1, 0, 0, 0, 24, -0.5, 0, 24, -0.2 });
    // Group 12 ("button_obj-1027", curveRamp_05).
    expectSegments (*e.patch, 5, { 0, 1, 0, 0, 0, -0.5, 0, 0, -0.2 });
}
} // namespace
