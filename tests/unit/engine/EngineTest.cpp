#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "CoreFixture.h"
#include "engine/Tag.h"

using namespace ORV;
using namespace ORV::fakes;
using Kind = PatcherCall::Kind;

namespace {
bool allZero (const std::vector<std::vector<float>>& channels)
{
    for (const auto& channel : channels)
        for (float sample : channel)
            if (sample != 0.0f)
                return false;
    return true;
}

bool allEqual (const std::vector<std::vector<float>>& channels, float value)
{
    for (const auto& channel : channels)
        for (float sample : channel)
            if (sample != value)
                return false;
    return true;
}
} // namespace

// --- a core object without a patch ---------------------------------------------------------------

TEST (CoreObjectWithoutPatch, ProcessesSilenceOnEveryChannel)
{
    FakeEventHandler handler;
    CoreObject core (&handler);
    EXPECT_EQ (handler.attachedInterface, core.getParameterInterface());
    EXPECT_EQ (core.getNumOutputChannels(), 2);
    EXPECT_EQ (core.getNumParameters(), 0);
    EXPECT_EQ (core.findParameterIndex ("anything"), INVALID_INDEX);
    core.prepareToProcess (44100.0, 64);

    std::vector<std::vector<float>> out (3, std::vector<float> (64, 7.0f));
    float* channels[] = { out[0].data(), out[1].data(), out[2].data() };
    core.process (channels, 3, channels, 3, 64, nullptr);
    for (const auto& channel : out)
        for (float sample : channel)
            ASSERT_EQ (sample, 0.0f);
    EXPECT_NEAR (core.getCurrentTime(), 64 * 1000.0 / 44100.0, 1e-12);
}

// --- blocks ----------------------------------------------------------------------------------------

class Blocks : public CoreFixture
{
};

TEST_F (Blocks, OutputChannelsBeyondThePatchersAreZeroedAndFewerLimitTheCount)
{
    patcher->outputValue = 0.5;
    const auto three = runBlock (nullptr, BLOCK, 3, 9.0f);
    EXPECT_EQ (patcher->lastProcessOutputs, 2);
    EXPECT_TRUE (allEqual ({ three[0], three[1] }, 0.5f));
    EXPECT_TRUE (allZero ({ three[2] }));

    const auto one = runBlock (nullptr, BLOCK, 1);
    EXPECT_EQ (patcher->lastProcessOutputs, 1);
    EXPECT_TRUE (allEqual (one, 0.5f));
}

TEST_F (Blocks, AFixedBlockSizePatcherSilencesOtherLengthsAndLosesTheirMidi)
{
    patcher->fixedBlockSize = true;
    patcher->outputValue = 0.5;
    const MidiEventList midi { CoreFixture::midi (0.0, 0x90, 60, 100) };
    const auto out = runBlock (&midi, 4);
    EXPECT_TRUE (allZero (out));
    EXPECT_EQ (core->getCurrentTime(), 4.0);
    EXPECT_EQ (patcher->processCount, 0);

    runBlock();
    EXPECT_EQ (patcher->processCount, 1);
    EXPECT_TRUE (patcher->callsOf (Kind::Midi).empty());
}

TEST_F (Blocks, ProcessBeforeAnyPreparationIsSilentAndKeepsTimeAndEvents)
{
    FakeEventHandler otherHandler;
    CoreObject unprepared (&otherHandler);
    auto made = makeRecordingPatcher();
    RecordingPatcher* fresh = made.patcher;
    fresh->outputValue = 0.5;
    unprepared.installPatcher (std::move (made.owned));

    std::vector<float> left (16, 3.0f), right (16, 3.0f);
    float* channels[] = { left.data(), right.data() };
    unprepared.process (channels, 2, channels, 2, 16, nullptr);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ (left[i], 0.0f);
    EXPECT_EQ (unprepared.getCurrentTime(), 0.0);
    EXPECT_EQ (fresh->processCount, 0);
    EXPECT_EQ (unprepared.getEngine()->getPendingEvents().size(), 4u); // both installations' start-up markers wait

    unprepared.prepareToProcess (1000.0, 16);
    unprepared.process (channels, 2, channels, 2, 16, nullptr);
    EXPECT_EQ (fresh->processCount, 1);
    EXPECT_EQ (left[0], 0.5f);
    EXPECT_EQ (unprepared.getCurrentTime(), 16.0);
}

