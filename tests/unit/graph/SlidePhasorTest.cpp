// Slides and phasors.
#include "patch/graph/SlideAndPhasor.h"

#include "patch/graph/BlockMaths.h"
#include "patch/graph/HeldInputs.h"
#include "patch/graph/SlideLanes.h"
#include "tests/support/EveryWidth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace ORV;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST (Slide, FollowsByRiseAndFallTimes)
{
    Slide s;
    const std::vector<double> up (3, 4.0), down (3, 2.0), target (3, 1.0);
    std::vector<double> out (3);
    s.perform (target.data(), up.data(), down.data(), out.data(), 3);
    EXPECT_EQ (out[0], 0.25);
    EXPECT_EQ (out[1], 0.4375);
    EXPECT_EQ (out[2], 0.578125);
    EXPECT_EQ (s.slideValue, 0.578125);

    const std::vector<double> zero (1, 0.0);
    s.perform (zero.data(), up.data(), down.data(), out.data(), 1);   // falling uses the fall time
    EXPECT_EQ (out[0], 0.578125 * 0.5);
}

TEST (Slide, ShortTimesCopyTheTarget)
{
    for (double time : { 0.0, 1.0, -1.0, 0.5, kNaN })
    {
        Slide s;
        const std::vector<double> t (2, time);
        std::vector<double> out (2);
        s.perform (7.0, t.data(), t.data(), out.data(), 2);   // scalar target (the Spike value)
        EXPECT_EQ (out[0], 7.0) << time;
        EXPECT_EQ (out[1], 7.0);
    }
    // a negative time counts by its magnitude
    Slide s;
    const std::vector<double> t (1, -4.0);
    double out;
    s.perform (1.0, t.data(), t.data(), &out, 1);
    EXPECT_EQ (out, 0.25);
}

TEST (Slide, TargetThatIsNotANumberRestartsFromZero)
{
    Slide s;
    const std::vector<double> t (3, 2.0);
    const std::vector<double> target { kNaN, 1.0, 1.0 };
    std::vector<double> out (3);
    s.perform (target.data(), t.data(), t.data(), out.data(), 3);
    EXPECT_EQ (out[0], 0.0);
    EXPECT_EQ (out[1], 0.5);
    EXPECT_EQ (out[2], 0.75);
}

namespace
{
// The slide's formula, one sample at a time.
double slideSample (double value, double x, double rise, double fall)
{
    const double next = value + (x > value ? rise : fall) * (x - value);
    return std::isfinite (next) ? next : 0.0;
}

// Runs of a held value (often the one the slide settles on), broken by a
// single other sample now and then; NaNs, infinities and zeros of both signs.
std::vector<double> heldRuns (unsigned seed, std::size_t n)
{
    std::mt19937 rng (seed);
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = { 0.25, -0.75, 0.0, -0.0, 1.0, kNaN, inf, -inf, 3.0, 1.0e300 };
    std::vector<double> v (n);
    for (std::size_t i = 0; i < n;)
    {
        const double held = values[rng() % 10];
        for (std::size_t k = 1 + rng() % 90; k > 0 && i < n; --k, ++i)
            v[i] = held;
        if (rng() % 3 == 0 && i >= 2)
            v[i - 1 - rng() % 2] = values[rng() % 10];
    }
    return v;
}

class SlideLanesEveryWidth : public quavir_test::EveryWidth
{
};
} // namespace

