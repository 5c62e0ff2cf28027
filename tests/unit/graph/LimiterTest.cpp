// The output limiter: instant clamp, recovery, fade-in after construction.
#include "patch/graph/BlockMaths.h"
#include "patch/graph/Limiter.h"

#include "RecordingEvents.h"
#include "tests/support/EveryWidth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <limits>
#include <random>
#include <vector>

using namespace ORV;

TEST (Limiter, ReleaseCoefficient)
{
    Limiter l;
    l.prepare (44100.0);
    EXPECT_TRUE (nearlyEqual (l.releaseCoeff, 1.6031746031746033e-05));
    EXPECT_EQ (l.releaseCoeff, (1000.0 / (1000.0 * 44100.0)) * 0.707);
}

TEST (Limiter, ClampsAtTheSameSampleAndRecovers)
{
    struct Case { double gain, in, out, gainAfter; };
    const Case cases[] = {
        { 1.0, 2.0, 1.0, 0.5 },
        { 1.0, 0.5, 0.5, 1.0 },
        { 1.0, -4.0, -1.0, 0.25 },
    };
    for (const auto& c : cases)
    {
        Limiter l;
        l.prepare (44100.0);
        l.previousGain = c.gain;
        double out;
        l.perform (&c.in, &out, 1);
        EXPECT_EQ (out, c.out) << c.in;
        EXPECT_EQ (l.previousGain, c.gainAfter);
    }

    // back to 1 after 43,237 samples of recovery from 0.5
    Limiter l;
    l.prepare (44100.0);
    l.previousGain = 0.5;
    std::vector<double> zero (50000, 0.0), out (50000);
    l.perform (zero.data(), out.data(), 43236);
    EXPECT_LT (l.previousGain, 1.0);
    l.perform (zero.data(), out.data(), 1);
    EXPECT_EQ (l.previousGain, 1.0);
}

TEST (Limiter, FadesInAfterConstruction)
{
    // Sample numbers counted from 1.
    Limiter l;
    l.prepare (44100.0);
    std::vector<double> in (300000, 0.0), out (300000);
    std::vector<double> gains;
    gains.reserve (300000);
    for (size_t i = 0; i < in.size(); ++i)
    {
        l.perform (&in[i], &out[i], 1);
        gains.push_back (l.previousGain);
    }
    EXPECT_EQ (gains[0], l.releaseCoeff);   // the first sample
    EXPECT_LE (gains[622], 0.01);
    EXPECT_GT (gains[623], 0.01);            // sample 624
    EXPECT_LT (gains[244618], 0.5);
    EXPECT_GE (gains[244619], 0.5);          // sample 244,620
    EXPECT_LT (gains[287854], 1.0);
    EXPECT_EQ (gains[287855], 1.0);          // sample 287,856

    // a new rate does not restart the fade-in
    Limiter m;
    m.prepare (44100.0);
    m.previousGain = 0.3;
    m.prepare (96000.0);
    EXPECT_EQ (m.previousGain, 0.3);
}

TEST (Limiter, SettingsAndBypass)
{
    Limiter l;
    l.prepare (44100.0);
    l.previousGain = 1.0;
    l.preamp = 4.0;
    l.postamp = 0.5;
    double in = 0.5, out;
    l.perform (&in, &out, 1);   // s = 2, clamped to 1 / 2, out = (2 * 0.5) * 0.5
    EXPECT_EQ (out, 0.5);
    EXPECT_EQ (l.previousGain, 0.5);

    l.bypass = 1.0;
    in = 7.0;
    l.perform (&in, &out, 1);
    EXPECT_EQ (out, 7.0);
    EXPECT_EQ (l.previousGain, 0.5);
}

TEST (Limiter, NonFiniteInputGivesSilenceAndKeepsTheGain)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Limiter l;
    l.prepare (44100.0);
    l.previousGain = 0.5;
    l.dcBlock = 1.0;
    const double in[] = { nan, inf, -inf };
    double out[3];
    l.perform (in, out, 3);
    for (double v : out)
        EXPECT_EQ (v, 0.0);
    EXPECT_EQ (l.previousGain, 0.5);
    EXPECT_EQ (l.dcX1, 0.0);
    EXPECT_EQ (l.dcY1, 0.0);

    const double one = 0.25;
    double o;
    l.perform (&one, &o, 1);
    EXPECT_TRUE (std::isfinite (o));
}

