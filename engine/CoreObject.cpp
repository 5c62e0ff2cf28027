#include "engine/CoreObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ORV {

// --- sample buffers ----------------------------------------------------------------------

void CoreObject::SampleBuffers::reserve (std::uint64_t numChannels, std::uint64_t numFrames)
{
    if (numChannels <= channelCapacity && numFrames <= frameCapacity && channels != nullptr)
        return;
    const std::uint64_t inUseChannels = channelCount, inUseFrames = frameCount;
    release();
    channelCapacity = numChannels;
    frameCapacity = numFrames;
    channels = std::make_unique<std::unique_ptr<SampleValue[]>[]> (numChannels > 0 ? numChannels : 1);
    pointers = std::make_unique<SampleValue*[]> (numChannels > 0 ? numChannels : 1);
    for (std::uint64_t c = 0; c < numChannels; ++c)
    {
        channels[c] = std::make_unique<SampleValue[]> (numFrames > 0 ? numFrames : 1); // value-initialised: zeros
        pointers[c] = channels[c].get();
    }
    channelCount = inUseChannels <= numChannels ? inUseChannels : numChannels;
    frameCount = inUseFrames <= numFrames ? inUseFrames : numFrames;
}

void CoreObject::SampleBuffers::resize (std::uint64_t numChannels, std::uint64_t numFrames)
{
    reserve (numChannels > channelCapacity ? numChannels : channelCapacity,
             numFrames > frameCapacity ? numFrames : frameCapacity);
    channelCount = numChannels;
    frameCount = numFrames;
}

void CoreObject::SampleBuffers::release() noexcept
{
    if (channels != nullptr)
        for (std::uint64_t c = 0; c < channelCapacity; ++c)
            channels[c].reset();
    channels.reset();
    pointers.reset();
    channelCount = 0;
    frameCount = 0;
    channelCapacity = 0;
    frameCapacity = 0;
}

void CoreObject::SampleBuffers::clear() noexcept
{
    for (std::uint64_t c = 0; c < channelCount && channels != nullptr; ++c)
        std::fill (channels[c].get(), channels[c].get() + frameCount, 0.0);
}

SampleValue* const* CoreObject::SampleBuffers::data() const noexcept { return pointers.get(); }

// --- core object -----------------------------------------------------------------------------

CoreObject::CoreObject (EventHandler* handler)
{
    setupEngine (handler);
    installPatcher (PatcherPtr());
}

CoreObject::~CoreObject()
{
    outputBuffers.release();
    inputBuffers.release();
    parameterInterface.reset();
    engine.reset();
}

void CoreObject::setupEngine (EventHandler* handler)
{
    // The interface belongs to the engine it was made by, so it goes first.
    parameterInterface.reset();
    engine = std::make_unique<Engine>();
    parameterInterface = engine->makeParameterInterface (ParameterInterfaceType::AsyncMultiProducer, handler);
}

bool CoreObject::installPatcher (PatcherPtr patcher) { return engine->installPatcher (std::move (patcher)); }

void CoreObject::prepareToProcess (double sampleRate, Index maxBlockSize)
{
    // Room for a stereo block of the prepared size, so that processing need not allocate.
    if (maxBlockSize > 0)
    {
        const auto frames = static_cast<std::uint64_t> (maxBlockSize);
        inputBuffers.reserve (2, frames);
        outputBuffers.reserve (2, frames);
    }
    engine->prepareToProcess (sampleRate, maxBlockSize, false);
}

void CoreObject::process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs,
                          Index numOutputs, Index frameCount, const MidiEventList* midiInput)
{
    try
    {
        engine->process (inputs, numInputs, outputs, numOutputs, frameCount, midiInput, nullptr);
    }
    catch (...)
    {
        if (outputs != nullptr && frameCount > 0)
            for (Index c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr)
                    std::fill (outputs[c], outputs[c] + frameCount, 0.0);
    }
}

