// Delay lines: sizes, interpolated reads, crossfades and their guards.
#include "patch/graph/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ORV;

namespace
{
struct PreparedLine
{
    DelayLine line;
    std::vector<double> ring;

    PreparedLine (double crossfadeMs, double sampleRate) : line (crossfadeMs) { prepare (sampleRate); }

    void prepare (double sampleRate)
    {
        const DelayLineSize size = line.prepare (sampleRate);
        if (ring.size() < size.capacity)
            ring.resize (size.capacity);
        line.attachRing (ring.data(), size.capacity);
    }

    std::vector<double> run (const std::vector<double>& delay, const std::vector<double>& in)
    {
        std::vector<double> out (in.size());
        line.perform (delay.data(), in.data(), out.data(), (int64_t) in.size());
        return out;
    }
};

std::vector<double> ramp (size_t n, double start = 1.0)
{
    std::vector<double> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + (double) i;
    return v;
}
} // namespace

TEST (DelayLine, SizesFollowTheSampleRate)
{
    struct Case { double rate; uint64_t frames, capacity; };
    const Case cases[] = {
        { 44100.0, 44100, 65536 }, { 48000.0, 48000, 65536 }, { 96000.0, 96000, 131072 },
        { 192000.0, 192000, 262144 }, { 22050.0, 22050, 32768 }, { 1.0, 2, 2 },
        { std::numeric_limits<double>::quiet_NaN(), 2, 2 },
    };
    for (const auto& c : cases)
    {
        const DelayLineSize s = DelayLine::sizeFor (c.rate);
        EXPECT_EQ (s.frames, c.frames) << c.rate;
        EXPECT_EQ (s.capacity, c.capacity) << c.rate;
        EXPECT_EQ (s.reserved, 0u);
    }
}

TEST (DelayLine, CrossfadeLengthsPerInstance)
{
    const int at441[] = { 44, 44, 13, 2205, 44, 17, 2205, 33 };
    const int at48[] = { 48, 48, 14, 2400, 48, 19, 2400, 36 };
    for (int k = 0; k < numDelayLines; ++k)
    {
        DelayLine line (delayLineTable[k]);
        line.prepare (44100.0);
        EXPECT_EQ (line.crossfadeSamples, at441[k]) << k;
        EXPECT_EQ (line.lastDelay, -1.0);
        EXPECT_TRUE (line.initialised);
        line.prepare (48000.0);
        EXPECT_EQ (line.crossfadeSamples, at48[k]) << k;
        EXPECT_EQ (line.maxDelay, 48000u);
    }
}

TEST (DelayLine, ConstantDelaysRead)
{
    PreparedLine l (1.0, 44100.0);
    const auto in = ramp (8);

    // delay 1: the previous input
    auto out = l.run (std::vector<double> (8, 1.0), in);
    EXPECT_EQ (out[0], 0.0);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ (out[i], in[i - 1]);

    // 0.5 is raised to the minimum of 1
    PreparedLine half (1.0, 44100.0);
    out = half.run (std::vector<double> (8, 0.5), in);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ (out[i], in[i - 1]);

    // 1.5: the mean of the inputs one and two samples back
    PreparedLine mid (1.0, 44100.0);
    out = mid.run (std::vector<double> (8, 1.5), in);
    for (size_t i = 2; i < 8; ++i)
        EXPECT_EQ (out[i], (in[i - 1] + in[i - 2]) * 0.5);
}

TEST (DelayLine, FirstSampleAfterAFreshStartAllowsDelayZero)
{
    PreparedLine l (1.0, 44100.0);
    const auto out = l.run ({ 0.0, 0.0 }, { 5.0, 6.0 });
    EXPECT_EQ (out[0], 0.0);   // reads the zeroed slot about to be written
    EXPECT_EQ (out[1], 5.0);   // then the minimum is 1
}

