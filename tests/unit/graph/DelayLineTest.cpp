// Delay lines: sizes, interpolated reads, crossfades and their guards.
#include "patch/graph/DelayLine.h"

#include "patch/graph/BlockMaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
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

namespace
{
// The line one sample at a time through the plain step: the reference for the
// block loop's runs of a held delay and of a running crossfade.
struct PlainLine
{
    std::vector<double> ring;
    int64_t mask = 0;
    double longest = 0.0, fadeLength = 0.0;
    double last = -1.0, previous = 0.0, fade = 0.0;
    int64_t write = 0, written = 0;

    void copyFrom (const DelayLine& line, const std::vector<double>& storage, size_t frames)
    {
        ring.assign (storage.begin(), storage.begin() + (std::ptrdiff_t) frames);
        mask = line.mask;
        longest = (double) line.maxDelay;
        fadeLength = (double) line.crossfadeSamples;
        last = line.lastDelay;
        previous = line.previousDelay;
        fade = line.fadeRemaining;
        write = line.writeIndex;
        written = line.lastWritten;
    }

    double read (double d) const
    {
        return readRing (ring.data(), ring.size(), mask, write, clampDelayTime (d, longest, write, written));
    }

    double step (double x, double in)
    {
        if (x != x)
            x = 0.0;
        if (last == -1.0)
            last = x;
        double out;
        if (fade > 0.0)
        {
            const double w = fade / fadeLength;
            out = read (last) * (1.0 - w) + read (previous) * w;
            fade = fade - 1.0;
        }
        else if (x == last)
        {
            out = read (x);
        }
        else
        {
            previous = last;
            last = x;
            fade = fadeLength - 1.0;
            out = read (previous);
        }
        written = write;
        ring[(size_t) write] = in;
        if (++write >= (int64_t) ring.size())
            write = 0;
        return out;
    }
};

// Delay times held for runs of up to a few hundred samples (longer than the
// crossfades), with NaN, infinities, signed zeros, the unset marker -1 and
// times beyond the longest delay among them.
std::vector<double> heldDelays (unsigned seed, size_t n)
{
    const double special[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 0.0, -0.0, -1.0, 0.5, 1.0e9 };
    std::mt19937 rng (seed);
    std::vector<double> v;
    while (v.size() < n)
    {
        const unsigned kind = rng() % 12;
        const double value = kind < 8 ? special[kind] : std::uniform_real_distribution<double> (0.0, 900.0) (rng);
        const size_t length = rng() % 5 == 0 ? 1 + rng() % 3 : 1 + rng() % 400;
        v.insert (v.end(), std::min (length, n - v.size()), value);
    }
    return v;
}

void expectSameBits (double a, double b, size_t i)
{
    uint64_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    ASSERT_EQ (x, y) << "sample " << i << ": " << a << " vs " << b;
}
} // namespace

