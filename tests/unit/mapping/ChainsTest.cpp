// The engine parameters' chains into the mapping: Stress, Fluid and Bleed,
// with the number boxes that report them, and the morph inputs.
#include "MappingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace mappingtest;
using ORV::restart_02;
using ORV::restart_05;
using ORV::restart_09;
using ORV::restart_10;
using ORV::restart_13;
using ORV::trigger_01;
using ORV::trigger_06;
using ORV::trigger_07;
using ORV::trigger_11;
using ORV::trigger_12;

double last (const std::vector<double>& v) { return v.empty() ? -12345.0 : v.back(); }

TEST (StressChain, EndsOfTheRange)
{
    struct Case { double stress, s, factor15, factor17, factor19, c1, w345; };
    const Case cases[] = {
        { 0.0, 0.0, 0.0, 0.5, 0.35, 0.1, 0.08 },
        { 500.0, 14.0, 14.0, 7.5, 10.15, 14.0, 8.4 },
        { 100.0, 2.8, 2.8, 1.9, 2.31, 2.8, 1.68 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stress);
        PatchInEngine e;
        e.setParameter ("Stress", c.stress);
        const auto& p = *e.patch;
        EXPECT_TRUE (nearlyEqual (p.triggerEnvelopes[trigger_01].timeFactor, c.factor15) || c.factor15 == 0.0);
        EXPECT_EQ (p.triggerEnvelopes[trigger_01].timeFactor == 0.0, c.factor15 == 0.0);
        EXPECT_TRUE (nearlyEqual (p.triggerEnvelopes[trigger_07].timeFactor, c.factor17));
        EXPECT_TRUE (nearlyEqual (p.triggerEnvelopes[trigger_06].timeFactor, c.factor19));
        EXPECT_TRUE (nearlyEqual (p.scaleAndClip_89obj.factor2, c.c1));
        EXPECT_TRUE (nearlyEqual (last (e.handler.valout ("number_obj-345")), c.w345));
        const auto s342 = e.handler.valout ("number_obj-342");
        ASSERT_FALSE (s342.empty());
        EXPECT_TRUE (nearlyEqual (s342.back(), c.s) || (c.s == 0.0 && s342.back() == 0.0));
        // 345 reports before 342: applyStress runs first, then the setter's box.
        ASSERT_GE (e.handler.messages.size(), 2u);
    }
}

TEST (StressChain, ProductsRecomputeFromEitherSide)
{
    PatchInEngine e;
    std::vector<double> values (186, 0.0);
    values[115] = 1.0; // 33..632: 632 ms
    values[95] = 0.5;  // 33..122: 77.5 ms
    values[87] = 1.0;  // 39..179: 179 ms
    values[105] = 1.0; // 33..132 ^1.6: 132 ms
    e.sendList (values);

    // Stress 100 (s = 2.8) was applied at start-up; the list side recomputes.
    const auto& p = *e.patch;
    EXPECT_TRUE (nearlyEqual (p.restartEnvelopes[restart_05].items[7], 632.0 * 2.8));
    EXPECT_TRUE (nearlyEqual (last (e.handler.valout ("number_obj-349")), 77.5));
    EXPECT_TRUE (nearlyEqual (last (e.handler.valout ("number_obj-347")), 77.5 * 1.68));
    EXPECT_TRUE (nearlyEqual (p.restartEnvelopes[restart_10].items[4], 130.2));
    EXPECT_TRUE (nearlyEqual (p.restartEnvelopes[restart_02].items[4], 179.0 * (2.8 * 0.6)));

    // Now the Stress side: 500 gives s = 14.
    e.setParameter ("Stress", 500.0);
    EXPECT_TRUE (nearlyEqual (p.restartEnvelopes[restart_05].items[7], 8848.0));
    EXPECT_TRUE (nearlyEqual (p.restartEnvelopes[restart_10].items[4], 77.5 * 8.4));
    EXPECT_TRUE (nearlyEqual (last (e.handler.valout ("number_obj-347")), 77.5 * 8.4));
    EXPECT_TRUE (nearlyEqual (p.restartEnvelopes[restart_02].items[4], 179.0 * 8.4));
    // Position 105 with the mod wheel at its start-up 64: 132 * narrow(64) * 14.
    const double narrow64 = 0.778 + 0.322 * 64.0 / 127.0;
    EXPECT_TRUE (nearlyEqual (p.restartEnvelopes[restart_13].items[7], 132.0 * narrow64 * 14.0));

    // Stress 0: item 4 of group 09 sits on its 20 ms floor, of group 11 on 24 ms.
    e.setParameter ("Stress", 0.0);
    EXPECT_EQ (p.restartEnvelopes[restart_02].items[4], 20.0);
    EXPECT_EQ (p.restartEnvelopes[restart_13].items[4], 24.0);
    EXPECT_EQ (p.restartEnvelopes[restart_05].items[7], 0.0);
}

