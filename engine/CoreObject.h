#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/Engine.h"
#include "engine/ParameterInterface.h"
#include "engine/PatcherInterface.h"

namespace ORV {

// The audio processor's handle on the engine: owns the engine, one
// asynchronous multi-producer parameter interface attached to the processor's
// event handler, and the double-precision copies of the host's channels.
class CoreObject : public BaseInterface, public ProbingInterface
{
public:
    // Double-precision channels. Storage is reallocated only when a block
    // needs more channels or frames than it holds (reserved when preparing),
    // so blocks of varying length do not allocate on the audio thread. New
    // storage is zeroed.
    struct SampleBuffers
    {
        std::uint64_t channelCount = 0;
        std::uint64_t frameCount = 0;
        std::unique_ptr<std::unique_ptr<SampleValue[]>[]> channels;

        void resize (std::uint64_t numChannels, std::uint64_t numFrames);
        void reserve (std::uint64_t numChannels, std::uint64_t numFrames);
        void release() noexcept;
        void clear() noexcept; // zeroes every sample in use
        SampleValue* const* data() const noexcept;

    private:
        std::uint64_t channelCapacity = 0;
        std::uint64_t frameCapacity = 0;
        std::unique_ptr<SampleValue*[]> pointers;
    };

    explicit CoreObject (EventHandler* handler = nullptr);
    ~CoreObject() override;

    CoreObject (const CoreObject&) = delete;
    CoreObject& operator= (const CoreObject&) = delete;

    void setupEngine (EventHandler* handler);
    // Always consumes the patcher: installed, or destroyed when refused.
    bool installPatcher (PatcherPtr patcher);
    void prepareToProcess (double sampleRate, Index maxBlockSize);

    // Double-precision block. Never throws: a block that fails is silent.
    void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs, Index numOutputs,
                  Index frameCount, const MidiEventList* midiInput);
    // Single-precision block, the host's form. Inputs and outputs may be the
    // same channels. Never throws: a block that fails is silent; values that
    // are not finite reach the host as 0.
    void process (const float* const* inputs, Index numInputs, float* const* outputs, Index numOutputs,
                  Index frameCount, const MidiEventList* midiInput);

    // Before a block's MIDI is gathered: in the block that delivers the
    // start-up, what was queued before it goes ahead of the block's MIDI
    // (EngineCore::takeQueuedEventsAheadOfStartupMidi). room: the most MIDI
    // events the block will bring. True when the queue was taken.
    bool takeQueuedEventsAheadOfStartupMidi (std::size_t room);

    MillisecondTime getCurrentTime() const;
    ParameterIndex findParameterIndex (const char* id) const;
    // Posts a list message through the parameter interface (object id 0, no target).
    void postListMessage (MessageTag tag, std::unique_ptr<list> payload, MillisecondTime time);

    Engine* getEngine() const noexcept { return engine.get(); }
    ParameterEventInterface* getParameterInterface() const noexcept { return parameterInterface.get(); }

    // ParameterInterface
    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    double getParameterValue (ParameterIndex index) const override;
    void setParameterValue (ParameterIndex index, double value, MillisecondTime time) override;
    void setNormalizedParameterValue (ParameterIndex index, double normalizedValue, MillisecondTime time) override;
    double convertToNormalizedParameterValue (ParameterIndex index, double value) const override;
    double convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const override;
    double constrainParameterValue (ParameterIndex index, double value) const override;

    // BaseInterface
    void initialize() override {}
    Index getNumMidiInputPorts() const override;
    Index getNumMidiOutputPorts() const override;
    Index getNumInputChannels() const override;
    Index getNumOutputChannels() const override;

    void* queryProbe() override;

private:
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ParameterEventInterface> parameterInterface;
    SampleBuffers inputBuffers;
    SampleBuffers outputBuffers;
};

} // namespace ORV
