// Linear and curve ramps: sample-exact segments, completion reports, shapes.
#include "patch/graph/BlockMaths.h"
#include "patch/graph/CurveRamp.h"
#include "patch/graph/LinearRamp.h"

#include "RecordingEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ORV;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();

template <typename Ramp>
std::vector<double> run (Ramp& ramp, GraphTime& t, int64_t n, RecordingEvents* ev)
{
    std::vector<double> out ((size_t) n, -999.0);
    t.blockSize = n;
    ramp.perform (out.data(), n, t, ev);
    t.sampleCounter += n;
    t.currentTime += 1000.0 * (double) n / t.sampleRate;
    return out;
}

template <typename Ramp>
void send (Ramp& ramp, GraphTime& t, int64_t offset, std::initializer_list<double> list)
{
    std::vector<double> v (list);
    t.sampleOffset = offset;
    ramp.setSegments (v.data(), v.size(), t);
}
} // namespace

TEST (LinearRamp, OneValueJumpsForTheWholeBlock)
{
    for (int64_t offset : { 0, 17, 63 })
    {
        LinearRamp ramp (linearRampTable[0]);
        RecordingEvents ev;
        GraphTime t = graphTime (44100.0, 640, 0, 64);
        send (ramp, t, offset, { 0.25 });
        const auto out = run (ramp, t, 64, &ev);
        EXPECT_EQ (out[0], 0.25);
        EXPECT_EQ (out[63], 0.25);
        EXPECT_TRUE (ev.clocks.empty());
    }
}

TEST (LinearRamp, OutputGainOpensAtOffsetAndFadesOutOver5ms)
{
    LinearRamp ramp (linearRampTable[16]);
    RecordingEvents ev;
    GraphTime t = graphTime (48000.0, 0, 0, 64);
    EXPECT_EQ (ramp.currentValue, 0.0);

    send (ramp, t, 10, { 1.0, 0.0 });
    auto out = run (ramp, t, 64, &ev);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0) << i;
    for (int i = 11; i < 64; ++i)
        EXPECT_EQ (out[(size_t) i], 1.0) << i;
    ASSERT_EQ (ev.clocks.size(), 1u);   // the one-sample segment ended in this block
    EXPECT_EQ (ev.clocks[0].id, -1841075377);
    EXPECT_EQ (ev.clocks[0].time, (1.0 / 48000.0) * 1000.0 * 64.0 + 0.0);
    EXPECT_EQ (ev.clocks[0].value, 0.0);
    ev.clocks.clear();

    // [0, 5] at offset 0: 240 samples stepping down by 1/240, then 0 held
    send (ramp, t, 0, { 0.0, 5.0 });
    std::vector<double> all;
    for (int block = 0; block < 5; ++block)
    {
        const double startTime = t.currentTime;
        const auto o = run (ramp, t, 64, &ev);
        all.insert (all.end(), o.begin(), o.end());
        if (block == 3)
        {
            ASSERT_EQ (ev.clocks.size(), 1u);   // 240 ends in the fourth block
            EXPECT_EQ (ev.clocks[0].time, (1.0 / 48000.0) * 1000.0 * 64.0 + startTime);
        }
    }
    EXPECT_EQ (ev.clocks.size(), 1u);
    EXPECT_EQ (all[0], 1.0);
    double expected = 1.0;
    for (int i = 0; i < 240; ++i)
    {
        EXPECT_EQ (all[(size_t) i], expected) << i;   // accumulated, never recomputed
        expected += (0.0 - 1.0) / 240.0;
    }
    EXPECT_NEAR (all[239], 1.0 / 240.0, 1e-12);
    for (size_t i = 240; i < all.size(); ++i)
        EXPECT_EQ (all[i], 0.0);
}

TEST (LinearRamp, FractionalSegmentsTakeTheWholeStartedSample)
{
    LinearRamp ramp (0.0, 1);
    GraphTime t = graphTime (44100.0, 0, 0, 64);
    send (ramp, t, 0, { 1.0, 1.0 });   // 44.1 samples
    const auto out = run (ramp, t, 64, nullptr);
    EXPECT_LT (out[44], 1.0);   // 45 samples of ramp values
    EXPECT_EQ (out[45], 1.0);
    EXPECT_EQ (out[0], 0.0);
}

