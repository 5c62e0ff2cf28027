// An hour of audio rendered as fast as the machine allows, with random notes,
// controllers and host automation of every parameter: every sample stays finite
// and within the output bound, the audio thread allocates nothing once warmed
// up, and neither the heap nor the resident memory grows over the hour.
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <thread>
#include <unistd.h>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<long> audioAllocations { 0 };
std::atomic<long> liveBytes { 0 };  // heap bytes held by the whole process

// A place for a debugger's breakpoint: every counted allocation passes here.
__attribute__ ((noinline)) void audioThreadAllocated() { ++audioAllocations; }

void* counted (std::size_t size)
{
    if (countingThisThread)
        audioThreadAllocated();
    if (void* p = std::malloc (size == 0 ? 1 : size))
    {
        liveBytes += (long) malloc_usable_size (p);
        return p;
    }
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr)
        liveBytes -= (long) malloc_usable_size (p);
    std::free (p);
}

long residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream statm ("/proc/self/statm");
    statm >> pages >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

// Minutes of audio; the environment may shorten it for a quick look.
double renderMinutes()
{
    if (const char* s = std::getenv ("QUAVIR_LONGRUN_MINUTES"))
        if (const double v = std::atof (s); v > 0.0)
            return v;
    return 60.0;
}
} // namespace

void* operator new (std::size_t size) { return counted (size); }
void* operator new[] (std::size_t size) { return counted (size); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }

TEST (LongRun, anHourOfRandomPlayingStaysFiniteBoundedAndFlat)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr float outputLimit = 1.57079637f;

    AudioPluginAudioProcessor p;
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    std::mt19937 rng (2026);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto& params = p.getParameters();
    auto* randomParam = p.getParameterById (IDs::Random);

    const double minutes = renderMinutes();
    const long blocksPerMinute = (long) (rate * 60.0 / block);
    const long totalBlocks = (long) (minutes * (double) blocksPerMinute);
    const long warmUpBlocks = juce::jmin (totalBlocks / 4, 2 * blocksPerMinute);

    long nonFinite = 0, beyondBound = 0, notes = 0, changes = 0;
    long heldNotes[128] {};
    float peak = 0.0f;
    long heapAfterWarmUp = 0, residentAfterWarmUp = 0, heapPeakAfterWarmUp = 0;
    long residentPeakAfterWarmUp = 0, allocationsAfterWarmUp = 0;

    // The render runs on an audio thread of its own while this, the message
    // thread, delivers what the processor hands it (randomise steps, outgoing
    // messages, the parameter state's updates), as in a host.
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        for (long b = 0; b < totalBlocks; ++b)
        {
            if (b == warmUpBlocks)
            {
                heapAfterWarmUp = heapPeakAfterWarmUp = liveBytes.load();
                residentAfterWarmUp = residentPeakAfterWarmUp = residentBytes();
                audioAllocations = 0;
            }

            midi.clear();
            // About four notes a second, held for up to two seconds; now and then a controller or a bend.
            if (rng() % 24 == 0)
            {
                const int note = 24 + (int) (rng() % 84);
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + rng() % 127)), (int) (rng() % block));
                heldNotes[note] = b + 1 + (long) (rng() % 190);
                ++notes;
            }
            for (int n = 0; n < 128; ++n)
                if (heldNotes[n] == b)
                    midi.addEvent (juce::MidiMessage::noteOff (1, n), 0);
            if (rng() % 50 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (rng() % 128)), 0);
            if (rng() % 70 == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, (int) (rng() % 16384)), 0);

            {
                countingThisThread = b >= warmUpBlocks;
                // Host automation arrives on the audio thread, as a VST3 host delivers it.
                if (rng() % 10 == 0)
                {
                    auto* param = params[(int) (rng() % (unsigned) params.size())];
                    if (param == randomParam)
                        param->setValueNotifyingHost (rng() % 4 == 0 ? 1.0f : 0.0f);
                    else
                        param->setValueNotifyingHost (unit (rng));
                    ++changes;
                }
                p.processBlock (buffer, midi);
                countingThisThread = false;
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto* d = buffer.getReadPointer (ch);
                for (int i = 0; i < block; ++i)
                {
                    if (! std::isfinite (d[i]))
                        ++nonFinite;
                    else if (std::abs (d[i]) > outputLimit)
                        ++beyondBound;
                    else
                        peak = juce::jmax (peak, std::abs (d[i]));
                }
            }

            if (b > warmUpBlocks && b % blocksPerMinute == 0)
            {
                heapPeakAfterWarmUp = juce::jmax (heapPeakAfterWarmUp, liveBytes.load());
                residentPeakAfterWarmUp = juce::jmax (residentPeakAfterWarmUp, residentBytes());
            }
        }
        allocationsAfterWarmUp = audioAllocations.load();
        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    audio.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    std::printf ("longrun: %.1f minutes of audio (%ld blocks of %d at %.0f Hz), %ld note-ons, %ld parameter changes, "
                 "peak %.4f; heap %ld -> peak %ld bytes, resident %ld -> peak %ld bytes; %ld audio-thread allocations "
                 "after the warm-up\n",
                 minutes, totalBlocks, block, rate, notes, changes, (double) peak, heapAfterWarmUp, heapPeakAfterWarmUp,
                 residentAfterWarmUp, residentPeakAfterWarmUp, allocationsAfterWarmUp);

    EXPECT_EQ (nonFinite, 0);
    EXPECT_EQ (beyondBound, 0);
    EXPECT_GT (peak, 0.0f);  // it did play
    EXPECT_EQ (allocationsAfterWarmUp, 0);
    // The undo history of the randomise steps is bounded by the undo manager; beyond it nothing may grow.
    EXPECT_LT (heapPeakAfterWarmUp - heapAfterWarmUp, 4L * 1024 * 1024);
    EXPECT_LT (residentPeakAfterWarmUp - residentAfterWarmUp, 8L * 1024 * 1024);
}