TEST (StressChain, StartUpValuesOfTheThreeSegmentEnvelopes)
{
    // Stress 100 and the mod wheel at 64 have run, no list has arrived.
    PatchInEngine e;
    const auto& p = *e.patch;
    auto items = [&] (int restart) {
        const auto& a = p.restartEnvelopes[static_cast<std::size_t> (restart)].items;
        return std::vector<double> (a.begin() + 1, a.end());
    };
    // Group 09: [1, 0, 0, 0, 20, -0.5, 0, 20, -0.2].
    EXPECT_EQ (items (restart_02), (std::vector<double> { 0, 0, 0, 20, -0.5, 0, 20, -0.2 }));
    // Group 11: [1, 0, 0, 0, 24, -0.5, 0, 24, -0.2].
    EXPECT_EQ (items (restart_13), (std::vector<double> { 0, 0, 0, 24, -0.5, 0, 24, -0.2 }));
    // Group 12: [0, 1, 0, 0, 0, -0.5, 0, 0, -0.2].
    EXPECT_EQ (items (restart_05), (std::vector<double> { 1, 0, 0, 0, -0.5, 0, 0, -0.2 }));
    EXPECT_EQ (p.buttonStoredValue_1027, 0.0);
    // Group 10: [1, 0.9, 0, 0, 0, -0.5, 0, about 28.2, -0.2].
    const auto g10 = items (restart_10);
    EXPECT_EQ (g10[0], 0.9);
    EXPECT_EQ (g10[3], 0.0);
    const double narrow64 = 0.778 + 0.322 * 64.0 / 127.0;
    EXPECT_NEAR (g10[6], 30.0 * narrow64, 1e-9);
    EXPECT_NEAR (g10[6], 28.2, 0.05);
    // Group 13 (restarted at every note-on): items 4 and 7 are 0 until its list.
    EXPECT_EQ (items (restart_09), (std::vector<double> { 1, 0, 0.5, 0, -0.5, 0, 0, -0.2 }));
}

