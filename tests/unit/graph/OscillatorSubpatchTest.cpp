// The three oscillator subpatchers: partial mixtures for given morph lists.
#include "patch/graph/OscillatorSubpatch.h"

#include "RecordingEvents.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

using namespace ORV;

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double rate = 48000.0;
constexpr int64_t block = 512;

struct Rig
{
    std::vector<double> table;
    OscillatorSubpatch sub;
    RecordingEvents events;
    std::vector<double> f, p, g, out1, out2;

    explicit Rig (int number, double frequency = 100.0)
        : table (sineTableSize), sub (number), f (block, frequency), p (block, 0.0), g (block, 1.0),
          out1 (block), out2 (block)
    {
        fillDefaultSinus (table.data(), table.size());
        sub.initialize (table.data());
        sub.prepareToProcess (rate, block, false, 0.0, &events);
    }

    void morph (std::initializer_list<double> items, int64_t offset = 0)
    {
        std::vector<double> v (items);
        sub.blockSize = block;
        sub.sampleOffset = offset;
        sub.morphListIn (v.data(), v.size());
    }

    void run (int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b)
        {
            const double* ins[] = { f.data(), p.data(), g.data() };
            double* outs[] = { out1.data(), out2.data() };
            sub.process (ins, sub.getNumInputChannels(), outs, sub.getNumOutputChannels(), block, 0.0, &events);
        }
    }
};

// The phases a phasor at the given frequency outputs over one block, starting from `phase`.
std::vector<double> phases (double frequency, double& phase)
{
    Phasor ph;
    ph.prepare (rate);
    ph.phase = phase;
    std::vector<double> v (block);
    for (auto& x : v)
        x = ph.tick (frequency, -1.0);
    phase = ph.phase;
    return v;
}
} // namespace

TEST (OscillatorSubpatch, SettledMorphListsSelectOnePartial)
{
    struct Case { int number; double even, odd, weight, partial; };
    const Case cases[] = {
        { 10, 4.0, 3.0, 1.0, 3.0 }, { 10, 4.0, 3.0, 0.0, 4.0 },
        { 11, 6.0, 5.0, 1.0, 5.0 }, { 11, 6.0, 5.0, 0.0, 6.0 },
        { 12, 2.0, 1.0, 1.0, 1.0 }, { 12, 2.0, 1.0, 0.0, 2.0 },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.number);
        rig.morph ({ c.even, c.odd, c.weight });
        rig.run (64);   // the weight settles (time constant 1024 samples)
        double phase = 0.0;
        // the partial's phasor has run 64 blocks: replay it
        for (int b = 0; b < 64; ++b)
            phases (100.0 * c.partial, phase);
        const auto ph = phases (100.0 * c.partial, phase);
        rig.run();
        for (int64_t i = 0; i < block; i += 37)
            EXPECT_NEAR (rig.out1[(size_t) i], std::cos (twoPi * ph[(size_t) i]), 1e-7)
                << "subpatcher " << c.number << " weight " << c.weight << " sample " << i;
    }
}

TEST (OscillatorSubpatch, WeightGlidesWithTimeConstant1024)
{
    Rig rig (12);
    rig.morph ({ 0.0, 0.0, 1.0 });
    rig.run (2);   // 1024 samples
    EXPECT_NEAR (rig.sub.smoothedWeight, 1.0 - std::pow (1.0 - 1.0 / 1024.0, 1024.0), 1e-12);
    EXPECT_NEAR (rig.sub.smoothedWeight, 0.632, 0.001);
}

TEST (OscillatorSubpatch, WeightChangesAtTheListsOffset)
{
    Rig rig (12);
    rig.morph ({ 0.0, 0.0, 1.0 }, 100);
    rig.run();
    EXPECT_EQ (rig.out1[99], 1.0);   // both partials at 0: table(0) = 1 whatever the weight
    // the weight itself: 0 before the offset, gliding after it
    Rig probe (12);
    probe.morph ({ 0.0, 0.0, 1.0 }, 100);
    probe.sub.weight.perform (probe.out1.data(), block);
    EXPECT_EQ (probe.out1[99], 0.0);
    EXPECT_EQ (probe.out1[100], 1.0);
}

