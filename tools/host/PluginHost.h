#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostStateFile.h"

#include <memory>

// Loads a built .vst3 bundle the way a host does (JUCE's VST3PluginFormat: the
// bundle's factory, its class list, an instance), and drives the instance:
// description and parameters, rendering MIDI to a WAV file, the state chunk.
// quavir-host and the host tests share it. Message thread only.
namespace quavirhost
{
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// The first plug-in class in the bundle, instantiated for that rate and block size.
// On failure, instance is null and error says why.
LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

// A readable summary: name, vendor, version, category, buses, MIDI, then one
// line per parameter (index, id, name, range text, steps, default, current value).
juce::String describe (const LoadedPlugin& plugin);

// The parameter whose name (or id) is name, or null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

// Sets a parameter from a value in its own units ("Fluid", "250"), through the
// plug-in's text conversion, with host notification. False, with error saying
// why, when there is no such parameter, or when the value is not a number (or,
// for an on/off parameter, "On" or "Off") or lies outside the parameter's range.
bool setParameterByName (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& value,
                         juce::String& error);
bool setParameterByName (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& value);

// Sets a parameter to a normalised value (0 to 1) as a host's automation does,
// inside a gesture. False when no such parameter.
bool setNormalisedParameter (juce::AudioPluginInstance& instance, const juce::String& name, float normalised);

// A short phrase: a few notes of differing velocity and length over about two seconds.
juce::MidiMessageSequence builtInPhrase();

// Files named on the command line are read as the plug-in reads its own: a
// regular file only, within a limit.
// (maxStateFileBytes: HostStateFile.h.)
constexpr size_t maxMidiFileBytes = 64 * 1024 * 1024;

// A MIDI file's tracks merged, with time stamps in seconds. Empty on failure.
juce::MidiMessageSequence readMidiFile (const juce::File& file, juce::String& error);

struct RenderResult
{
    juce::int64 frames = 0;
    int nonFiniteSamples = 0;   // counted before writing
    float peak = 0.0f;
};

// Renders the sequence (times in seconds) plus tailSeconds through the instance
// into buffers of blockSize frames, and writes a 24-bit WAV when wavFile is not
// the default File. Each event goes to the block that holds its time, at its
// sample position there. The instance is prepared here with its current bus
// layout. With `into`, the rendered audio is also kept there, whole. Any
// processor renders so: a loaded instance, or one built in this process.
bool render (juce::AudioProcessor& instance, const juce::MidiMessageSequence& sequence, double sampleRate,
             int blockSize, double tailSeconds, const juce::File& wavFile, RenderResult& result, juce::String& error,
             juce::AudioBuffer<float>* into = nullptr);

// True when both hold audio, with the same channels and samples, bit for bit.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// Selects one of the plug-in's models (0..15) through its state chunk, with the
// random biases cleared, so that the control list is the model's own network
// output. The rest of the state is kept. False when the state does not have the
// layout this expects.
bool selectModel (juce::AudioPluginInstance& instance, int model);

// The plug-in's own state inside a VST3 host's state (the host wraps the
// plug-in's text, base64-encoded, in its XML), parsed; null when the host state
// does not have that layout.
std::unique_ptr<juce::XmlElement> pluginStateOf (const juce::MemoryBlock& hostState);

// The host state with the plug-in's own state replaced by this one; an empty
// block when the host state does not have the layout above.
juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const juce::XmlElement& pluginState);

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance);

// The plug-in's own state chunk inside a state the VST3 host keeps (the host
// wraps it, base64-encoded, in its XML); empty when the state has no such part.
juce::MemoryBlock pluginChunk (const juce::MemoryBlock& hostState);

// hostState with the plug-in's own chunk replaced by the given bytes, the rest
// kept; empty when hostState has no such part.
juce::MemoryBlock withPluginChunk (const juce::MemoryBlock& hostState, const void* data, size_t size);
void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state);

// Restores a state chunk and tells whether the plug-in took it: a plug-in that
// refuses a state leaves its own unchanged, so a refused chunk leaves the saved
// state as it was while an accepted one makes it that of the chunk. The state
// goes through checkedHostState first: the framework reads only what that
// wrote. False, with error saying why, when the check or the plug-in refused it.
bool restoreStateChecked (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state, juce::String& error);
} // namespace quavirhost
