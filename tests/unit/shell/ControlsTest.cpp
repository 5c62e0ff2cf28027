// The envelope objects and the chains of the velocity, the pitch, the pitch
// bend and the mod wheel.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace ORV;
using namespace shelltest;

namespace
{
std::vector<double> rampTargets (const LinearRamp& ramp)
{
    std::vector<double> targets;
    const auto& s = ramp.pendingSegments();
    for (std::size_t i = 0; i < s.size(); i += 3)
        targets.push_back (s[i]);
    if (targets.empty())
        targets.push_back (ramp.currentValue); // a one-item list jumps
    return targets;
}
} // namespace

TEST (Controls, EnvelopePackBuildsTheStoredListOfItsEnvelope)
{
    EnvelopePack pack;
    pack.stored = { 10, 1, 0, 20, 2 };
    list out;
    pack.run (0.7, out);
    EXPECT_EQ (std::vector<double> (out.begin(), out.end()), (std::vector<double> { 0.7, 10, 1, 0, 20, 2 }));

    RestartCurveEnvelope restart;
    for (std::size_t k = 0; k < 9; ++k)
        restart.items[k] = initialRestartItems[k];
    const double hot = 440.0;
    restart.buildList (out, &hot);
    EXPECT_EQ (std::vector<double> (out.begin(), out.end()),
               (std::vector<double> { 440, 1, 0, 0.5, 11, -0.5, 0, 100, -0.2 }));
    restart.buildList (out, nullptr);
    EXPECT_EQ (out.valueAt (0), 1.0);
}

TEST (Controls, NoteOnRestartsEnvelopeOneWithItsPackAndTimeFactor)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.envelopePacks[trigger_01].hotValue = 0.8; // as group 15 stores it
    rig.midi ({ 0x90, 60, 100 });
    // [0.8, 11, 1, 0, 22, 2]: both times scaled by 1.1, targets and curves kept.
    const auto& stored = patch.triggerEnvelopes[trigger_01].storedSegments;
    EXPECT_EQ (std::vector<double> (stored.begin(), stored.end()), (std::vector<double> { 0.8, 10, 1, 0, 20, 2 }));
    const auto& segments = patch.curveRamp (1).pendingSegments();
    ASSERT_EQ (segments.size(), 8u);
    EXPECT_EQ (segments[0], 0.8);
    EXPECT_DOUBLE_EQ (segments[1], 11.000000000000002 * 44100.0 * 0.001);
    double gain = 0, rate = 0;
    CurveRamp::segmentShape (1.0, 10.0 * 1.1 * 44100.0 * 0.001, gain, rate);
    EXPECT_EQ (segments[2], gain);
}

TEST (Controls, VelocityChain)
{
    struct Case { std::uint8_t velocity; double gain; double level; double factor; };
    for (const Case c : { Case { 127, 1.15, 1.0, 1.0 }, { 1, 0.6, 0.4, 0.75 } })
    {
        PatchOnRecordingEngine rig;
        orvpatch& patch = *rig.patch;
        rig.midi ({ 0x90, 60, c.velocity });
        EXPECT_DOUBLE_EQ (patch.velocityGain, c.gain);
        EXPECT_DOUBLE_EQ (patch.velocityLevel, c.level);
        EXPECT_DOUBLE_EQ (patch.setMorphPosition_12obj.operand1, c.level);
        EXPECT_DOUBLE_EQ (patch.velocityFactor, c.factor);
        EXPECT_DOUBLE_EQ (patch.setMorphPosition_11obj.operand1, c.factor);
        EXPECT_DOUBLE_EQ (patch.multiplyIntoList_57obj.factor, c.factor);
        EXPECT_DOUBLE_EQ (rampTargets (patch.linearRamp (2)).back(), c.factor);
        // 0 dB at every velocity until group 01 sets the floor: factor 1.1.
        EXPECT_DOUBLE_EQ (patch.multiplyIntoList_15obj.factor, 1.1);
    }
}

TEST (Controls, PitchChainClampsTheNote)
{
    struct Case { std::uint8_t note; double gain; };
    for (const Case c : { Case { 100, 0.55 }, { 10, 1.0 }, { 54, 0.775 } })
    {
        PatchOnRecordingEngine rig;
        rig.midi ({ 0x90, c.note, 127 });
        EXPECT_DOUBLE_EQ (rig.patch->pitchGain, c.gain) << int (c.note);
        // linearRamp_24 gets velocity amplitude x 0.7 x the pitch factor.
        EXPECT_DOUBLE_EQ (rampTargets (rig.patch->linearRamp (24)).back(), 0.7 * c.gain);
    }
}

TEST (Controls, PitchBendChainWorksInSemitones)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.pitchBendChain (makeList ({ 7.0 }));
    EXPECT_EQ (patch.bendGainA, -2.5);
    EXPECT_EQ (patch.bendGainB, -2.5);
    EXPECT_EQ (patch.messageToSignalInput_26a.operand1, -2.5);
    // The LFO frequency is rerun with its stored input (2 Hz until the mapping).
    EXPECT_EQ (patch.messageToSignal (5).heldValue, 0.0);
    patch.messageToSignalSetValue_26a (0.4);
    EXPECT_EQ (patch.messageToSignal (5).heldValue, 0.4 * -2.5);
}

