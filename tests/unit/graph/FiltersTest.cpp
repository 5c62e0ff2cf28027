// One-pole low-passes and resonators.
#include "patch/graph/BlockMaths.h"
#include "patch/graph/Filters.h"
#include "patch/graph/Resonator.h"

#include "RecordingEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ORV;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST (OnePoleLowpass, CoefficientsForCutoffs)
{
    struct Case { double cutoff, rate, a; };
    const Case cases[] = {
        { 1000.0, 44100.0, 0.13279150921095517 },
        { 531.0, 44100.0, 0.07286369021488714 },
        { 0.0, 44100.0, 0.00001 },
        { -500.0, 44100.0, 0.00001 },
        { 1.0e9, 44100.0, 0.99999 },
    };
    for (const auto& c : cases)
    {
        OnePoleLowpass f;
        f.prepare();
        const double x = 1.0;
        double y;
        f.perform (&x, &c.cutoff, &y, 1, c.rate);
        EXPECT_TRUE (nearlyEqual (f.a, c.a)) << c.cutoff << " " << f.a;
        EXPECT_EQ (f.oneMinusA, 1.0 - f.a);
        EXPECT_EQ (y, f.a);   // from y1 = 0
        EXPECT_FALSE (f.needsUpdate);
    }
    // the constant of the fixed 531 Hz instance equals the run-time product
    EXPECT_EQ (531.0 * -6.283185307179586, -3336.37139811236);
}

TEST (OnePoleLowpass, RecomputesOnlyOnChangeOrAfterPreparation)
{
    OnePoleLowpass f;
    f.prepare();
    std::vector<double> x (4, 1.0), cutoff (4, 1000.0), out (4);
    f.perform (x.data(), cutoff.data(), out.data(), 4, 44100.0);
    const double a = f.a;
    f.a = 0.5;   // a stale coefficient survives while the cutoff holds
    f.perform (x.data(), cutoff.data(), out.data(), 1, 44100.0);
    EXPECT_EQ (f.a, 0.5);
    cutoff[1] = 2000.0;
    f.perform (x.data(), cutoff.data(), out.data(), 2, 44100.0);
    EXPECT_NE (f.a, 0.5);
    EXPECT_NE (f.a, a);

    // preparation at a new rate: fixed cutoff recomputed at its first sample, memory from 0
    FixedOnePoleLowpass fixed (fixedOnePoleTable[0].cutoffHz);
    fixed.prepare();
    fixed.perform (x.data(), out.data(), 4, 44100.0);
    EXPECT_TRUE (nearlyEqual (fixed.a, 0.07286369021488714));
    fixed.prepare();
    EXPECT_EQ (fixed.y1, 0.0);
    EXPECT_EQ (fixed.a, 0.0);
    fixed.perform (x.data(), out.data(), 1, 48000.0);
    EXPECT_TRUE (nearlyEqual (fixed.a, 1.0 - std::exp ((531.0 * -6.283185307179586) / 48000.0)));
    EXPECT_EQ (out[0], fixed.a);
}

TEST (OnePoleLowpass, NonFiniteMemoryRestartsFromZero)
{
    OnePoleLowpass f;
    f.prepare();
    const std::vector<double> x { 1.0, kNaN, 1.0, 1.0 };
    const std::vector<double> cutoff { 1000.0, 1000.0, kNaN, 1000.0 };
    std::vector<double> out (4);
    f.perform (x.data(), cutoff.data(), out.data(), 4, 44100.0);
    EXPECT_EQ (out[1], 0.0);
    EXPECT_EQ (out[2], 0.0);
    EXPECT_TRUE (nearlyEqual (out[3], 0.13279150921095517));   // runs again from silence
}

