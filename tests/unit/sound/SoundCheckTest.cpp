// Every model, at a 5 x 5 grid of pad positions, through the built VST3: a
// note sounds everywhere on the pad, the output stays finite and bounded, the
// sound changes gradually across the pad, and the models differ from each
// other. Prints the figures it measures.
#include "PluginHost.h"
#include "tests/unit/sound/SoundMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

extern juce::File soundPluginBundle;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numModels = 16;
constexpr int gridSize = 5;
constexpr double noteSeconds = 2.0;
constexpr int leadInBlocks = 4;  // a host runs a few blocks before the first note
constexpr int edgesRefinedPerModel = 3;

void setParameter (juce::AudioPluginInstance& instance, const char* name, float normalised)
{
    ASSERT_TRUE (quavirhost::setNormalisedParameter (instance, name, normalised)) << name;
}

struct Note
{
    soundcheck::Render render;
    soundcheck::Features features;
    double loudestDb = -120.0;
    float peak = 0.0f;
    int nonFinite = 0;
};

// A fresh instance of the model, random biases cleared, at pad position (x, y): a few quiet blocks, then
// middle C an octave down at velocity 100, held for two seconds.
Note playNote (int model, float x, float y)
{
    Note n;
    juce::String error;
    auto plugin = quavirhost::loadVst3 (soundPluginBundle, rate, blockSize, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    if (plugin.instance == nullptr)
        return n;
    auto& p = *plugin.instance;
    EXPECT_TRUE (quavirhost::selectModel (p, model)) << "the state chunk's layout is not the expected one";
    setParameter (p, "MatterX", x);
    setParameter (p, "MatterY", y);

    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < leadInBlocks; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }

    n.render.sampleRate = rate;
    const int blocks = (int) std::ceil (noteSeconds * rate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
            for (float v : { l, r })
            {
                if (! std::isfinite (v))
                    ++n.nonFinite;
                else
                    n.peak = std::max (n.peak, std::abs (v));
            }
            n.render.left.push_back (std::isfinite (l) ? l : 0.0f);
            n.render.right.push_back (std::isfinite (r) ? r : 0.0f);
        }
    }
    p.releaseResources();

    n.features = soundcheck::measure (n.render, 0.0, noteSeconds);
    n.loudestDb = soundcheck::loudestShortTermDb (n.render, 0.0, noteSeconds);
    n.render = {};  // the features are all the checks need
    return n;
}

float gridPosition (int i) { return (float) i / (float) (gridSize - 1); }

struct Edge
{
    int i0, j0, i1, j1;
    double distance;
};

struct ModelGrid
{
    std::array<std::array<Note, gridSize>, gridSize> notes;
    std::vector<Edge> edges;          // every pair of neighbouring grid points
    struct Refined { Edge edge; double firstHalf, secondHalf; };
    std::vector<Refined> refined;     // the largest steps, split at their midpoints
};

class SoundCheck : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        grids = new std::array<ModelGrid, numModels>();
        for (int m = 0; m < numModels; ++m)
        {
            auto& g = (*grids)[(size_t) m];
            for (int i = 0; i < gridSize; ++i)
                for (int j = 0; j < gridSize; ++j)
                    g.notes[(size_t) i][(size_t) j] = playNote (m, gridPosition (i), gridPosition (j));

            for (int i = 0; i < gridSize; ++i)
                for (int j = 0; j < gridSize; ++j)
                    for (const auto& [di, dj] : { std::pair { 1, 0 }, std::pair { 0, 1 } })
                        if (i + di < gridSize && j + dj < gridSize)
                            g.edges.push_back ({ i, j, i + di, j + dj,
                                                 soundcheck::distanceDb (g.notes[(size_t) i][(size_t) j].features,
                                                                         g.notes[(size_t) (i + di)][(size_t) (j + dj)].features) });

            auto largest = g.edges;
            std::sort (largest.begin(), largest.end(), [] (const Edge& a, const Edge& b) { return a.distance > b.distance; });
            for (int k = 0; k < edgesRefinedPerModel; ++k)
            {
                const auto& e = largest[(size_t) k];
                const auto mid = playNote (m, 0.5f * (gridPosition (e.i0) + gridPosition (e.i1)),
                                           0.5f * (gridPosition (e.j0) + gridPosition (e.j1)));
                const auto& a = g.notes[(size_t) e.i0][(size_t) e.j0];
                const auto& b = g.notes[(size_t) e.i1][(size_t) e.j1];
                g.refined.push_back ({ e, soundcheck::distanceDb (a.features, mid.features),
                                       soundcheck::distanceDb (mid.features, b.features) });
            }
        }
    }

    static void TearDownTestSuite()
    {
        delete grids;
        grids = nullptr;
    }

    static std::array<ModelGrid, numModels>* grids;
};

std::array<ModelGrid, numModels>* SoundCheck::grids = nullptr;