TEST (Controls, ModWheelChain)
{
    struct Case { std::uint8_t value; double clipped; double narrow; };
    for (const Case c : { Case { 127, 0.3, 1.1 }, { 0, 1.0, 0.778 } })
    {
        PatchOnRecordingEngine rig;
        orvpatch& patch = *rig.patch;
        rig.midi ({ 0xB0, 1, c.value });

        // "number_obj-273" reports the clipped inverse scale.
        std::vector<std::pair<MessageTag, double>> valouts;
        for (const Call& call : rig.engine.calls)
            if (call.kind == Call::number && call.tag == TAG ("valout"))
                valouts.emplace_back (call.objectId, call.value);
        ASSERT_EQ (valouts.size(), 4u);
        EXPECT_EQ (valouts[0].first, TAG ("number_obj-273"));
        EXPECT_DOUBLE_EQ (valouts[0].second, c.clipped);
        EXPECT_EQ (valouts[1].first, TAG ("number_obj-168"));
        EXPECT_DOUBLE_EQ (valouts[1].second, c.narrow);
        EXPECT_EQ (valouts[2].first, TAG ("number_obj-257"));
        EXPECT_EQ (valouts[3].first, TAG ("number_obj-348"));
        EXPECT_EQ (valouts[3].second, 0.0); // scaleAndClip_97 holds 0 until the mapping runs it

        const double d = c.value * 0.007 + 0.3;
        EXPECT_DOUBLE_EQ (patch.modWheelGain, d);
        EXPECT_DOUBLE_EQ (patch.modWheelGainB, d * 0.5 + 0.5);
        EXPECT_DOUBLE_EQ (patch.modWheelGainC, c.narrow);
        EXPECT_DOUBLE_EQ (patch.modWheelGainD, c.narrow);
        // Product links with a left operand of 0 write 0 into their items.
        EXPECT_EQ (patch.restartEnvelopes[restart_02].items[1], 0.0);
        // scaleAndClip_92: the clipped value times group 10's 0, clipped to 0.9.
        EXPECT_EQ (patch.restartEnvelopes[restart_10].items[1], 0.9);
        // scaleAndClip_89 runs with its stored 0 and clips to 20.
        EXPECT_EQ (patch.restartEnvelopes[restart_02].items[7], 20.0);
    }
}

TEST (Controls, ModWheelRangeEndsAreMembers)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.midiScales[scale_modWheel3].scale.outputLow = 1.0;
    patch.midiScales[scale_modWheel3].scale.outputHigh = 2.0;
    patch.productLink_111.left = 3.0;
    rig.midi ({ 0xB0, 1, 127 });
    EXPECT_EQ (patch.modWheelFactor, 2.0);
    EXPECT_EQ (patch.restartEnvelopes[restart_05].items[3], 6.0);
}

TEST (Controls, ButtonsRestartTheirEnvelopesWithTheirStoredValues)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.buttonStoredValue_1027 = 0.6;
    patch.buttonStoredValue_1192 = 0.3;
    patch.buttonBang (button_1027);
    patch.buttonBang (button_1192);
    EXPECT_EQ (patch.curveRamp (5).pendingSegments()[0], 0.6);
    EXPECT_EQ (patch.curveRamp (4).pendingSegments()[0], 0.3);
    EXPECT_EQ (rig.engine.bangs(), (std::vector<MessageTag> { TAG ("button_obj-1027"), TAG ("button_obj-1192") }));
}

TEST (Controls, EnvelopeTwelveDrivesBothRampsFromOneStoredList)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    // A note-on gives envelope 12 its pack: [440, 2, 1, 1.1, 1, 1, 0, 0, 0, 0, 0, 0],
    // four segments, whose times go x 1.1 to curveRamp_12 and x 0.5 to curveRamp_14.
    rig.midi ({ 0x90, 60, 100 });
    const auto& stored = patch.triggerEnvelopes[trigger_12].storedSegments;
    EXPECT_EQ (std::vector<double> (stored.begin(), stored.end()),
               (std::vector<double> { 440, 2, 1, 1.1, 1, 1, 0, 0, 0, 0, 0, 0 }));

    list scaled;
    for (const auto& [ramp, factor] : { std::pair<int, double> { 12, 1.1 }, { 14, 0.5 } })
    {
        // The ramp's own list is (target, samples, shape...) per segment:
        // compare targets and the first segment's length in samples.
        const auto& segments = patch.curveRamp (ramp).pendingSegments();
        ASSERT_EQ (segments.size(), 16u) << ramp;
        scaleSegmentTimesInto (stored, factor, scaled);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ (segments[4 * k], scaled.valueAt (3 * k)) << ramp << " segment " << k;
        EXPECT_DOUBLE_EQ (segments[1], 2.0 * factor * 44100.0 * 0.001) << ramp;
    }
}
