// The three oscillator subpatchers: partial mixtures for given morph lists.
#include "patch/graph/OscillatorSubpatch.h"

#include "patch/graph/BlockMaths.h"

#include "RecordingEvents.h"
#include "tests/support/EveryWidth.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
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
using quavir_test::sameBits;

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

namespace
{
class SubpatchesTogetherEveryWidth : public quavir_test::EveryWidth
{
};

// A morph list at a sample of the coming block of n samples.
void morphAt (OscillatorSubpatch& sub, int64_t n, int64_t offset, const std::vector<double>& items)
{
    sub.blockSize = n;
    sub.sampleOffset = offset;
    sub.morphListIn (items.data(), items.size());
}
} // namespace

// The three subpatchers' phasors and weights run in one loop, then each
// subpatcher's block, against each subpatcher run on its own: the same
// outputs, phases, weights and scope reports, bit for bit. Blocks of awkward
// lengths (within a width, across the loop's 64-sample chunks), morph lists
// that change the weight mid-block (to a NaN too), and frequencies that are
// negative, signed zeros, NaN, infinite or so large that a phase stays huge
// (the chunks that cannot take the lanes) until an infinity restarts it.
// Every other block runs without the loop, at the same length, so a mark that
// outlived its block would show.
TEST_P (SubpatchesTogetherEveryWidth, OneLoopGivesTheBitsOfEachAlone)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // sample k of the render, subpatcher j: ordinary (some stretches
    // negative), and in one stretch out of four now and then awkward: not a
    // number, infinite or huge, a kind at a time
    const double awkward[][2] = { { nan, -0.0 }, { inf, -inf }, { 1.0e300, -1.0e200 } };
    auto frequency = [&] (int64_t k, int j) {
        const int64_t s = k + 17 * j;
        if (s % 400 >= 300 && s % 5 == 0)
            return awkward[(size_t) (s / 400) % std::size (awkward)][(size_t) (s / 5) % 2];
        return (k / 50) % 5 == 3 ? -310.0 * (double) (1 + j) : 57.3 * (double) (1 + (k + j) % 11) + 9000.0 * (double) j;
    };

    std::array<Rig, 3> alone { Rig (10), Rig (11), Rig (12) };
    std::array<Rig, 3> together { Rig (10), Rig (11), Rig (12) };
    const std::vector<std::vector<double>> morphs = {
        { 4.0, 3.0, 0.5 }, { 0.5, 2.25, 1.0 }, { 7.0, 1.0, nan }, { 2.0, 5.0, 0.0 }, { -3.0, 1.5, inf },
    };
    // partial numbers that make a phase huge or step by infinity, for a while
    const std::vector<std::vector<double>> awkwardMorphs[] = {
        { { 2.0, 1.0e180, 0.25 }, { 3.0, 1.0, 0.5 } }, { { inf, 2.0, 0.75 }, { 1.0, 2.0, 0.75 } },
    };

    int64_t k = 0;
    int blockNumber = 0;
    for (int round = 0; round < 3; ++round)
        for (int64_t n : { 1, 1, 3, 3, 64, 64, 65, 65, 7, 7, 130, 130, 200, 200, 70, 70, 131, 131, 2, 2 })
        {
            // a new weight mid-block, for one of the three at a time
            if (n > 2)
            {
                const int j = blockNumber % 3;
                const auto& items = morphs[(size_t) blockNumber % morphs.size()];
                morphAt (alone[(size_t) j].sub, n, n / 2, items);
                morphAt (together[(size_t) j].sub, n, n / 2, items);
            }
            if (blockNumber == 25 || blockNumber == 29)
                for (int j = 0; j < 2; ++j)
                {
                    const auto& items = awkwardMorphs[j][blockNumber == 25 ? 0 : 1];
                    morphAt (alone[(size_t) j + 1].sub, n, 0, items);
                    morphAt (together[(size_t) j + 1].sub, n, 0, items);
                }
            for (int j = 0; j < 3; ++j)
                for (int64_t i = 0; i < n; ++i)
                {
                    for (auto* rigs : { &alone, &together })
                    {
                        Rig& rig = (*rigs)[(size_t) j];
                        rig.f[(size_t) i] = frequency (k + i, j);
                        rig.p[(size_t) i] = 0.013 * (double) ((k + i) % 37) - 0.2;
                        rig.g[(size_t) i] = 0.1 * (double) ((k + i) % 11);
                    }
                }

            const bool inOneLoop = blockNumber % 2 == 0;
            if (inOneLoop)
                OscillatorSubpatch::runRecursionsTogether (&together[0].sub, together[0].f.data(), &together[1].sub,
                                                           together[1].f.data(), &together[2].sub,
                                                           together[2].f.data(), n);
            for (auto* rigs : { &alone, &together })
                for (Rig& rig : *rigs)
                {
                    const double* ins[] = { rig.f.data(), rig.p.data(), rig.g.data() };
                    double* outs[] = { rig.out1.data(), rig.out2.data() };
                    rig.sub.process (ins, rig.sub.getNumInputChannels(), outs, rig.sub.getNumOutputChannels(), n,
                                     0.0, &rig.events);
                }

            for (int j = 0; j < 3; ++j)
            {
                const Rig& a = alone[(size_t) j];
                const Rig& b = together[(size_t) j];
                const int number = a.sub.row().number;
                for (int64_t i = 0; i < n; ++i)
                {
                    ASSERT_TRUE (sameBits (b.out1[(size_t) i], a.out1[(size_t) i]))
                        << "subpatcher " << number << " block " << blockNumber << " (" << n << ") sample " << i
                        << ": " << b.out1[(size_t) i] << " vs " << a.out1[(size_t) i];
                    ASSERT_TRUE (sameBits (b.out2[(size_t) i], a.out2[(size_t) i]))
                        << "subpatcher " << number << " block " << blockNumber << " sample " << i;
                }
                for (int q = 0; q < a.sub.row().numPhasors; ++q)
                    ASSERT_TRUE (sameBits (b.sub.phasors[(size_t) q].phase, a.sub.phasors[(size_t) q].phase))
                        << "subpatcher " << number << " block " << blockNumber << " phasor " << q << ": "
                        << b.sub.phasors[(size_t) q].phase << " vs " << a.sub.phasors[(size_t) q].phase;
                ASSERT_TRUE (sameBits (b.sub.smoothedWeight, a.sub.smoothedWeight))
                    << "subpatcher " << number << " block " << blockNumber;
                ASSERT_EQ (b.events.lists.size(), a.events.lists.size());
                for (size_t e = 0; e < a.events.lists.size(); ++e)
                {
                    ASSERT_EQ (b.events.lists[e].objectId, a.events.lists[e].objectId);
                    ASSERT_EQ (b.events.lists[e].items.size(), a.events.lists[e].items.size());
                    for (size_t v = 0; v < a.events.lists[e].items.size(); ++v)
                        ASSERT_TRUE (sameBits (b.events.lists[e].items[v], a.events.lists[e].items[v]));
                }
            }
            k += n;
            ++blockNumber;
        }
    // the awkward stretch came round
    EXPECT_GT (k, 3 * 400);
}