// One to four slides in lanes against the formula one sample at a time, bit
// for bit, at every SIMD width: each towards its own target or all towards one,
// the first over its own target in place, coefficients of one (the target
// copied), of almost nothing (no move at all) and in between, so that slides
// settle at different samples, some never, with targets that change again
// after all have settled; blocks that end mid-vector.
TEST_P (SlideLanesEveryWidth, SlidesInLanesGiveTheFormulasBits)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    constexpr std::size_t length = 1500;
    const std::vector<double> targets[4] = { heldRuns (41, length), heldRuns (42, length), heldRuns (43, length),
                                             heldRuns (44, length) };
    const double rises[4] = { 1.0, 0.5, 1.0e-9, 0.125 };
    const double falls[4] = { 0.25, 1.0, 0.75, 1.0e-9 };
    for (bool shared : { false, true })
        for (bool inPlace : { false, true })
            for (int count = 1; count <= 4; ++count)
                for (std::int64_t block : { 1, 3, 7, 64, 65 })
                {
                    SCOPED_TRACE (testing::Message() << count << " slides" << (shared ? ", one target" : "")
                                                     << (inPlace ? ", the first in place" : "") << ", blocks of "
                                                     << block);
                    std::vector<double> expected[4], out[4];
                    for (int k = 0; k < count; ++k)
                    {
                        const std::vector<double>& target = targets[shared ? 0 : k];
                        expected[k].resize (length);
                        double value = 0.0;
                        for (std::size_t i = 0; i < length; ++i)
                            expected[k][i] = value = slideSample (value, target[i], rises[k], falls[k]);
                        out[k] = inPlace && k == 0 ? target : std::vector<double> (length, 0.0);
                    }
                    double values[4] = { 0.0, 0.0, 0.0, 0.0 };
                    for (std::size_t at = 0; at < length; at += (std::size_t) block)
                    {
                        const std::int64_t n = std::min (block, (std::int64_t) (length - at));
                        const double* in[4];
                        double* to[4];
                        for (int k = 0; k < count; ++k)
                        {
                            in[k] = inPlace && k == 0 ? out[0].data() + at : targets[shared ? 0 : k].data() + at;
                            to[k] = out[k].data() + at;
                        }
                        slidesInLanes (in, to, values, rises, falls, count, n);
                    }
                    for (int k = 0; k < count; ++k)
                    {
                        ASSERT_EQ (std::memcmp (out[k].data(), expected[k].data(), length * sizeof (double)), 0) << k;
                        ASSERT_TRUE (sameBits (values[k], expected[k].back())) << k;
                    }
                }
}

// Times that hold: every block equal to its first value as == compares (-0
// holds +0, a NaN never holds), one sample anywhere (the last, mid-vector)
// breaking it, in the first block or a later one.
TEST_P (SlideLanesEveryWidth, TimesHoldOnlyWhereEverySampleEqualsTheFirst)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double first, other; bool holds; };
    const Case cases[] = {
        { 2.0, 2.0, true },      { 2.0, 3.0, false },    { 0.0, -0.0, true },  { -0.0, 0.0, true },
        { 2.0, kNaN, false },    { kNaN, kNaN, false },  { kNaN, 2.0, false }, { 1.0e9, inf, false },
    };
    for (std::int64_t n : { 1, 3, 7, 8, 9, 64, 65 })
        for (std::int64_t at = 1; at <= n; ++at)
            for (const Case& c : cases)
            {
                SCOPED_TRACE (testing::Message() << n << " samples, " << c.other << " at " << at << " after "
                                                 << c.first);
                // `other` at sample `at` (none there when at == n).
                std::vector<double> times ((std::size_t) n, c.first), steady ((std::size_t) n, 5.0);
                if (at < n)
                    times[(std::size_t) at] = c.other;
                const bool holds = ! std::isnan (c.first) && (at == n || c.holds);
                const double* one[] = { times.data() };
                const double* second[] = { steady.data(), times.data() };
                const double* first[] = { times.data(), steady.data() };
                EXPECT_EQ (timesHold (one, 1, n), holds);
                EXPECT_EQ (timesHold (second, 2, n), holds);
                EXPECT_EQ (timesHold (first, 2, n), holds);
            }
}

INSTANTIATE_TEST_SUITE_P (Slide, SlideLanesEveryWidth, ::testing::Range (0, ORV::numBlockMathsTargets()),
                          quavir_test::widthName);

TEST (Phasor, RunsAndWraps)
{
    Phasor p;
    p.prepare (44100.0);
    EXPECT_EQ (p.phaseIncrementScale, 1.0 / 44100.0);
    std::vector<double> f (101, 441.0), out (101);
    p.perform (f.data(), nullptr, out.data(), 101);
    EXPECT_EQ (out[0], 0.0);
    for (int i = 1; i < 100; ++i)
        EXPECT_NEAR (out[(size_t) i], 0.01 * i, 1e-12) << i;
    EXPECT_NEAR (out[100], std::round (out[100]), 1e-12);   // 1 itself, or just wrapped
}

