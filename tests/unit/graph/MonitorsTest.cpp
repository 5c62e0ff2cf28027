// Snapshots, number~ and scope~ monitors: reporting intervals and list forms.
#include "patch/graph/Monitors.h"

#include "RecordingEvents.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace ORV;

TEST (Snapshot, SamplesEvery30msAtTheEndOfItsBlock)
{
    Snapshot snap (snapshotTable[2]);
    RecordingEvents ev;
    GraphTime t = graphTime (44100.0, 0, 0, 512);
    std::vector<double> in (512);
    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 512; ++i)
            in[(size_t) i] = block * 512 + i;
        snap.perform (in.data(), 512, t, &ev);
        t.sampleCounter += 512;
        t.currentTime += 512.0 * 1000.0 / 44100.0;
    }
    ASSERT_EQ (ev.clocks.size(), 4u);
    const double taken[] = { 0, 1323, 2646, 3969 };
    const int blocks[] = { 0, 2, 5, 7 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (ev.clocks[(size_t) k].id, 770648402);
        EXPECT_EQ (ev.clocks[(size_t) k].value, taken[k]);
        const double blockStart = blocks[k] * 512.0 * 1000.0 / 44100.0;
        EXPECT_NEAR (ev.clocks[(size_t) k].time, (1.0 / 44100.0) * 1000.0 * 512.0 + blockStart, 1e-9);
    }
}

TEST (Snapshot, TwoValuesInOneLongBlockShareTheirTime)
{
    Snapshot snap (1);
    RecordingEvents ev;
    GraphTime t = graphTime (44100.0, 0, 0, 2048);
    std::vector<double> in (2048);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (double) i;
    snap.perform (in.data(), 2048, t, &ev);
    ASSERT_EQ (ev.clocks.size(), 2u);
    EXPECT_EQ (ev.clocks[0].value, 0.0);
    EXPECT_EQ (ev.clocks[1].value, 1323.0);
    EXPECT_EQ (ev.clocks[0].time, ev.clocks[1].time);

    snap.interval = 0.0;   // nothing, and the count stands still
    snap.perform (in.data(), 2048, t, &ev);
    EXPECT_EQ (ev.clocks.size(), 2u);
    EXPECT_EQ (snap.sampleCount, 2048);
}

TEST (Snapshot, TakesTheSamplesOfTheSampleBySampleTest)
{
    // Sample i is taken where (double) (sampleCount + i) >= nextSample, and
    // nextSample moves on by the step: the reference, one sample at a time.
    struct Plain
    {
        double nextSample;
        int64_t sampleCount;
        std::vector<double> taken;
        void perform (const double* in, int64_t n, double step, int64_t blockSize)
        {
            for (int64_t i = 0; i < n; ++i)
                if ((double) (sampleCount + i) >= nextSample)
                {
                    taken.push_back (in[i]);
                    nextSample += step;
                }
            sampleCount += blockSize;
        }
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double big = 4503599627370496.0;   // 2^52
    struct Case { double interval, sampleRate, nextSample; int64_t sampleCount; };
    const Case cases[] = {
        { 30.0, 44100.0, 0.0, 0 },           { 30.0, 44100.0, 1322.5, 0 },      { 0.001, 44100.0, 0.25, 0 },
        { 1.0e-9, 44100.0, 3.0, 0 },         { 30.0, 44100.0, -5.5, 0 },        { 30.0, 44100.0, -1.0e300, 0 },
        { 30.0, 44100.0, nan, 0 },           { 30.0, 44100.0, inf, 0 },         { 30.0, 44100.0, -inf, 0 },
        { 30.0, nan, 0.0, 0 },               { 30.0, inf, 2.0, 0 },             { 30.0, 44100.0, big - 100.0, 0 },
        { 30.0, 44100.0, big + 2.0, (int64_t) big - 200 }, { 30.0, 44100.0, 10.0, (int64_t) big - 300 },
        { 30.0, 44100.0, -1.0e10, -3000 },   { 1.0e300, 44100.0, 1.0, 0 },
    };
    for (int64_t block : { 1, 3, 7, 65, 512 })
        for (const Case& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << "block " << block << " next " << c.nextSample << " count " << c.sampleCount);
            Snapshot snap (5);
            snap.interval = c.interval;
            snap.nextSample = c.nextSample;
            snap.sampleCount = c.sampleCount;
            Plain plain { c.nextSample, c.sampleCount, {} };
            const double step = (c.interval * c.sampleRate) * 0.001;
            RecordingEvents ev;
            const GraphTime t = graphTime (c.sampleRate, 0, 0, block);
            std::vector<double> in ((size_t) block);
            for (int b = 0; b < 40; ++b)
            {
                for (int64_t i = 0; i < block; ++i)
                    in[(size_t) i] = (double) (b * 1000 + i);
                snap.perform (in.data(), block, t, &ev);
                plain.perform (in.data(), block, step, block);
            }
            ASSERT_EQ (ev.clocks.size(), plain.taken.size());
            for (size_t k = 0; k < plain.taken.size(); ++k)
                EXPECT_EQ (ev.clocks[k].value, plain.taken[k]) << k;
            EXPECT_EQ (snap.sampleCount, plain.sampleCount);
            EXPECT_TRUE (snap.nextSample == plain.nextSample || (snap.nextSample != snap.nextSample && plain.nextSample != plain.nextSample));
        }
}