TEST_F (Blocks, PreparationWithAnUnusableRateIsRefused)
{
    const double bad[] = { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity() };
    for (double rate : bad)
    {
        EXPECT_FALSE (engine().prepareToProcess (rate, 32, false)) << rate;
        EXPECT_FALSE (engine().EngineCore::prepareToProcess (rate, 32, false)) << rate;
    }
    EXPECT_EQ (patcher->preparedSampleRate, RATE);
    EXPECT_EQ (engine().getMsPerSample(), 1.0);
    runBlock();
    EXPECT_EQ (core->getCurrentTime(), 10.0);
}

TEST_F (Blocks, ABlockThatThrowsIsSilentAndTheNextOneRuns)
{
    patcher->outputValue = 0.5;
    patcher->onProcess = [] (RecordingPatcher& p, SampleValue* const*, Index, Index) {
        if (p.processCount == 1)
            throw std::runtime_error ("patch failure");
    };
    const auto failed = runBlock (nullptr, BLOCK, 2, 4.0f);
    EXPECT_TRUE (allZero (failed));
    EXPECT_FALSE (engine().isInProcess());
    EXPECT_FALSE (engine().isBusy());

    const auto next = runBlock();
    EXPECT_TRUE (allEqual (next, 0.5f));
}

TEST_F (Blocks, AHandlerThatThrowsDuringDispatchLeavesTheEngineUsable)
{
    patcher->onEvent = [] (RecordingPatcher&, const PatcherCall& call) {
        if (call.kind == Kind::NumberMessage && call.tag == 1)
            throw std::runtime_error ("handler failure");
    };
    engine().scheduleEvent (numberMessage (1, 1.0));
    engine().scheduleEvent (numberMessage (2, 2.0));
    EXPECT_TRUE (allZero (runBlock (nullptr, BLOCK, 2, 5.0f)));
    EXPECT_EQ (engine().getDispatchContext(), nullptr);
    EXPECT_TRUE (engine().getCurrentBlockEvents().empty());
    EXPECT_EQ (core->getCurrentTime(), 10.0); // the clock stays with the host

    engine().scheduleEvent (numberMessage (3, 12.0));
    runBlock();
    EXPECT_EQ (patcher->callsOf (Kind::NumberMessage).back().tag, 3u);
}

TEST_F (Blocks, WhatAFailedEventLeavesUndeliveredComesInTheNextBlock)
{
    patcher->onEvent = [] (RecordingPatcher&, const PatcherCall& call) {
        if (call.kind == Kind::NumberMessage && call.tag == 1)
            throw std::runtime_error ("handler failure");
    };
    engine().scheduleEvent (numberMessage (1, 1.0));
    engine().scheduleEvent (numberMessage (2, 2.0));
    const MidiEventList noteOff { midi (3.0, 0x80, 60, 0) };
    EXPECT_TRUE (allZero (runBlock (&noteOff, BLOCK, 2, 5.0f)));
    EXPECT_TRUE (patcher->callsOf (Kind::Midi).empty());

    runBlock();
    // The failed event is not tried again; the rest arrive at the next block's start, in order.
    const auto calls = delivered();
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0].tag, 1u);
    EXPECT_EQ (calls[1].kind, Kind::NumberMessage);
    EXPECT_EQ (calls[1].tag, 2u);
    EXPECT_EQ (calls[1].time, 10.0);
    EXPECT_EQ (calls[2].kind, Kind::Midi);
    EXPECT_EQ (calls[2].time, 10.0);
}

TEST_F (Blocks, AStartUpWhoseEventFailsStillEnds)
{
    auto made = makeRecordingPatcher ({ { "p0", 0.0, 0.0, 1.0 } });
    made.patcher->onInitialize = [] (RecordingPatcher& p) {
        p.engine()->scheduleParameterChange (0, 0.5, 0.0); // between the two start-up markers
    };
    made.patcher->onEvent = [] (RecordingPatcher&, const PatcherCall& call) {
        if (call.kind == Kind::Parameter)
            throw std::runtime_error ("start-up failure");
    };
    patcher = made.patcher;
    ASSERT_TRUE (core->installPatcher (std::move (made.owned)));
    runBlock();
    runBlock();
    EXPECT_FALSE (engine().isInStartupOrPreset());
    handler.drain();
    const auto startups = handler.startupEvents();
    ASSERT_FALSE (startups.empty());
    EXPECT_EQ (startups.back().type, StartupEvent::END);
}

