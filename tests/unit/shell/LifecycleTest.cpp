// Construction, initialisation and start-up, ports, tags, data references and
// teardown of the sound patch.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace ORV;
using namespace shelltest;

namespace
{
// The announcements of the object set-up, in order: "setup" number messages
// by object, and the two "listout" lists of the message boxes.
const char* const expectedSetupOrder[] = {
    "number_obj-343",   "number_obj-342",  "number~_obj-388", "number~_obj-25",  "number~_obj-24",
    "number~_obj-384",  "number~_obj-371", "number~_obj-136", "number~_obj-167", "number~_obj-285",
    "message_obj-1557", "number_obj-273",  "number_obj-407",  "number_obj-408",  "number_obj-409",
    "number_obj-168",   "number~_obj-1089", "number_obj-257", "number_obj-347",  "number_obj-349",
    "number_obj-345",   "number_obj-348",  "number_obj-410",  "number_obj-129",  "message_obj-1440",
};
} // namespace

TEST (Lifecycle, AFreshPatchHoldsOnlyEmptyContainers)
{
    orvpatch patch;
    for (const DataRef& ref : patch.dataRefs)
    {
        EXPECT_EQ (ref.index, -1);
        EXPECT_EQ (ref.name, nullptr);
        EXPECT_EQ (ref.data, nullptr);
    }
    EXPECT_FALSE (patch.sineViews[0]);
    EXPECT_EQ (patch.transportBeatTimes.length, 0u);
    EXPECT_EQ (patch.subpatcher_09, nullptr);
    EXPECT_EQ (patch.getLinkedEngine(), nullptr);
}

TEST (Lifecycle, InitializeAnnouncesTheObjectsInSetUpOrder)
{
    RecordingEngine engine;
    orvpatch patch;
    patch.setEngineAndParent (&engine, nullptr);
    patch.initialize();

    std::vector<std::string> announced;
    for (const Call& c : engine.calls)
    {
        if (c.kind == Call::number && c.tag == TAG ("setup"))
        {
            EXPECT_EQ (c.value, 1.0);
            EXPECT_EQ (c.time, 0.0);
            announced.push_back (patch.tagToName (c.objectId));
        }
        else if (c.kind == Call::listMessage && c.tag == TAG ("listout"))
        {
            announced.push_back (patch.tagToName (c.objectId));
        }
    }
    ASSERT_EQ (announced.size(), std::size (expectedSetupOrder));
    for (std::size_t i = 0; i < announced.size(); ++i)
        EXPECT_EQ (announced[i], expectedSetupOrder[i]) << i;

    const auto lists = engine.ofKind (Call::listMessage);
    ASSERT_EQ (lists.size(), 2u);
    EXPECT_EQ (lists[0].items, (std::vector<double> { 0, 10.42, -0.12798, 0.845995, 982.466, -0.32074 }));
    ASSERT_EQ (lists[1].items.size(), 20u);
    EXPECT_EQ (lists[1].items.front(), 0.652);
    EXPECT_EQ (lists[1].items.back(), 0.024);

    // Number boxes keep fractions and the monitors pass their input through.
    for (const NumberBox& box : patch.numberBoxes)
        EXPECT_EQ (box.format, 6);
    for (const NumberMonitor& monitor : patch.numberMonitors)
        EXPECT_EQ (monitor.mode, 1);
}

