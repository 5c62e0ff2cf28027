#pragma once

// What every fuzz target shares: one processor on the real engine and sound
// patch, kept across inputs as a host keeps its instance, a render that traps
// on any sample a host must never see, and the check that the processor ends
// every input with a state that saves and loads.
#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quavirfuzz
{
constexpr int maxBlock = 256;
constexpr float outputLimit = 1.57079637f;  // ±π/2, the output stage's bound

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

// Reads the input front to back; past its end every read gives 0.
struct Input
{
    const std::uint8_t* data;
    size_t size;
    size_t pos = 0;

    bool empty() const { return pos >= size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (std::uint32_t) byte() << (8 * i);
        return v;
    }
    float anyFloat()
    {
        const auto bits = u32();
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }
};

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    AudioPluginAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, maxBlock };
    juce::MidiBuffer midi;

    Fixture()
    {
        processor.prepareToPlay (48000.0, maxBlock);
        midi.ensureSize (4096);
    }

    // One block of n frames (1..maxBlock) with the MIDI in `midi`; traps on a sample out of bounds.
    void render (int n)
    {
        n = juce::jlimit (1, maxBlock, n);
        buffer.setSize (2, n, false, false, true);
        processor.processBlock (buffer, midi);
        midi.clear();
        checkBuffer();
    }

    void checkBuffer() const
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (const float x = buffer.getSample (ch, i); ! (std::isfinite (x) && std::abs (x) <= outputLimit))
                    fail ("output sample not finite or beyond pi/2");
    }

    static juce::var paramValue (const juce::ValueTree& t, const char* id)
    {
        for (const auto& child : t)
            if (child.hasType ("PARAM") && child["id"].toString() == id)
                return child["value"];
        return {};
    }

    static bool sameDecidedState (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        for (const char* flag : { "BleedOverride", "SpikeOverride", "StressOverride" })
            if ((bool) a[flag] != (bool) b[flag])
                return false;
        for (const char* id : { "MatterX", "MatterY", "Instability", "Bend" })
            if ((double) paramValue (a, id) != (double) paramValue (b, id))
                return false;
        return a.getChildWithName (IDs::modelIndex).isEquivalentTo (b.getChildWithName (IDs::modelIndex))
            && a.getChildWithName (IDs::RANDOM_BIASES).isEquivalentTo (b.getChildWithName (IDs::RANDOM_BIASES));
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return chunk;
    }

    // Whatever the input did, the state saves, is complete, loads, and saves again unchanged.
    void checkStateRoundTrips()
    {
        const auto first = save();
        if (first.getSize() == 0)
            fail ("the state saved empty");

        const auto tree = AudioPluginAudioProcessor::parseStateText (static_cast<const char*> (first.getData()), first.getSize());
        // The root's type is whatever the last applied state had: it is not examined.
        if (! tree.isValid() || tree.getChildWithName (IDs::RANDOM_BIASES).getNumChildren() != ControlList::size
            || ! tree.getChildWithName (IDs::modelIndex).isValid())
            fail ("the saved state is not a whole state");

        // A load recomputes the list, and the macro parameters that follow the
        // model take its values: compare what the state itself decides, then
        // require the next save and load to change nothing at all.
        processor.setStateInformation (first.getData(), (int) first.getSize());
        const auto second = save();
        const auto secondTree = AudioPluginAudioProcessor::parseStateText (static_cast<const char*> (second.getData()), second.getSize());
        if (! sameDecidedState (tree, secondTree))
            fail ("a save and a load changed the flags, the biases, the model or a parameter that is not a macro");

        processor.setStateInformation (second.getData(), (int) second.getSize());
        if (const auto third = save(); third != second)
        {
            std::fprintf (stderr, "saved:\n%.*s\nafter loading it:\n%.*s\n", (int) second.getSize(),
                          static_cast<const char*> (second.getData()), (int) third.getSize(),
                          static_cast<const char*> (third.getData()));
            fail ("the state changed on a second save and load");
        }

        render (maxBlock);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
};

inline Fixture& fixture()
{
    static Fixture* f = new Fixture();  // lives to the end: a host's instance outlives the inputs
    return *f;
}
} // namespace quavirfuzz
