// The five parameters: records, conversions, clamping, notifications, the
// setters' chains and the preset record.
#include "ShellTestSupport.h"

#include "engine/PatcherState.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ORV;
using namespace shelltest;

TEST (Parameters, NamesIdsAndRecords)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    EXPECT_EQ (patch.getNumParameters(), 5);
    const char* const names[] = { "Fluid", "Stress", "Bleed", "Spike", "Bend" };
    const double maxima[] = { 500, 500, 100, 200, 12 };
    const double initial[] = { 100, 100, 100, 100, 7 };
    for (ParameterIndex i = 0; i < 5; ++i)
    {
        EXPECT_STREQ (patch.getParameterName (i), names[i]);
        EXPECT_STREQ (patch.getParameterId (i), names[i]);
        ParameterInfo info;
        info.signalIndex = 99;
        patch.getParameterInfo (i, &info);
        EXPECT_EQ (info.type, 0);
        EXPECT_EQ (info.ioType, 2);
        EXPECT_EQ (info.minimum, 0.0);
        EXPECT_EQ (info.maximum, maxima[i]);
        EXPECT_EQ (info.initialValue, initial[i]);
        EXPECT_EQ (info.exponent, 1.0);
        EXPECT_EQ (info.steps, i == 4 ? 13 : 0);
        EXPECT_FALSE (info.flags[0]);
        EXPECT_TRUE (info.flags[1] && info.flags[2] && info.flags[3]);
        EXPECT_TRUE (info.visible);
        EXPECT_STREQ (info.unit, "");
        EXPECT_STREQ (info.displayName, "");
        EXPECT_EQ (info.signalIndex, -1);
    }

    EXPECT_STREQ (patch.getParameterName (5), "bogus");
    EXPECT_STREQ (patch.getParameterId (5), "bogus");
    EXPECT_EQ (patch.getParameterValue (5), 0.0);
    ParameterInfo untouched;
    untouched.maximum = 42.0;
    patch.getParameterInfo (5, &untouched);
    EXPECT_EQ (untouched.maximum, 42.0);
}

TEST (Parameters, ConversionsClampAndBendHasThirteenSteps)
{
    PatchOnRecordingEngine rig;
    const orvpatch& patch = *rig.patch;

    struct Case { ParameterIndex index; double value, normalized, constrained; };
    const Case cases[] = {
        { 0, 250, 0.5, 250 },  { 0, 700, 1.0, 500 },  { 1, -5, 0.0, 0 },     { 2, 50, 0.5, 50 },
        { 2, 150, 1.0, 100 },  { 3, 100, 0.5, 100 },  { 3, 300, 1.0, 200 },  { 4, 7, 0.5833333333333333, 7 },
        { 4, 6.49, 6 * 0.08333333333333333, 6 }, { 4, 6.5, 7 * 0.08333333333333333, 7 }, { 4, 20, 1.0, 12 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ (patch.convertToNormalizedParameterValue (c.index, c.value), c.normalized) << c.index << " " << c.value;
        EXPECT_EQ (patch.constrainParameterValue (c.index, c.value), c.constrained) << c.index << " " << c.value;
    }

    EXPECT_EQ (patch.convertFromNormalizedParameterValue (0, 0.5), 250.0);
    EXPECT_EQ (patch.convertFromNormalizedParameterValue (2, 1.5), 100.0);
    EXPECT_EQ (patch.convertFromNormalizedParameterValue (3, -1.0), 0.0);
    EXPECT_EQ (patch.convertFromNormalizedParameterValue (4, 0.6), 6.999999999999999);
    // Every one of the 13 steps comes back to its whole number once set.
    for (int k = 0; k <= 12; ++k)
    {
        const double n = patch.convertToNormalizedParameterValue (4, k);
        EXPECT_EQ (patch.constrainParameterValue (4, patch.convertFromNormalizedParameterValue (4, n)), k);
    }

    // Past the end: the value, the clamped normalised value.
    EXPECT_EQ (patch.convertToNormalizedParameterValue (5, 3.5), 3.5);
    EXPECT_EQ (patch.convertFromNormalizedParameterValue (5, 3.5), 1.0);
    EXPECT_EQ (patch.constrainParameterValue (5, -3.5), -3.5);
}

TEST (Parameters, SettersClampStoreAndReport)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    struct Case { ParameterIndex index; double value, stored; };
    for (const Case c : { Case { 0, 700, 500 }, { 1, 600, 500 }, { 2, -3, 0 }, { 3, 250, 200 }, { 4, 6.5, 7 },
                          { 4, 6.49, 6 }, { 4, -1, 0 } })
    {
        rig.engine.calls.clear();
        patch.setParameterValue (c.index, c.value, 0.0);
        EXPECT_EQ (patch.getParameterValue (c.index), c.stored) << c.index << " " << c.value;
        const auto notes = rig.engine.ofKind (Call::notify);
        ASSERT_FALSE (notes.empty());
        EXPECT_EQ (notes.front().index, c.index);
        EXPECT_EQ (notes.front().value, c.stored);
        EXPECT_FALSE (notes.front().flag);
    }
    EXPECT_EQ (patch.bendRange, 0.0);
    patch.setParameterValue (4, 6.5, 0.0);
    EXPECT_EQ (patch.bendRange, 7.0);

    patch.setParameterValue (3, 50.0, 0.0);
    EXPECT_EQ (patch.slide_01Target, 50.0);
}

