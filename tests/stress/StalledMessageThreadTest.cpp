// The audio thread allocates nothing even when no message loop runs at all: an
// offline bounce renders on the host's message thread, and a modal dialog keeps
// that thread busy for seconds, so nothing drains what the processor hands out
// meanwhile. Every allocation on the audio thread is counted with the stack
// that made it, so a failure says where it came from.
#include "core/PluginProcessor.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <execinfo.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

namespace
{
thread_local bool countingThisThread = false;
thread_local bool recordingStack = false;
std::atomic<long> allocations { 0 };

// The stacks of the first few distinct call sites, with how often each
// allocated, kept in room made beforehand: recording must not allocate.
struct StackRecord
{
    std::array<void*, 40> frames {};
    int depth = 0;
    long count = 0;
};
std::array<StackRecord, 8> stacks;
std::atomic<int> stacksKept { 0 };

bool sameSite (const StackRecord& a, void* const* frames, int depth)
{
    // The allocator's own frames differ by the path into it; the caller's decide.
    for (int f = 2; f < juce::jmin (8, a.depth, depth); ++f)
        if (a.frames[(size_t) f] != frames[f])
            return false;
    return true;
}

__attribute__ ((noinline)) void countedAllocation()
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (recordingStack)
        return;

    recordingStack = true;
    void* frames[40];
    const int depth = backtrace (frames, 40);
    const int kept = stacksKept.load();
    bool found = false;
    for (int s = 0; s < kept && ! found; ++s)
        if (sameSite (stacks[(size_t) s], frames, depth))
        {
            ++stacks[(size_t) s].count;
            found = true;
        }
    if (! found && kept < (int) stacks.size())
    {
        auto& record = stacks[(size_t) kept];
        std::copy (frames, frames + depth, record.frames.begin());
        record.depth = depth;
        record.count = 1;
        stacksKept.store (kept + 1);
    }
    recordingStack = false;
}

void resetCount()
{
    allocations = 0;
    stacksKept = 0;
}

// The recorded stacks as text, for the failure message (off the audio thread).
std::string recordedStacks()
{
    std::string text;
    for (int s = 0; s < juce::jmin (stacksKept.load(), (int) stacks.size()); ++s)
    {
        text += "call site " + std::to_string (s + 1) + ", " + std::to_string (stacks[(size_t) s].count)
                + " allocations:\n";
        char** symbols = backtrace_symbols (stacks[(size_t) s].frames.data(), stacks[(size_t) s].depth);
        for (int f = 0; symbols != nullptr && f < stacks[(size_t) s].depth; ++f)
            text += std::string ("    ") + symbols[f] + "\n";
        std::free (symbols);
    }
    return text;
}

// backtrace loads its unwinder on first use, which allocates: do that here, not on the audio thread.
const bool unwinderLoaded = [] {
    void* frames[4];
    return backtrace (frames, 4) > 0;
}();
} // namespace

void quavirOnAllocation()
{
    if (countingThisThread)
        countedAllocation();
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

// A minute of audio at 48 kHz in blocks of 512 with a note every 250 ms, a
// controller sweep, pitch bends, an "all sound off" now and then and one host
// parameter change every fourth block, rendered on a thread of its own while
// the message thread runs no loop: nothing drains the outgoing messages, no
// timer fires and no randomise step handed over is taken.
TEST (StalledMessageThread, aMinuteOfAudioAllocatesNothingWithoutAMessageLoop)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr long blocks = (long) (61.0 * rate / block);

    AudioPluginAudioProcessor p;
    p.prepareToPlay (rate, block);
    const auto& params = p.getParameters();

    long notes = 0, changes = 0, nonFinite = 0;
    float peak = 0.0f;

    std::thread audio ([&] {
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
                ++notes;
            }
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (b % 128)), (int) (b % block));
            if (b % 7 == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, (int) (rng() % 16384)), 3);
            if (b % 97 == 50)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 100);

            countingThisThread = true;
            // A VST3 host hands automation over on the audio thread, inside its process call.
            if (b % 4 == 0)
            {
                params[(int) ((b / 4) % params.size())]->setValueNotifyingHost (unit (rng));
                ++changes;
            }
            p.processBlock (buffer, midi);
            countingThisThread = false;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float s = buffer.getSample (ch, i);
                    if (! std::isfinite (s))
                        ++nonFinite;
                    else
                        peak = juce::jmax (peak, std::abs (s));
                }
        }
    });

    resetCount();
    audio.join();

    std::printf ("stalled message thread: %ld blocks, %ld note-ons, %ld parameter changes, %ld audio-thread "
                 "allocations\n", blocks, notes, changes, allocations.load());
    EXPECT_EQ (allocations.load(), 0) << recordedStacks();
    EXPECT_GT (notes, 200);
    EXPECT_GT (changes, 1000);
    EXPECT_EQ (nonFinite, 0);
    EXPECT_GT (peak, 0.0f);
}
