// Preparation of the whole patch: what it announces, what it sizes, what it
// re-runs, and which preparations it refuses.
#include "PatchRig.h"

#include "patch/graph/Monitors.h"
#include "patch/shell/SignalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using quavir_test::PatchRig;

namespace
{
std::vector<ORV::MessageTag> setupMessageObjects (const quavir_test::MiniEngine& engine, std::size_t from = 0)
{
    std::vector<ORV::MessageTag> objects;
    for (std::size_t i = from; i < engine.lists.size(); ++i)
        if (engine.lists[i].tag == ORV::TAG ("setup"))
            objects.push_back (engine.lists[i].objectId);
    return objects;
}

// The 22 scopes of the patch in set-up order, then the three that
// ORVSubpatcher_11 announces when the children are prepared.
std::vector<ORV::MessageTag> scopeTagsInSetupOrder()
{
    std::vector<ORV::MessageTag> tags;
    for (const auto& row : ORV::scopeMonitorTable)
        tags.push_back (ORV::TAG (row.name));
    for (const char* name : ORV::subpatchScopeNames)
        tags.push_back (ORV::TAG (name));
    return tags;
}
} // namespace

TEST (Preparation, TheFirstAnnouncesAllScopesAndSizesTheDelayLinesInSignalOrder)
{
    PatchRig rig (44100.0, 512, false);
    const std::size_t listsBefore = rig.engine->lists.size();
    const std::size_t refsBefore = rig.engine->dataRefUpdates.size();
    rig.engine->prepare (44100.0, 512);

    EXPECT_EQ (setupMessageObjects (*rig.engine, listsBefore), scopeTagsInSetupOrder());
    for (std::size_t i = listsBefore; i < rig.engine->lists.size(); ++i)
    {
        const auto& m = rig.engine->lists[i];
        EXPECT_EQ (m.items, (std::vector<double> { 1, 1, 44100, 0, 1, 0, 0, 128, 1 }));
        EXPECT_EQ (m.time, rig.patch->currentTime);
    }
    const std::vector<ORV::Index> sized (rig.engine->dataRefUpdates.begin() + static_cast<std::ptrdiff_t> (refsBefore),
                                         rig.engine->dataRefUpdates.end());
    EXPECT_EQ (sized, (std::vector<ORV::Index> { 4, 7, 1, 3, 2, 6, 5, 8 }));

    EXPECT_EQ (rig.patch->getPreparedBlockSize(), 512);
    EXPECT_EQ (rig.patch->getPreparedSampleRate(), 44100.0);
    EXPECT_EQ (rig.patch->blockSize, 512);
    EXPECT_TRUE (rig.patch->buffersAllocated);
    // Set-ups that depend on the rate: 50 ms and 1 ms crossfades, a 1 s ring.
    EXPECT_EQ (rig.patch->delayLine (4).crossfadeSamples, 2205);
    EXPECT_EQ (rig.patch->delayLine (1).crossfadeSamples, 44);
    EXPECT_EQ (rig.patch->delayLine (1).maxDelay, 44100u);
    EXPECT_EQ (rig.patch->limiter (1).releaseCoeff, 1.6031746031746033e-05);
}

TEST (Preparation, RepeatingItChangesNothingUnlessForced)
{
    PatchRig rig (48000.0, 256);
    rig.engine->listMessage ("allParams", std::vector<double> (186, 0.5));
    rig.noteOn (60, 100);
    rig.render (10, 256);

    std::size_t lists = rig.engine->lists.size();
    std::size_t refs = rig.engine->dataRefUpdates.size();
    const double* pool0 = rig.patch->signalPool[0].data();
    rig.engine->prepare (48000.0, 256);
    EXPECT_TRUE (setupMessageObjects (*rig.engine, lists).empty());
    EXPECT_EQ (rig.engine->dataRefUpdates.size(), refs);

    // Forced: every set-up again (the delay lines are emptied and sized
    // anew), but the rate and size stay as they are and nothing is reallocated.
    rig.patch->delayLine (2).lastDelay = 33.0;
    lists = rig.engine->lists.size();
    rig.engine->prepare (48000.0, 256, true);
    EXPECT_EQ (setupMessageObjects (*rig.engine, lists), scopeTagsInSetupOrder());
    EXPECT_EQ (rig.engine->dataRefUpdates.size(), refs + 8);
    EXPECT_EQ (rig.patch->delayLine (2).lastDelay, -1.0);
    EXPECT_EQ (rig.patch->signalPool[0].data(), pool0);
    EXPECT_EQ (rig.patch->getPreparedBlockSize(), 256);
    EXPECT_EQ (rig.patch->getPreparedSampleRate(), 48000.0);
}