TEST (Phasor, ResetAtOffsetIsConsumed)
{
    Phasor p;
    p.prepare (1000.0);
    std::vector<double> f (8, 10.0), reset (8, -1.0), out (8);
    reset[5] = 0.25;
    p.perform (f.data(), reset.data(), out.data(), 8);
    EXPECT_NEAR (out[4], 0.04, 1e-15);
    EXPECT_EQ (out[5], 0.25);
    EXPECT_EQ (out[6], 0.25 + 10.0 * (1.0 / 1000.0));
    for (double r : reset)
        EXPECT_EQ (r, -1.0);

    // fresh reset samples hold 0: a reset to phase 0 at every one of them
    std::vector<double> zeros (4, 0.0);
    p.perform (f.data(), zeros.data(), out.data(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0);
}

TEST (Phasor, FoldsOnceOnly)
{
    struct Case { double phase, out; };
    const Case cases[] = { { 1.5, 0.5 }, { 2.5, 1.5 }, { -0.25, 0.75 }, { 1.0, 1.0 } };
    for (const auto& c : cases)
    {
        Phasor p;
        p.prepare (1000.0);
        p.phase = c.phase;
        EXPECT_EQ (p.tick (0.0, -1.0), c.out) << c.phase;
    }
    Phasor p;
    p.prepare (1000.0);
    EXPECT_EQ (p.tick (0.0, kNaN), 0.0);   // a reset that is not a number is ignored
}

TEST (Phasor, NonFinitePhaseRestartsFromZero)
{
    Phasor p;
    p.prepare (1000.0);
    EXPECT_EQ (p.tick (kNaN, -1.0), 0.0);
    EXPECT_EQ (p.phase, 0.0);
    EXPECT_EQ (p.tick (std::numeric_limits<double>::infinity(), -1.0), 0.0);
    EXPECT_EQ (p.tick (100.0, -1.0), 0.0);
    EXPECT_DOUBLE_EQ (p.tick (100.0, -1.0), 0.1);
}

// The block loop (one finiteness test before it and after each reset) against
// tick() sample by sample, bit for bit: awkward starting phases, frequencies
// and resets, blocks of awkward lengths, with and without a reset block.
TEST (Phasor, BlockGivesTheBitsOfOneTickAtATime)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double frequencies[] = { 441.0, kNaN, -0.0, 1.0e300, -880.0, inf, 23999.0, -inf, 1.0e-310, 96000.0 };
    const double resets[] = { 0.0, -0.0, kNaN, inf, 2.5, -0.5, 1.0e300, 0.75, 1.0, -inf };
    const double starts[] = { 0.0, kNaN, inf, -inf, 2.5, -0.7, 1.0e300, -0.0 };
    auto sameBits = [] (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    for (double start : starts)
        for (bool withResets : { false, true })
        {
            Phasor block, one;
            block.prepare (48000.0);
            one.prepare (48000.0);
            block.phase = one.phase = start;
            int64_t k = 0;
            for (int64_t n : { 0, 1, 3, 7, 65, 2, 130 })
            {
                std::vector<double> f ((size_t) n), reset ((size_t) n, -1.0), out ((size_t) n);
                for (int64_t i = 0; i < n; ++i, ++k)
                {
                    f[(size_t) i] = k % 17 == 16 ? frequencies[(size_t) (k / 17) % std::size (frequencies)]
                                                 : 37.1 * (double) (1 + k % 11);
                    if (k % 13 == 12)
                        reset[(size_t) i] = resets[(size_t) (k / 13) % std::size (resets)];
                }
                const std::vector<double> resetIn = reset;
                block.perform (f.data(), withResets ? reset.data() : nullptr, out.data(), n);
                for (int64_t i = 0; i < n; ++i)
                {
                    const double expected = one.tick (f[(size_t) i], withResets ? resetIn[(size_t) i] : -1.0);
                    ASSERT_TRUE (sameBits (out[(size_t) i], expected))
                        << "start " << start << " block " << n << " sample " << i << ": " << out[(size_t) i] << " vs " << expected;
                    if (withResets)
                    {
                        EXPECT_EQ (reset[(size_t) i], -1.0);
                    }
                }
                // an empty block leaves even a phase that is not finite as it was
                ASSERT_TRUE (sameBits (block.phase, one.phase)) << "start " << start << " block " << n;
            }
        }
}