TEST (DelayLine, ChangeCrossfadesOverItsLength)
{
    PreparedLine l (delayLineTable[0].crossfadeMs, 44100.0);   // R = 44
    const size_t warm = 200, n = 60;
    const auto in = ramp (warm + n);
    std::vector<double> delay (warm + n, 2.0);
    for (size_t i = warm; i < delay.size(); ++i)
        delay[i] = 100.0;
    const auto out = l.run (delay, in);

    auto at = [&] (size_t i, double d) { return in[i - (size_t) d]; };
    EXPECT_EQ (out[warm], at (warm, 2.0));   // the sample of the change reads the old delay
    for (size_t k = 1; k < 44; ++k)
    {
        const size_t i = warm + k;
        const double w = (44.0 - (double) k) / 44.0;   // weight of the old delay
        EXPECT_DOUBLE_EQ (out[i], at (i, 100.0) * (1.0 - w) + at (i, 2.0) * w) << k;
    }
    for (size_t i = warm + 44; i < warm + n; ++i)
        EXPECT_EQ (out[i], at (i, 100.0));
}

TEST (DelayLine, LongDelaysAreLimitedToOneSecond)
{
    PreparedLine l (1.0, 100.0);   // frames 100, capacity 128
    const auto in = ramp (300);
    const auto out = l.run (std::vector<double> (300, 1000.0), in);
    EXPECT_EQ (out[250], in[150]);
}

TEST (DelayLine, PreparingAgainEmptiesOrGrowsTheRing)
{
    PreparedLine l (1.0, 44100.0);
    l.run (std::vector<double> (4, 1.0), { 1, 2, 3, 4 });
    l.prepare (48000.0);
    EXPECT_EQ (l.ring.size(), 65536u);
    for (double v : l.ring)
        ASSERT_EQ (v, 0.0);
    l.prepare (96000.0);
    EXPECT_EQ (l.ring.size(), 131072u);
    EXPECT_EQ (l.line.mask, 131071);
}

TEST (DelayLine, NothingIsWrittenBeforeTheRingExists)
{
    DelayLine line (1.0);
    const std::vector<double> delay (4, 1.0), in { 1, 2, 3, 4 };
    std::vector<double> out (4, -1.0);
    line.perform (delay.data(), in.data(), out.data(), 4);   // must not touch memory
    for (double v : out)
        EXPECT_EQ (v, 0.0);
    EXPECT_FALSE (line.hasRing());
    EXPECT_EQ (line.writeIndex, 0);
}

TEST (DelayLine, DelayThatIsNotANumberReadsTheShortestDelay)
{
    PreparedLine l (0.0, 44100.0);   // no crossfade: changes apply a sample late
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto in = ramp (6);
    const auto out = l.run ({ 1.0, 1.0, nan, nan, nan, nan }, in);
    for (size_t i = 1; i < out.size(); ++i)
    {
        EXPECT_TRUE (std::isfinite (out[i])) << i;
        EXPECT_EQ (out[i], in[i - 1]) << i;
    }
}

TEST (DelayLine, RunningCrossfadeIsClampedWhenTheRateDrops)
{
    PreparedLine l (50.0, 48000.0);   // R = 2400
    l.run ({ 10.0, 10.0, 500.0 }, { 1.0, 1.0, 1.0 });
    EXPECT_EQ (l.line.fadeRemaining, 2399.0);
    l.prepare (22050.0);   // R = 1102
    EXPECT_EQ (l.line.crossfadeSamples, 1102);
    EXPECT_LE (l.line.fadeRemaining, 1101.0);

    // the mix weight stays within 0 .. 1: every output lies between the two taps
    const auto in = ramp (1200);
    const auto out = l.run (std::vector<double> (1200, 7.0), in);
    for (size_t i = 10; i < out.size(); ++i)
    {
        EXPECT_GE (out[i], in[i - 10] - 1e-9) << i;
        EXPECT_LE (out[i], in[i - 7] + 1e-9) << i;
    }
}