TEST_F (Blocks, NonFiniteSamplesNeverReachTheHost)
{
    patcher->onProcess = [] (RecordingPatcher&, SampleValue* const* outputs, Index, Index frames) {
        for (Index i = 0; i < frames; ++i)
        {
            outputs[0][i] = std::numeric_limits<double>::quiet_NaN();
            outputs[1][i] = 1e300; // infinite as a float
        }
    };
    EXPECT_TRUE (allZero (runBlock()));
}

// --- the busy flag and the swap ----------------------------------------------------------------------

TEST_F (Blocks, PresetCallsAndBlocksNeverOverlap)
{
    runBlock();
    std::shared_ptr<PatcherState> capturedInside;
    int fillsBefore = 0;
    patcher->onProcess = [&] (RecordingPatcher& p, SampleValue* const*, Index, Index) {
        fillsBefore = static_cast<int> (p.callsOf (Kind::FillPreset).size());
        capturedInside = core->getEngine()->capturePreset(); // overlapping: refused
        core->getEngine()->applyPresetNow (std::make_shared<PatcherState>()); // overlapping: dropped
        std::vector<double> d (BLOCK, 9.0);
        double* innerOut[] = { d.data() };
        core->getEngine()->process (nullptr, 0, innerOut, 1, BLOCK, nullptr, nullptr); // overlapping: skipped
        for (double sample : d)
            ASSERT_EQ (sample, 0.0); // a skipped block is silent, never stale
    };
    runBlock();
    ASSERT_NE (capturedInside, nullptr);
    EXPECT_TRUE (capturedInside->isEmpty());
    EXPECT_EQ (static_cast<int> (patcher->callsOf (Kind::FillPreset).size()), fillsBefore);
    EXPECT_TRUE (patcher->callsOf (Kind::ApplyPreset).empty());
    EXPECT_EQ (patcher->processCount, 2);
    EXPECT_FALSE (engine().isBusy());
}

TEST_F (Blocks, ASwapThatCannotGetThePatcherGivesUpAfterItsTimeLimit)
{
    EXPECT_EQ (engine().getSwapTimeout(), std::chrono::steady_clock::duration (std::chrono::seconds (10)));
    engine().setSwapTimeout (std::chrono::milliseconds (30));

    int offeredDestroyed = 0;
    bool swapResult = true;
    std::chrono::steady_clock::duration waited {};
    patcher->onProcess = [&] (RecordingPatcher& p, SampleValue* const*, Index, Index) {
        if (p.processCount != 1)
            return;
        auto offered = makeRecordingPatcher();
        offered.patcher->destroyedCounter = &offeredDestroyed;
        const auto start = std::chrono::steady_clock::now();
        swapResult = core->installPatcher (std::move (offered.owned)); // the block holds the engine
        waited = std::chrono::steady_clock::now() - start;
    };
    runBlock();
    EXPECT_FALSE (swapResult);
    EXPECT_EQ (offeredDestroyed, 1);
    EXPECT_GE (waited, std::chrono::milliseconds (30));
    EXPECT_EQ (engine().getInstalledPatcher(), patcher);
    EXPECT_FALSE (engine().isSwapRequested());

    runBlock();
    EXPECT_EQ (patcher->processCount, 2);
}

// --- installation ------------------------------------------------------------------------------------

TEST_F (Blocks, InstallingNothingInstallsTheNullPatcher)
{
    EXPECT_FALSE (core->installPatcher (PatcherPtr()));
    EXPECT_NE (dynamic_cast<NullPatcher*> (engine().getInstalledPatcher()), nullptr);
    EXPECT_EQ (engine().getInstalledPatcher()->getPreparedSampleRate(), RATE); // prepared like its predecessor

    EngineCore bare;
    EXPECT_TRUE (bare.installPatcher (PatcherPtr()));
    EXPECT_NE (dynamic_cast<NullPatcher*> (bare.getInstalledPatcher()), nullptr);
}

