// The audio thread allocates nothing even when no message loop runs at all: an
// offline bounce renders on the host's message thread, and a modal dialog keeps
// that thread busy for seconds, so nothing drains what the processor hands out
// meanwhile. Every allocation on the audio thread is counted with the stack
// that made it, so a failure says where it came from.
#include "core/PluginProcessor.h"

#include "tests/support/AllocationStacks.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<long>& allocations = allocationstacks::allocations;

void resetCount() { allocationstacks::reset(); }
std::string recordedStacks() { return allocationstacks::describe(); }
const bool unwinderLoaded = allocationstacks::loadUnwinder();
} // namespace

void quavirOnAllocation()
{
    if (countingThisThread)
        allocationstacks::record();
}

TEST (StalledMessageThread, theCounterRecordsWhereAnAllocationCameFrom)
{
    ASSERT_TRUE (unwinderLoaded);
    resetCount();
    countingThisThread = true;
    delete new int (1);
    countingThisThread = false;
    EXPECT_EQ (allocations.load(), 1);
    EXPECT_NE (recordedStacks().find ("call site 1, 1 allocations"), std::string::npos);
}

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct Played
{
    long notes = 0, changes = 0, nonFinite = 0;
    float peak = 0.0f;
};

// Plays blocks of steady material on the calling thread: a note every 250 ms, a
// mod-wheel sweep, pitch bends, an "all sound off" now and then, and one host
// parameter change every fourth block, as a VST3 host hands automation over:
// inside its process call, on the thread that processes. Allocations are
// counted around each block's automation and processing.
Played play (AudioPluginAudioProcessor& p, long blocks, const juce::Array<juce::AudioProcessorParameter*>& automated)
{
    Played played;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    std::mt19937 rng (13);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const long samplesPerNote = (long) (0.25 * rate);

    for (long b = 0; b < blocks; ++b)
    {
        midi.clear();
        const long start = b * block;
        for (long t = (start + samplesPerNote - 1) / samplesPerNote * samplesPerNote; t < start + block;
             t += samplesPerNote)
        {
            const int note = 36 + (int) ((t / samplesPerNote) % 48);
            midi.addEvent (juce::MidiMessage::noteOff (1, note == 36 ? 83 : note - 1), (int) (t - start));
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (40 + note)), (int) (t - start));
            ++played.notes;
        }
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (b % 128)), (int) (b % block));
        if (b % 7 == 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (int) (rng() % 16384)), 3);
        if (b % 97 == 50)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 100);

        countingThisThread = true;
        if (b % 4 == 0)
        {
            automated[(int) ((b / 4) % automated.size())]->setValueNotifyingHost (unit (rng));
            ++played.changes;
        }
        p.processBlock (buffer, midi);
        countingThisThread = false;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const float sample = buffer.getSample (ch, i);
                if (! std::isfinite (sample))
                    ++played.nonFinite;
                else
                    played.peak = juce::jmax (played.peak, std::abs (sample));
            }
    }
    return played;
}

juce::Array<juce::AudioProcessorParameter*> parametersBut (AudioPluginAudioProcessor& p, const juce::Identifier& left)
{
    juce::Array<juce::AudioProcessorParameter*> all;
    for (auto* param : p.getParameters())
        if (param != p.getParameterById (left))
            all.add (param);
    return all;
}
} // namespace

// A minute of audio rendered on a thread of its own while the message thread
// runs no loop at all: nothing drains the outgoing messages, no timer fires and
// no randomise step handed over is taken ("Random" is automated too).
TEST (StalledMessageThread, aMinuteOfAudioAllocatesNothingWithoutAMessageLoop)
{
    constexpr long blocks = (long) (61.0 * rate / block);
    AudioPluginAudioProcessor p;
    p.prepareToPlay (rate, block);
    const auto automated = parametersBut (p, {});

    resetCount();
    Played played;
    std::thread audio ([&] { played = play (p, blocks, automated); });
    audio.join();

    std::printf ("stalled message thread: %ld blocks, %ld note-ons, %ld parameter changes, %ld audio-thread "
                 "allocations\n", blocks, played.notes, played.changes, allocations.load());
    EXPECT_EQ (allocations.load(), 0) << recordedStacks();
    EXPECT_GT (played.notes, 200);
    EXPECT_GT (played.changes, 1000);
    EXPECT_EQ (played.nonFinite, 0);
    EXPECT_GT (played.peak, 0.0f);
}