TEST (Parameters, ValuesThatAreNotFiniteAreIgnored)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    const double inf = std::numeric_limits<double>::infinity();
    for (ParameterIndex i = 0; i < 5; ++i)
    {
        const double before = patch.getParameterValue (i);
        for (double bad : { std::nan (""), inf, -inf })
        {
            rig.engine.calls.clear();
            patch.setParameterValue (i, bad, 0.0);
            EXPECT_EQ (patch.getParameterValue (i), before) << i;
            EXPECT_TRUE (rig.engine.ofKind (Call::notify).empty());
        }
    }
    patch.setNormalizedParameterValue (4, std::nan (""), 0.0);
    EXPECT_EQ (patch.getParameterValue (4), 7.0);
    EXPECT_EQ (patch.bendRange, 12.0);

    // Normalized infinities are ignored too, not clamped to an end of the range.
    for (ParameterIndex i = 0; i < 5; ++i)
    {
        const double before = patch.getParameterValue (i);
        for (double bad : { inf, -inf })
        {
            rig.engine.calls.clear();
            patch.setNormalizedParameterValue (i, bad, 0.0);
            EXPECT_EQ (patch.getParameterValue (i), before) << i;
            EXPECT_TRUE (rig.engine.calls.empty()) << i;
        }
    }
    patch.setNormalizedParameterValue (3, 0.25, 0.0);
    EXPECT_EQ (patch.getParameterValue (3), 50.0);
}

TEST (Parameters, APresetChangeIsAnnouncedOnlyWhenTheValueChangesButTheChainAlwaysRuns)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    patch.setParameterValue (0, 100.0, 0.0);
    EXPECT_EQ (rig.engine.ofKind (Call::presetModified).size(), 1u);
    EXPECT_EQ (rig.engine.numbers ("valout").size(), 4u); // 409, 407, 408, 343

    rig.engine.calls.clear();
    patch.setParameterValue (0, 100.0, 0.0);
    EXPECT_TRUE (rig.engine.ofKind (Call::presetModified).empty());
    EXPECT_EQ (rig.engine.numbers ("valout").size(), 4u);
    EXPECT_EQ (rig.engine.ofKind (Call::notify).size(), 1u);
}