TEST (EngineCore, AFreshEngineStartsWithItsClockAtZeroAndALinkedNullPatcher)
{
    std::unique_ptr<EngineCore> engines[] = { std::make_unique<EngineCore>(), std::make_unique<Engine>() };
    for (auto& engine : engines)
    {
        auto* placeholder = dynamic_cast<NullPatcher*> (engine->getInstalledPatcher());
        ASSERT_NE (placeholder, nullptr);
        EXPECT_EQ (placeholder->getLinkedEngine(), engine.get());
        EXPECT_EQ (placeholder->getParentLink(), nullptr);
        EXPECT_EQ (engine->getCurrentTime(), 0.0);
        EXPECT_EQ (engine->getMsPerSample(), 0.02267573696); // 1000 / 44100 to 10 significant digits
        EXPECT_EQ (engine->getEngineTypeCode(), 4u);
        EXPECT_TRUE (engine->getPendingEvents().empty());
    }
}

TEST_F (Blocks, ASwapKeepsUntargetedEventsAndHandsStateAndPreparationOver)
{
    runBlock();
    engine().scheduleEvent (numberMessage (1, 25.0));
    engine().scheduleClockEvent (patcher, 3, 25.0); // names the old patcher: dropped
    patcher->onSaveStateBeforeSwap = [] (PatcherStateInterface& state) { state.addNumber ("carried", 3.0); };

    int oldDestroyed = 0;
    patcher->destroyedCounter = &oldDestroyed;
    auto made = makeRecordingPatcher ({ { "q", 0.0, 0.0, 1.0 } });
    RecordingPatcher* next = made.patcher;
    double carried = 0.0;
    next->onInitializeWithState = [&carried] (PatcherStateInterface& state) { carried = state.getNumber ("carried"); };
    ASSERT_TRUE (core->installPatcher (std::move (made.owned)));
    patcher = next;

    EXPECT_EQ (oldDestroyed, 1);
    EXPECT_EQ (carried, 3.0);
    EXPECT_EQ (next->preparedSampleRate, RATE);
    EXPECT_EQ (next->preparedBlockSize, BLOCK);
    EXPECT_EQ (next->getLinkedEngine(), &engine());
    EXPECT_EQ (core->findParameterIndex ("q"), 0);
    EXPECT_EQ (core->findParameterIndex ("p0"), INVALID_INDEX);

    bool midiDuringStartUp = true;
    next->onEvent = [&midiDuringStartUp] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::Midi)
            midiDuringStartUp = dynamic_cast<EngineCore*> (p.engine())->isInStartupOrPreset();
    };
    const MidiEventList midi { CoreFixture::midi (10.0, 0x90, 1, 2) };
    runBlock (&midi);
    EXPECT_FALSE (midiDuringStartUp);
    handler.drain();
    // The new start-up markers come before the block's MIDI of the same time.
    const auto startups = handler.startupEvents();
    ASSERT_EQ (startups.size(), 6u);
    EXPECT_EQ (startups[4].time, 10.0);
    EXPECT_EQ (next->callsOf (Kind::Midi).size(), 1u);
    runBlock();
    const auto events = next->events();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1].kind, Kind::NumberMessage);
    EXPECT_TRUE (next->callsOf (Kind::Clock).empty());
}

TEST_F (Blocks, ASwapIntoAnUnpreparedEngineLeavesThePatcherUnprepared)
{
    FakeEventHandler otherHandler;
    CoreObject fresh (&otherHandler);
    auto made = makeRecordingPatcher();
    RecordingPatcher* p = made.patcher;
    ASSERT_TRUE (fresh.installPatcher (std::move (made.owned)));
    EXPECT_TRUE (p->callsOf (Kind::Prepare).empty());

    // An outgoing patcher with a block size but no rate is never divided by.
    p->preparedBlockSize = 64;
    auto second = makeRecordingPatcher();
    RecordingPatcher* q = second.patcher;
    ASSERT_TRUE (fresh.installPatcher (std::move (second.owned)));
    EXPECT_TRUE (q->callsOf (Kind::Prepare).empty());
    EXPECT_EQ (fresh.getEngine()->getMsPerSample(), EngineCore::INITIAL_MS_PER_SAMPLE);
}