// Ten seconds rendered on the message thread itself, as an offline bounce does:
// whatever the block starts that would post to the message queue grows that
// queue inside the block. "Random" is left out: a randomise step asked for on
// the message thread runs there at once, as the editor's button does.
TEST (StalledMessageThread, tenSecondsRenderedOnTheMessageThreadAllocateNothing)
{
    AudioPluginAudioProcessor p;
    p.prepareToPlay (rate, block);

    resetCount();
    const auto played = play (p, (long) (10.0 * rate / block), parametersBut (p, IDs::Random));

    EXPECT_EQ (allocations.load(), 0) << recordedStacks();
    EXPECT_GE (played.notes, 40);
    EXPECT_EQ (played.nonFinite, 0);
}

namespace
{
// The real engine, with the MIDI that each block hands it recorded in room made beforehand.
class RecordingEngine final : public SoundEngine
{
public:
    explicit RecordingEngine (std::unique_ptr<SoundEngine> e) : engine (std::move (e)) {}

    void prepare (double sr, int maximumBlockSize) override { engine->prepare (sr, maximumBlockSize); }
    double getCurrentTime() const override { return engine->getCurrentTime(); }
    void process (float* const* channels, int numChannels, int numFrames,
                  const std::vector<EngineMidiEvent>& events) override
    {
        for (const auto& e : events)
        {
            const int kind = e.data[0] & 0xf0;
            const bool on = kind == 0x90 && e.data[2] != 0;
            if ((on || kind == 0x80 || kind == 0x90) && notes < (long) noteLog.size())
                noteLog[(size_t) notes++] = (on ? 0x100 : 0) | e.data[1];
        }
        engine->process (channels, numChannels, numFrames, events);
    }
    std::int64_t findParameterIndex (const juce::String& id) const override { return engine->findParameterIndex (id); }
    double getParameterValue (std::int64_t i) const override { return engine->getParameterValue (i); }
    void setParameterValue (std::int64_t i, double v) override { engine->setParameterValue (i, v); }
    void postList (std::uint32_t tag, const float* v, int n) override { engine->postList (tag, v, n); }
    bool tryPostList (std::uint32_t tag, const float* v, int n) override { return engine->tryPostList (tag, v, n); }
    void postListFromAudioThread (std::uint32_t tag, const float* v, int n) override
    {
        engine->postListFromAudioThread (tag, v, n);
    }
    RealtimeCounters getRealtimeCounters() const override { return engine->getRealtimeCounters(); }
    void deliverPendingEvents() override { engine->deliverPendingEvents(); }

    std::array<int, 8192> noteLog {}; // 0x100 | note for a note-on, note for a note-off
    long notes = 0;

private:
    std::unique_ptr<SoundEngine> engine;
};

// A processor on the real engine whose MIDI the recorder sees, prepared and
// past a first block, and one block of MIDI to fill.
class OneBlock : public ::testing::Test
{
protected:
    OneBlock()
        : p ([this] (SoundEngine::Handler& handler) {
              auto engine = std::make_unique<RecordingEngine> (createSoundEngine (handler));
              recorder = engine.get();
              return std::unique_ptr<SoundEngine> (std::move (engine));
          })
    {
        p.prepareToPlay (rate, block);
        midi.ensureSize (5000 * 16);
        p.processBlock (buffer, midi);
    }

    // The block, with every allocation on this thread counted.
    void processCounted()
    {
        resetCount();
        countingThisThread = true;
        p.processBlock (buffer, midi);
        countingThisThread = false;
    }

    RecordingEngine* recorder = nullptr;
    AudioPluginAudioProcessor p;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
};
} // namespace

