// Time keeping: the sample offset of an event inside the block, and the
// transport's tempo, state, beat time and time signature.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ORV;
using namespace shelltest;

TEST (Time, SampleOffsetsOfEventsInsideTheBlock)
{
    struct Case
    {
        double sampleRate;
        double engineTime;
        double eventTime;
        std::int64_t blockSize;
        std::int64_t expected;
    };
    const double half = 0.5 * 1000.0 / 44100.0;
    const Case cases[] = {
        { 48000, 1000, 1000.5, 64, 24 },
        { 44100, 0, half, 64, 1 },                           // half a sample goes away from zero
        { 44100, 0, 0.49 * 1000.0 / 44100.0, 64, 0 },
        { 44100, 0, 100.0, 64, 63 },                          // past the block: its last sample
        { 44100, 500, 400.0, 64, 0 },                         // before the block: 0
        { 44100, 0, 10.0, 0, 0 },                             // no block yet
        { 44100, 0, std::nan (""), 64, 0 },
        { 44100, 0, std::numeric_limits<double>::infinity(), 64, 63 },
        { 44100, 0, -std::numeric_limits<double>::infinity(), 64, 0 },
    };
    for (const Case& c : cases)
    {
        PatchOnRecordingEngine rig (c.sampleRate, 64);
        rig.engine.now = c.engineTime;
        rig.patch->blockSize = c.blockSize;
        rig.patch->setCurrentTime (c.eventTime);
        EXPECT_EQ (rig.patch->sampleOffset, c.expected) << c.eventTime;
        EXPECT_EQ (sampleOffsetFor (c.eventTime, c.engineTime, c.sampleRate, c.blockSize), c.expected);
    }
}

TEST (Time, BeatTimeFollowsTheTempoWhilePlaying)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    EXPECT_EQ (patch.transportBeatTimeAt (1000.0), 0.0); // stopped
    patch.processTransportEvent (0.0, 1);
    EXPECT_EQ (patch.transportState, 1);
    EXPECT_TRUE (nearlyEqual (patch.transportBeatTimeAt (1000.0), 2.0));

    // A tempo event that repeats the tempo changes nothing.
    const std::size_t pairs = patch.transportBeatTimes.length;
    patch.processTempoEvent (0.0, 120.0);
    EXPECT_EQ (patch.transportBeatTimes.length, pairs);
    EXPECT_FALSE (patch.transportTempoChanged);

    patch.processTempoEvent (0.0, 60.0);
    EXPECT_TRUE (patch.transportTempoChanged);
    EXPECT_EQ (patch.transportTempo, 60.0);
    EXPECT_EQ (patch.transportTempoSignal[0], 60.0);

    // The block's end keeps only the last entry of each list.
    patch.processTimeSignatureEvent (0.0, 3, 4);
    patch.advanceTransport();
    EXPECT_FALSE (patch.transportTempoChanged);
    EXPECT_EQ (patch.transportBeatTimes.length, 2u);
    EXPECT_EQ (patch.transportTimeSignatures.length, 3u);
    double n = 0, d = 0;
    patch.transportTimeSignatureAt (10.0, n, d);
    EXPECT_EQ (n, 3.0);
    EXPECT_EQ (d, 4.0);
}

TEST (Time, StoppingTakesTheBeatTimeAfterTheStateChanged)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.processTransportEvent (0.0, 1);
    patch.processTransportEvent (500.0, 0);
    // Stopped: the last pair is (beat at the moment of stopping, 500).
    ASSERT_EQ (patch.transportBeatTimes.length, 4u);
    EXPECT_EQ (patch.transportBeatTimes.valueAt (3), 500.0);
    EXPECT_EQ (patch.transportBeatTimeAt (600.0), patch.transportBeatTimes.valueAt (2));
}

TEST (Time, TheSampleIndexOfTheTransportIsBounded)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    rig.engine.now = 100.0;
    EXPECT_EQ (patch.transportSampleIndex (50.0), 0u);
    EXPECT_EQ (patch.transportSampleIndex (std::nan ("")), 0u);
    EXPECT_EQ (patch.transportSampleIndex (101.0), 44u);
    EXPECT_EQ (patch.transportSampleIndex (std::numeric_limits<double>::infinity()), 4611686018427387904u);
}
