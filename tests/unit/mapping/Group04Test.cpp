// Group 04 through the engine: the flanger, the saturators and the output
// stage with both limiters' gains.
#include "MappingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace mappingtest;

std::vector<double> listWithGroup04 (double value)
{
    std::vector<double> values (186, 0.0);
    for (int p = 24; p <= 51; ++p)
        values[static_cast<std::size_t> (p)] = value;
    return values;
}

double clipValueForTest (double v, double lo, double hi) { return v > hi ? hi : (v < lo ? lo : v); }

double held (PatchInEngine& e, int reader) { return e.patch->messageToSignal (reader).heldValue; }

TEST (Group04, LimiterGains)
{
    PatchInEngine e;
    // Before any note-on the velocity level is 0: the input gain stays 1.0.
    e.sendList (listWithGroup04 (1.0));
    for (int n : { 1, 2 })
    {
        EXPECT_EQ (e.patch->limiter (n).preamp, 1.0);
        EXPECT_TRUE (nearlyEqual (e.patch->limiter (n).postamp, std::pow (10.0, -0.05)));
    }
    e.sendList (listWithGroup04 (0.0));
    for (int n : { 1, 2 })
        EXPECT_TRUE (nearlyEqual (e.patch->limiter (n).postamp, std::pow (10.0, -0.25)));
    EXPECT_NEAR (e.patch->limiter (1).postamp, 0.5623, 5e-5);

    // Velocity 127 gives the level 1.0: 34 dB at value 1 is 50.12.
    e.noteOn (60, 127);
    e.sendList (listWithGroup04 (1.0));
    for (int n : { 1, 2 })
    {
        EXPECT_TRUE (nearlyEqual (e.patch->limiter (n).preamp, std::pow (10.0, 34.0 * 0.05)));
        EXPECT_NEAR (e.patch->limiter (n).preamp, 50.12, 0.005);
        EXPECT_NEAR (e.patch->limiter (n).postamp, 0.8913, 5e-5);
    }
}

TEST (Group04, DelayRangesBeforeTheFirstList)
{
    // Bottoms and widths of both ranges hold 1 ms until a list arrives, and
    // the whole block carries it.
    PatchInEngine e;
    for (int reader : { 7, 11, 15, 16 })
    {
        EXPECT_EQ (held (e, reader), 1.0) << reader;
        std::vector<double> out (PatchInEngine::blockSize, -1.0);
        e.patch->messageToSignal (reader).perform (out.data(), PatchInEngine::blockSize);
        for (double v : out)
            EXPECT_EQ (v, 1.0) << reader;
    }
    // The LFO rates' buffers start at 2 Hz; LFO 1's is untouched by the
    // start-up (no pitch bend yet).
    EXPECT_EQ (held (e, 5), 2.0);
}

TEST (Group04, FlangerRatesPhasesAndDelayRanges)
{
    PatchInEngine e;
    std::vector<double> values = listWithGroup04 (0.0);
    values[24] = 0.25; // LFO 2's restart phase
    values[25] = 0.75; // LFO 1's restart phase
    values[26] = 1.0;  // both rates: 0.4 Hz before the factors
    values[27] = 1.0;  // range A bottom 8
    values[28] = 0.5;  // range A width 14
    values[29] = 1.0;  // range B bottom 15
    values[30] = 1.0;  // range B width 45, clipped to 30
    values[35] = 0.2;  // delay factors: + 0.5
    values[36] = 0.9;
    values[37] = 0.3;  // phase offsets, raw
    values[38] = 0.6;
    e.sendList (values);

    EXPECT_EQ (e.patch->resetPhase_24, 0.25);
    EXPECT_EQ (e.patch->resetPhase_25, 0.75);
    // LFO 1 times the pitch-bend factor (0 before any bend), LFO 2 times the
    // mod-wheel factor of the start-up value 64.
    EXPECT_EQ (held (e, 5), 0.0);
    EXPECT_TRUE (nearlyEqual (held (e, 19), 0.4 * (0.7 + 0.5 * 64.0 / 127.0)));
    EXPECT_NEAR (held (e, 19), 0.381, 0.0005);
    EXPECT_EQ (held (e, 7), 8.0);
    EXPECT_EQ (held (e, 11), 14.0);
    EXPECT_EQ (held (e, 15), 15.0);
    EXPECT_EQ (held (e, 16), 30.0);
    EXPECT_EQ (held (e, 6), 0.7);
    EXPECT_EQ (held (e, 13), 1.4);
    EXPECT_EQ (held (e, 14), 0.3);
    EXPECT_EQ (held (e, 22), 0.6);

    // A pitch bend fully down: the bend chain works in semitones (Bend 7 gives
    // an offset of -7), and its scale 1 - offset / 2 is not clamped: 4.5.
    ORV::MidiEventList midi;
    ORV::MidiEvent bend;
    bend.time = e.core.getCurrentTime();
    bend.length = 3;
    bend.data[0] = 0xE0;
    bend.data[1] = 0;
    bend.data[2] = 0;
    midi.push_back (bend);
    e.block (midi);
    EXPECT_TRUE (nearlyEqual (held (e, 5), 0.4 * 4.5));
}