TEST (NumberMonitor, ReportsAtMostEvery100ms)
{
    NumberMonitor mon (numberMonitorTable[0]);
    EXPECT_EQ (mon.objectId, graphTagHash ("number~_obj-25"));
    mon.setup();
    mon.prepare (44100.0);
    EXPECT_EQ (mon.monitorInterval, 4410);
    NumberMonitor at48 (numberMonitorTable[1]);
    at48.prepare (48000.0);
    EXPECT_EQ (at48.monitorInterval, 4800);

    RecordingEvents ev;
    GraphTime t = graphTime (44100.0, 0, 0, 512);
    std::vector<double> in (512, 0.25), out (512);
    for (int block = 1; block <= 9; ++block)
    {
        mon.perform (in.data(), out.data(), 512, t, &ev);
        EXPECT_EQ (ev.lists.size(), block < 9 ? 0u : 1u) << block;
    }
    EXPECT_EQ (out[511], 0.25);   // passed through
    ASSERT_EQ (ev.clocks.size(), 1u);
    EXPECT_EQ (ev.clocks[0].id, 1480712303);
    EXPECT_EQ (ev.clocks[0].value, 0.25);
    EXPECT_EQ (ev.lists[0].tag, graphTagHash ("monitor"));
    EXPECT_EQ (ev.lists[0].objectId, graphTagHash ("number~_obj-25"));
    EXPECT_EQ (ev.lists[0].items, std::vector<double> { 0.25 });
    EXPECT_EQ (mon.monitorCountdown, 4410);

    // an equal first sample sends nothing, while the countdown runs on below 0
    for (int block = 0; block < 10; ++block)
        mon.perform (in.data(), out.data(), 512, t, &ev);
    EXPECT_EQ (ev.lists.size(), 1u);
    in[0] = 0.5;
    mon.perform (in.data(), out.data(), 512, t, &ev);
    EXPECT_EQ (ev.lists.size(), 2u);   // the change is reported at once
}

TEST (NumberMonitor, SigValueInModeZero)
{
    NumberMonitor mon ("number~_obj-384", 3);
    mon.prepare (44100.0);
    mon.mode = 0;
    mon.sigValue = 0.5;
    GraphTime t = graphTime (44100.0);
    std::vector<double> in (8, 9.0), out (8);
    mon.perform (in.data(), out.data(), 8, t, nullptr);
    for (double v : out)
        EXPECT_EQ (v, 0.5);

    // a block of no samples reads no sample and reports nothing
    RecordingEvents ev;
    mon.monitorCountdown = -1;
    mon.perform (nullptr, nullptr, 0, t, &ev);
    EXPECT_TRUE (ev.lists.empty());
}

TEST (ScopeMonitor, PeakPointsAndMonitorLists)
{
    ScopeMonitor scope (scopeMonitorTable[0]);
    RecordingEvents ev;
    GraphTime t = graphTime (44100.0, 0, 0, 256, 12.5);
    EXPECT_EQ (scope.countdown, 256.0);
    scope.prepare (t, &ev);
    ASSERT_EQ (ev.lists.size(), 1u);
    EXPECT_EQ (ev.lists[0].tag, graphTagHash ("setup"));
    EXPECT_EQ (ev.lists[0].objectId, graphTagHash ("scope~_obj-37"));
    EXPECT_EQ (ev.lists[0].items, (std::vector<double> { 1, 1, 44100.0, 0, 1, 0, 0, 128, 1 }));
    EXPECT_EQ (ev.lists[0].time, 12.5);
    EXPECT_EQ (scope.mode, 1);

    std::vector<double> in (256, 0.0), zero (256, 0.0);
    in[10] = 0.3;
    in[20] = -0.7;
    in[30] = 0.7;   // equal magnitude: the first one is kept
    scope.perform (in.data(), zero.data(), 255, t, &ev);
    EXPECT_TRUE (scope.points.empty());
    scope.perform (in.data() + 255, zero.data(), 1, t, &ev);   // sample 255 takes the point
    ASSERT_EQ (scope.points.size(), 1u);
    EXPECT_EQ (scope.points[0], -0.7);

    // a silent window keeps the last sign: -0
    scope.perform (zero.data(), zero.data(), 256, t, &ev);
    EXPECT_EQ (scope.points[1], 0.0);
    EXPECT_TRUE (std::signbit (scope.points[1]));

    // the list leaves after 128 points (32,768 samples) and the storage is reused
    const double* storage = scope.points.data();
    for (int k = 2; k < 128; ++k)
        scope.perform (zero.data(), zero.data(), 256, t, &ev);
    ASSERT_EQ (ev.lists.size(), 2u);
    EXPECT_EQ (ev.lists[1].tag, graphTagHash ("monitor"));
    EXPECT_EQ (ev.lists[1].items.size(), 128u);
    EXPECT_EQ (ev.lists[1].items[0], -0.7);
    EXPECT_TRUE (scope.points.empty());
    EXPECT_EQ (scope.points.data(), storage);

    const ScopeMonitor copy (scope);
    EXPECT_GE (copy.points.capacity(), 128u);
}

TEST (ScopeMonitor, SpacingsAndNames)
{
    ScopeMonitor s3 (scopeMonitorTable[2]);
    ScopeMonitor s14 (scopeMonitorTable[13]);
    GraphTime t = graphTime (48000.0);
    s3.prepare (t, nullptr);
    s14.prepare (t, nullptr);
    EXPECT_EQ (s3.countdown, 291.0);
    EXPECT_EQ (s14.countdown, 619.0);

    // the subpatch's scope is a different object from the top-level one
    ScopeMonitor inner (subpatchScopeNames[1], 256);
    EXPECT_NE (inner.objectId, ScopeMonitor (scopeMonitorTable[0]).objectId);
    EXPECT_EQ (inner.objectId, graphTagHash ("patcher_obj-511/scope~_obj-9"));
}