TEST (Lifecycle, InitializeSchedulesTheStartUpActionsAtTheEngineTime)
{
    RecordingEngine engine;
    engine.now = 250.0;
    orvpatch patch;
    patch.setEngineAndParent (&engine, nullptr);
    patch.initialize();

    const ClockId expectedClocks[] = { -194093566, -1070367995, 892732297, 1821745152,
                                       -1333657855, 2085035012, 945470723, 69196294 };
    const auto clocks = engine.ofKind (Call::clock);
    ASSERT_EQ (clocks.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (clocks[i].clockId, expectedClocks[i]);
        EXPECT_EQ (clocks[i].time, 250.0);
        EXPECT_FALSE (clocks[i].flag);
    }

    const auto changes = engine.ofKind (Call::parameterChange);
    const double expectedValues[] = { 100, 100, 100, 100, 7 };
    ASSERT_EQ (changes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (changes[i].index, static_cast<Index> (i));
        EXPECT_EQ (changes[i].value, expectedValues[i]);
        EXPECT_EQ (changes[i].time, 0.0);
    }

    // The clocks come before the parameter changes; the table updates before both.
    std::vector<Call::Kind> kinds;
    for (const Call& c : engine.calls)
        if (c.kind == Call::clock || c.kind == Call::parameterChange || c.kind == Call::dataRefUpdated)
            kinds.push_back (c.kind);
    ASSERT_EQ (kinds.size(), 23u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ (kinds[i], Call::dataRefUpdated);
    for (std::size_t i = 10; i < 18; ++i)
        EXPECT_EQ (kinds[i], Call::clock);

    std::vector<Index> updated;
    for (const Call& c : engine.ofKind (Call::dataRefUpdated))
        updated.push_back (c.index);
    EXPECT_EQ (updated, (std::vector<Index> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
}

TEST (Lifecycle, CosineAndPitchTablesHoldTheirValues)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    const DataRef& sinus = patch.dataRefs[0];
    ASSERT_STREQ (sinus.name, "ORVDefaultSinus");
    ASSERT_EQ (sinus.size, 131072u);
    const auto* cosine = reinterpret_cast<const double*> (sinus.data);
    EXPECT_EQ (cosine[0], 1.0);
    EXPECT_EQ (cosine[8192], -1.0);
    EXPECT_EQ (cosine[4096], std::cos (((4096.0 * 3.141592653589793) * 2.0) / 16384.0));
    EXPECT_LT (std::fabs (cosine[4096]), 1e-15);

    const DataRef& pitch = patch.dataRefs[9];
    ASSERT_STREQ (pitch.name, "ORVDefaultMtofLookupTable256");
    ASSERT_EQ (pitch.size, 524288u);
    const auto* mtof = reinterpret_cast<const double*> (pitch.data);
    EXPECT_TRUE (nearlyEqual (mtof[0], std::exp (-325.0 * 0.057762265)));
    EXPECT_TRUE (nearlyEqual (mtof[0], 7.0324e-9, 1e-4));
    EXPECT_TRUE (nearlyEqual (mtof[65535], std::exp (187.0 * 0.057762265)));
    EXPECT_TRUE (nearlyEqual (mtof[65535], 49096.53, 1e-6));

    for (int k = 1; k <= 8; ++k)
    {
        const DataRef& delay = patch.dataRefs[static_cast<std::size_t> (k)];
        EXPECT_EQ (delay.index, k);
        EXPECT_STREQ (delay.type, "buffer~");
        EXPECT_TRUE (delay.internal);
        EXPECT_EQ (delay.size, 65536u * 8u) << k; // next power of two above 44100 frames
    }
}

TEST (Lifecycle, DefaultsAfterInitialize)
{
    RecordingEngine engine;
    orvpatch patch;
    patch.setEngineAndParent (&engine, nullptr);
    patch.initialize();

    EXPECT_EQ (patch.getPreparedSampleRate(), 44100.0);
    EXPECT_EQ (patch.getPreparedBlockSize(), 0);
    EXPECT_EQ (patch.samplePeriod, 2.267573696e-05);
    EXPECT_EQ (patch.transportTempo, 120.0);
    EXPECT_EQ (patch.transportState, 0);
    double n = 0, d = 0;
    patch.transportTimeSignatureAt (0.0, n, d);
    EXPECT_EQ (n, 4.0);
    EXPECT_EQ (d, 4.0);
    for (ParameterIndex i = 0; i < 5; ++i)
        EXPECT_EQ (patch.getParameterValue (i), (i == 4 ? 7.0 : 100.0));
    EXPECT_EQ (patch.bendRange, 12.0);
    EXPECT_EQ (patch.midiStatus, -1);
    EXPECT_EQ (patch.linearRamp (17).currentValue, 0.0);
    EXPECT_EQ (patch.linearRamp (26).currentValue, 3.3);

    PatcherInterface* children[] = { patch.subpatcher_09, patch.subpatcher_10, patch.subpatcher_11,
                                     patch.subpatcher_12 };
    for (PatcherInterface* child : children)
    {
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (patch.subpatcherParameterOffset (child), 5);
        EXPECT_EQ (static_cast<orvpatch::SubpatcherBase*> (child)->parentPatcher(), &patch);
        EXPECT_EQ (static_cast<orvpatch::SubpatcherBase*> (child)->getLinkedEngine(), &engine);
    }
    EXPECT_EQ (patch.subpatcherParameterOffset (&patch), 0);
}

TEST (Lifecycle, PortsTagsAndDataReferences)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    EXPECT_EQ (patch.getNumMidiInputPorts(), 1);
    EXPECT_EQ (patch.getNumMidiOutputPorts(), 0);
    EXPECT_EQ (patch.getNumInputChannels(), 0);
    EXPECT_EQ (patch.getNumOutputChannels(), 2);
    EXPECT_EQ (patch.getMessagePortCount(), 8);
    EXPECT_EQ (patch.getDataRefCount(), 10);

    const char* const ports[] = { "hfRms", "lfRms", "feedbackA", "feedbackB", "note", "velocity", "modWheel" };
    for (Index i = 0; i < 7; ++i)
    {
        EXPECT_STREQ (patch.getMessagePortInfo (i).tag, ports[i]);
        EXPECT_EQ (patch.getMessagePortInfo (i).type, MessageInfo::OUTPORT);
    }
    EXPECT_STREQ (patch.getMessagePortInfo (7).tag, "allParams");
    EXPECT_EQ (patch.getMessagePortInfo (7).type, MessageInfo::INPORT);
    EXPECT_STREQ (patch.getMessagePortInfo (8).tag, "");
    EXPECT_EQ (patch.getMessagePortInfo (8).type, MessageInfo::NONE);

    EXPECT_STREQ (patch.tagToName (TAG ("allParams")), "allParams");
    EXPECT_STREQ (patch.tagToName (0), "");
    EXPECT_STREQ (patch.tagToName (TAG ("patcher_obj-511/scope~_obj-9")), "patcher_obj-511/scope~_obj-9");
    EXPECT_STREQ (patch.tagToName (TAG ("no such object")), "");
    EXPECT_EQ (TAG ("modWheel"), 582378233u);
    EXPECT_EQ (TAG ("allParams"), 3036474535u);

    EXPECT_EQ (patch.getDataRefAt (10), nullptr);
    EXPECT_EQ (patch.getDataRefAt (-1), nullptr);
    ASSERT_NE (patch.getDataRefAt (9), nullptr);
    EXPECT_STREQ (patch.getDataRefAt (9)->name, "ORVDefaultMtofLookupTable256");
}

TEST (Lifecycle, DataViewUpdateRebuildsTheViewsOfThatReference)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    rig.engine.now = 1000.0;

    // Stale views: an update of reference 0 renews both sine views (in place,
    // so the audio thread allocates nothing) and leaves the delay views alone.
    for (auto& view : patch.sineViews)
    {
        view->data = nullptr;
        view->size = 0;
    }
    double* delay3 = patch.delayViews[2]->data;
    patch.delayViews[2]->data = nullptr;
    patch.processDataViewUpdate (0, 1000.0);
    for (auto& view : patch.sineViews)
    {
        EXPECT_EQ (view->data, reinterpret_cast<double*> (patch.dataRefs[0].data));
        EXPECT_EQ (view->size, 16384u);
        EXPECT_EQ (view->refcount, 1);
    }
    EXPECT_EQ (patch.delayViews[2]->data, nullptr);
    patch.delayViews[2]->data = delay3;

    Float64Buffer* sine = patch.sineViews[0].get();
    patch.processDataViewUpdate (12, 1001.0);
    EXPECT_EQ (patch.sineViews[0].get(), sine);
    EXPECT_EQ (patch.currentTime, 1001.0);
    EXPECT_EQ (patch.subpatcher_10->core.currentTime, 1001.0);
}