TEST (Preparation, ASmallerSizeKeepsTheBuffersAndReRunsTheSetUps)
{
    PatchRig rig (48000.0, 512);
    const double* pool0 = rig.patch->signalPool[0].data();
    const std::size_t lists = rig.engine->lists.size();
    rig.engine->prepare (48000.0, 128);
    EXPECT_EQ (rig.patch->getPreparedBlockSize(), 128);
    EXPECT_EQ (rig.patch->signalPool[0].data(), pool0);
    EXPECT_EQ (setupMessageObjects (*rig.engine, lists), scopeTagsInSetupOrder());

    // A 512-sample block now runs as four blocks of 128.
    rig.engine->listMessage ("allParams", std::vector<double> (186, 0.5));
    rig.render (1, 512);
    EXPECT_EQ (rig.patch->blockSize, 128);
    EXPECT_EQ (rig.patch->sampleCounter, 512);
}

// Prepared for 512 samples and run in blocks of 64, as hosts do: the samples
// a block touches in any 16 neighbouring pool buffers (a stretch of the order
// keeps about that many in use) must fit an 8-way first-level cache of 64 sets
// of 64-byte lines, each set chosen by address bits 6 to 11. Buffers a whole
// 4 KiB apart would put all of them on a few sets.
TEST (Preparation, SmallBlocksOfALargePreparationSpreadOverTheCacheSets)
{
    PatchRig rig (48000.0, 512);
    rig.engine->prepare (48000.0, 64);
    constexpr int neighbours = 16, linesPerBlock = 64 * 8 / 64;
    for (int first = 0; first + neighbours <= ORV::numSignalPoolBuffers; ++first)
    {
        int linesInSet[64] = {};
        for (int k = first; k < first + neighbours; ++k)
        {
            const auto address = reinterpret_cast<std::uintptr_t> (rig.patch->signalPool[static_cast<std::size_t> (k)].data());
            for (int line = 0; line < linesPerBlock; ++line)
                ++linesInSet[(address / 64 + static_cast<std::uintptr_t> (line)) % 64];
        }
        ASSERT_LE (*std::max_element (std::begin (linesInSet), std::end (linesInSet)), 8) << "buffers " << first << " on";
    }
    // Each buffer still has room for the prepared 512 samples of its own.
    for (int k = 0; k + 1 < ORV::numSignalPoolBuffers; ++k)
    {
        const auto* a = rig.patch->signalPool[static_cast<std::size_t> (k)].data();
        const auto* b = rig.patch->signalPool[static_cast<std::size_t> (k + 1)].data();
        ASSERT_GE (std::max (a, b) - std::min (a, b), 512) << k;
    }
}

TEST (Preparation, GrowingAgainAfterShrinkingKeepsOnlyTheRecordedSizeAndZeroesTheRest)
{
    PatchRig rig (48000.0, 512);
    rig.engine->listMessage ("allParams", std::vector<double> (186, 0.5));
    rig.noteOn (60, 100);
    rig.render (20, 512);
    rig.engine->prepare (48000.0, 128);
    rig.render (3, 128);

    // The feedback stores still hold samples of the 512-sample blocks beyond
    // the recorded 128; growing to 256 must not let them return.
    bool staleTail = false;
    std::vector<std::vector<double>> kept;
    for (int k = 1; k <= ORV::numSignalStores; ++k)
    {
        const double* store = rig.patch->blockStore (k).data();
        kept.emplace_back (store, store + 128);
        for (int i = 128; i < 256; ++i)
            staleTail = staleTail || store[i] != 0.0;
    }
    ASSERT_TRUE (staleTail);

    rig.engine->prepare (48000.0, 256);
    for (int k = 1; k <= ORV::numSignalStores; ++k)
    {
        SCOPED_TRACE (k);
        const double* store = rig.patch->blockStore (k).data();
        ASSERT_GE (rig.patch->blockStore (k).size(), 256);
        EXPECT_EQ (std::vector<double> (store, store + 128), kept[static_cast<std::size_t> (k - 1)]);
        for (int i = 128; i < 256; ++i)
            ASSERT_EQ (store[i], 0.0) << "sample " << i;
    }
}