TEST (LinearRamp, NewListMidSegmentContinuesFromTheReachedValue)
{
    LinearRamp ramp (0.0, 1);
    GraphTime t = graphTime (1000.0, 0, 0, 16);
    send (ramp, t, 0, { 100.0, 100.0 });   // 100 samples, +1 per sample
    auto out = run (ramp, t, 16, nullptr);
    EXPECT_EQ (out[15], 15.0);
    send (ramp, t, 4, { 0.0, 10.0 });   // at sample 20: reached 20, then down over 10 samples
    out = run (ramp, t, 16, nullptr);
    EXPECT_EQ (out[0], 16.0);
    EXPECT_EQ (out[3], 19.0);
    EXPECT_EQ (out[4], 20.0);
    EXPECT_EQ (out[5], 18.0);
    EXPECT_EQ (out[14], 0.0);
}

TEST (LinearRamp, TimeThatIsNotANumberIsOneSample)
{
    LinearRamp ramp (0.0, 7);
    RecordingEvents ev;
    GraphTime t = graphTime (44100.0, 0, 0, 8);
    send (ramp, t, 0, { 1.0, kNaN, 2.0, -3.0 });
    const auto out = run (ramp, t, 8, &ev);
    EXPECT_EQ (out[0], 0.0);
    EXPECT_EQ (out[1], 1.0);
    EXPECT_EQ (out[2], 2.0);
    EXPECT_EQ (ramp.pendingValues(), 0u);
    EXPECT_EQ (ev.clocks.size(), 1u);
}

TEST (LinearRamp, TrailingTargetWithoutTimeIsOneSample)
{
    LinearRamp ramp (0.0, 7);
    GraphTime t = graphTime (1000.0, 0, 0, 8);
    send (ramp, t, 0, { 4.0, 4.0, 9.0 });
    const auto out = run (ramp, t, 8, nullptr);
    EXPECT_EQ (out[3], 3.0);
    EXPECT_EQ (out[4], 4.0);
    EXPECT_EQ (out[5], 9.0);
}

TEST (LinearRamp, SegmentListsDoNotGrowPastTheirReservedRoom)
{
    LinearRamp ramp (0.0, 7);
    ramp.prepare();
    GraphTime t = graphTime (1000.0, 0, 0, 8);
    const double* before = ramp.pendingSegments().data();
    for (int k = 0; k < 50; ++k)
        send (ramp, t, k % 8, { 1.0, 100.0, 2.0, 100.0, 3.0, 100.0, 4.0, 100.0 });
    EXPECT_EQ (ramp.pendingSegments().data(), before);
    EXPECT_GE (ramp.pendingSegments().capacity(), LinearRamp::reservedValues);

    // copies keep their room too
    const LinearRamp linearCopy (ramp);
    EXPECT_GE (linearCopy.pendingSegments().capacity(), LinearRamp::reservedValues);
    EXPECT_EQ (linearCopy.pendingSegments(), ramp.pendingSegments());
    const CurveRamp curve (1);
    const CurveRamp curveCopy (curve);
    EXPECT_GE (curveCopy.pendingSegments().capacity(), CurveRamp::reservedValues);
}

TEST (CurveRamp, ShapeConstants)
{
    EXPECT_TRUE (nearlyEqual (std::exp (CurveRamp::shapeK), 77.3102144291795));
    EXPECT_TRUE (nearlyEqual (1.0 / (std::exp (CurveRamp::shapeK) - 1.0), 0.013104405582925738));

    struct Case { double curve; double halfway; };
    const Case cases[] = { { 0.0, 0.475 }, { 0.5, 0.273 }, { -0.5, 0.727 } };
    for (const auto& c : cases)
    {
        double gain, rate;
        CurveRamp::segmentShape (c.curve, 1000.0, gain, rate);
        const double half = (std::exp (rate * 500.0) - 1.0) * gain;
        EXPECT_NEAR (half, c.halfway, 0.0005) << c.curve;
        EXPECT_NEAR ((std::exp (rate * 1000.0) - 1.0) * gain, 1.0, 1e-12);
    }
    double gain, rate;
    CurveRamp::segmentShape (0.5, 1.0, gain, rate);
    EXPECT_TRUE (nearlyEqual (1.0 / rate, 0.5105884438832625));   // m for curve 0.5

    CurveRamp::segmentShape (1.0, 10.0, gain, rate);
    EXPECT_EQ (gain, 0.0);
    EXPECT_EQ (rate, std::numeric_limits<double>::infinity());
    CurveRamp::segmentShape (-1.0, 10.0, gain, rate);
    EXPECT_EQ (gain, -1.0);
    EXPECT_EQ (rate, -std::numeric_limits<double>::infinity());
}