// A MIDI file's burst or a host flushing its queue: 5,000 events in one block,
// 40 notes played and released with dense sweeps of the mod wheel and the pitch
// bend and a few other controllers between each note-on and its note-off. Every
// note-on and note-off reaches the engine, in order, and nothing allocates; the
// controllers give way.
TEST_F (OneBlock, aBlockOfFiveThousandEventsDeliversEveryNoteAndAllocatesNothing)
{
    std::vector<int> expected;
    constexpr int notes = 40;
    for (int i = 0; i < notes; ++i)
    {
        const int note = 36 + i, pos = i * block / notes;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (20 + i)), pos);
        for (int k = 0; k < 61; ++k)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i + k) % 128), pos);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (k * 269) % 16384), pos);
        }
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, i), pos);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), pos);
        expected.push_back (0x100 | note);
        expected.push_back (note);
    }
    ASSERT_EQ (midi.getNumEvents(), 5000);

    processCounted();
    EXPECT_EQ (allocations.load(), 0) << recordedStacks();

    ASSERT_EQ (recorder->notes, 2 * notes);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), recorder->noteLog.begin()));

    const auto counters = p.getRealtimeCounters();
    // The sweeps between two notes are thinned to their newest values: nothing needs dropping.
    EXPECT_GT (counters.midiThinned, 2000u);
    EXPECT_EQ (counters.midiDropped, 0u);
    EXPECT_EQ (counters.coalescedLists, (std::uint64_t) notes - 1); // one list reaches the patch: the last note's
    EXPECT_EQ (counters.droppedLists, 0u);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            EXPECT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

// The same with a thousand notes in the block, each played and released with
// three controllers between: every note restarts the patch's envelopes at the
// block's start, a thousand times over.
TEST_F (OneBlock, aThousandNotesInOneBlockAllocateNothing)
{
    std::vector<int> expected;
    for (int i = 0; i < 1000; ++i)
    {
        const int note = 24 + i % 80, pos = i * block / 1000;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + i % 127)), pos);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), pos);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (i * 16) % 16384), pos);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, (i * 3) % 128), pos);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), pos);
        expected.push_back (0x100 | note);
        expected.push_back (note);
    }

    processCounted();
    EXPECT_EQ (allocations.load(), 0) << recordedStacks();
    ASSERT_EQ (recorder->notes, 2000);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), recorder->noteLog.begin()));
}

// A block whose list fills with controllers of every kind, none of which a later
// one replaces, before its notes come: the notes take the places of the earliest
// controllers, and the controllers that find no place are dropped and counted.
TEST_F (OneBlock, notesTakeThePlaceOfControllersInAFullBlock)
{
    for (int channel = 1; channel <= 16; ++channel)
        for (int controller = 0; controller < 128; ++controller)
            if (controller != 120)
                midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, 64), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 1); // no room left, none of its kind to replace
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 90), 2);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + i), 2);
        expected.push_back (0x100 | (60 + i));
        expected.push_back (60 + i);
    }

    processCounted();
    EXPECT_EQ (allocations.load(), 0) << recordedStacks();

    ASSERT_EQ (recorder->notes, 40);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), recorder->noteLog.begin()));
    const int controllers = 16 * 127;
    EXPECT_EQ (p.getRealtimeCounters().midiDropped, (std::uint64_t) (controllers + 1 + 40 - SoundEngine::maxMidiEventsPerBlock));
}

// A host automating the pad from a thread of its own while no block runs (the
// transport stopped, the audio device starting): every pad move posts a list,
// and the lists made beforehand run out. Off the message thread the list is
// then left to the audio thread's next block, never allocated.
TEST_F (OneBlock, padMovesOffTheMessageThreadWhileNoBlockRunsAllocateNothing)
{
    auto* matterX = p.getParameterById (IDs::MatterX);
    std::thread host ([&] {
        countingThisThread = true;
        for (int i = 0; i < 200; ++i)
            matterX->setValueNotifyingHost ((float) (i % 100) / 100.0f);
        countingThisThread = false;
    });
    resetCount();
    host.join();
    EXPECT_EQ (allocations.load(), 0) << recordedStacks();

    processCounted();
    EXPECT_EQ (allocations.load(), 0) << recordedStacks();
    EXPECT_EQ (p.getRealtimeCounters().droppedIncoming, 0u);
}
