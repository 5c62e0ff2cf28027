#include "PluginHost.h"

#include "core/UntrustedInput.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quavirhost
{
LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    LoadedPlugin result;
    juce::VST3PluginFormat format;

    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return result;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return result;
    }

    result.description = *found.getFirst();
    result.instance = format.createInstanceFromDescription (result.description, sampleRate, blockSize, error);

    if (result.instance == nullptr && error.isEmpty())
        error = "the plug-in could not be instantiated";

    return result;
}

static juce::String busText (juce::AudioProcessor& p, bool isInput)
{
    juce::StringArray parts;
    for (int i = 0; i < p.getBusCount (isInput); ++i)
        if (auto* bus = p.getBus (isInput, i))
            parts.add ("\"" + bus->getName() + "\" " + bus->getCurrentLayout().getDescription()
                       + " (" + juce::String (bus->getNumberOfChannels()) + " ch"
                       + (bus->isEnabled() ? "" : ", disabled") + ")");
    return parts.isEmpty() ? juce::String ("none") : parts.joinIntoString (", ");
}

juce::String describe (const LoadedPlugin& plugin)
{
    const auto& d = plugin.description;
    juce::String s;
    s << "name:      " << d.name << "\n"
      << "vendor:    " << d.manufacturerName << "\n"
      << "version:   " << d.version << "\n"
      << "category:  " << d.category << "\n"
      << "format:    " << d.pluginFormatName << (d.isInstrument ? ", instrument" : "") << "\n"
      << "file:      " << d.fileOrIdentifier << "\n";

    if (auto* p = plugin.instance.get())
    {
        s << "inputs:    " << busText (*p, true) << "\n"
          << "outputs:   " << busText (*p, false) << "\n"
          << "midi:      " << (p->acceptsMidi() ? "in" : "no input") << ", "
          << (p->producesMidi() ? "out" : "no output") << "\n";

        const auto& params = p->getParameters();
        s << "parameters (" << params.size() << "):\n";
        int controllerParameters = 0;

        for (auto* param : params)
        {
            // The VST3 wrapper's MIDI controller mapping: one line for all of them.
            if (param->getName (64).startsWith ("MIDI CC ") && ! param->isAutomatable())
            {
                ++controllerParameters;
                continue;
            }

            juce::String id;
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                id = withId->getParameterID();

            const auto steps = param->getNumSteps();
            s << "  " << juce::String (param->getParameterIndex()).paddedLeft (' ', 2) << "  "
              << id.paddedRight (' ', 12) << "  " << param->getName (64).paddedRight (' ', 12)
              << "  range " << param->getText (0.0f, 32) << " .. " << param->getText (1.0f, 32)
              << "  steps " << (steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::String ("continuous")
                                                                                              : juce::String (steps))
              << "  default " << param->getText (param->getDefaultValue(), 32)
              << "  value " << param->getCurrentValueAsText() << "\n";
        }

        if (controllerParameters > 0)
            s << "  and " << controllerParameters
              << " parameters \"MIDI CC channel|controller\" that receive MIDI controllers, pitch bend and channel "
                 "pressure (not automatable)\n";
    }

    return s;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* param : instance.getParameters())
    {
        if (param->getName (256) == name)
            return param;

        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            if (withId->getParameterID() == name)
                return param;
    }

    return nullptr;
}

namespace
{
// A change as a host's automation makes it: inside a gesture, with notification.
void setAsHost (juce::AudioProcessorParameter& param, float normalised)
{
    param.beginChangeGesture();
    param.setValueNotifyingHost (normalised);
    param.endChangeGesture();
}
} // namespace