void CoreObject::process (const float* const* inputs, Index numInputs, float* const* outputs, Index numOutputs,
                          Index frameCount, const MidiEventList* midiInput)
{
    if (frameCount < 0)
        return;
    const auto frames = static_cast<std::uint64_t> (frameCount);
    const Index channelCount = std::max<Index> (0, std::max (numInputs, numOutputs));

    try
    {
        inputBuffers.resize (static_cast<std::uint64_t> (channelCount), frames);
        for (Index c = 0; c < channelCount; ++c)
        {
            SampleValue* destination = inputBuffers.channels[static_cast<std::size_t> (c)].get();
            const float* source = (inputs != nullptr && c < numInputs) ? inputs[c] : nullptr;
            for (std::uint64_t i = 0; i < frames; ++i)
                destination[i] = source != nullptr ? static_cast<double> (source[i]) : 0.0;
        }
        outputBuffers.resize (static_cast<std::uint64_t> (channelCount), frames);

        engine->process (inputBuffers.data(), numInputs, outputBuffers.data(), numOutputs, frameCount, midiInput,
                         nullptr);
    }
    catch (...)
    {
        // The block is lost, never the host: it is output as silence.
        outputBuffers.clear();
    }

    if (outputs == nullptr)
        return;
    for (Index c = 0; c < numOutputs; ++c)
    {
        float* destination = outputs[c];
        if (destination == nullptr)
            continue;
        const bool haveChannel = static_cast<std::uint64_t> (c) < outputBuffers.channelCount
                                 && outputBuffers.frameCount == frames && outputBuffers.channels != nullptr;
        const SampleValue* source = haveChannel ? outputBuffers.channels[static_cast<std::size_t> (c)].get() : nullptr;
        for (std::uint64_t i = 0; i < frames; ++i)
        {
            const double value = source != nullptr ? source[i] : 0.0;
            // Nothing that is not a finite number reaches the host (and a double
            // beyond the float range is not converted at all).
            destination[i] = std::fabs (value) <= static_cast<double> (std::numeric_limits<float>::max())
                                 ? static_cast<float> (value)
                                 : 0.0f;
        }
    }
}

bool CoreObject::takeQueuedEventsAheadOfStartupMidi (std::size_t room)
{
    return engine->takeQueuedEventsAheadOfStartupMidi (room);
}

MillisecondTime CoreObject::getCurrentTime() const { return engine->getCurrentTime(); }

ParameterIndex CoreObject::findParameterIndex (const char* id) const { return engine->findParameterIndex (id); }

void CoreObject::postListMessage (MessageTag tag, std::unique_ptr<list> payload, MillisecondTime time)
{
    parameterInterface->scheduleEvent (EventVariant (MessageEvent (tag, time, std::move (payload), 0, nullptr)));
}

ParameterIndex CoreObject::getNumParameters() const { return engine->getNumParameters(); }
const char* CoreObject::getParameterName (ParameterIndex index) const { return engine->getParameterName (index); }
const char* CoreObject::getParameterId (ParameterIndex index) const { return engine->getParameterId (index); }
void CoreObject::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    engine->getParameterInfo (index, info);
}
double CoreObject::getParameterValue (ParameterIndex index) const
{
    return parameterInterface->getParameterValue (index);
}
void CoreObject::setParameterValue (ParameterIndex index, double value, MillisecondTime time)
{
    parameterInterface->setParameterValue (index, value, time);
}
void CoreObject::setNormalizedParameterValue (ParameterIndex index, double normalizedValue, MillisecondTime time)
{
    parameterInterface->setNormalizedParameterValue (index, normalizedValue, time);
}
double CoreObject::convertToNormalizedParameterValue (ParameterIndex index, double value) const
{
    return parameterInterface->convertToNormalizedParameterValue (index, value);
}
double CoreObject::convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const
{
    return parameterInterface->convertFromNormalizedParameterValue (index, normalizedValue);
}
double CoreObject::constrainParameterValue (ParameterIndex index, double value) const
{
    return parameterInterface->constrainParameterValue (index, value);
}

Index CoreObject::getNumMidiInputPorts() const { return engine->getInstalledPatcher()->getNumMidiInputPorts(); }
Index CoreObject::getNumMidiOutputPorts() const { return engine->getInstalledPatcher()->getNumMidiOutputPorts(); }
Index CoreObject::getNumInputChannels() const { return engine->getInstalledPatcher()->getNumInputChannels(); }
Index CoreObject::getNumOutputChannels() const { return engine->getInstalledPatcher()->getNumOutputChannels(); }

void* CoreObject::queryProbe() { return engine->queryProbe(); }

} // namespace ORV
