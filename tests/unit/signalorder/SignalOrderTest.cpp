// The block's signal order seen from outside the patch: what the host hears,
// what the analysis outports report, and how the block processing copes with
// missing channels, long blocks, empty blocks and values that are not numbers.
#include "PatchRig.h"

#include "patch/shell/SignalOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using quavir_test::allZero;
using quavir_test::PatchRig;

namespace
{
const std::vector<double> midValues (186, 0.5);
constexpr double halfPi = 1.5707963267948966;

// The processor sends a list while it is constructed and again with every note-on.
void startLikeTheProcessor (PatchRig& rig) { rig.engine->listMessage ("allParams", midValues); }

void playNote (PatchRig& rig, int note, int velocity)
{
    rig.noteOn (note, velocity);
    rig.engine->listMessage ("allParams", midValues);
}

std::size_t firstNonZero (const std::vector<double>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0)
            return i;
    return v.size();
}
} // namespace

class SignalOrderAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (SignalOrderAtRate, SilentUntilTheFirstNoteOnThenSoundsInThatBlockWithinHalfPi)
{
    const double rate = GetParam();
    PatchRig rig (rate, 512);
    startLikeTheProcessor (rig);
    rig.render (40, 512);
    EXPECT_TRUE (allZero (rig.left));
    EXPECT_TRUE (allZero (rig.right));

    const std::size_t noteBlockStart = rig.left.size();
    playNote (rig, 60, 100);
    rig.render (1, 512);
    EXPECT_LT (firstNonZero (rig.left), noteBlockStart + 512);
    EXPECT_LT (firstNonZero (rig.right), noteBlockStart + 512);

    rig.render (static_cast<int> (2.0 * rate / 512), 512);
    playNote (rig, 72, 127);
    rig.render (static_cast<int> (2.0 * rate / 512), 512);
    double peak = 0.0;
    for (const auto* channel : { &rig.left, &rig.right })
        for (double x : *channel)
        {
            ASSERT_TRUE (std::isfinite (x));
            ASSERT_LE (std::fabs (x), halfPi);
            peak = std::max (peak, std::fabs (x));
        }
    EXPECT_GT (peak, 0.01);
}

TEST_P (SignalOrderAtRate, AnalysisOutportsReportValuesInTheirRanges)
{
    PatchRig rig (GetParam(), 512);
    startLikeTheProcessor (rig);
    rig.render (4, 512);
    playNote (rig, 48, 110);
    rig.render (static_cast<int> (3.0 * GetParam() / 512), 512);

    struct Outport { const char* name; double high; };
    for (const Outport& port : { Outport { "hfRms", 1.0 }, Outport { "lfRms", 1.0 }, Outport { "feedbackA", 0.99 },
                                 Outport { "feedbackB", 0.99 } })
    {
        const std::vector<double> values = rig.engine->numbersFor (port.name);
        ASSERT_FALSE (values.empty()) << port.name;
        double largest = 0.0;
        for (double v : values)
        {
            EXPECT_GE (v, 0.0) << port.name;
            EXPECT_LE (v, port.high) << port.name;
            largest = std::max (largest, v);
        }
        EXPECT_GT (largest, 0.0) << port.name;
    }
}

INSTANTIATE_TEST_SUITE_P (HostRates, SignalOrderAtRate, ::testing::Values (44100.0, 48000.0));

TEST (SignalOrder, TwoInstancesGivenTheSameEventsRenderTheSameSamples)
{
    PatchRig a (48000.0, 256), b (48000.0, 256);
    for (PatchRig* rig : { &a, &b })
    {
        startLikeTheProcessor (*rig);
        rig->render (3, 256);
        playNote (*rig, 64, 90);
        rig->render (200, 256);
        playNote (*rig, 57, 40);
        rig->render (200, 256);
    }
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_FALSE (allZero (a.left));
}

