// The output limiter: instant clamp, recovery, fade-in after construction.
#include "patch/graph/Limiter.h"

#include "RecordingEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