TEST_F (SoundCheck, ANoteSoundsEverywhereOnThePad)
{
    ASSERT_NE (grids, nullptr);
    std::printf ("model  RMS over 2 s (dBFS) min..max   loudest 50 ms min..max\n");
    for (int m = 0; m < numModels; ++m)
    {
        double lo = 1e9, hi = -1e9, loudLo = 1e9, loudHi = -1e9;
        for (int i = 0; i < gridSize; ++i)
            for (int j = 0; j < gridSize; ++j)
            {
                const auto& n = (*grids)[(size_t) m].notes[(size_t) i][(size_t) j];
                lo = std::min (lo, n.features.levelDb);
                hi = std::max (hi, n.features.levelDb);
                loudLo = std::min (loudLo, n.loudestDb);
                loudHi = std::max (loudHi, n.loudestDb);
                EXPECT_GE (n.loudestDb, -40.0) << "model " << m << " at " << gridPosition (i) << ", " << gridPosition (j);
            }
        std::printf ("%5d  %7.1f .. %6.1f            %7.1f .. %6.1f\n", m + 1, lo, hi, loudLo, loudHi);
    }
}

TEST_F (SoundCheck, EverySampleIsFiniteAndWithinHalfPi)
{
    ASSERT_NE (grids, nullptr);
    for (int m = 0; m < numModels; ++m)
        for (int i = 0; i < gridSize; ++i)
            for (int j = 0; j < gridSize; ++j)
            {
                const auto& n = (*grids)[(size_t) m].notes[(size_t) i][(size_t) j];
                EXPECT_EQ (n.nonFinite, 0) << "model " << m;
                EXPECT_LE (n.peak, (float) (M_PI / 2)) << "model " << m;
            }
}

// A quarter of the pad changes the sound by a bounded amount, and the largest
// such steps are gradual: split at their midpoint, neither half carries
// (nearly) the whole change, as a jump would however finely it is split. The
// allowance covers the features' own bends between two nearby positions.
constexpr double largestStepDb = 10.0;
constexpr double halfShare = 0.85;
constexpr double halfAllowanceDb = 1.0;
constexpr double smallStepDb = 2.0;  // below this, a step is too small to call a jump
constexpr double leastPadDifferenceDb = 3.0;

TEST_F (SoundCheck, MovingAcrossThePadChangesTheSoundGradually)
{
    ASSERT_NE (grids, nullptr);
    std::printf ("model  largest quarter-pad step (dB)   its halves (dB)   widest pad difference (dB)\n");
    for (int m = 0; m < numModels; ++m)
    {
        const auto& g = (*grids)[(size_t) m];

        // Gradual, but not still: somewhere on the pad the sound is clearly another.
        double widest = 0.0;
        for (int a = 0; a < gridSize * gridSize; ++a)
            for (int b = a + 1; b < gridSize * gridSize; ++b)
                widest = std::max (widest, soundcheck::distanceDb (g.notes[(size_t) (a / gridSize)][(size_t) (a % gridSize)].features,
                                                                   g.notes[(size_t) (b / gridSize)][(size_t) (b % gridSize)].features));
        EXPECT_GE (widest, leastPadDifferenceDb) << "model " << m;

        for (const auto& e : g.edges)
            EXPECT_LE (e.distance, largestStepDb) << "model " << m;
        for (const auto& r : g.refined)
        {
            if (r.edge.distance >= smallStepDb)
                EXPECT_LE (std::max (r.firstHalf, r.secondHalf), halfShare * r.edge.distance + halfAllowanceDb)
                    << "model " << m << " from " << gridPosition (r.edge.i0) << ", " << gridPosition (r.edge.j0)
                    << " to " << gridPosition (r.edge.i1) << ", " << gridPosition (r.edge.j1);
        }
        const auto& top = g.refined.front();
        std::printf ("%5d  %6.2f                          %5.2f + %5.2f     %6.2f\n", m + 1, top.edge.distance, top.firstHalf,
                     top.secondHalf, widest);
    }
}

// Two models differ by the mean, over the grid, of the distance between their
// notes at the same pad position.
constexpr double leastModelDistanceDb = 3.0;

TEST_F (SoundCheck, TheModelsDifferFromEachOther)
{
    ASSERT_NE (grids, nullptr);
    double least = 1e9;
    std::printf ("model  nearest model  distance (dB)  mean centroid (Hz)\n");
    for (int a = 0; a < numModels; ++a)
    {
        double nearest = 1e9;
        int which = -1;
        for (int b = 0; b < numModels; ++b)
        {
            if (a == b)
                continue;
            double sum = 0.0;
            for (int i = 0; i < gridSize; ++i)
                for (int j = 0; j < gridSize; ++j)
                    sum += soundcheck::distanceDb ((*grids)[(size_t) a].notes[(size_t) i][(size_t) j].features,
                                                   (*grids)[(size_t) b].notes[(size_t) i][(size_t) j].features);
            const double d = sum / (gridSize * gridSize);
            if (d < nearest)
            {
                nearest = d;
                which = b;
            }
            EXPECT_GE (d, leastModelDistanceDb) << "models " << a << " and " << b;
        }
        double centroid = 0.0;
        for (const auto& row : (*grids)[(size_t) a].notes)
            for (const auto& n : row)
                centroid += n.features.centroidHz / (gridSize * gridSize);
        least = std::min (least, nearest);
        std::printf ("%5d  %13d  %13.2f  %18.0f\n", a + 1, which + 1, nearest, centroid);
    }
    std::printf ("least distance between two models: %.2f dB\n", least);
}
} // namespace