TEST (OscillatorSubpatch, PartialZeroFollowsThePhaseModulationAlone)
{
    Rig rig (12);
    for (int64_t i = 0; i < block; ++i)
        rig.p[(size_t) i] = (double) i / (double) block;
    rig.morph ({ 0.0, 7.0, 0.0 });   // even partial 0, weight 0
    rig.run();
    for (int64_t i = 0; i < block; i += 31)
        EXPECT_NEAR (rig.out1[(size_t) i], std::cos (twoPi * rig.p[(size_t) i]), 1e-7) << i;
}

TEST (OscillatorSubpatch, SecondSubpatcherCrossfadesFromItsFundamental)
{
    // input 3 at 0: the fundamental at twice the input frequency
    Rig fundamental (11);
    std::fill (fundamental.g.begin(), fundamental.g.end(), 0.0);
    fundamental.morph ({ 3.0, 5.0, 0.5 });
    fundamental.run();
    double phase = 0.0;
    const auto ph = phases (200.0, phase);
    for (int64_t i = 0; i < block; i += 29)
        EXPECT_NEAR (fundamental.out1[(size_t) i], std::cos (twoPi * ph[(size_t) i]), 1e-7) << i;

    // input 3 at 1: the morphed partials (weight 0 at the start: the even partial)
    Rig partials (11);
    partials.morph ({ 3.0, 5.0, 0.0 });
    partials.run();
    phase = 0.0;
    const auto ph3 = phases (300.0, phase);
    for (int64_t i = 0; i < block; i += 29)
        EXPECT_NEAR (partials.out1[(size_t) i], std::cos (twoPi * ph3[(size_t) i]), 1e-7) << i;
}

TEST (OscillatorSubpatch, FirstSubpatcherOutputsItsModulatedFundamental)
{
    Rig rig (10);
    std::fill (rig.p.begin(), rig.p.end(), 0.1);
    rig.run();
    double phase = 0.0;
    const auto ph = phases (100.0, phase);
    for (int64_t i = 0; i < block; i += 23)
        EXPECT_NEAR (rig.out2[(size_t) i], std::cos (twoPi * (ph[(size_t) i] + 0.1 * -0.7)), 1e-7) << i;
    // partial numbers 0 before any list: output 1 follows the phase modulation
    EXPECT_NEAR (rig.out1[5], std::cos (twoPi * 0.1), 1e-7);
}

TEST (OscillatorSubpatch, ShortListsChangeOnlyTheirItems)
{
    Rig rig (10);
    rig.morph ({ 4.0, 3.0, 0.5 });
    rig.morph ({ 8.0 });
    EXPECT_EQ (rig.sub.evenPartial, 8.0);
    EXPECT_EQ (rig.sub.oddPartial, 3.0);
    EXPECT_EQ (rig.sub.weight.heldValue, 0.5);
    rig.morph ({ 2.0, 1.0 });
    EXPECT_EQ (rig.sub.evenPartial, 2.0);
    EXPECT_EQ (rig.sub.oddPartial, 1.0);
    EXPECT_EQ (rig.sub.weight.heldValue, 0.5);
    rig.morph ({});
    EXPECT_EQ (rig.sub.evenPartial, 2.0);
}

TEST (OscillatorSubpatch, MissingOutputsGoToItsOwnBlock)
{
    Rig rig (10);
    double* outs[] = { nullptr, nullptr };
    rig.sub.process (nullptr, 0, outs, 2, block, 0.0, nullptr);   // no inputs: zeros
    EXPECT_EQ (rig.sub.sampleCounter, block);
    EXPECT_EQ (rig.sub.dummyOutput()[0], 1.0);   // table(0)
    const double* ins[] = { rig.f.data() };
    rig.sub.process (ins, 1, nullptr, 0, block, 0.0, nullptr);
    EXPECT_EQ (rig.sub.sampleCounter, 2 * block);
}

