// Every instance table against the counts and values the patch is built from.
#include "patch/graph/CurveRamp.h"
#include "patch/graph/DelayLine.h"
#include "patch/graph/Filters.h"
#include "patch/graph/Resonator.h"
#include "patch/graph/LinearRamp.h"
#include "patch/graph/Limiter.h"
#include "patch/graph/MessageToSignalBuffer.h"
#include "patch/graph/Monitors.h"
#include "patch/graph/OscillatorSubpatch.h"
#include "patch/graph/SignalOperators.h"
#include "patch/graph/SineOscillator.h"
#include "patch/graph/SlideAndPhasor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

using namespace ORV;

namespace
{
// Instance names run _01, _02, ... in table order.
template <typename Row>
void expectNumberedInOrder (const Row* rows, size_t count, const std::string& family)
{
    for (size_t i = 0; i < count; ++i)
    {
        char expected[64];
        std::snprintf (expected, sizeof expected, "%s_%02zu", family.c_str(), i + 1);
        EXPECT_STREQ (rows[i].instance, expected);
    }
}
} // namespace

TEST (GraphTables, RowCountsMatchTheGraph)
{
    EXPECT_EQ (std::size (linearRampTable), 43u);
    EXPECT_EQ (std::size (curveRampTable), 14u);
    EXPECT_EQ (std::size (messageToSignalTable), 33u);
    EXPECT_EQ (std::size (delayLineTable), 8u);
    EXPECT_EQ (std::size (slideTable), 8u);
    EXPECT_EQ (std::size (phasorTable), 4u);
    EXPECT_EQ (std::size (onePoleLowpassSteps), 23u);
    EXPECT_EQ (std::size (fixedOnePoleTable), 10u);
    EXPECT_EQ (std::size (resonatorSteps), 2u);
    EXPECT_EQ (std::size (snapshotTable), 4u);
    EXPECT_EQ (std::size (numberMonitorTable), 9u);
    EXPECT_EQ (std::size (scopeMonitorTable), 22u);
    EXPECT_EQ (std::size (subpatchScopeNames), 3u);
    EXPECT_EQ (std::size (limiterTable), 2u);
    EXPECT_EQ (std::size (signalStoreTable), 7u);
    EXPECT_EQ (std::size (oscillatorSubpatchTable), 3u);

    expectNumberedInOrder (linearRampTable, std::size (linearRampTable), "linearRamp");
    expectNumberedInOrder (curveRampTable, std::size (curveRampTable), "curveRamp");
    expectNumberedInOrder (messageToSignalTable, std::size (messageToSignalTable), "messageToSignal");
    expectNumberedInOrder (delayLineTable, std::size (delayLineTable), "delaytilde");
    expectNumberedInOrder (slideTable, std::size (slideTable), "slide");
    expectNumberedInOrder (fixedOnePoleTable, std::size (fixedOnePoleTable), "fixedOnePoleLowpass");
    expectNumberedInOrder (snapshotTable, std::size (snapshotTable), "snapshot");
    expectNumberedInOrder (numberMonitorTable, std::size (numberMonitorTable), "numberMonitor");
    expectNumberedInOrder (scopeMonitorTable, std::size (scopeMonitorTable), "scopeMonitor");
    expectNumberedInOrder (limiterTable, std::size (limiterTable), "limiter");
}

