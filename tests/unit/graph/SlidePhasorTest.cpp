// Slides and phasors.
#include "patch/graph/SlideAndPhasor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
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