TEST (CurveRamp, CurveZeroTenSamples)
{
    CurveRamp ramp (curveRampTable[0]);
    RecordingEvents ev;
    GraphTime t = graphTime (1000.0, 0, 0, 16);
    send (ramp, t, 0, { 1.0, 10.0 });   // a list of two uses curve 0
    const auto out = run (ramp, t, 16, &ev);
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE (nearlyEqual (out[(size_t) n], (std::exp (n / 50.0) - 1.0) / (std::exp (0.2) - 1.0), 1e-11) || out[(size_t) n] == 0.0)
            << n << " " << out[(size_t) n];
    EXPECT_EQ (out[0], 0.0);
    EXPECT_EQ (out[10], 1.0);
    EXPECT_EQ (out[15], 1.0);
    ASSERT_EQ (ev.clocks.size(), 1u);
    EXPECT_EQ (ev.clocks[0].id, 478825112);
}

TEST (CurveRamp, CurveOneThenCurveTwoAt48k)
{
    CurveRamp ramp (1);
    GraphTime t = graphTime (48000.0, 0, 0, 480);
    send (ramp, t, 0, { 1.0, 10.0, 1.0, 0.0, 20.0, 2.0 });
    std::vector<double> all;
    for (int b = 0; b < 4; ++b)
    {
        const auto o = run (ramp, t, 480, nullptr);
        all.insert (all.end(), o.begin(), o.end());
    }
    for (int i = 0; i < 480; ++i)
        ASSERT_TRUE (std::isnan (all[(size_t) i])) << i;
    EXPECT_EQ (all[480], 1.0);   // first sample of the segment is its start value
    EXPECT_LT (all[481], 1.0);
    EXPECT_GT (all[481], 0.9);
    // steep at first: more than half the way down at a quarter of the time
    EXPECT_LT (all[480 + 240], 0.5);
    for (int i = 481; i < 1440; ++i)
        EXPECT_LE (all[(size_t) i], all[(size_t) i - 1]) << i;
    EXPECT_EQ (all[1440], 0.0);
    EXPECT_EQ (all.back(), 0.0);
}