bool setParameterByName (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& value,
                         juce::String& error)
{
    auto* param = findParameter (instance, name);

    if (param == nullptr)
    {
        error = "no parameter named \"" + name + "\"";
        return false;
    }

    const auto low = param->getText (0.0f, 64), high = param->getText (1.0f, 64);
    const auto rangeText = "\"" + param->getName (64) + "\" takes " + low + " .. " + high;
    const auto text = value.trim();

    // An on/off parameter takes its own words as well as numbers.
    if (param->getNumSteps() == 2 && (text.equalsIgnoreCase (low) || text.equalsIgnoreCase (high)))
    {
        setAsHost (*param, text.equalsIgnoreCase (high) ? 1.0f : 0.0f);
        return true;
    }

    // The whole text must be one finite number, within the range the plug-in shows.
    const auto* start = text.toRawUTF8();
    char* end = nullptr;
    const double number = std::strtod (start, &end);
    if (text.isEmpty() || end == start || *end != 0 || ! std::isfinite (number))
    {
        error = "\"" + value + "\" is not a number: " + rangeText;
        return false;
    }

    const double lowValue = low.getDoubleValue(), highValue = high.getDoubleValue();
    const bool numericRange = low.containsAnyOf ("0123456789") && high.containsAnyOf ("0123456789");
    const bool outsideNumbers = numericRange && (number < juce::jmin (lowValue, highValue)
                                                 || number > juce::jmax (lowValue, highValue));
    const bool notASwitchValue = ! numericRange && param->getNumSteps() == 2 && number != 0.0 && number != 1.0;
    if (outsideNumbers || notASwitchValue)
    {
        error = value + " is out of range: " + rangeText;
        return false;
    }

    setAsHost (*param, juce::jlimit (0.0f, 1.0f, param->getValueForText (text)));
    return true;
}

bool setParameterByName (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& value)
{
    juce::String error;
    return setParameterByName (instance, name, value, error);
}

bool setNormalisedParameter (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
{
    auto* param = findParameter (instance, name);

    if (param == nullptr)
        return false;

    setAsHost (*param, normalised);
    return true;
}

juce::MidiMessageSequence builtInPhrase()
{
    juce::MidiMessageSequence seq;
    struct Note { double start, length; int note, velocity; };
    const Note notes[] = { { 0.00, 0.45, 48, 100 }, { 0.50, 0.40, 55, 80 },  { 1.00, 0.30, 60, 120 },
                           { 1.25, 0.60, 63, 64 },  { 1.50, 0.90, 36, 110 } };

    for (const auto& n : notes)
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity), n.start);
        seq.addEvent (juce::MidiMessage::noteOff (1, n.note), n.start + n.length);
    }

    seq.updateMatchedPairs();
    return seq;
}

juce::MidiMessageSequence readMidiFile (const juce::File& file, juce::String& error)
{
    juce::MidiMessageSequence merged;
    juce::MemoryBlock bytes;
    juce::MidiFile midi;

    if (const auto read = untrusted::readFile (file, maxMidiFileBytes, bytes); read.failed())
    {
        error = "cannot read MIDI file " + read.getErrorMessage();
        return merged;
    }

    juce::MemoryInputStream in (bytes, false);
    if (! midi.readFrom (in))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return merged;
    }

    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        merged.addSequence (*midi.getTrack (t), 0.0);

    merged.updateMatchedPairs();
    return merged;
}

