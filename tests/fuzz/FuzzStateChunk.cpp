// Arbitrary bytes, and mutations of whole saved states (the seed corpus), as a state chunk.
#include "FuzzHarness.h"

// QUAVIR_SAVE_STATE_TO=file writes a fresh instance's chunk there first: how
// the whole-state seeds of the corpus were made.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* path = std::getenv ("QUAVIR_SAVE_STATE_TO"))
    {
        const auto chunk = quavirfuzz::fixture().save();
        juce::File (juce::String::fromUTF8 (path)).replaceWithData (chunk.getData(), chunk.getSize());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = quavirfuzz::fixture();
    f.processor.setStateInformation (data, (int) juce::jmin (size, (size_t) 0x7fffffff));

    f.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    f.render (quavirfuzz::maxBlock);
    f.checkStateRoundTrips();
    return 0;
}
