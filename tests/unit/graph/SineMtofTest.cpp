// Sine-table oscillator reads and pitch conversion.
#include "patch/graph/SineOscillator.h"

#include "patch/graph/BlockMaths.h"

#include "RecordingEvents.h"
#include "tests/support/EveryWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace ORV;

namespace
{
std::vector<double> sinus()
{
    std::vector<double> t (sineTableSize);
    fillDefaultSinus (t.data(), t.size());
    return t;
}
} // namespace

TEST (SineTable, EntriesOfTheDefaultTable)
{
    const auto t = sinus();
    EXPECT_EQ (t[0], 1.0);
    EXPECT_EQ (t[8192], -1.0);
    EXPECT_NEAR (t[4096], 6.1e-17, 1e-18);
    EXPECT_EQ (sineTableMask, 16383u);
}

TEST (SineOscillator, PhaseInputReadsTheTable)
{
    const auto table = sinus();
    SineOscillator osc;
    osc.bindTable (table.data());
    osc.prepare (44100.0);
    EXPECT_EQ (osc.incrementFactor, 4294967296.0 / 44100.0);
    EXPECT_EQ (osc.tableMask, 16383u);

    struct Case { double phase; double out; double phaseOut; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { 0.0, 1.0, 0.0 },
        { 0.5, -1.0, 0.5 },
        { 0.25, table[4096], 0.25 },
        { -0.25, table[12288], 0.75 },
        { 1.0, 1.0, 0.0 },
        { 1.25, table[4096], 0.25 },
        { nan, 1.0, 0.0 },
        { 1.0e300, 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        double out, phaseOut;
        osc.perform (&c.phase, &out, &phaseOut, 1);
        EXPECT_EQ (out, c.out) << c.phase;
        EXPECT_EQ (phaseOut, c.phaseOut) << c.phase;
    }

    // 0.1: the offset is truncated, not rounded
    const double x = 0.1;
    double out, phaseOut;
    osc.perform (&x, &out, &phaseOut, 1);
    EXPECT_EQ (phaseOut, 0.09999999986030161);
    EXPECT_NEAR (out, 0.80901698, 1e-8);

    // the last interval interpolates toward entry 0
    const double top = 1.0 - 1.0 / 32768.0;
    osc.perform (&top, &out, &phaseOut, 1);
    EXPECT_TRUE (nearlyEqual (out, (table[0] - table[16383]) * (131072.0 * SineOscillator::fractionScale) + table[16383]));

    // output may be the input block
    double inPlace[] = { 0.5, 0.0 };
    osc.perform (inPlace, inPlace, nullptr, 2);
    EXPECT_EQ (inPlace[0], -1.0);
    EXPECT_EQ (inPlace[1], 1.0);
}

TEST (SineOscillator, MissingTableIsSilent)
{
    SineOscillator osc;
    const double x = 0.0;
    double out = 5.0;
    osc.perform (&x, &out, nullptr, 1);
    EXPECT_EQ (out, 0.0);
}

namespace
{
using quavir_test::sameBits;

// Phases at the edges of the conversion to a 32-bit offset (products at and
// around +-2^63, beyond it, not finite, signed zeros, tiny and huge values)
// and an ordinary sweep, interleaved so that every SIMD lane meets them.
std::vector<double> awkwardPhases()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double edge = 2147483648.0;   // times 2^32 gives 2^63
    const double special[] = {
        0.0, -0.0, nan, -nan, inf, -inf, 1.0e300, -1.0e300, edge, -edge, std::nextafter (edge, 0.0),
        std::nextafter (-edge, -inf), std::nextafter (edge, inf), 4503599627370496.0, -4503599627370496.0,
        0.5, -0.25, 1.0 - 1.0 / 32768.0, 1.0e-300, -1.0e-300, 5.0e-324, 0.1, -0.1, 123456.789, -98765.4321,
        1.0 / 4294967296.0, -1.0 / 4294967296.0, 0.99999999999999989, -0.99999999999999989, 1.0, -1.0, 2.5,
    };
    std::vector<double> v;
    int k = 0;
    for (double x : special)
    {
        v.push_back (x);
        for (int j = 0; j < 7; ++j)
            v.push_back ((k++ % 97) * 0.0731 - 3.3);
    }
    return v;
}

class SineOscillatorEveryWidth : public quavir_test::EveryWidth
{
};
} // namespace

