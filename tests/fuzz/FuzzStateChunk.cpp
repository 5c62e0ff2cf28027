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

namespace
{
bool loadTakes (const void* data, size_t size)
{
    return AudioPluginAudioProcessor::readStateText (data, size).outcome != untrusted::XmlOutcome::refused;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = quavirfuzz::fixture();
    const auto n = juce::jmin (size, (size_t) 0x7fffffff);
    f.processor.setStateInformation (data, (int) n);

    // What a load took saves as a text a load takes again, which loads to the
    // state it was saved from: saved once more, the same bytes.
    if (loadTakes (data, n))
    {
        const auto saved = f.save();
        if (! loadTakes (saved.getData(), saved.getSize()))
            quavirfuzz::fail ("a state the plug-in took saved as a text it refuses");
        f.processor.setStateInformation (saved.getData(), (int) saved.getSize());
        if (f.save() != saved)
            quavirfuzz::fail ("a state the plug-in took saved differently once its own save was loaded");
    }

    f.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    f.render (quavirfuzz::maxBlock);
    f.checkStateRoundTrips();
    return 0;
}