// One frequency that is not a number, infinite, huge or negative, at every
// place of short blocks but the last (where only the phase left behind would
// see a non-finite one, and the next block makes that finite again), in each
// subpatcher: the loop must see it wherever its scan of the block takes that
// sample.
TEST_P (SubpatchesTogetherEveryWidth, OneAwkwardFrequencyAnywhereInAShortBlock)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    // (a huge negative one last: its phases stay negative for good)
    const double awkward[] = { -30000.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), -1.0e300 };
    std::array<Rig, 3> alone { Rig (10), Rig (11), Rig (12) };
    std::array<Rig, 3> together { Rig (10), Rig (11), Rig (12) };
    for (auto* rigs : { &alone, &together })
        for (Rig& rig : *rigs)
        {
            rig.morph ({ 3.0, 2.0, 0.5 });
            for (size_t i = 0; i < rig.f.size(); ++i)
                rig.f[i] = 300.0 + 7.0 * (double) i;
        }

    auto runBoth = [&] (int64_t n, bool inOneLoop) {
        if (inOneLoop)
            OscillatorSubpatch::runRecursionsTogether (&together[0].sub, together[0].f.data(), &together[1].sub,
                                                       together[1].f.data(), &together[2].sub, together[2].f.data(), n);
        for (auto* rigs : { &alone, &together })
            for (Rig& rig : *rigs)
            {
                const double* ins[] = { rig.f.data(), rig.p.data(), rig.g.data() };
                double* outs[] = { rig.out1.data(), rig.out2.data() };
                rig.sub.process (ins, rig.sub.getNumInputChannels(), outs, rig.sub.getNumOutputChannels(), n, 0.0,
                                 &rig.events);
            }
    };

    for (double value : awkward)
        for (int64_t n = 2; n <= 17; ++n)
            for (int64_t at = 0; at + 1 < n; ++at)
                for (int j = 0; j < 3; ++j)
                {
                    runBoth (5, true);   // phases away from 0 (or back from below it)
                    const double ordinary = alone[(size_t) j].f[(size_t) at];
                    alone[(size_t) j].f[(size_t) at] = together[(size_t) j].f[(size_t) at] = value;
                    runBoth (n, true);
                    alone[(size_t) j].f[(size_t) at] = together[(size_t) j].f[(size_t) at] = ordinary;
                    for (int b = 0; b < 3; ++b)
                    {
                        const Rig& x = alone[(size_t) b];
                        const Rig& y = together[(size_t) b];
                        for (int64_t i = 0; i < n; ++i)
                            ASSERT_TRUE (sameBits (y.out1[(size_t) i], x.out1[(size_t) i]) && sameBits (y.out2[(size_t) i], x.out2[(size_t) i]))
                                << value << " at " << at << " of " << n << " in subpatcher " << x.sub.row().number
                                << ": subpatcher " << x.sub.row().number << " sample " << i;
                        for (int q = 0; q < x.sub.row().numPhasors; ++q)
                            ASSERT_TRUE (sameBits (y.sub.phasors[(size_t) q].phase, x.sub.phasors[(size_t) q].phase));
                    }
                }
}