namespace
{
// The limiter one sample at a time, as plainly as it is described: what the
// block loops, with their lane-prepared stretches, must give bit for bit.
struct PlainLimiter
{
    explicit PlainLimiter (const Limiter& l) : settings (l), gain (l.previousGain), x1 (l.dcX1), y1 (l.dcY1) {}

    double step (double x)
    {
        if (! std::isfinite (x))
            return 0.0;
        if (settings.dcBlock != 0.0)
        {
            const double y = (x - x1) + y1 * 0.9997;
            x1 = x;
            y1 = y;
            x = y;
        }
        const double s = x * settings.preamp;
        double a = std::fabs (s);
        if (a != a)
            a = 0.0;
        double g = gain > 0.01 ? gain * settings.releaseCoeff : settings.releaseCoeff;
        g = g + gain;
        if (g > 1.0)
            g = 1.0;
        if (g * a > settings.threshold)
            g = settings.threshold / a;
        gain = g;
        const double y = (s * settings.postamp) * g;
        return std::isfinite (y) ? y : 0.0;
    }

    Limiter settings;
    double gain, x1, y1;
};

using quavir_test::sameBits;

// Loud runs that the limiter clamps, quiet ones it recovers over, held values,
// zeros of both signs, NaNs and infinities.
std::vector<double> awkwardInput (unsigned seed, std::size_t n)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    const double specials[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 0.0, -0.0, 1e300, -1e-310 };
    std::vector<double> v (n);
    double held = 0.0;
    for (auto& x : v)
    {
        const unsigned kind = rng() % 24;
        if (kind < 8)
            held = unit (rng) * (kind < 3 ? 40.0 : 0.2);
        else if (kind < 15)
            held = specials[kind - 8];
        x = held;
    }
    return v;
}

struct LimiterSetup
{
    double gain, preamp, postamp, threshold, dcBlock, bypass;
};

Limiter limiterWith (const LimiterSetup& s)
{
    Limiter l;
    l.preamp = s.preamp;
    l.postamp = s.postamp;
    l.threshold = s.threshold;
    l.dcBlock = s.dcBlock;
    l.bypass = s.bypass;
    l.prepare (48000.0);
    l.previousGain = s.gain;
    return l;
}

void expectSameLimiterState (const Limiter& a, const Limiter& b)
{
    EXPECT_TRUE (sameBits (a.previousGain, b.previousGain)) << a.previousGain << " " << b.previousGain;
    EXPECT_TRUE (sameBits (a.dcX1, b.dcX1));
    EXPECT_TRUE (sameBits (a.dcY1, b.dcY1));
}

class LimiterEveryWidth : public quavir_test::EveryWidth
{
};
} // namespace