namespace
{
// Counts the memory the platform hands out and takes back.
class CountingPlatform : public PlatformInterfaceStdLib
{
public:
    void* allocateMemory (std::size_t bytes) override { return track (PlatformInterfaceStdLib::allocateMemory (bytes)); }
    void* allocateZeroedMemory (std::size_t count, std::size_t size) override
    {
        return track (PlatformInterfaceStdLib::allocateZeroedMemory (count, size));
    }
    void* reallocateMemory (void* memory, std::size_t bytes) override
    {
        live.erase (memory);
        return track (PlatformInterfaceStdLib::reallocateMemory (memory, bytes));
    }
    void freeMemory (void* memory) override
    {
        if (memory != nullptr)
            live.erase (memory);
        PlatformInterfaceStdLib::freeMemory (memory);
    }

    std::set<void*> live;
    std::size_t allocations = 0;

private:
    void* track (void* memory)
    {
        ++allocations;
        if (memory != nullptr)
            live.insert (memory);
        return memory;
    }
};
} // namespace

TEST (Lifecycle, DestroyingThePatchReleasesEveryBufferItAllocated)
{
    CountingPlatform counting;
    PlatformInterface* previous = currentPlatform;
    currentPlatform = &counting;
    {
        RecordingEngine engine;
        auto* patch = new orvpatch();
        patch->setEngineAndParent (&engine, nullptr);
        patch->initialize();
        patch->prepareToProcess (44100.0, 64, false);
        patch->prepareToProcess (48000.0, 256, false);
        patch->blockSize = 64;
        const std::uint8_t noteOn[3] = { 0x90, 60, 100 };
        patch->processMidiEvent (0.0, 0, noteOn, 3);
        EXPECT_FALSE (counting.live.empty());
        patch->destroy();
        engine.calls.clear();
    }
    currentPlatform = previous;
    EXPECT_TRUE (counting.live.empty()) << counting.live.size() << " blocks still held";
}