TEST (Group04, SaturatorsAndOutputStage)
{
    PatchInEngine e;
    e.noteOn (60, 127); // velocity level 1, velocity factor 1
    std::vector<double> values = listWithGroup04 (0.0);
    values[31] = 0.5;
    values[32] = 1.0;
    values[39] = 1.0;
    values[40] = 1.0;
    values[41] = 1.0;
    values[42] = 1.0;
    values[43] = 1.0;
    values[44] = 1.0;
    values[47] = 0.0;
    values[48] = 1.0;
    values[49] = 1.0;
    values[50] = 0.5;
    values[51] = 1.0;
    e.sendList (values);
    auto& p = *e.patch;
    const double modWheelCutoff = 0.3 + 0.007 * 64.0;

    // The drive envelope's ends of the output saturators.
    EXPECT_EQ (p.signalOperator11Low_134, 0.5 * 3.9 * 1.0);
    EXPECT_EQ (p.signalOperator11High_134, 2.9);
    // High-pass cutoffs of both stages, the second times the mod-wheel cutoff factor.
    EXPECT_EQ (held (e, 2), 686.0);
    EXPECT_TRUE (nearlyEqual (held (e, 17), 686.0 * modWheelCutoff));
    // The drive offset and its report; the buffer holds a one-sample pulse
    // of 1.0 that the next catch-up writes ahead of the offset.
    EXPECT_EQ (held (e, 1), 1.745);
    EXPECT_EQ (e.patch->messageToSignal (1).pendingOnes, 1);
    EXPECT_EQ (e.handler.valout ("number_obj-129").back(), 1.745);
    // The output mix crossfade ends.
    EXPECT_EQ (held (e, 25), 1.0);
    EXPECT_EQ (held (e, 24), 1.0);
    // The final cutoff crossfade: start times the velocity factor, end times
    // the mod-wheel factor and the velocity level.
    EXPECT_EQ (held (e, 23), 18000.0);
    const double modWheelFactor = 0.7 + 0.5 * 64.0 / 127.0;
    EXPECT_TRUE (nearlyEqual (p.linearRamp (38).currentValue,
                              clipValueForTest (200.0 + std::pow (modWheelFactor, 2.4) * 14800.0, 20.0, 19732.0)));
    // Saturator low-passes.
    EXPECT_EQ (held (e, 3), 444.0);
    EXPECT_EQ (p.linearRamp (13).currentValue, 19400.0);
    EXPECT_EQ (p.linearRamp (15).currentValue, 19400.0);
    // Key tracking and the note-pitch curve's top.
    EXPECT_EQ (p.signalScaleFactor_267, 3.1);
    EXPECT_TRUE (nearlyEqual (p.midiScales[ORV::scale_pitch].scale.outputHigh, 0.9));
}

TEST (Group04, GlideAndFeedbackEnvelopeFactors)
{
    PatchInEngine e;
    e.noteOn (60, 127);
    std::vector<double> values = listWithGroup04 (0.0);
    values[24] = 1.0;  // 2000 ms before the mod-wheel cutoff factor
    values[45] = 1.0;  // (1.4 + 0.2) * velocity factor 1
    values[46] = 0.1;  // 0.5
    e.sendList (values);
    const auto& p = *e.patch;
    EXPECT_TRUE (nearlyEqual (p.signalOperator13Time_218, 2000.0 * 0.748));
    // Fluid 100: the first factor's clip(a, 0.1, 3) is 1, the second a = 1.
    EXPECT_TRUE (nearlyEqual (p.triggerEnvelopes[ORV::trigger_12].timeFactor, 1.6));
    EXPECT_TRUE (nearlyEqual (p.triggerEnvelopes[ORV::trigger_12].timeFactorB, 0.5));

    // Low values of position 24 meet the 66 ms clip.
    values[24] = 0.4;
    e.sendList (values);
    EXPECT_TRUE (nearlyEqual (p.signalOperator13Time_218, 66.0 * 0.748));
}

TEST (Group04, AShortGroupListUpdatesOnlyItsPositions)
{
    PatchInEngine e;
    e.sendList (listWithGroup04 (1.0));
    ElementTrace trace (*e.patch);
    // A whole list of 34 items reaches group 04 with ten new values.
    std::vector<double> values (34, 0.0);
    e.sendList (values);
    // Group 04's pack re-emits its stored positions 34..51 too.
    std::vector<int> expected;
    for (int p = 51; p >= 0; --p)
        expected.push_back (p);
    EXPECT_EQ (trace.positions, expected);
    EXPECT_EQ (e.patch->groupLists[3].items[9], 0.0);
    EXPECT_EQ (e.patch->groupLists[3].items[10], 1.0);
    // Position 51 kept its value 1: output high 0.9.
    EXPECT_TRUE (nearlyEqual (e.patch->midiScales[ORV::scale_pitch].scale.outputHigh, 0.9));

    // The unpack itself on a ten-item list handles group positions 9 down to 0.
    ElementTrace direct (*e.patch);
    ORV::list ten;
    for (int k = 0; k < 10; ++k)
        ten.append (0.5);
    e.patch->unpackGroup_04 (ten);
    std::vector<int> tenPositions;
    for (int p = 33; p >= 24; --p)
        tenPositions.push_back (p);
    EXPECT_EQ (direct.positions, tenPositions);
}
} // namespace