// The lanes against sineTableRead (accumulator + sinePhaseOffset (phase)) one
// sample at a time, bit for bit: every length from one sample to several
// chunks, every starting point in the awkward phases, with and without a
// phase-modulation input, an accumulator that wraps, and in place.
TEST_P (SineOscillatorEveryWidth, LanesGiveTheBitsOfOneSampleAtATime)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    const auto table = sinus();
    const auto phases = awkwardPhases();
    std::vector<double> modulation (phases.rbegin(), phases.rend());

    for (uint32_t accumulator : { 0u, 0xFFFFF000u })
    {
        SineOscillator osc;
        osc.bindTable (table.data());
        osc.prepare (48000.0);
        osc.phaseAccumulator = accumulator;
        for (int64_t n : { 1, 3, 7, 8, 9, 63, 64, 65, 129 })
        {
            for (size_t start = 0; start + (size_t) n <= phases.size(); start += 5)
            {
                const double* in = phases.data() + start;
                const double* mod = modulation.data() + start;
                std::vector<double> out ((size_t) n), phaseOut ((size_t) n), modulated ((size_t) n);
                osc.perform (in, out.data(), phaseOut.data(), n);
                osc.performModulated (in, mod, modulated.data(), n);
                std::vector<double> inPlace (in, in + n);
                osc.perform (inPlace.data(), inPlace.data(), nullptr, n);
                for (int64_t i = 0; i < n; ++i)
                {
                    const uint32_t p = accumulator + sinePhaseOffset (in[i]);
                    const uint32_t q = accumulator + sinePhaseOffset (in[i] + mod[i]);
                    ASSERT_TRUE (sameBits (out[(size_t) i], sineTableRead (table.data(), p))) << n << " " << in[i];
                    ASSERT_TRUE (sameBits (phaseOut[(size_t) i], (double) p * SineOscillator::phaseScale)) << in[i];
                    ASSERT_TRUE (sameBits (inPlace[(size_t) i], out[(size_t) i])) << in[i];
                    ASSERT_TRUE (sameBits (modulated[(size_t) i], sineTableRead (table.data(), q)))
                        << in[i] << " + " << mod[i];
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SineOscillator, SineOscillatorEveryWidth, ::testing::Range (0, ORV::numBlockMathsTargets()),
                          quavir_test::widthName);

// The offsets themselves at the edges of the conversion.
TEST (SineOscillator, PhaseOffsetsAtTheEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double phase; uint32_t offset; };
    const Case cases[] = {
        { 0.0, 0u }, { -0.0, 0u }, { 0.25, 0x40000000u }, { -0.25, 0xC0000000u },
        { 1.0 / 4294967296.0, 1u }, { -1.0 / 4294967296.0, 0xFFFFFFFFu },
        { 0.5 / 4294967296.0, 0u }, { -0.5 / 4294967296.0, 0u },             // truncated toward zero
        { -2147483648.0, 0u },                                               // -2^63 itself converts
        { std::nextafter (2147483648.0, 0.0), 0xFFFFFC00u },                 // the largest below 2^63
        { 2147483648.0, 0u }, { std::nextafter (-2147483648.0, -inf), 0u }, // beyond: offset 0
        { inf, 0u }, { -inf, 0u }, { std::numeric_limits<double>::quiet_NaN(), 0u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sinePhaseOffset (c.phase), c.offset) << c.phase;
}

TEST (Mtof, NotesToFrequencies)
{
    struct Case { double note, hz; };
    const Case cases[] = {
        { 69.0, 440.0 }, { 60.0, 261.62556541047064 }, { 0.0, 8.175798941967207 }, { 81.0, 879.9999995072482 },
    };
    for (const auto& c : cases)
    {
        Mtof m;
        double out;
        m.perform (&c.note, &out, 1);
        EXPECT_TRUE (nearlyEqual (out, c.hz)) << c.note << " " << out;
    }
    Mtof m;
    double out;
    const double a = 69.0;
    m.perform (&a, &out, 1);
    EXPECT_EQ (out, 440.0);
}

TEST (Mtof, CachesUntilTheNoteChanges)
{
    Mtof m;
    std::vector<double> notes (8, 60.0), out (8);
    notes[5] = 72.0;
    notes[6] = 72.0;
    notes[7] = 72.0;
    m.perform (notes.data(), out.data(), 8);
    EXPECT_EQ (m.lastNote, 72.0);
    EXPECT_EQ (out[4], out[0]);
    EXPECT_TRUE (nearlyEqual (out[5], std::exp ((72.0 - 69.0) * 0.057762265) * 440.0));

    // a stale cache is returned while the note and base hold
    m.lastResult = 1.0;
    m.perform (notes.data() + 5, out.data(), 1);
    EXPECT_EQ (out[0], 1.0);

    // a NaN note recomputes every sample and gives NaN
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m.perform (&nan, out.data(), 1);
    EXPECT_TRUE (std::isnan (out[0]));
}

// The exponentials of a gliding note are computed side by side a stretch at a
// time; with the C library's exp in their place, every sample must carry the
// bits of the one-sample-at-a-time conversion, its repeats and its base included.
TEST (Mtof, StretchesGiveTheBitsOfOneSampleAtATime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> notes;
    for (int i = 0; i < 300; ++i)
    {
        const double glide = 40.0 + 0.37 * i;
        const double awkward[] = { glide, glide, nan, -0.0, 0.0, inf, -inf, 1.0e300, -1.0e300, 69.0, 69.0, 69.0 };
        // Stretches where the note holds, so that a new base alone must change the result.
        const bool holds = (i / 40) % 2 == 1;
        notes.push_back (holds ? 57.0 : (i % 5 == 0 ? awkward[(size_t) (i / 5) % 12] : glide));
    }
    // One sample at a time, as the conversion has always run.
    auto reference = [&] (Mtof& m, const double* in, double* out, int64_t n) {
        for (int64_t i = 0; i < n; ++i)
        {
            if (in[i] != m.lastNote || m.base != m.lastBase)
            {
                m.lastNote = in[i];
                m.lastBase = m.base;
                m.lastResult = std::exp ((in[i] - 69.0) * Mtof::semitone) * m.base;
            }
            out[i] = m.lastResult;
        }
    };
    useLibraryMaths (true);
    for (int64_t length : { 1, 3, 7, 63, 64, 65, 130, 300 })
        for (bool inPlace : { false, true })
        {
            SCOPED_TRACE (testing::Message() << length << (inPlace ? " in place" : ""));
            Mtof fast, slow;
            std::vector<double> in = notes, out (notes.size()), expected (notes.size());
            for (int64_t start = 0; start < (int64_t) notes.size(); start += length)
            {
                const int64_t n = std::min<int64_t> (length, (int64_t) notes.size() - start);
                // The base changes between blocks now and then, to -0.0 once.
                const double base = start % 3 == 1 ? -0.0 : (start % 2 == 0 ? 440.0 : 432.0);
                fast.base = slow.base = base;
                reference (slow, notes.data() + start, expected.data() + start, n);
                double* const target = inPlace ? in.data() + start : out.data() + start;
                fast.perform (in.data() + start, target, n);
            }
            const std::vector<double>& got = inPlace ? in : out;
            EXPECT_EQ (std::memcmp (got.data(), expected.data(), got.size() * sizeof (double)), 0);
            EXPECT_EQ (std::memcmp (&fast.lastResult, &slow.lastResult, sizeof (double)), 0);
        }
    useLibraryMaths (false);
}

namespace
{
class MtofEveryWidth : public quavir_test::EveryWidth
{
};
} // namespace

// The compares and exponentials in lanes, with the vectorised exp, against the
// conversion one sample at a time taking that same exp of each changed
// sample alone: the output, and the note, base and result it keeps, bit for
// bit. Notes that glide, hold, hold and then glide mid-block, step between -0
// and +0 (equal: no change), NaN and infinite notes; a base that changes
// between blocks, becomes -0 or NaN (every sample changes); block lengths that
// end mid-stretch and mid-vector; in place and not.
TEST_P (MtofEveryWidth, LanesGiveTheBitsOfOneSampleAtATime)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> notes;
    for (int i = 0; i < 400; ++i)
    {
        const double glide = 30.0 + 0.173 * i;
        switch ((i / 23) % 6)
        {
            case 0: notes.push_back (glide); break;
            case 1: notes.push_back (61.0); break;
            case 2: notes.push_back (i % 2 == 0 ? -0.0 : 0.0); break;
            case 3: notes.push_back (i % 9 == 0 ? nan : glide); break;
            case 4: notes.push_back (i % 7 == 0 ? (i % 14 == 0 ? inf : -inf) : 72.0); break;
            default: notes.push_back (i % 11 < 5 ? 48.0 : glide); break;
        }
    }
    auto reference = [] (Mtof& m, const double* in, double* out, int64_t n) {
        for (int64_t i = 0; i < n; ++i)
        {
            if (in[i] != m.lastNote || m.base != m.lastBase)
            {
                m.lastNote = in[i];
                m.lastBase = m.base;
                const double x = (in[i] - 69.0) * Mtof::semitone;
                double e;
                blockExp (&x, &e, 1);
                m.lastResult = e * m.base;
            }
            out[i] = m.lastResult;
        }
    };
    const double bases[] = { 440.0, 440.0, 432.0, -0.0, 0.0, nan, 440.0, inf };
    for (int64_t length : { 1, 3, 7, 64, 65, 100 })
        for (bool inPlace : { false, true })
        {
            SCOPED_TRACE (testing::Message() << length << (inPlace ? " in place" : ""));
            Mtof fast, slow;
            std::vector<double> in = notes, out (notes.size()), expected (notes.size());
            int block = 0;
            for (int64_t start = 0; start < (int64_t) notes.size(); start += length, ++block)
            {
                const int64_t n = std::min<int64_t> (length, (int64_t) notes.size() - start);
                fast.base = slow.base = bases[(block / 3) % 8];
                reference (slow, notes.data() + start, expected.data() + start, n);
                double* const target = inPlace ? in.data() + start : out.data() + start;
                fast.perform (in.data() + start, target, n);
                ASSERT_TRUE (sameBits (fast.lastNote, slow.lastNote)) << start;
                ASSERT_TRUE (sameBits (fast.lastBase, slow.lastBase)) << start;
                ASSERT_TRUE (sameBits (fast.lastResult, slow.lastResult)) << start;
            }
            const std::vector<double>& got = inPlace ? in : out;
            EXPECT_EQ (std::memcmp (got.data(), expected.data(), got.size() * sizeof (double)), 0);
        }
}

INSTANTIATE_TEST_SUITE_P (Mtof, MtofEveryWidth, ::testing::Range (0, ORV::numBlockMathsTargets()),
                          quavir_test::widthName);