TEST (Lifecycle, EventsOnTheAudioThreadTakeNoMemoryFromThePlatform)
{
    CountingPlatform counting;
    PlatformInterface* previous = currentPlatform;
    currentPlatform = &counting;
    {
        PatchOnRecordingEngine rig;
        orvpatch& patch = *rig.patch;
        auto events = [&patch] {
            const std::uint8_t noteOn[3] = { 0x90, 60, 100 };
            const std::uint8_t wheel[3] = { 0xB0, 1, 90 };
            const std::uint8_t bend[3] = { 0xE0, 0x10, 0x50 };
            patch.processMidiEvent (0.0, 0, noteOn, 3);
            patch.processMidiEvent (0.0, 0, wheel, 3);
            patch.processMidiEvent (0.0, 0, bend, 3);
            for (ParameterIndex i = 0; i < 5; ++i)
                patch.setParameterValue (i, 50.0, 0.0);
            patch.processClockEvent (0.0, -1508480176, true, 0.25);
            patch.processBangMessage (TAG ("bangin"), TAG ("button_obj-851"), 0.0);
        };
        events(); // the first time may size lists that grow to their working length
        const std::size_t before = counting.allocations;
        events();
        EXPECT_EQ (counting.allocations, before);
    }
    currentPlatform = previous;
}