TEST_F (Blocks, DuplicateIdsFindTheLowerIndex)
{
    build ({ { "a", 0.0, 0.0, 1.0 }, { "dup", 0.0, 0.0, 1.0 }, { "dup", 0.0, 0.0, 1.0 } });
    EXPECT_EQ (core->findParameterIndex ("dup"), 1);
    EXPECT_EQ (core->findParameterIndex ("a"), 0);
    EXPECT_EQ (core->findParameterIndex ("Dup"), INVALID_INDEX);
    EXPECT_EQ (core->findParameterIndex (nullptr), INVALID_INDEX);
}

// --- the block that delivers the start-up -------------------------------------------------------------

// What is queued before any audio (the initial control list, a restored state,
// the host's values) is part of the start-up: it reaches the patch before the
// first block's MIDI, so that a note there meets the patch set up. In every
// later block the MIDI goes first, so a note-on precedes the list posted for it.
class StartupBlock : public CoreFixture
{
protected:
    static std::unique_ptr<list> oneItem() { return std::make_unique<list> (list { 1.0 }); }

    // The kinds and tags of what the patch was given since `from`.
    std::vector<std::pair<Kind, MessageTag>> deliveredSince (std::size_t from) const
    {
        std::vector<std::pair<Kind, MessageTag>> result;
        const auto calls = delivered();
        for (std::size_t i = from; i < calls.size(); ++i)
            result.emplace_back (calls[i].kind, calls[i].tag);
        return result;
    }
};

TEST_F (StartupBlock, WhatWasQueuedBeforeTheFirstBlockPrecedesItsMidiAndLaterQueuedEventsFollowTheirs)
{
    using Calls = std::vector<std::pair<Kind, MessageTag>>;
    core->setParameterValue (0, 0.25, 0.0);
    core->postListMessage (2, oneItem(), 0.0);
    const MidiEventList first { midi (0.0, 0x90, 60, 100) };
    runBlock (&first);
    EXPECT_EQ (deliveredSince (0), (Calls { { Kind::Parameter, 0 }, { Kind::ListMessage, 2 }, { Kind::Midi, 0 } }));

    const std::size_t before = delivered().size();
    core->postListMessage (3, oneItem(), 10.0);
    const MidiEventList later { midi (10.0, 0x90, 62, 100) };
    runBlock (&later);
    EXPECT_EQ (deliveredSince (before), (Calls { { Kind::Midi, 0 }, { Kind::ListMessage, 3 } }));

    // A new patcher starts up again: the block that delivers its start-up does the same.
    auto made = makeRecordingPatcher ({ { "q", 0.0, 0.0, 1.0 } });
    patcher = made.patcher;
    ASSERT_TRUE (core->installPatcher (std::move (made.owned)));
    core->postListMessage (4, oneItem(), 20.0);
    const MidiEventList afterSwap { midi (20.0, 0x90, 64, 100) };
    runBlock (&afterSwap);
    EXPECT_EQ (deliveredSince (0), (Calls { { Kind::ListMessage, 4 }, { Kind::Midi, 0 } }));
}

TEST_F (StartupBlock, ACallerThatPostsItsNotesListsTakesTheQueueAheadFirstAndTheirListsStillFollowTheNotes)
{
    using Calls = std::vector<std::pair<Kind, MessageTag>>;
    core->postListMessage (2, oneItem(), 0.0);
    EXPECT_TRUE (core->takeQueuedEventsAheadOfStartupMidi (1));
    EXPECT_FALSE (core->takeQueuedEventsAheadOfStartupMidi (1)) << "once per block";
    core->postListMessage (3, oneItem(), 0.0); // the list for the block's note
    const MidiEventList first { midi (0.0, 0x90, 60, 100) };
    runBlock (&first);
    EXPECT_EQ (deliveredSince (0), (Calls { { Kind::ListMessage, 2 }, { Kind::Midi, 0 }, { Kind::ListMessage, 3 } }));

    const std::size_t before = delivered().size();
    core->postListMessage (4, oneItem(), 10.0);
    EXPECT_FALSE (core->takeQueuedEventsAheadOfStartupMidi (1));
    const MidiEventList later { midi (10.0, 0x90, 62, 100) };
    runBlock (&later);
    EXPECT_EQ (deliveredSince (before), (Calls { { Kind::Midi, 0 }, { Kind::ListMessage, 4 } }));
}