TEST (SignalOrder, TheAnalysisStageChangesNoAudio)
{
    // The analysis runs after both outputs are written, but the stores for the
    // next block come after it: disturbing its objects every block must leave
    // every later block's output as it was.
    PatchRig quiet (48000.0, 256), disturbed (48000.0, 256);
    for (PatchRig* rig : { &quiet, &disturbed })
    {
        startLikeTheProcessor (*rig);
        playNote (*rig, 60, 100);
    }
    for (int b = 0; b < 300; ++b)
    {
        disturbed.patch->fixedOnePoleLowpass (9).y1 = 0.5 * (b % 3);
        disturbed.patch->fixedOnePoleLowpass (10).y1 = -0.25 * (b % 5);
        disturbed.patch->slide (7).slideValue = 0.125 * (b % 7);
        disturbed.patch->slide (8).slideValue = 0.75;
        quiet.render (1, 256);
        disturbed.render (1, 256);
    }
    EXPECT_EQ (disturbed.left, quiet.left);
    EXPECT_EQ (disturbed.right, quiet.right);
    EXPECT_NE (disturbed.engine->numbersFor ("lfRms"), quiet.engine->numbersFor ("lfRms"));
}

TEST (SignalOrder, AHostBlockLongerThanPreparedRunsAsPreparedSizeChunks)
{
    // Both prepared for 512; one is handed 1400-sample blocks, the other the
    // same samples as blocks of 512, 512 and 376.
    PatchRig chunked (48000.0, 512), direct (48000.0, 512);
    for (PatchRig* rig : { &chunked, &direct })
    {
        startLikeTheProcessor (*rig);
        playNote (*rig, 60, 100);
    }
    for (int i = 0; i < 40; ++i)
    {
        chunked.render (1, 1400);
        direct.render (1, 512);
        direct.render (1, 512);
        direct.render (1, 376);
    }
    ASSERT_EQ (chunked.left.size(), direct.left.size());
    EXPECT_EQ (chunked.left, direct.left);
    EXPECT_EQ (chunked.right, direct.right);
    EXPECT_FALSE (allZero (chunked.left));
    EXPECT_EQ (chunked.patch->sampleCounter, 40 * 1400);
}

TEST (SignalOrder, BlocksBeforeAnyPreparationAreSilent)
{
    PatchRig rig (48000.0, 512, false);
    std::vector<double> l (300, 1.0), r (300, -1.0);
    rig.engine->block (l.data(), r.data(), 300);
    EXPECT_TRUE (allZero (l));
    EXPECT_TRUE (allZero (r));
    EXPECT_EQ (rig.patch->sampleCounter, 0);
}

TEST (SignalOrder, MissingOutputChannelsGoToTheDummyBlock)
{
    PatchRig both (48000.0, 128), leftOnly (48000.0, 128), none (48000.0, 128);
    for (PatchRig* rig : { &both, &leftOnly, &none })
    {
        startLikeTheProcessor (*rig);
        playNote (*rig, 60, 100);
    }
    std::vector<double> l (128), r (128), single (128);
    std::vector<double> heardBoth, heardSingle;
    for (int b = 0; b < 50; ++b)
    {
        both.engine->block (l.data(), r.data(), 128);
        leftOnly.engine->block (single.data(), nullptr, 128, 1);
        none.engine->block (nullptr, nullptr, 128, 0);
        heardBoth.insert (heardBoth.end(), l.begin(), l.end());
        heardSingle.insert (heardSingle.end(), single.begin(), single.end());
    }
    EXPECT_EQ (heardSingle, heardBoth);
    EXPECT_FALSE (allZero (heardBoth));
    EXPECT_EQ (none.patch->sampleCounter, 50 * 128);
}