// Every default the shell and the event handlers rely on, after initialize and
// before any event has run.
TEST (Lifecycle, EveryDefaultOfThePatchObject)
{
    RecordingEngine engine;
    orvpatch patch;
    patch.setEngineAndParent (&engine, nullptr);
    patch.initialize();

    auto items = [] (const list& l) { return std::vector<double> (l.begin(), l.end()); };

    // Time keeping and transport.
    EXPECT_EQ (patch.sampleRate, 44100.0);
    EXPECT_EQ (patch.samplePeriod, 2.267573696e-05);
    EXPECT_EQ (patch.currentTime, 0.0);
    EXPECT_EQ (patch.sampleOffset, 0);
    EXPECT_EQ (patch.blockSize, 0);
    EXPECT_EQ (patch.maxBlockSize, 0);
    EXPECT_EQ (patch.sampleCounter, 0);
    EXPECT_EQ (patch.transportTempo, 120.0);
    EXPECT_EQ (patch.transportState, 0);
    EXPECT_FALSE (patch.transportTempoChanged);
    EXPECT_FALSE (patch.transportStateChanged);
    EXPECT_EQ (items (patch.transportBeatTimes), (std::vector<double> { 0, 0 }));
    EXPECT_EQ (items (patch.transportTimeSignatures), (std::vector<double> { 4, 4, 0 }));

    // Parameters and the constants of their chains.
    EXPECT_EQ (patch.parameterValues, (std::array<double, 5> { 100, 100, 100, 100, 7 }));
    EXPECT_EQ (patch.lastAnnouncedValues, (std::array<double, 5> { 0, 0, 0, 0, 0 }));
    EXPECT_EQ (patch.fluidFactor, 0.01);
    EXPECT_EQ (patch.stressFactor, 0.028);
    EXPECT_EQ (patch.bleedFactor, 0.014);
    EXPECT_EQ (patch.fluidClipLow, 0.13);
    EXPECT_EQ (patch.fluidClipHigh, 7.0);
    EXPECT_EQ (patch.fluidClip2Low, 0.1);
    EXPECT_EQ (patch.fluidClip2High, 3.0);
    for (double coefficient : { patch.fluidCoefficient_409, patch.fluidCoefficient_407, patch.fluidCoefficient_408,
                                patch.fluidCoefficient_12a, patch.fluidCoefficient_12b })
        EXPECT_EQ (coefficient, 0.0);

    // MIDI.
    EXPECT_EQ (patch.bendRange, 12.0);
    EXPECT_EQ (patch.velocityDivisor, 127.0);
    EXPECT_EQ (patch.noteDivisor, 127.0);
    EXPECT_EQ (patch.modWheelDivisor, 127.0);
    EXPECT_EQ (patch.allSoundOffController, 120.0);
    EXPECT_EQ (patch.modWheelController, 1.0);
    EXPECT_EQ (patch.midiStatus, -1);
    EXPECT_EQ (patch.midiFirstDataByte, -1);
    EXPECT_EQ (patch.lastNoteNumber, 0.0);
    EXPECT_EQ (patch.bendOffset, 0.0);
    EXPECT_EQ (patch.pitchClampLow, 20.0);
    EXPECT_EQ (patch.pitchClampHigh, 88.0);
    EXPECT_EQ (items (patch.outputGainOffSegment), (std::vector<double> { 0, 5 }));
    EXPECT_EQ (items (patch.outputGainOnSegment), (std::vector<double> { 1, 0 }));

    // The triggered envelopes: to 1 in 1 ms, then to 0 in 22 ms, times x 1.1;
    // the second ramp of envelope 12 at 0.5.
    for (const auto& envelope : patch.triggerEnvelopes)
    {
        EXPECT_EQ (items (envelope.storedSegments), (std::vector<double> { 1, 1, 0, 0, 22, 0 }));
        EXPECT_EQ (envelope.timeFactor, 1.1);
    }
    EXPECT_EQ (patch.triggerEnvelopes[trigger_12].timeFactorB, 0.5);

    // Their packs: hot values, and the stored values a pack plays before its
    // group has arrived.
    const double hot[numTriggers] = { 0, 0, 1, 1, 0, 440, 440 };
    for (int t = 0; t < numTriggers; ++t)
    {
        const EnvelopePack& pack = patch.envelopePacks[static_cast<std::size_t> (t)];
        EXPECT_EQ (pack.hotValue, hot[t]) << t;
        const std::vector<double> stored (pack.stored.begin(), pack.stored.begin() + pack.storedCount);
        if (t == trigger_12)
            EXPECT_EQ (stored, (std::vector<double> { 2, 1, 1.1, 1, 1, 0, 0, 0, 0, 0, 0 }));
        else
            EXPECT_EQ (stored, (std::vector<double> { 10, 1, 0, 20, 2 })) << t;
    }

    // The restart envelopes and the values their starters pass.
    for (const auto& restart : patch.restartEnvelopes)
        EXPECT_EQ (std::vector<double> (restart.items.begin(), restart.items.end()),
                   (std::vector<double> { 1, 1, 0, 0.5, 11, -0.5, 0, 100, -0.2 }));
    EXPECT_EQ (patch.restartHotValue_09, 440.0);
    EXPECT_EQ (patch.buttonStoredValue_1027, 0.0);
    EXPECT_EQ (patch.buttonStoredValue_1192, 0.0);
    for (double phase : { patch.resetPhase_24, patch.resetPhase_25, patch.resetPhase_52, patch.resetPhase_53 })
        EXPECT_EQ (phase, 0.0);

    // The snapshots have sent nothing yet.
    for (double last : patch.snapshotLastSentValue)
        EXPECT_EQ (last, 0.0);
}

TEST (Lifecycle, FactoryEntryInstallsThePlatformAndCreatesPatches)
{
    PlatformInterface* previous = currentPlatform;
    PlatformInterfaceStdLib own;
    const PatcherCreationFunction create = orvpatchFactoryEntry (&own);
    EXPECT_EQ (currentPlatform, &own);
    EXPECT_EQ (create, &newOrvpatchPatcher);
    EXPECT_EQ (orvpatchFactoryEntry (nullptr), &newOrvpatchPatcher);
    EXPECT_EQ (currentPlatform, &own);
    currentPlatform = previous;

    PatcherInterface* created = create();
    auto* patch = dynamic_cast<orvpatch*> (created);
    ASSERT_NE (patch, nullptr);
    EXPECT_EQ (patch->getLinkedEngine(), nullptr);
    EXPECT_EQ (patch->queryProbe(), nullptr);
    created->destroy();
}