TEST_F (StartupBlock, TheQueueTakenAheadLeavesThePendingListRoomForTheBlocksMidi)
{
    // A host that set a flood of values before any audio: the pending list
    // must not grow on the audio thread to take the MIDI behind them.
    constexpr std::size_t room = EngineCore::PREPARED_EVENT_LIST_RESERVE;
    for (std::size_t i = 0; i < room; ++i)
        core->getParameterInterface()->scheduleEvent (numberMessage (1, 0.0, (double) i));
    MidiEventList notes;
    for (std::uint8_t k = 0; k < 8; ++k)
        notes.push_back (midi (0.0, 0x90, (std::uint8_t) (60 + k), 100));
    runBlock (&notes);

    EXPECT_EQ (engine().getPendingEvents().capacity(), room);
    EXPECT_EQ (engine().getCurrentBlockEvents().capacity(), room);
    // The queued messages as far as the room goes, then the MIDI, together.
    const auto calls = delivered();
    std::size_t firstMidi = 0;
    while (firstMidi < calls.size() && calls[firstMidi].kind == Kind::NumberMessage)
        ++firstMidi;
    EXPECT_GT (firstMidi, room / 2);
    ASSERT_GE (calls.size(), firstMidi + notes.size());
    for (std::size_t k = 0; k < notes.size(); ++k)
        EXPECT_EQ (calls[firstMidi + k].kind, Kind::Midi) << k;
    runBlock();
    EXPECT_EQ (patcher->callsOf (Kind::NumberMessage).size(), room) << "the rest comes in the next block";
    EXPECT_EQ (engine().getPendingEvents().capacity(), room);
}

// --- presets -------------------------------------------------------------------------------------------

class Presets : public CoreFixture
{
};

TEST_F (Presets, CaptureAndApplyRoundTripWithMarkersAndImmediateReports)
{
    runBlock();
    handler.drain();
    handler.clear();
    engine().scheduleParameterChange (0, 0.75, 0.0);
    runBlock();

    auto preset = engine().capturePreset();
    EXPECT_EQ (preset->getSubState ("p0").getNumber ("value"), 0.75);

    engine().scheduleParameterChange (0, 0.1, 0.0);
    runBlock();
    handler.drain();
    handler.clear();

    engine().applyPresetNow (preset);
    EXPECT_EQ (patcher->getParameterValue (0), 0.75);
    const auto applied = patcher->callsOf (Kind::ApplyPreset);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0].time, core->getCurrentTime());

    handler.drain();
    const auto received = handler.received();
    std::vector<int> kinds;
    for (const auto& event : received)
        kinds.push_back (getEventKind (event));
    // The values the preset sets are reported at once, between the markers.
    ASSERT_GE (kinds.size(), 3u);
    EXPECT_EQ (kinds.front(), EVENT_PRESET);
    EXPECT_EQ (kinds.back(), EVENT_PRESET);
    EXPECT_EQ (std::get<PresetEvent> (received.front()).type, PresetEvent::SET_BEGIN);
    EXPECT_EQ (std::get<PresetEvent> (received.back()).type, PresetEvent::SET_END);
    EXPECT_EQ (std::get<ParameterEvent> (received[1]).value, 0.75);
    EXPECT_FALSE (engine().isInStartupOrPreset());
}

TEST_F (Presets, PresetEventsAreRunByTheEngineAndGetRequestsNeedACallback)
{
    runBlock();
    PresetEvent get;
    get.type = PresetEvent::GET;
    get.time = 12.0;
    engine().scheduleEvent (EventVariant (get)); // no callback: ignored

    std::shared_ptr<PatcherState> answered;
    PresetEvent getWithCallback;
    getWithCallback.type = PresetEvent::GET;
    getWithCallback.time = 13.0;
    getWithCallback.callback = [&answered] (std::shared_ptr<PatcherState> state) { answered = std::move (state); };
    engine().scheduleEvent (EventVariant (getWithCallback));

    auto toApply = std::make_shared<PatcherState>();
    toApply->getSubState ("p1").addNumber ("value", 0.125);
    PresetEvent set;
    set.type = PresetEvent::SET;
    set.time = 14.0;
    set.preset = toApply;
    engine().scheduleEvent (EventVariant (set));

    PresetEvent setWithoutState;
    setWithoutState.type = PresetEvent::SET;
    setWithoutState.time = 15.0;
    engine().scheduleEvent (EventVariant (setWithoutState)); // nothing to apply: ignored

    runBlock();
    EXPECT_EQ (patcher->callsOf (Kind::FillPreset).size(), 1u);
    ASSERT_NE (answered, nullptr);
    EXPECT_EQ (answered->getSubState ("p0").getNumber ("value"), 0.0);
    const auto applied = patcher->callsOf (Kind::ApplyPreset);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0].time, 14.0);
    EXPECT_EQ (patcher->getParameterValue (1), 0.125);
}