TEST (CurveRamp, CurveMinusOneFollowsItsArithmetic)
{
    // m = -0 gives gain -1 and rate -infinity; the first sample is NaN and,
    // since each sample builds on the last, so is the rest of the segment.
    CurveRamp ramp (1);
    GraphTime t = graphTime (1000.0, 0, 0, 8);
    send (ramp, t, 0, { 1.0, 5.0, -1.0 });
    const auto out = run (ramp, t, 8, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (std::isnan (out[(size_t) i])) << i;
    EXPECT_EQ (out[5], 1.0);
    EXPECT_EQ (out[7], 1.0);
}

TEST (CurveRamp, TheSampleASegmentLandsOnTakesTheExponentialOfItsOwnExponent)
{
    // Most of a segment's exponentials are products of two (blockExpProgression);
    // the last sample's is blockExp of its own exponent, at every width, so the
    // ramp lands as close to its target as one exponential allows. At 1000 Hz a
    // segment of `ms` milliseconds lands ms - 1 samples after it starts.
    struct Case
    {
        double ms, curve;
        int64_t offset;
    };
    // Landings inside a long stretch of the block (and not on a multiple of 8
    // samples into it), after a stretch of the block before, in a short
    // stretch, and past the exponent's +-700.
    const Case cases[] = { { 20.0, 0.95, 0 }, { 47.0, 0.5, 10 }, { 100.0, -0.6, 2 }, { 100.0, 0.3, 5 },
                           { 2.0, 0.5, 0 },   { 130.0, 0.0, 1 }, { 100.0, -0.999, 60 } };
    for (int width = 0; width < numBlockMathsTargets(); ++width)
        for (const Case& c : cases)
        {
            SCOPED_TRACE (testing::Message() << blockMathsTargetName (width) << ", " << c.ms << " ms, curve " << c.curve
                                             << " from " << c.offset);
            forceBlockMathsTarget (width);
            CurveRamp ramp (1);
            ramp.currentValue = 0.25;
            GraphTime t = graphTime (1000.0, 0, 0, 64);
            send (ramp, t, c.offset, { 1.5, c.ms, c.curve });
            std::vector<double> all;
            for (int b = 0; b < 4; ++b)
            {
                const auto o = run (ramp, t, 64, nullptr);
                all.insert (all.end(), o.begin(), o.end());
            }
            forceBlockMathsTarget (-1);

            double gain, rate;
            CurveRamp::segmentShape (c.curve, c.ms, gain, rate);
            const auto landing = (size_t) (c.offset + (int64_t) c.ms - 1);
            const double x = rate * (c.ms - 1.0);
            double e;
            forceBlockMathsTarget (width);
            blockExp (&x, &e, 1);
            forceBlockMathsTarget (-1);
            const double before = all[landing - 1];
            EXPECT_EQ (all[landing], before + ((1.5 - 0.25) * ((e - 1.0) * gain) + (0.25 - before)));
            EXPECT_EQ (all[landing + 1], 1.5);
        }
}

TEST (CurveRamp, NewListHoldsThePreviousBlocksLastValueUntilItsOffset)
{
    CurveRamp ramp (1);
    GraphTime t = graphTime (1000.0, 0, 0, 16);
    send (ramp, t, 0, { 1.0, 100.0 });
    auto out = run (ramp, t, 16, nullptr);
    const double last = out[15];
    send (ramp, t, 6, { 0.0, 10.0 });
    send (ramp, t, 8, { 0.0, 10.0 });   // the second list again starts from the end of the previous block
    out = run (ramp, t, 16, nullptr);
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ (out[(size_t) i], last) << i;
    EXPECT_LT (out[9], last);
    EXPECT_EQ (ramp.segmentStart, last);
}

TEST (CurveRamp, TrailingTargetWithoutTimeIsOneSample)
{
    CurveRamp ramp (1);
    GraphTime t = graphTime (1000.0, 0, 0, 8);
    send (ramp, t, 0, { 2.0, 2.0, 0.0, 5.0 });
    const auto out = run (ramp, t, 8, nullptr);
    EXPECT_EQ (out[2], 2.0);
    EXPECT_EQ (out[3], 5.0);

    send (ramp, t, 0, { 1.0, kNaN, 0.0 });
    const auto out2 = run (ramp, t, 8, nullptr);
    EXPECT_EQ (out2[0], 5.0);
    EXPECT_EQ (out2[1], 1.0);
    EXPECT_EQ (ramp.pendingValues(), 0u);
}

// Many messages at one sample (a block that holds dozens of note-ons, each
// restarting the envelopes) leave the list as the first and the last of them
// would, without growing it: each would otherwise leave an empty segment to the
// value held at that sample, and the audio thread would grow the list.
template <typename Ramp>
void manyMessagesAtOneSample (Ramp fresh, std::initializer_list<double> first, std::initializer_list<double> other)
{
    Ramp many (fresh), two (fresh);
    many.prepare();
    two.prepare();
    GraphTime tMany = graphTime (48000.0, 0, 0, 64), tTwo = tMany;
    send (many, tMany, 0, first);
    send (two, tTwo, 0, first);
    run (many, tMany, 64, nullptr);
    run (two, tTwo, 64, nullptr);

    const double* room = many.pendingSegments().data();
    send (many, tMany, 10, first);
    for (int k = 0; k < 500; ++k)
        send (many, tMany, 10, other);
    send (two, tTwo, 10, first);
    send (two, tTwo, 10, other);

    EXPECT_EQ (many.pendingSegments(), two.pendingSegments());
    EXPECT_EQ (many.pendingSegments().data(), room);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (run (many, tMany, 64, nullptr), run (two, tTwo, 64, nullptr)) << b;
}

TEST (LinearRamp, ManyMessagesAtOneSampleLeaveTheListAsTwoWould)
{
    manyMessagesAtOneSample (LinearRamp (0.0, 7), { 1.0, 2.0 }, { 0.5, 1.0, 0.25, 1.0 });
}

TEST (CurveRamp, ManyMessagesAtOneSampleLeaveTheListAsTwoWould)
{
    manyMessagesAtOneSample (CurveRamp (1), { 1.0, 2.0, 0.5 }, { 0.5, 1.0, 0.0, 0.25, 1.0, -0.5 });
}