// The block loop (a stretch's levels prepared in lanes, then the serial gain)
// against the plain limiter, and two limiters in one loop against each on its
// own, bit for bit, over block lengths that end inside and across stretches,
// at every SIMD width.
TEST_P (LimiterEveryWidth, BlockLoopsAndPairMatchThePlainLimiterBitForBit)
{
    SCOPED_TRACE (blockMathsTargetName (GetParam()));
    const LimiterSetup setups[] = {
        { 0.0, 1.0, 1.0, 1.0, 0.0, 0.0 },      // fading in from silence
        { 1.0, 2.0, 0.5, 0.5, 0.0, 0.0 },      // clamping often
        { 0.3, 1e300, 1e10, 0.8, 0.0, 0.0 },   // scaled samples overflow
        { 0.02, -0.0, 1.0, 0.25, 0.0, 0.0 },   // a level of zero and NaN products
        { 0.5, 1.5, -2.0, 0.0, 0.0, 0.0 },     // threshold 0: every finite level clamps
        { 0.5, std::numeric_limits<double>::infinity(), 1.0, -0.5, 0.0, 0.0 },   // NaN levels, negative threshold
        { 0.7, 1.0, 1.0, 0.5, 1.0, 0.0 },      // DC blocker on
        { 0.7, 1.0, 1.0, 0.5, 0.0, 1.0 },      // bypassed
    };
    const std::size_t total = 300;
    const auto in1 = awkwardInput (1, total), in2 = awkwardInput (2, total);
    for (const std::int64_t block : { 1, 3, 7, 64, 65, 130 })
        for (const auto& s1 : setups)
            for (const auto& s2 : setups)
            {
                Limiter alone1 = limiterWith (s1), alone2 = limiterWith (s2);
                Limiter pair1 = limiterWith (s1), pair2 = limiterWith (s2);
                PlainLimiter plain1 (alone1), plain2 (alone2);
                std::vector<double> outAlone1 (total), outAlone2 (total), outPair1 (total), outPair2 (total);
                for (std::size_t at = 0; at < total; at += (std::size_t) block)
                {
                    const std::int64_t m = std::min<std::int64_t> (block, (std::int64_t) (total - at));
                    alone1.perform (in1.data() + at, outAlone1.data() + at, m);
                    alone2.perform (in2.data() + at, outAlone2.data() + at, m);
                    Limiter::performPair (pair1, in1.data() + at, outPair1.data() + at, pair2, in2.data() + at,
                                          outPair2.data() + at, m);
                }
                for (std::size_t i = 0; i < total; ++i)
                {
                    const double expected1 = s1.bypass != 0.0 ? in1[i] : plain1.step (in1[i]);
                    const double expected2 = s2.bypass != 0.0 ? in2[i] : plain2.step (in2[i]);
                    ASSERT_TRUE (sameBits (outAlone1[i], expected1)) << "block " << block << " sample " << i;
                    ASSERT_TRUE (sameBits (outAlone2[i], expected2)) << "block " << block << " sample " << i;
                    ASSERT_TRUE (sameBits (outPair1[i], expected1)) << "block " << block << " sample " << i;
                    ASSERT_TRUE (sameBits (outPair2[i], expected2)) << "block " << block << " sample " << i;
                }
                expectSameLimiterState (alone1, pair1);
                expectSameLimiterState (alone2, pair2);
                if (s1.bypass == 0.0)
                {
                    EXPECT_TRUE (sameBits (alone1.previousGain, plain1.gain));
                }
            }
}

INSTANTIATE_TEST_SUITE_P (Limiter, LimiterEveryWidth, ::testing::Range (0, numBlockMathsTargets()),
                          quavir_test::widthName);

// Blocks that one loop cannot take (the second limiting the first's output,
// a limiter writing over its own input, one limiter twice) give what one
// after the other gives.
TEST (Limiter, PairOverSharedBlocksMatchesOneAfterTheOther)
{
    const auto input = awkwardInput (3, 150);
    const auto setup = LimiterSetup { 0.9, 2.0, 1.0, 0.5, 0.0, 0.0 };
    enum class Sharing { chained, inPlace, sameLimiter };
    for (const Sharing sharing : { Sharing::chained, Sharing::inPlace, Sharing::sameLimiter })
    {
        Limiter a1 = limiterWith (setup), a2 = limiterWith (setup), b1 = limiterWith (setup), b2 = limiterWith (setup);
        std::vector<double> aIn = input, bIn = input, aOut1 (150), aOut2 (150), bOut1 (150), bOut2 (150);
        const auto n = (std::int64_t) input.size();
        switch (sharing)
        {
            case Sharing::chained:
                a1.perform (aIn.data(), aOut1.data(), n);
                a2.perform (aOut1.data(), aOut2.data(), n);
                Limiter::performPair (b1, bIn.data(), bOut1.data(), b2, bOut1.data(), bOut2.data(), n);
                break;
            case Sharing::inPlace:
                a1.perform (aIn.data(), aIn.data(), n);
                a2.perform (aIn.data(), aOut2.data(), n);
                Limiter::performPair (b1, bIn.data(), bIn.data(), b2, bIn.data(), bOut2.data(), n);
                break;
            case Sharing::sameLimiter:
                a1.perform (aIn.data(), aOut1.data(), n);
                a1.perform (aIn.data(), aOut2.data(), n);
                Limiter::performPair (b1, bIn.data(), bOut1.data(), b1, bIn.data(), bOut2.data(), n);
                break;
        }
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_TRUE (sameBits (aIn[i], bIn[i])) << i;
            ASSERT_TRUE (sameBits (aOut1[i], bOut1[i])) << i;
            ASSERT_TRUE (sameBits (aOut2[i], bOut2[i])) << i;
        }
        expectSameLimiterState (a1, b1);
        expectSameLimiterState (a2, b2);
    }
}