TEST_F (Presets, ModificationReportsAreSilentDuringStartUpAndPresets)
{
    auto made = makeRecordingPatcher ({ { "p0", 0.0, 0.0, 1.0 } });
    made.patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::Parameter)
            p.engine()->reportPresetModified();
    };
    made.patcher->onInitialize = [] (RecordingPatcher& p) { p.engine()->scheduleParameterChange (0, 0.5, 0.0); };
    patcher = made.patcher;
    core->installPatcher (std::move (made.owned));
    runBlock(); // the start-up change: no report
    handler.drain();
    EXPECT_TRUE (handler.presetEvents().empty());

    engine().scheduleParameterChange (0, 0.25, 0.0);
    runBlock();
    handler.drain();
    const auto presets = handler.presetEvents();
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0].type, PresetEvent::MODIFIED);
}

// --- odds and ends ------------------------------------------------------------------------------------

TEST (SampleBuffers, ShorterBlocksReuseTheReservedStorage)
{
    CoreObject::SampleBuffers buffers;
    buffers.reserve (2, 64);
    SampleValue* const first = buffers.data()[0];
    buffers.resize (2, 32);
    EXPECT_EQ (buffers.data()[0], first);
    EXPECT_EQ (buffers.frameCount, 32u);
    buffers.resize (1, 64);
    EXPECT_EQ (buffers.data()[0], first);
    buffers.resize (2, 128); // more than reserved: new, zeroed storage
    EXPECT_EQ (buffers.frameCount, 128u);
    EXPECT_EQ (buffers.channelCount, 2u);
    for (std::uint64_t c = 0; c < 2; ++c)
        for (std::uint64_t i = 0; i < 128; ++i)
            ASSERT_EQ (buffers.data()[c][i], 0.0);
}

TEST (Conversion, NumbersThatAreNotFiniteOrOutOfRangeBecomeZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ (truncateToInteger<std::int64_t> (nan), 0);
    EXPECT_EQ (truncateToInteger<std::int64_t> (inf), 0);
    EXPECT_EQ (truncateToInteger<std::int64_t> (-inf), 0);
    EXPECT_EQ (truncateToInteger<std::int64_t> (1e300), 0);
    EXPECT_EQ (truncateToInteger<std::int64_t> (9223372036854775808.0), 0); // 2^63: one past the end
    EXPECT_EQ (truncateToInteger<std::int64_t> (-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ (truncateToInteger<std::int64_t> (-2.9), -2);
    EXPECT_EQ (truncateToInteger<std::int64_t> (2.9), 2);
    EXPECT_EQ (truncateToInteger<std::int32_t> (2147483648.0), 0);
    EXPECT_EQ (truncateToInteger<std::int32_t> (2147483647.5), 2147483647);
    EXPECT_EQ (truncateToInteger<std::uint8_t> (255.9), 255);
    EXPECT_EQ (truncateToInteger<std::uint8_t> (256.0), 0);
    EXPECT_EQ (truncateToInteger<std::uint8_t> (-1.0), 0);
}

TEST (Lifetime, AHandleDestroyedAfterItsEnginePostsNothing)
{
    auto engine = std::make_unique<Engine>();
    auto handle = engine->makeParameterInterface (ParameterInterfaceType::AsyncMultiProducer, nullptr);
    auto* async = dynamic_cast<ParameterInterfaceAsync*> (handle.get());
    ASSERT_NE (async, nullptr);
    const auto impl = async->getImpl();
    EXPECT_TRUE (impl->isRegisteredWithEngine());
    engine.reset();
    EXPECT_FALSE (impl->isRegisteredWithEngine());
    handle.reset(); // would reach the destroyed engine otherwise (ASan)
}
