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

    // The most MIDI events one call of process takes: the processor's block list
    // and the engine's own lists have this much room, made before any block.
    static constexpr int maxMidiEventsPerBlock = 2048;

    // What the real-time paths refused or folded together since the engine was
    // made: analysis for a host that floods or a message thread that stalls.
    struct RealtimeCounters
    {
        std::uint64_t droppedIncoming = 0, droppedOutgoing = 0;     // events lost
        std::uint64_t coalescedIncoming = 0, coalescedOutgoing = 0; // kept as their newest value
        std::uint64_t coalescedLists = 0;                           // note-on lists folded into a later one
        std::uint64_t droppedLists = 0;                             // note-on lists with no room at all
    };

    virtual ~SoundEngine() = default;

    // Message thread, before processing.
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;

    // Audio thread. Channels are both input and output; numFrames never exceeds
    // the prepared maximum.
    virtual double getCurrentTime() const = 0;
    // At the start of every block, before its MIDI is gathered and its note-on
    // lists are posted: the first block after the engine starts up hands
    // everything posted before it (the initial list, a restored state) to the
    // patch ahead of the block's MIDI, so that a note in that block meets the
    // instrument fully set up. Later blocks are not changed.
    virtual void beginBlock() {}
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

    // Any thread: as postList, but only while a list made beforehand is free;
    // false, and nothing posted, when every one is still queued.
    virtual bool tryPostList (std::uint32_t tag, const float* values, int numValues)
    {
        postList (tag, values, numValues);
        return true;
    }

    // Audio thread, inside a block before process: as postList, for the lists a
    // block's note-ons post. All of them are due at the block's start, after the
    // block's MIDI, so each one replaces the one before it: the patch receives
    // the newest, and room for them never runs out however many notes a block holds.
    virtual void postListFromAudioThread (std::uint32_t tag, const float* values, int numValues)
    {
        postList (tag, values, numValues);
    }

    // Any thread.
    virtual RealtimeCounters getRealtimeCounters() const { return {}; }

    // Message thread: drains the engine's outgoing events into the handler.
    virtual void deliverPendingEvents() = 0;
};

// The engine runtime with the sound patch installed.
std::unique_ptr<SoundEngine> createSoundEngine (SoundEngine::Handler& handler);
