// The vectorised atan and exp change the last bits of the sound; this bounds
// how much. Every model at five pad positions, rendered through the sound patch
// twice, with the C library's functions and with the vectorised ones at every
// SIMD width the machine runs: the sound check's distance between the two
// renders stays within 0.1 dB, and no sample of the first 20 ms differs by more
// than 1e-9. Prints the largest figures it measured.
#include "EngineRig.h"
#include "core/ControlList.h"
#include "core/ModelList.h"
#include "patch/graph/BlockMaths.h"
#include "tests/support/FlushDenormals.h"
#include "tests/unit/sound/SoundMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>


namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double noteSeconds = 2.0;
constexpr int leadInBlocks = 4;
constexpr double maxDistanceDb = 0.1;
constexpr double maxEarlyDifference = 1.0e-9;
constexpr int earlySamples = (int) (0.020 * rate);

#ifdef QUAVIR_SANITIZED_RUN
const int numWidths = 1;
#else
const int numWidths = ORV::numBlockMathsTargets();
#endif

struct Pad
{
    double x, y;
};
#ifdef QUAVIR_SANITIZED_RUN
constexpr Pad pads[] = { { 0.5, 0.5 } };
#else
constexpr Pad pads[] = { { 0.0, 0.0 }, { 1.0, 0.0 }, { 0.5, 0.5 }, { 0.0, 1.0 }, { 1.0, 1.0 } };
#endif

struct Output
{
    std::vector<double> left, right;
};

// The model's own list at the pad position (random biases cleared), then a few
// quiet blocks and middle C an octave down at velocity 100 held for two
// seconds, as the sound check plays it.
Output play (const MappingNetwork& network, Pad pad)
{
    float values[ControlList::size];
    network.evaluate (pad.x, pad.y, values, ControlList::size);
    auto list = std::make_unique<ORV::list>();
    for (float v : values)
        list->append ((double) ControlList::reflect (v));

    quavir_test::EngineRig rig (rate, blockSize);
    rig.postAllParams (std::move (list));
    for (int b = 0; b < leadInBlocks; ++b)
    {
        rig.process();
        rig.drain();
    }
    Output out;
    const int blocks = (int) std::ceil (noteSeconds * rate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 0)
            rig.noteOn (48, 100);
        rig.process();
        rig.drain();
        out.left.insert (out.left.end(), rig.left.begin(), rig.left.end());
        out.right.insert (out.right.end(), rig.right.begin(), rig.right.end());
    }
    return out;
}

soundcheck::Features features (const Output& o)
{
    soundcheck::Render r;
    r.sampleRate = rate;
    for (size_t i = 0; i < o.left.size(); ++i)
    {
        r.left.push_back ((float) o.left[i]);
        r.right.push_back ((float) o.right[i]);
    }
    return soundcheck::measure (r, 0.0, noteSeconds);
}

TEST (BlockMathsModels, EveryModelSoundsAsWithTheLibrarysFunctionsAtEveryWidth)
{
    quavir_test::ScopedFlushDenormals flush;
    const ModelList models;
    ASSERT_EQ (models.size(), ModelList::numModels);
    std::vector<double> worstDistance ((size_t) numWidths, 0.0);
    std::vector<double> worstEarly ((size_t) numWidths, 0.0);
    for (int m = 0; m < models.size(); ++m)
        for (const Pad& pad : pads)
        {
            SCOPED_TRACE (testing::Message() << "model " << m + 1 << " at " << pad.x << ", " << pad.y);
            ORV::useLibraryMaths (true);
            const Output reference = play (models[m].network, pad);
            ORV::useLibraryMaths (false);
            const auto referenceFeatures = features (reference);
            for (int t = 0; t < numWidths; ++t)
            {
                SCOPED_TRACE (ORV::blockMathsTargetName (t));
                ORV::forceBlockMathsTarget (t);
                const Output fast = play (models[m].network, pad);
                ORV::forceBlockMathsTarget (-1);
                double early = 0.0;
                for (int i = 0; i < earlySamples; ++i)
                    early = std::max ({ early, std::fabs (fast.left[(size_t) i] - reference.left[(size_t) i]),
                                        std::fabs (fast.right[(size_t) i] - reference.right[(size_t) i]) });
                const double distance = soundcheck::distanceDb (features (fast), referenceFeatures);
                EXPECT_LE (distance, maxDistanceDb);
                EXPECT_LE (early, maxEarlyDifference);
                worstDistance[(size_t) t] = std::max (worstDistance[(size_t) t], distance);
                worstEarly[(size_t) t] = std::max (worstEarly[(size_t) t], early);
            }
        }
    for (int t = 0; t < numWidths; ++t)
        std::printf ("%-8s largest distance %.3g dB, largest difference in the first 20 ms %.3g\n",
                     ORV::blockMathsTargetName (t), worstDistance[(size_t) t], worstEarly[(size_t) t]);
}
} // namespace
