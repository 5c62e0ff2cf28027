// Sine-table oscillator reads and pitch conversion.
#include "patch/graph/SineOscillator.h"

#include "RecordingEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