TEST (FluidChain, NumberBoxesAndTimeFactors)
{
    {
        // No list yet: the coefficients are 0, so 409 reports 0 for any Fluid.
        PatchInEngine e;
        e.setParameter ("Fluid", 500.0);
        EXPECT_EQ (last (e.handler.valout ("number_obj-409")), 0.0);
        EXPECT_EQ (last (e.handler.valout ("number_obj-343")), 5.0);
        EXPECT_EQ (e.patch->fluidOperand_409, 5.0);
        EXPECT_EQ (e.patch->fluidOperand_12a, 3.0);
        EXPECT_EQ (e.patch->fluidOperand_12b, 5.0);
    }
    {
        PatchInEngine e;
        e.setParameter ("Fluid", 0.0);
        EXPECT_EQ (last (e.handler.valout ("number_obj-343")), 0.0);
        EXPECT_EQ (e.patch->fluidOperand_409, 0.13);
        EXPECT_EQ (e.patch->fluidOperand_12a, 0.1);
    }
    {
        // Group 14 sets the coefficients; each side recomputes the product.
        PatchInEngine e;
        std::vector<double> values (186, 0.0);
        values[130] = 1.0; // 0.54..1.3 -> 1.3
        values[131] = 0.5; // 0.4..1.6 -> 1.0
        values[132] = 1.0; // 0.35..1.6 -> 1.6
        values[46] = 0.6;  // + 0.4 -> 1.0
        e.sendList (values);
        const auto& p = *e.patch;
        // Fluid 100: d = 1, a = 1.
        EXPECT_EQ (last (e.handler.valout ("number_obj-409")), 1.6);
        EXPECT_EQ (last (e.handler.valout ("number_obj-407")), 1.0);
        EXPECT_EQ (last (e.handler.valout ("number_obj-408")), 1.3);
        EXPECT_EQ (p.triggerEnvelopes[trigger_11].timeFactor, 1.6);  // group 08
        EXPECT_EQ (p.triggerEnvelopes[trigger_12].timeFactorB, 1.0); // feedback envelope B

        e.setParameter ("Fluid", 500.0);
        EXPECT_EQ (last (e.handler.valout ("number_obj-409")), 8.0);
        EXPECT_EQ (p.triggerEnvelopes[trigger_11].timeFactor, 8.0);
        EXPECT_EQ (p.triggerEnvelopes[trigger_12].timeFactorB, 5.0);
    }
}

TEST (BleedChain, RampJumpsInTheBlockItArrives)
{
    PatchInEngine e;
    // Start-up sent Bleed 100: 100 * 0.014.
    EXPECT_EQ (e.patch->linearRamp (16).currentValue, 100.0 * 0.014);
    e.setParameter ("Bleed", 50.0);
    EXPECT_EQ (e.patch->linearRamp (16).currentValue, 0.7000000000000001);
    EXPECT_EQ (e.patch->linearRamp (16).pendingValues(), 0u);
}

TEST (MorphInputs, ListsOfGroupFourteen)
{
    auto morphOf = [] (PatchInEngine& e, ORV::orvpatch::OscillatorSubpatcher* s) {
        return std::vector<double> (s->morphList.begin(), s->morphList.end());
    };
    {
        PatchInEngine e;
        std::vector<double> values (186, 0.0);
        values[127] = 0.7;
        values[128] = 0.3;
        e.sendList (values);
        // Position 1.0: i = 1 is odd.
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_10), (std::vector<double> { 2, 1, 1 }));
        // Before any note-on the velocity factors are 0.
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_11), (std::vector<double> { 0, 1, 0 }));
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_12), (std::vector<double> { 0, 1, 0 }));
        values[126] = 1.0;
        e.sendList (values);
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_10), (std::vector<double> { 10, 11, 0 }));
    }
    {
        // Velocity 127: both factors 1.0.
        PatchInEngine e;
        e.noteOn (60, 127);
        std::vector<double> values (186, 1.0);
        e.sendList (values);
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_11), (std::vector<double> { 24, 25, 0 }));
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_12), (std::vector<double> { 30, 31, 0 }));
        // Velocity 1: subpatcher 12 takes the level floor 0.4 (group 01's
        // position 6 at 1 has raised it to 1.0 for the next note-on).
        e.noteOn (60, 1);
        e.sendList (values);
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_12), (std::vector<double> { 30, 31, 0 }));
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_11), (std::vector<double> { 18, 19, 0 }));
    }
    {
        // Velocity 1 with group 01's default floor: subpatcher 12's position is
        // times 0.4 (30 gives 12), subpatcher 11's times 0.75 (24 gives 18).
        PatchInEngine e;
        e.noteOn (60, 1);
        std::vector<double> values (186, 0.0);
        values[127] = 1.0;
        values[128] = 1.0;
        e.sendList (values);
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_12), (std::vector<double> { 12, 13, 0 }));
        EXPECT_EQ (morphOf (e, e.patch->subpatcher_11), (std::vector<double> { 18, 19, 0 }));
    }
}
} // namespace
