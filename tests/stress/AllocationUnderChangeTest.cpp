// The audio thread allocates nothing while everything else changes around it:
// every host parameter automated from the audio thread ("Random" pressed among
// them), states restored, models switched, randomise steps taken and undone on
// the message thread. Every allocation function is counted, the C ones
// included (the framework's arrays grow with realloc), but only on the audio
// thread and only once it runs steadily.
#include "MessageLoop.h"
#include "core/PluginProcessor.h"

#include "tests/support/AllocationStacks.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<long>& allocations = allocationstacks::allocations;
bool trapOnAllocation = false;  // QUAVIR_TRAP_ON_ALLOCATION set: stop at the first one, for a debugger
const bool unwinderLoaded = allocationstacks::loadUnwinder();

// A place for a debugger's breakpoint: every counted allocation passes here.
__attribute__ ((noinline)) void countedAllocation()
{
    allocationstacks::record();
    if (trapOnAllocation)
        __builtin_trap();
}

inline void count()
{
    if (countingThisThread)
        countedAllocation();
}
} // namespace

void quavirOnAllocation() { count(); }

TEST (AudioThreadAllocation, theCounterSeesEveryKindOfAllocation)
{
    allocations = 0;
    countingThisThread = true;
    delete new int (1);
    void* m = std::malloc (8);
    m = std::realloc (m, 4096);
    std::free (m);
    juce::Array<float> a;
    a.resize (100);
    countingThisThread = false;
    EXPECT_GE (allocations.load(), 4);
}

TEST (AudioThreadAllocation, nothingWhileParametersAreAutomatedAndStatesRestored)
{
    trapOnAllocation = std::getenv ("QUAVIR_TRAP_ON_ALLOCATION") != nullptr;
    AudioPluginAudioProcessor p;
    constexpr int block = 128;
    p.prepareToPlay (48000.0, block);
    p.getParameterById (IDs::Instability)->setValueNotifyingHost (0.7f);

    // States to restore: different models, flags, biases and parameter values.
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 4; ++i)
    {
        p.setModel (i * 5);
        p.randomize();
        p.getParameterById (IDs::MatterX)->setValueNotifyingHost ((float) i / 4.0f);
        p.stressOverride = (i % 2) == 1;
        states.emplace_back();
        p.getStateInformation (states.back());
    }

    std::atomic<int> phase { 0 };  // 0 warming up, 1 counting, 2 done
    std::atomic<long> countedBlocks { 0 }, automations { 0 };
    std::atomic<int> nonFinite { 0 };

    std::thread audio ([&] {
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const auto& params = p.getParameters();
        auto* randomParam = p.getParameterById (IDs::Random);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        // Paced as a host's audio thread is: one block per block's worth of time,
        // so that what it hands the message thread piles up as in a host while
        // that thread is away, which an unpaced loop would not show.
        const auto blockPeriod = std::chrono::microseconds ((long) (1.0e6 * block / 48000.0));
        auto due = std::chrono::steady_clock::now();

        for (long b = 0; phase.load() < 2; ++b)
        {
            due += blockPeriod;
            std::this_thread::sleep_until (due);
            const bool counting = phase.load() == 1;
            midi.clear();
            if (b % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (int) (b % 60), (juce::uint8) (1 + b % 127)), (int) (b % block));
            if (b % 4 == 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 30 + (int) ((b - 2) % 60)), 0);
            if (b % 9 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (b % 128)), 1);

            countingThisThread = counting;
            // A VST3 host hands automation over on the audio thread, inside its process call.
            for (auto* param : params)
            {
                if (param == randomParam)
                    param->setValueNotifyingHost (b % 16 == 0 ? 1.0f : 0.0f);
                else if (rng() % 3 == 0)
                    param->setValueNotifyingHost (unit (rng));
                automations += counting ? 1 : 0;
            }
            p.processBlock (buffer, midi);
            countingThisThread = false;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++nonFinite;
            if (counting)
                ++countedBlocks;
        }
    });

    // The message thread restores, switches, randomises and delivers all the while.
    auto messageThreadWork = [&] (int rounds) {
        for (int i = 0; i < rounds; ++i)
        {
            const auto& s = states[(size_t) i % states.size()];
            p.setStateInformation (s.getData(), (int) s.getSize());
            p.setModel ((i * 7) % 16);
            p.randomize();
            if (i % 2 == 0)
                p.undo();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    };

    // Whatever the audio thread hands the message thread goes through room
    // made beforehand, however long that thread stays away: warming up sizes
    // nothing, it only lets the audio thread run steadily before counting.
    messageThreadWork (45);
    allocationstacks::reset();
    phase = 1;
    messageThreadWork (200);
    // The counted part lasts until the audio thread has played its share of
    // blocks in it, however slowly a loaded machine lets it run.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + quavirhost::waitDeadlineMs;
    while (countedBlocks.load() <= 100 && juce::Time::getMillisecondCounterHiRes() < deadline)
        messageThreadWork (10);
    phase = 2;
    audio.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_GT (countedBlocks.load(), 100);
    EXPECT_GT (automations.load(), 1000);
    EXPECT_EQ (allocations.load(), 0) << allocationstacks::describe();
    EXPECT_EQ (nonFinite.load(), 0);
}