TEST (Parameters, FluidChainClipsAndSetsTheEnvelopeTimeFactors)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    struct Case { double fluid, p, c1, c2; };
    for (const Case c : { Case { 100, 1, 1, 1 }, { 0, 0, 0.13, 0.1 }, { 500, 5, 5, 3 } })
    {
        rig.engine.calls.clear();
        patch.setFluid (c.fluid);
        EXPECT_EQ (patch.fluidScaled, c.p);
        EXPECT_EQ (patch.fluidOperand_409, c.c1);
        EXPECT_EQ (patch.fluidOperand_407, c.c1);
        EXPECT_EQ (patch.fluidOperand_408, c.c1);
        EXPECT_EQ (patch.fluidOperand_12b, c.p);
        EXPECT_EQ (patch.fluidOperand_12a, c.c2);

        // The number boxes report in the chain's order; "number_obj-343" gets p.
        std::vector<MessageTag> boxes;
        std::vector<double> values;
        for (const Call& call : rig.engine.calls)
            if (call.kind == Call::number && call.tag == TAG ("valout"))
            {
                boxes.push_back (call.objectId);
                values.push_back (call.value);
            }
        EXPECT_EQ (boxes, (std::vector<MessageTag> { TAG ("number_obj-409"), TAG ("number_obj-407"),
                                                     TAG ("number_obj-408"), TAG ("number_obj-343") }));
        EXPECT_EQ (values.back(), c.p);
    }

    // With every coefficient still 0, the five time factors become 0.
    EXPECT_EQ (patch.triggerEnvelopes[trigger_03].timeFactor, 0.0);
    EXPECT_EQ (patch.triggerEnvelopes[trigger_08].timeFactor, 0.0);
    EXPECT_EQ (patch.triggerEnvelopes[trigger_11].timeFactor, 0.0);
    EXPECT_EQ (patch.triggerEnvelopes[trigger_12].timeFactor, 0.0);
    EXPECT_EQ (patch.triggerEnvelopes[trigger_12].timeFactorB, 0.0);
    EXPECT_EQ (patch.triggerEnvelopes[trigger_01].timeFactor, 1.1);

    // A coefficient from the mapping recomputes its product with the stored operand.
    patch.setFluid (100.0);
    patch.setFluidCoefficient_409 (1.5);
    EXPECT_EQ (patch.triggerEnvelopes[trigger_11].timeFactor, 1.5);
    patch.setFluidCoefficient_12a (2.0);
    EXPECT_EQ (patch.triggerEnvelopes[trigger_12].timeFactor, 2.0);
}

TEST (Parameters, BleedJumpsItsRampAndStressReportsItsScaledValue)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    patch.setBleed (100.0);
    EXPECT_TRUE (patch.linearRamp (16).pendingSegments().empty());
    EXPECT_EQ (patch.linearRamp (16).currentValue, 1.4000000000000001);

    rig.engine.calls.clear();
    patch.setStress (500.0);
    const auto valouts = rig.engine.ofKind (Call::number);
    ASSERT_FALSE (valouts.empty());
    EXPECT_EQ (valouts.back().objectId, TAG ("number_obj-342"));
    EXPECT_EQ (valouts.back().value, 14.0);
}

TEST (Parameters, PresetRecordHoldsTheValuesAndTheChildKeys)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.setSpike (25.0);

    PatcherState state;
    patch.fillPreset (state);
    EXPECT_EQ (state.getEntryCount(), 7u); // "__presetid", five parameters, "__sps"
    EXPECT_STREQ (state.getText ("__presetid"), "orv");
    EXPECT_EQ (state.getSubState ("Spike").getNumber ("value"), 25.0);
    EXPECT_EQ (state.getSubState ("Bend").getNumber ("value"), 7.0);
    PatcherStateInterface& children = state.getSubState ("__sps");
    for (const char* key : { "p_obj-1475", "patcher_obj-163", "patcher_obj-511", "patcher_obj-521" })
    {
        EXPECT_TRUE (children.containsValue (key)) << key;
        EXPECT_TRUE (children.getSubState (key).isEmpty()) << key;
    }
}

TEST (Parameters, ApplyingAPresetSetsOnlyWhatItHolds)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.setFluid (200.0);

    PatcherState preset;
    preset.getSubState ("Spike").addNumber ("value", 50.0);
    preset.getSubState ("Bleed").addText ("value", "not a number");
    patch.applyPreset (0.0, preset);
    EXPECT_EQ (patch.getParameterValue (3), 50.0);
    EXPECT_EQ (patch.getParameterValue (0), 200.0);
    EXPECT_EQ (patch.getParameterValue (2), 100.0);
    EXPECT_EQ (patch.getParameterValue (4), 7.0);

    // A captured record applied to another patch restores every value.
    patch.setBend (3.0);
    PatcherState captured;
    patch.fillPreset (captured);
    PatchOnRecordingEngine other;
    other.patch->applyPreset (0.0, captured);
    for (ParameterIndex i = 0; i < 5; ++i)
        EXPECT_EQ (other.patch->getParameterValue (i), patch.getParameterValue (i)) << i;
    EXPECT_EQ (other.patch->bendRange, 3.0);
}