TEST (GraphTables, SampledRowsCarryTheirValues)
{
    EXPECT_EQ (linearRampTable[0].initialValue, 4.0);
    EXPECT_EQ (linearRampTable[0].completionClockId, -611804912);
    EXPECT_EQ (linearRampTable[16].initialValue, 0.0);   // the output gain, silent until a note
    EXPECT_EQ (linearRampTable[16].completionClockId, -1841075377);
    EXPECT_EQ (linearRampTable[25].initialValue, 3.3);
    EXPECT_EQ (linearRampTable[42].completionClockId, -1046748150);

    EXPECT_EQ (curveRampTable[0].completionClockId, 478825112);
    EXPECT_EQ (curveRampTable[13].completionClockId, 1667056029);

    EXPECT_TRUE (messageToSignalTable[3].isConstant);
    EXPECT_EQ (messageToSignalTable[3].constantValue, 17.0);
    EXPECT_EQ (messageToSignalTable[8].constantValue, 2.5);
    EXPECT_EQ (messageToSignalTable[11].constantValue, 122.0);
    int constants = 0;
    for (const auto& row : messageToSignalTable)
        constants += row.isConstant ? 1 : 0;
    EXPECT_EQ (constants, 6);

    EXPECT_EQ (delayLineTable[2].crossfadeMs, 0.3);
    EXPECT_EQ (delayLineTable[7].crossfadeMs, 0.77);
    EXPECT_STREQ (delayLineTable[4].dataRefName, "delaytilde_05_del_bufferobj");
    EXPECT_EQ (delayLineTable[4].dataRefIndex, 5);

    EXPECT_EQ (fixedOnePoleTable[0].cutoffHz, 531.0);
    EXPECT_EQ (fixedOnePoleTable[9].cutoffHz, 200.0);
    EXPECT_EQ (fixedOnePoleTable[8].step, 453);
    EXPECT_EQ (onePoleLowpassSteps[22], 476);

    EXPECT_EQ (snapshotTable[0].clockId, -1508480176);
    EXPECT_STREQ (snapshotTable[3].outport, "hfRms");
    EXPECT_STREQ (numberMonitorTable[8].name, "number~_obj-167");
    EXPECT_EQ (numberMonitorTable[8].clockId, -6936981);
    EXPECT_STREQ (scopeMonitorTable[13].name, "scope~_obj-375");
    EXPECT_EQ (scopeMonitorTable[13].pointSpacing, 619);
    int spacing291 = 0;
    for (const auto& row : scopeMonitorTable)
        spacing291 += row.pointSpacing == 291 ? 1 : 0;
    EXPECT_EQ (spacing291, 3);

    EXPECT_EQ (phasorTable[2].resetPhaseElement, 25);
    EXPECT_STREQ (phasorTable[3].resetInput, "phaseResetD");

    EXPECT_STREQ (signalStoreTable[6].writer, "signalStore_09");
    EXPECT_STREQ (signalStoreTable[6].reader, "signalStore_10");
    EXPECT_LT (signalStoreTable[6].writerStep, signalStoreTable[6].readerStep);
    for (int k = 0; k < 6; ++k)
        EXPECT_GT (signalStoreTable[k].writerStep, signalStoreTable[k].readerStep);

    // limiter_01 (step 410) feeds steps 412..416 -> 430 -> 433/434 -> 443 -> output 2 at step 446
    EXPECT_EQ (limiterTable[0].step, 410);
    EXPECT_EQ (limiterTable[0].output, 2);
    EXPECT_EQ (limiterTable[1].output, 1);

    EXPECT_STREQ (oscillatorSubpatchTable[1].presetKey, "patcher_obj-511");
    EXPECT_EQ (oscillatorSubpatchTable[0].fundamentalPhaseModulation, -0.7);
    EXPECT_EQ (oscillatorSubpatchTable[1].fundamentalFactor, 2.0);
}

TEST (GraphTables, TagHashMatchesKnownNames)
{
    struct Case { const char* name; uint32_t tag; };
    const Case cases[] = {
        { "allParams", 3036474535u }, { "note", 889882610u },     { "velocity", 2845405629u },
        { "modWheel", 582378233u },   { "hfRms", 1250678554u },   { "lfRms", 1513968414u },
        { "feedbackA", 1832876668u }, { "feedbackB", 1832876669u }, { "", 0u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (graphTagHash (c.name), c.tag) << c.name;
    static_assert (graphTagHash ("feedbackB") == 1832876669u, "tags are compile-time constants");
}