TEST (OscillatorSubpatch, PreparationPolicy)
{
    Rig rig (11);
    // the three scopes announce themselves in their order, with the subpatcher's time
    ASSERT_EQ (rig.events.lists.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (rig.events.lists[(size_t) k].tag, graphTagHash ("setup"));
        EXPECT_EQ (rig.events.lists[(size_t) k].objectId, graphTagHash (subpatchScopeNames[k]));
        EXPECT_EQ (rig.events.lists[(size_t) k].items, (std::vector<double> { 1, 1, rate, 0, 1, 0, 0, 128, 1 }));
    }
    EXPECT_EQ (rig.sub.getPreparedSampleRate(), rate);
    EXPECT_EQ (rig.sub.getPreparedBlockSize(), block);
    EXPECT_EQ (rig.sub.oscillators[0].incrementFactor, 4294967296.0 / rate);
    EXPECT_EQ (rig.sub.phasors[2].phaseIncrementScale, 1.0 / rate);

    // same rate and size: nothing runs again; forced: every set-up again
    rig.sub.prepareToProcess (rate, block, false, 0.0, &rig.events);
    EXPECT_EQ (rig.events.lists.size(), 3u);
    rig.sub.prepareToProcess (rate, block, true, 0.0, &rig.events);
    EXPECT_EQ (rig.events.lists.size(), 6u);

    // phases survive a preparation at a new rate
    rig.run();
    const double phase = rig.sub.phasors[1].phase;
    rig.sub.prepareToProcess (96000.0, 2 * block, false, 0.0, &rig.events);
    EXPECT_EQ (rig.sub.phasors[1].phase, phase);
    EXPECT_EQ (rig.sub.phasors[1].phaseIncrementScale, 1.0 / 96000.0);
    EXPECT_EQ (rig.sub.getPreparedBlockSize(), 2 * block);
}

TEST (OscillatorSubpatch, SecondSubpatcherScopesReportTheirSignals)
{
    Rig rig (11);
    rig.events.lists.clear();
    rig.run (64);   // 32,768 samples: one "monitor" list from each scope
    ASSERT_EQ (rig.events.lists.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (rig.events.lists[(size_t) k].tag, graphTagHash ("monitor"));
        EXPECT_EQ (rig.events.lists[(size_t) k].objectId, graphTagHash (subpatchScopeNames[k]));
        EXPECT_EQ (rig.events.lists[(size_t) k].items.size(), 128u);
    }
    EXPECT_EQ (rig.events.lists[2].items[0], 1.0);   // input 3, constant 1
}

TEST (OscillatorSubpatch, CurrentTimeBecomesASampleOffset)
{
    Rig rig (12);
    rig.sub.blockSize = 64;
    struct Case { double time, engine; int64_t offset; };
    const Case cases[] = {
        { 0.0, 0.0, 0 }, { 1.0, 0.0, 48 }, { 1.0 / 96.0, 0.0, 1 }, { 10.0, 0.0, 63 }, { -5.0, 0.0, 0 },
        { 1010.0, 1000.0, 63 }, { 1000.5, 1000.0, 24 },
    };
    for (const auto& c : cases)
    {
        rig.sub.setCurrentTime (c.time, c.engine);
        EXPECT_EQ (rig.sub.sampleOffset, c.offset) << c.time;
        EXPECT_EQ (rig.sub.currentTime, c.time);
    }
}

namespace
{
bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// One subpatcher sample by sample, from the families' single steps in the
// order its separate passes take them: the reference for its one loop over
// the phasors and the weight.
struct OneAtATime
{
    const OscillatorSubpatchRow& row;
    const double* table;
    double even, odd, weight;
    std::array<Phasor, 3> phasors {};
    double smoothed = 0.0;

    OneAtATime (const OscillatorSubpatchRow& r, const double* t, double e, double o, double w)
        : row (r), table (t), even (e), odd (o), weight (w)
    {
        for (auto& p : phasors)
            p.prepare (rate);
    }

    double sine (double phase) const { return sineTableRead (table, sinePhaseOffset (phase)); }