TEST (Preparation, ARateOrSizeTheGraphCannotRunAtIsRefusedAndChangesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double rate; ORV::Index size; };
    const Case refused[] = { { nan, 512 }, { inf, 512 }, { -inf, 512 }, { 0.0, 512 }, { -48000.0, 512 },
                             { 48000.0, 0 }, { 48000.0, -64 } };

    for (const Case& c : refused)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.size << " samples");
        // Never prepared: it stays unprepared and silent.
        PatchRig fresh (48000.0, 512, false);
        const std::size_t freshLists = fresh.engine->lists.size();
        fresh.patch->prepareToProcess (c.rate, c.size, true);
        EXPECT_FALSE (fresh.patch->buffersAllocated);
        EXPECT_EQ (fresh.patch->getPreparedBlockSize(), 0);
        EXPECT_EQ (fresh.engine->lists.size(), freshLists);

        // Prepared: it keeps its rate, size, buffers and objects.
        PatchRig rig (48000.0, 256);
        const std::size_t lists = rig.engine->lists.size();
        const std::size_t refs = rig.engine->dataRefUpdates.size();
        rig.patch->prepareToProcess (c.rate, c.size, true);
        EXPECT_EQ (rig.patch->getPreparedSampleRate(), 48000.0);
        EXPECT_EQ (rig.patch->getPreparedBlockSize(), 256);
        EXPECT_EQ (rig.patch->samplePeriod, 1.0 / 48000.0);
        EXPECT_EQ (rig.patch->delayLine (4).crossfadeSamples, 2400);
        EXPECT_EQ (rig.engine->lists.size(), lists);
        EXPECT_EQ (rig.engine->dataRefUpdates.size(), refs);
    }
}

TEST (Preparation, ANewRateResizesTheRingsAndRestartsTheRateDependentObjects)
{
    PatchRig rig (44100.0, 256);
    rig.engine->prepare (96000.0, 256);
    EXPECT_EQ (rig.patch->delayLine (7).crossfadeSamples, 4800);
    EXPECT_EQ (rig.patch->delayLine (7).maxDelay, 96000u);
    EXPECT_EQ (rig.patch->delayViews[6]->getSize(), 131072u);
    EXPECT_EQ (rig.patch->samplePeriod, 1.0 / 96000.0);
    EXPECT_EQ (rig.patch->numberMonitor (1).monitorInterval, 9600);
    EXPECT_EQ (rig.patch->sineOscillator (1).incrementFactor, 4294967296.0 / 96000.0);
    EXPECT_EQ (rig.patch->phasorTick (3).phaseIncrementScale, 1.0 / 96000.0);
}

TEST (Preparation, TheSetUpOrderFollowsTheSignalOrder)
{
    // 4 phasors, 33 readers, 9 number~ and 22 scope~ monitors, 33 one-poles,
    // 2 resonators, 2 oscillators, 8 delay lines, 2 limiters and the transport signals.
    int counts[12] = {};
    for (const auto& row : ORV::signalGraphSetupOrder)
        ++counts[static_cast<int> (row.kind)];
    const int expected[12] = { 3, 1, 33, 9, 22, 23, 10, 2, 2, 8, 2, 1 };
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (counts[k], expected[k]) << k;

    EXPECT_EQ (ORV::signalGraphSetupOrder[0].kind, ORV::SetupKind::phasorTick);
    EXPECT_EQ (ORV::signalGraphSetupOrder[ORV::numSignalGraphSetups - 2].kind, ORV::SetupKind::onePoleLowpass);
    EXPECT_EQ (ORV::signalGraphSetupOrder[ORV::numSignalGraphSetups - 2].instance, 23);
    std::vector<int> delayOrder;
    for (const auto& row : ORV::signalGraphSetupOrder)
        if (row.kind == ORV::SetupKind::delayLine)
            delayOrder.push_back (row.instance);
    EXPECT_EQ (delayOrder, (std::vector<int> { 4, 7, 1, 3, 2, 6, 5, 8 }));
}
