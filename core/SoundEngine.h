#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ORV { struct MessageEvent; }

// One MIDI message on its way to the engine: every event of a block carries the
// engine time of the block's start.
struct EngineMidiEvent
{
    double time = 0.0;
    int port = 0;
    int length = 0;
    std::uint8_t data[3] {};
};

// What the processor needs of the sound engine. The real one wraps the engine
// runtime with the sound patch installed (createSoundEngine); tests may pass a
// recording stand-in. Every operation is safe from the thread named beside it.
class SoundEngine
{
public:
    // Callbacks from the engine: eventsPending from the audio thread after a
    // block, messageReceived on the thread that calls deliverPendingEvents.
    struct Handler
    {
        virtual ~Handler() = default;
        virtual void eventsPending() = 0;
        virtual void messageReceived (const ORV::MessageEvent&) = 0;
    };

    virtual ~SoundEngine() = default;

    // Message thread, before processing.
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;

    // Audio thread. Channels are both input and output; numFrames never exceeds
    // the prepared maximum.
    virtual double getCurrentTime() const = 0;
    virtual void process (float* const* channels, int numChannels, int numFrames,
                          const std::vector<EngineMidiEvent>& midi) = 0;

    // Any thread. An unknown id gives -1, which reads as 0 and ignores writes.
    virtual std::int64_t findParameterIndex (const juce::String& id) const = 0;
    virtual double getParameterValue (std::int64_t index) const = 0;
    virtual void setParameterValue (std::int64_t index, double value) = 0;

    // Any thread, the audio thread included: posts a list message to the inport
    // with this tag, delivered at the start of the next block. Allocates nothing
    // while the lists reserved when preparing last.
    virtual void postList (std::uint32_t tag, const float* values, int numValues) = 0;

    // Message thread: drains the engine's outgoing events into the handler.
    virtual void deliverPendingEvents() = 0;
};

// The engine runtime with the sound patch installed.
std::unique_ptr<SoundEngine> createSoundEngine (SoundEngine::Handler& handler);
