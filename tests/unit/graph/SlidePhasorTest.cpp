// Slides and phasors.
#include "patch/graph/SlideAndPhasor.h"

#include <gtest/gtest.h>

#include <cmath>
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
