// Renders one phrase through the built QUAVIR.vst3 (JUCE's VST3 host) and
// through a lean peer synthesiser, synthv1, as an LV2 plug-in (JUCE's LV2 host),
// in one process on one thread, and prints how much faster than real time each
// renders and the ratio of the two. Also the slowest single block of QUAVIR as
// a share of the block's deadline, and in brackets the slowest but the first
// block after preparing, which finds the caches full of the other plug-in.
//
// The phrase: a note every 250 ms, each released as the next starts, with
// changing pitch and velocity; 48 kHz, stereo, float buffers as a host uses.
// Time is the thread's CPU time, so other load on the machine disturbs it less
// than wall-clock time (run it pinned to a quiet core: scripts/bench does).
//
//   quavir_side_by_side <QUAVIR.vst3> [--lv2 URI] [--seconds S] [--repeat N] [--block B ...]
#include "tests/support/CpuClock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
struct Figures
{
    double realTimeFactor = 0.0;   // seconds of audio per second of CPU
    double worstBlockShare = 0.0;  // slowest block's time over the block's duration
    double worstLaterShare = 0.0;  // the same without the first block after preparing
    float peak = 0.0f;             // a silent plug-in would measure nothing
};

// The same note pattern for every plug-in: a note every 250 ms, the previous
// one released at the same sample.
Figures renderPhrase (juce::AudioPluginInstance& plugin, double rate, int blockSize, double seconds)
{
    plugin.releaseResources();
    plugin.setRateAndBufferSizeDetails (rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);

    const int channels = std::max (1, std::max (plugin.getTotalNumOutputChannels(), plugin.getTotalNumInputChannels()));
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const int notes[] = { 48, 60, 55, 67, 72, 43, 64, 59 };
    const long notePeriod = static_cast<long> (0.25 * rate);
    const long total = static_cast<long> (seconds * rate);

    long nextNote = 0, noteCount = 0;
    double worst = 0.0, worstLater = 0.0;
    float peak = 0.0f;
    const double start = quavir_test::threadCpuSeconds();
    for (long done = 0; done < total; done += blockSize)
    {
        midi.clear();
        while (nextNote < done + blockSize)
        {
            const int at = static_cast<int> (nextNote - done);
            if (noteCount > 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, notes[(noteCount - 1) % 8]), at);
            midi.addEvent (juce::MidiMessage::noteOn (1, notes[noteCount % 8],
                                                      static_cast<juce::uint8> (50 + noteCount % 70)),
                           at);
            ++noteCount;
            nextNote += notePeriod;
        }
        buffer.clear();
        // The slowest block by the wall clock, which costs no system call: the
        // thread's CPU clock would, twice a block.
        const auto before = std::chrono::steady_clock::now();
        plugin.processBlock (buffer, midi);
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();
        worst = std::max (worst, took);
        // The first block meets caches the other plug-in has filled since.
        if (done > 0)
            worstLater = std::max (worstLater, took);
        for (int c = 0; c < channels; ++c)
            peak = std::max (peak, buffer.getMagnitude (c, 0, blockSize));
    }
    const double cpu = quavir_test::threadCpuSeconds() - start;
    plugin.releaseResources();
    Figures f;
    f.realTimeFactor = cpu > 0.0 ? static_cast<double> (total) / rate / cpu : 0.0;
    f.worstBlockShare = worst / (blockSize / rate);
    f.worstLaterShare = worstLater / (blockSize / rate);
    f.peak = peak;
    return f;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier,
                                                 double rate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
    {
        error = "no " + format.getName() + " plug-in found at " + identifier;
        return nullptr;
    }
    auto instance = format.createInstanceFromDescription (*found.getFirst(), rate, blockSize, error);
    if (instance == nullptr && error.isEmpty())
        error = "could not instantiate " + identifier;
    return instance;
}

int usage()
{
    std::fprintf (stderr, "usage: quavir_side_by_side <QUAVIR.vst3> [--lv2 URI] [--seconds S] [--repeat N] "
                          "[--block B ...]\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String vst3Path, lv2Uri = "http://synthv1.sourceforge.net/lv2";
    double seconds = 20.0;
    int repeat = 3;
    std::vector<int> blockSizes;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--lv2" && hasValue)
            lv2Uri = argv[++i];
        else if (arg == "--seconds" && hasValue)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--repeat" && hasValue)
            repeat = juce::String (argv[++i]).getIntValue();
        else if (arg == "--block" && hasValue)
            blockSizes.push_back (juce::String (argv[++i]).getIntValue());
        else if (vst3Path.isEmpty() && ! arg.startsWith ("--"))
            vst3Path = juce::File::getCurrentWorkingDirectory().getChildFile (arg).getFullPathName();
        else
            return usage();
    }
    if (blockSizes.empty())
        blockSizes = { 512, 64 };
    if (vst3Path.isEmpty() || seconds <= 0.0 || repeat < 1
        || std::any_of (blockSizes.begin(), blockSizes.end(), [] (int b) { return b < 1 || b > 8192; }))
        return usage();

    const double rate = 48000.0;
    const int largest = *std::max_element (blockSizes.begin(), blockSizes.end());
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    juce::String error;
    auto quavir = load (vst3, vst3Path, rate, largest, error);
    auto peer = quavir != nullptr ? load (lv2, lv2Uri, rate, largest, error) : nullptr;
    if (quavir == nullptr || peer == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    std::printf ("%.0f Hz, %.0f s of a note every 250 ms, best of %d, one thread\n", rate, seconds, repeat);
    std::printf ("%6s  %14s  %14s  %7s  %s\n", "block", "QUAVIR x rt", "synthv1 x rt", "ratio",
                 "QUAVIR worst block (and after the first)");
    for (int blockSize : blockSizes)
    {
        Figures ours, theirs;
        double worst = 0.0, worstLater = 0.0;
        // Alternate the two so that a change in the machine's load falls on both.
        for (int r = 0; r < repeat; ++r)
        {
            const Figures a = renderPhrase (*quavir, rate, blockSize, seconds);
            const Figures b = renderPhrase (*peer, rate, blockSize, seconds);
            ours.realTimeFactor = std::max (ours.realTimeFactor, a.realTimeFactor);
            theirs.realTimeFactor = std::max (theirs.realTimeFactor, b.realTimeFactor);
            worst = r == 0 ? a.worstBlockShare : std::min (worst, a.worstBlockShare);
            worstLater = r == 0 ? a.worstLaterShare : std::min (worstLater, a.worstLaterShare);
            if (! (a.peak > 0.0f) || ! (b.peak > 0.0f))
            {
                std::fprintf (stderr, "%s rendered silence\n", a.peak > 0.0f ? "synthv1" : "QUAVIR");
                return 1;
            }
        }
        std::printf ("%6d  %14.1f  %14.1f  %7.3f  %5.1f %% of its deadline (%.1f %%)\n", blockSize,
                     ours.realTimeFactor, theirs.realTimeFactor, ours.realTimeFactor / theirs.realTimeFactor,
                     100.0 * worst, 100.0 * worstLater);
    }
    return 0;
}