INSTANTIATE_TEST_SUITE_P (OscillatorSubpatch, SubpatchesTogetherEveryWidth,
                          ::testing::Range (0, ORV::numBlockMathsTargets()),
                          quavir_test::widthName);

// The loop declines anything but subpatchers 10, 11 and 12 in that order,
// prepared for the block: each then runs its own recursions, as alone.
TEST (OscillatorSubpatch, TheOneLoopLeavesSubpatchersItCannotTakeAlone)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        std::array<Rig, 3> alone { Rig (10), Rig (11), Rig (12) };
        std::array<Rig, 3> tried { Rig (10), Rig (11), Rig (12) };
        for (auto* rigs : { &alone, &tried })
            for (Rig& rig : *rigs)
                rig.morph ({ 3.0, 2.0, 1.0 });
        const int64_t n = variant == 2 ? block + 1 : 64;   // beyond the prepared size
        OscillatorSubpatch* subs[] = { &tried[0].sub, &tried[1].sub, &tried[2].sub };
        if (variant == 0)
            std::swap (subs[0], subs[1]);
        if (variant == 1)
            subs[2] = nullptr;
        OscillatorSubpatch::runRecursionsTogether (subs[0], tried[0].f.data(), subs[1], tried[1].f.data(), subs[2],
                                                   tried[2].f.data(), n);
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ (tried[(size_t) j].sub.smoothedWeight, 0.0) << variant;
            EXPECT_EQ (tried[(size_t) j].sub.phasors[0].phase, 0.0) << variant;
            const int64_t m = n < block ? n : block;
            for (auto* rigs : { &alone, &tried })
            {
                Rig& rig = (*rigs)[(size_t) j];
                const double* ins[] = { rig.f.data(), rig.p.data(), rig.g.data() };
                double* outs[] = { rig.out1.data(), rig.out2.data() };
                rig.sub.process (ins, rig.sub.getNumInputChannels(), outs, rig.sub.getNumOutputChannels(), m, 0.0,
                                 &rig.events);
            }
            for (int64_t i = 0; i < m; ++i)
                ASSERT_TRUE (sameBits (tried[(size_t) j].out1[(size_t) i], alone[(size_t) j].out1[(size_t) i]))
                    << variant << " " << j << " " << i;
            EXPECT_TRUE (sameBits (tried[(size_t) j].sub.smoothedWeight, alone[(size_t) j].sub.smoothedWeight));
        }
    }
}