TEST (Resonator, CoefficientsForControls)
{
    struct Case { double frequency, q, r, b1, b2, gain; };
    const double w = 6.283185307179586 / 44100.0;
    const Case cases[] = {
        { 1000.0, 10.0, 0.9858534308027079, 1.951728488160223, -0.9719069870254696, 0.01414656919729207 },
        { -1000.0, 10.0, 0.9858534308027079, 1.951728488160223, -0.9719069870254696, 0.01414656919729207 },
        { 1000.0, -3.0, std::exp (-100.0 * 1000.0 * w), std::cos (w * 1000.0) * 2.0 * std::exp (-100.0 * 1000.0 * w),
          -(std::exp (-100.0 * 1000.0 * w) * std::exp (-100.0 * 1000.0 * w)), 1.0 - std::exp (-100.0 * 1000.0 * w) },
        { 1000.0, 0.0, 0.0, 0.0, -0.0, 1.0 },
        { 0.0, 5.0, 1.0, 2.0, -1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        Resonator res;
        res.prepare();
        const double x = 0.0;
        double y;
        res.perform (&x, &c.frequency, &c.q, &y, 1, 44100.0);
        // Q arrives with the frequency change; it is recomputed (same result) at the next sample
        res.perform (&x, &c.frequency, &c.q, &y, 1, 44100.0);
        EXPECT_TRUE (nearlyEqual (res.r, c.r)) << c.frequency << " " << c.q << " " << res.r;
        EXPECT_TRUE (nearlyEqual (res.b1, c.b1)) << res.b1;
        EXPECT_TRUE (nearlyEqual (res.b2, c.b2)) << res.b2;
        EXPECT_TRUE (nearlyEqual (res.gain, c.gain)) << res.gain;
    }
}

TEST (Resonator, EdgeBehaviour)
{
    // The exact values below are those of the C library's exp and cos (exp (0)
    // and cos (0) are exactly 1 there); the vectorised ones are within a few
    // ulps of them, which the block maths tests bound.
    useLibraryMaths (true);
    struct Restore { ~Restore() { useLibraryMaths (false); } } restore;
    // Q exactly 0: the output equals the input
    {
        Resonator res;
        const std::vector<double> x { 0.3, -0.2, 0.7 }, f (3, 500.0), q (3, 0.0);
        std::vector<double> out (3);
        res.perform (x.data(), f.data(), q.data(), out.data(), 3, 44100.0);
        EXPECT_EQ (out, x);
    }
    // frequency 0 and Q > 0: the straight line through the last two outputs continues
    {
        Resonator res;
        res.y1 = 3.0;
        res.y2 = 2.0;
        const std::vector<double> x (3, 9.0), f (3, 0.0), q (3, 1.0);
        std::vector<double> out (3);
        res.perform (x.data(), f.data(), q.data(), out.data(), 3, 44100.0);
        EXPECT_EQ (out[0], 4.0);
        EXPECT_EQ (out[1], 5.0);
        EXPECT_EQ (out[2], 6.0);
    }
    // frequency 0 and Q 0: the coefficients are not numbers; the output is 0 and
    // the resonator runs normally again once its controls change
    {
        Resonator res;
        res.prepare();
        const std::vector<double> x (4, 1.0), f { 0.0, 0.0, 1000.0, 1000.0 }, q { 0.0, 0.0, 10.0, 10.0 };
        std::vector<double> out (4);
        // the first change must be seen: start from a non-zero last frequency
        res.lastFrequency = 1.0;
        res.perform (x.data(), f.data(), q.data(), out.data(), 4, 44100.0);
        EXPECT_EQ (out[0], 0.0);
        EXPECT_EQ (out[1], 0.0);
        EXPECT_TRUE (std::isfinite (out[2]));
        EXPECT_TRUE (nearlyEqual (out[2], 0.01414656919729207));   // gain x input from silence
        EXPECT_TRUE (std::isfinite (out[3]));
    }
    // preparation clears histories and last controls, keeps coefficients
    {
        Resonator res;
        res.r = 0.5;
        res.x1 = res.x2 = res.y1 = res.y2 = 1.0;
        res.lastFrequency = res.lastQ = 3.0;
        res.prepare();
        EXPECT_EQ (res.r, 0.5);
        EXPECT_EQ (res.y1 + res.y2 + res.x1 + res.x2 + res.lastFrequency + res.lastQ, 0.0);
    }
}