    // Outputs 1 and 2 (2 only for subpatcher 10).
    std::pair<double, double> sample (double f, double p, double g)
    {
        const size_t first = row.number == 12 ? 0 : 1;
        double a = 0.0;
        if (row.number == 10)
            a = phasors[0].tick (f, -1.0);
        if (row.number == 11)
            a = phasors[0].tick (f * row.fundamentalFactor, -1.0);
        const double b = sine (phasors[first].tick (f * odd, -1.0) + p);
        const double c = sine (phasors[first + 1].tick (f * even, -1.0) + p);
        smoothed = finiteOrZero (smoothed + (weight - smoothed) * OscillatorSubpatch::weightSmoothing);
        const double partials = c + (b - c) * smoothed;
        const double fundamental = sine (a + p * row.fundamentalPhaseModulation);
        if (row.number == 10)
            return { partials, fundamental };
        if (row.number == 11)
            return { fundamental + (partials - fundamental) * g, 0.0 };
        return { partials, 0.0 };
    }
};
} // namespace

// Frequencies, phase modulations and morph lists that are not numbers,
// infinite, huge, negative or signed zeros, through blocks of awkward lengths:
// every output sample and the phases left behind as one sample at a time
// gives them, bit for bit.
TEST (OscillatorSubpatch, OneLoopGivesTheBitsOfOneSampleAtATime)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double frequencies[] = { 440.0, -0.0, nan, 1.0e300, -3000.0, inf, 23999.5, -inf, 0.1, 1.0e-310, 96000.0, -1.0e300 };
    const double modulations[] = { 0.0, 0.3, -0.0, -2.75, nan, 1.0e12, inf, 0.49999, -inf, 7.0 };
    const double crossfades[] = { 1.0, 0.0, 0.5, nan, -2.0, inf };
    struct Morph { double even, odd, weight; };
    const Morph morphs[] = {
        { 4.0, 3.0, 0.5 }, { 0.7, 1.3, 1.0 }, { nan, 2.0, 0.25 }, { 2.0, inf, nan },
        { -1.5, 1.0e300, inf }, { 0.5, -0.0, -1.0e300 },
    };

    for (const auto& row : oscillatorSubpatchTable)
        for (const auto& m : morphs)
        {
            Rig rig (row.number);
            rig.morph ({ m.even, m.odd, m.weight });
            OneAtATime reference (row, rig.table.data(), m.even, m.odd, m.weight);
            int64_t k = 0;
            for (int64_t n : { 1, 3, 7, 65, 64, 2, 130, 511, 200 })
            {
                std::vector<double> f ((size_t) n), p ((size_t) n), g ((size_t) n);
                for (int64_t i = 0; i < n; ++i, ++k)
                {
                    // ordinary frequencies, long enough for the phases to run and wrap, now and then an awkward one
                    f[(size_t) i] = k % 23 == 22 ? frequencies[(size_t) (k / 23) % std::size (frequencies)]
                                                 : 55.7 * (double) (1 + k % 13);
                    p[(size_t) i] = modulations[(size_t) k % std::size (modulations)];
                    g[(size_t) i] = crossfades[(size_t) k % std::size (crossfades)];
                }
                const double* ins[] = { f.data(), p.data(), g.data() };
                double* outs[] = { rig.out1.data(), rig.out2.data() };
                rig.sub.process (ins, row.numInputs, outs, row.numOutputs, n, 0.0, &rig.events);
                for (int64_t i = 0; i < n; ++i)
                {
                    const auto expected = reference.sample (f[(size_t) i], p[(size_t) i], g[(size_t) i]);
                    ASSERT_TRUE (sameBits (rig.out1[(size_t) i], expected.first))
                        << "subpatcher " << row.number << " block " << n << " sample " << i << ": "
                        << rig.out1[(size_t) i] << " vs " << expected.first;
                    if (row.numOutputs > 1)
                    {
                        ASSERT_TRUE (sameBits (rig.out2[(size_t) i], expected.second))
                            << "subpatcher " << row.number << " block " << n << " sample " << i;
                    }
                }
            }
            for (int j = 0; j < row.numPhasors; ++j)
                EXPECT_TRUE (sameBits (rig.sub.phasors[(size_t) j].phase, reference.phasors[(size_t) j].phase)) << j;
            EXPECT_TRUE (sameBits (rig.sub.smoothedWeight, reference.smoothed));
        }
}