TEST (SignalOrder, AnEmptyBlockKeepsTheSampleCounterAndLeavesTheResetInputsAtMinusOne)
{
    PatchRig rig (48000.0, 64);
    startLikeTheProcessor (rig);
    playNote (rig, 60, 100);
    rig.render (3, 64);
    const std::int64_t counter = rig.patch->sampleCounter;
    rig.engine->block (nullptr, nullptr, 0);
    EXPECT_EQ (rig.patch->sampleCounter, counter);
    EXPECT_EQ (rig.patch->blockSize, 0);

    // A note-on writes phase resets at its sample; the block consumes them.
    playNote (rig, 62, 100);
    rig.render (1, 64);
    for (const double* reset : { rig.patch->phaseResetA, rig.patch->phaseResetB, rig.patch->phaseResetC,
                                 rig.patch->phaseResetD })
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (reset[i], -1.0);
}

TEST (SignalOrder, ValuesThatAreNotNumbersNeverReachTheHostOrTheBlockStores)
{
    PatchRig rig (48000.0, 256);
    startLikeTheProcessor (rig);
    playNote (rig, 60, 100);
    rig.render (20, 256);

    // A NaN output gain and an infinite oscillator gain: both outputs and the
    // oscillators' feedback store would carry them on.
    rig.patch->linearRamp (17).currentValue = std::numeric_limits<double>::quiet_NaN();
    rig.patch->linearRamp (39).currentValue = std::numeric_limits<double>::infinity();
    const std::size_t from = rig.left.size();
    rig.render (20, 256);
    for (std::size_t i = from; i < rig.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (rig.left[i]));
        ASSERT_TRUE (std::isfinite (rig.right[i]));
    }
    for (int store = 1; store <= ORV::numSignalStores; ++store)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (rig.patch->blockStore (store).data()[i])) << "store " << store;
}

TEST (SignalOrder, TheFiniteGuardPassesEveryFiniteValueUnchanged)
{
    const double denormal = std::numeric_limits<double>::denorm_min();
    const double in[] = { 1.0e308, -1.7976931348623157e308, -0.0, denormal, std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 0.25 };
    const double expected[] = { 1.0e308, -1.7976931348623157e308, -0.0, denormal, 0.0, 0.0, 0.0, 0.25 };
    double out[8];
    ORV::copyFiniteOnly (in, out, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (out[i], expected[i]) << i;
        EXPECT_EQ (std::signbit (out[i]), std::signbit (expected[i])) << i;
    }
}

TEST (SignalOrder, EachPhaseResetRestartsItsOwnPhasorAtItsSampleAndReadsMinusOneAfterwards)
{
    // Frequencies held constant: the ramps at their initial values, the two
    // readers at values of our own, set after the start-up has run. Phasor B
    // runs at the product of ramps 1 and 3.
    PatchRig rig (48000.0, 64);
    rig.render (2, 64);
    rig.patch->messageToSignal (5).heldValue = 120.0;
    rig.patch->messageToSignal (19).heldValue = 360.0;

    struct Case
    {
        double* reset;
        ORV::Phasor* phasor;
        double frequency;
        int offset;
        double phase;
    };
    auto& p = *rig.patch;
    const Case cases[] = {
        { p.phaseResetA, &p.phasorTick (1), p.linearRamp (1).currentValue, 5, 0.25 },
        { p.phaseResetB, &p.phasorTick (2), p.linearRamp (1).currentValue * p.linearRamp (3).currentValue, 17, 0.5 },
        { p.phaseResetC, &p.phasorTick (3), 120.0, 30, 0.125 },
        { p.phaseResetD, &p.phasor_01, 360.0, 63, 0.75 },
    };
    for (const Case& c : cases)
        c.reset[c.offset] = c.phase;
    rig.render (1, 64);

    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.offset);
        // Restarted at its sample, then advanced once per remaining sample.
        double expected = c.phase;
        for (int i = c.offset; i < 64; ++i)
            expected += c.frequency / 48000.0;
        EXPECT_NEAR (c.phasor->phase, expected, 1e-12);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (c.reset[i], -1.0) << "sample " << i;
    }
}