TEST (DelayLine, BlocksGiveTheBitsOfTheSampleBySampleStep)
{
    // A ring of 0 frames keeps the prepared one; a shorter one than the longest
    // delay reads behind its start.
    struct Case { double crossfadeMs; unsigned seed; int64_t block; bool reprepare; size_t ringFrames; };
    const Case cases[] = {
        { 0.5, 1, 64, false, 0 },  { 0.5, 2, 7, false, 0 },   { 1.0, 3, 512, false, 0 },
        { 0.0, 4, 64, false, 0 },  { 50.0, 5, 300, false, 0 }, { 0.5, 6, 1, false, 0 },
        { 1.0, 7, 64, true, 0 },   { 0.3, 8, 33, true, 0 },   { 0.5, 9, 64, false, 512 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.seed);
        PreparedLine line (c.crossfadeMs, 44100.0);
        const size_t frames = c.ringFrames > 0 ? c.ringFrames : line.ring.size();
        line.line.attachRing (line.ring.data(), frames);
        PlainLine plain;
        plain.copyFrom (line.line, line.ring, frames);
        const size_t n = 20000;
        const auto delay = heldDelays (c.seed, n);
        std::mt19937 rng (c.seed + 100);
        std::vector<double> in (n);
        for (double& x : in)
            x = std::uniform_real_distribution<double> (-1.0, 1.0) (rng);

        std::vector<double> out (n);
        for (size_t start = 0; start < n; start += (size_t) c.block)
        {
            // Preparing again mid-stream unsets the delay with a crossfade running.
            if (c.reprepare && start == n / 2)
            {
                line.line.prepare (44100.0);
                plain.copyFrom (line.line, line.ring, frames);
            }
            const int64_t length = std::min<int64_t> (c.block, (int64_t) (n - start));
            line.line.perform (delay.data() + start, in.data() + start, out.data() + start, length);
            for (int64_t i = 0; i < length; ++i)
                expectSameBits (out[start + (size_t) i], plain.step (delay[start + (size_t) i], in[start + (size_t) i]),
                                start + (size_t) i);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

namespace
{
// Delay times for the runs in SIMD lanes: held and changing (so crossfades
// run) around a centre, with the awkward values among them.
std::vector<double> delaysAround (unsigned seed, size_t n, double centre, double spread)
{
    const double special[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), -0.0, -3.0, 1.0, 2.0, 1.0e9 };
    std::mt19937 rng (seed);
    std::vector<double> v;
    while (v.size() < n)
    {
        const unsigned kind = rng() % 18;
        double value = centre + std::uniform_real_distribution<double> (-spread, spread) (rng);
        if (kind < 8)
            value = special[kind];
        else if (kind < 11)
            value = std::floor (value);   // fraction 0
        else if (kind < 13)
            value = std::floor (value) + 1.0 - 0x1p-40;   // fraction just below 1
        else if (kind < 15)
            value = std::nextafter (std::floor (value), HUGE_VAL);   // fraction of one unit in the last place
        const size_t length = 1 + rng() % (rng() % 3 == 0 ? 7 : 120);
        v.insert (v.end(), std::min (length, n - v.size()), value);
    }
    return v;
}
} // namespace

TEST (DelayLine, RunsInEveryLaneWidthGiveTheBitsOfTheSampleBySampleStep)
{
    // Short and fractional delays whose reads meet the slots a vector writes,
    // delays of almost the whole ring (a rate of a power of two: the longest
    // delay is the ring), delays beyond it, and inputs that are not finite.
    struct Case { double rate, crossfadeMs, centre, spread; int64_t block; };
    const Case cases[] = {
        { 44100.0, 1.0, 3.0, 3.0, 64 },        { 44100.0, 0.3, 9.0, 8.0, 65 },
        { 48000.0, 0.77, 300.0, 50.0, 7 },    { 44100.0, 1.0, 1.5, 0.6, 3 },
        { 1024.0, 20.0, 1020.0, 8.0, 64 },    { 1024.0, 3.0, 1000.0, 40.0, 1 },
        { 44100.0, 50.0, 44090.0, 20.0, 512 }, { 2048.0, 5.0, 600.0, 600.0, 33 },
    };
    const double specialInputs[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(), -0.0 };
    for (int target = 0; target < numBlockMathsTargets(); ++target)
    {
        forceBlockMathsTarget (target);
        SCOPED_TRACE (blockMathsTargetName (target));
        unsigned seed = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE (++seed);
            PreparedLine line (c.crossfadeMs, c.rate);
            PlainLine plain;
            plain.copyFrom (line.line, line.ring, line.ring.size());
            const size_t n = 6000;
            const auto delay = delaysAround (seed, n, c.centre, c.spread);
            std::mt19937 rng (seed + 100);
            std::vector<double> in (n);
            for (double& x : in)
                x = rng() % 97 == 0 ? specialInputs[rng() % 4] : std::uniform_real_distribution<double> (-1.0, 1.0) (rng);

            // Each block's inputs on their own, after a sample that is none of
            // them: the line reads nothing before its block.
            std::vector<double> out (n), blockIn ((size_t) c.block + 1, 12345.0);
            for (size_t start = 0; start < n && ! ::testing::Test::HasFailure(); start += (size_t) c.block)
            {
                const int64_t length = std::min<int64_t> (c.block, (int64_t) (n - start));
                std::copy (in.begin() + (std::ptrdiff_t) start, in.begin() + (std::ptrdiff_t) start + length,
                           blockIn.begin() + 1);
                line.line.perform (delay.data() + start, blockIn.data() + 1, out.data() + start, length);
                for (int64_t i = 0; i < length; ++i)
                    expectSameBits (out[start + (size_t) i],
                                    plain.step (delay[start + (size_t) i], in[start + (size_t) i]), start + (size_t) i);
            }
        }
    }
    forceBlockMathsTarget (-1);
}

TEST (DelayLine, HeldDelaysReadTheRightSlotWhereTheReadPositionCrossesAPowerOfTwo)
{
    // Once per ring the read position passes the ring's length, where the
    // rounding of the position changes: a fraction of one unit in the last
    // place rounds to a whole sample on one side only.
    const double delays[] = { std::nextafter (1000.0, HUGE_VAL), std::nextafter (1000.0, 0.0), 1000.5,
                              std::nextafter (600.0, HUGE_VAL), std::nextafter (3.0, HUGE_VAL) };
    for (int target = 0; target < numBlockMathsTargets(); ++target)
    {
        forceBlockMathsTarget (target);
        SCOPED_TRACE (blockMathsTargetName (target));
        for (double d : delays)
        {
            SCOPED_TRACE (d);
            PreparedLine line (0.0, 1024.0);
            PlainLine plain;
            plain.copyFrom (line.line, line.ring, line.ring.size());
            const size_t n = 4096;
            const std::vector<double> delay (n, d);
            // Neighbours of very different sizes: a read of the wrong pair of
            // slots does not round back to the right sample.
            std::mt19937 rng (7);
            std::vector<double> in (n);
            for (double& x : in)
                x = std::ldexp (std::uniform_real_distribution<double> (-1.0, 1.0) (rng), (int) (rng() % 60) - 30);
            std::vector<double> out (n);
            for (size_t start = 0; start < n && ! ::testing::Test::HasFailure(); start += 64)
            {
                line.line.perform (delay.data() + start, in.data() + start, out.data() + start, 64);
                for (size_t i = start; i < start + 64; ++i)
                    expectSameBits (out[i], plain.step (delay[i], in[i]), i);
            }
        }
    }
    forceBlockMathsTarget (-1);
}
