// The measures the sound check relies on, on signals whose figures are known.
#include "tests/unit/sound/SoundMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using soundcheck::Features;
using soundcheck::Render;

// Two seconds of a sine at hz with peak amplitude a, times an envelope.
template <typename Envelope>
Render sine (double hz, double a, Envelope envelope)
{
    Render r;
    const auto n = (size_t) (2.0 * r.sampleRate);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / r.sampleRate;
        const auto v = (float) (a * envelope (t) * std::sin (2.0 * M_PI * hz * t));
        r.left.push_back (v);
        r.right.push_back (v);
    }
    return r;
}

Render steadySine (double hz, double a) { return sine (hz, a, [] (double) { return 1.0; }); }

TEST (SoundMeasures, LevelsOfASteadySine)
{
    // A sine of peak 0.5 has an RMS of 0.5 / sqrt 2: -9.03 dBFS.
    const auto r = steadySine (1000.0, 0.5);
    EXPECT_NEAR (soundcheck::loudestShortTermDb (r, 0.0, 2.0), -9.0309, 0.01);
    EXPECT_NEAR (soundcheck::measure (r, 0.0, 2.0).levelDb, -9.0309, 0.01);

    // Silence reads as the floor, not as minus infinity.
    const auto quiet = steadySine (1000.0, 0.0);
    EXPECT_EQ (soundcheck::loudestShortTermDb (quiet, 0.0, 2.0), -120.0);
}

TEST (SoundMeasures, SpectrumOfASine)
{
    for (double hz : { 125.0, 1000.0, 4000.0 })
    {
        SCOPED_TRACE (hz);
        const auto f = soundcheck::measure (steadySine (hz, 0.5), 0.0, 2.0);
        EXPECT_NEAR (f.centroidHz, hz, 0.03 * hz);
        const int band = (int) std::lround (std::log2 (hz / 62.5));
        for (int b = 0; b < Features::numBands; ++b)
            if (b == band)
                EXPECT_NEAR (f.bandsDb[b], 0.0, 0.1);
            else if (std::abs (b - band) > 1)
                EXPECT_EQ (f.bandsDb[b], Features::bandFloorDb);
    }
}

TEST (SoundMeasures, EnvelopeSlicesFollowTheShape)
{
    // Decaying by 20 dB a second: each quarter-second slice 5 dB below the last.
    const auto f = soundcheck::measure (sine (500.0, 0.5, [] (double t) { return std::pow (10.0, -t); }), 0.0, 2.0);
    EXPECT_NEAR (f.segmentsDb[0], 0.0, 1e-9);
    for (int s = 1; s < Features::numSegments; ++s)
        EXPECT_NEAR (f.segmentsDb[s] - f.segmentsDb[s - 1], -5.0, 0.1) << s;
}

TEST (SoundMeasures, DistanceIsZeroForTheSameSoundAndGrowsWithDifference)
{
    const auto a = soundcheck::measure (steadySine (440.0, 0.5), 0.0, 2.0);
    const auto louder = soundcheck::measure (steadySine (440.0, 1.0), 0.0, 2.0);
    const auto higher = soundcheck::measure (steadySine (3520.0, 0.5), 0.0, 2.0);

    EXPECT_EQ (soundcheck::distanceDb (a, a), 0.0);
    // 6.02 dB of level alone, one coordinate of the eighteen.
    EXPECT_NEAR (soundcheck::distanceDb (a, louder), 6.0206 / std::sqrt (18.0), 0.01);
    EXPECT_EQ (soundcheck::distanceDb (a, higher), soundcheck::distanceDb (higher, a));
    EXPECT_GT (soundcheck::distanceDb (a, higher), soundcheck::distanceDb (a, louder));
}
} // namespace