bool render (juce::AudioProcessor& instance, const juce::MidiMessageSequence& sequence, double sampleRate,
             int blockSize, double tailSeconds, const juce::File& wavFile, RenderResult& result, juce::String& error,
             juce::AudioBuffer<float>* into)
{
    if (sampleRate <= 0 || blockSize <= 0)
    {
        error = "sample rate and block size must be positive";
        return false;
    }

    const int numChannels = juce::jmax (instance.getTotalNumOutputChannels(), instance.getTotalNumInputChannels());
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (wavFile != juce::File())
    {
        wavFile.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (wavFile);

        if (! stream->openedOk())
        {
            error = "cannot write " + wavFile.getFullPathName();
            return false;
        }

        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (1, numChannels), 24, {}, 0));

        if (writer == nullptr)
        {
            error = "cannot create a WAV writer";
            return false;
        }

        stream.release();  // owned by the writer now
    }

    const double lastEvent = sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
    const auto totalFrames = (juce::int64) std::ceil ((lastEvent + juce::jmax (0.0, tailSeconds)) * sampleRate);

    juce::AudioBuffer<float> buffer (juce::jmax (1, numChannels), blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;
    result = {};
    if (into != nullptr)
        into->setSize (buffer.getNumChannels(), (int) totalFrames);

    for (juce::int64 start = 0; start < totalFrames; start += blockSize)
    {
        const int frames = (int) juce::jmin ((juce::int64) blockSize, totalFrames - start);
        buffer.setSize (buffer.getNumChannels(), frames, false, false, true);
        buffer.clear();
        midi.clear();

        const double blockEnd = (double) (start + frames) / sampleRate;
        while (nextEvent < sequence.getNumEvents())
        {
            const auto& m = sequence.getEventPointer (nextEvent)->message;
            if (m.getTimeStamp() >= blockEnd)
                break;

            const auto pos = (int) juce::jlimit ((juce::int64) 0, (juce::int64) frames - 1,
                                                 (juce::int64) std::floor (m.getTimeStamp() * sampleRate) - start);
            if (! m.isMetaEvent())
                midi.addEvent (m, pos);
            ++nextEvent;
        }

        instance.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* d = buffer.getWritePointer (ch);
            for (int i = 0; i < frames; ++i)
            {
                if (! std::isfinite (d[i]))
                {
                    ++result.nonFiniteSamples;
                    d[i] = 0.0f;
                }
                result.peak = juce::jmax (result.peak, std::abs (d[i]));
            }
        }

        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        if (into != nullptr)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                into->copyFrom (ch, (int) start, buffer, ch, 0, frames);

        result.frames += frames;
    }

    instance.releaseResources();
    return true;
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation (state.getData(), (int) state.getSize());
}

bool restoreStateChecked (juce::AudioPluginInstance& instance, const juce::MemoryBlock& outsideState,
                          juce::String& error)
{
    juce::MemoryBlock state;
    if (! checkedHostState (outsideState.getData(), outsideState.getSize(), state, error))
        return false;

    // Saving hands the plug-in the parameter changes the host still holds (a
    // "Random" press among them randomises): the first save settles the state.
    saveState (instance);
    const auto before = saveState (instance);
    restoreState (instance, state);
    const auto after = saveState (instance);

    // A chunk the plug-in took is its state now, unless it was the state it had already.
    if (after == before && state != before)
    {
        error = "the plug-in refused the state (its own is unchanged)";
        return false;
    }
    return true;
}

juce::MemoryBlock pluginChunk (const juce::MemoryBlock& hostState)
{
    auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock inner;
    if (component == nullptr || ! inner.fromBase64Encoding (component->getAllSubText()))
        return {};
    return inner;
}

juce::MemoryBlock withPluginChunk (const juce::MemoryBlock& hostState, const void* data, size_t size)
{
    auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};

    component->deleteAllTextElements();
    component->addTextElement (juce::MemoryBlock (data, size).toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*outer, result);
    return result;
}

std::unique_ptr<juce::XmlElement> pluginStateOf (const juce::MemoryBlock& hostState)
{
    const auto inner = pluginChunk (hostState);
    return inner.isEmpty() ? nullptr : juce::parseXML (inner.toString());
}

juce::MemoryBlock withPluginState (const juce::MemoryBlock& hostState, const juce::XmlElement& pluginState)
{
    const auto text = pluginState.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return withPluginChunk (hostState, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool selectModel (juce::AudioPluginInstance& instance, int model)
{
    const auto state = saveState (instance);
    auto tree = pluginStateOf (state);
    auto* modelIndex = tree != nullptr ? tree->getChildByName ("modelIndex") : nullptr;
    if (modelIndex == nullptr)
        return false;

    // Without a biases element the loaded state keeps the biases that selecting
    // the model cleared.
    if (auto* biases = tree->getChildByName ("RANDOM_BIASES"))
        tree->removeChildElement (biases, true);
    modelIndex->setAttribute ("value", model);

    restoreState (instance, withPluginState (state, *tree));
    return true;
}
} // namespace quavirhost
