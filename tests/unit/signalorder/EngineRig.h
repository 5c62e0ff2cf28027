#pragma once
// The sound patch installed in the real engine, driven the way the audio
// processor drives it: MIDI for the block stamped with the engine's time, the
// "allParams" list posted with every note-on, one engine call per block, and
// the outgoing events drained afterwards as the message thread would.
#include "engine/CoreObject.h"
#include "engine/Tag.h"
#include "patch/shell/orvpatch.h"

#include <memory>
#include <vector>

namespace quavir_test
{

struct DrainingHandler : ORV::EventHandler
{
    void notifyEventsPending() override { ++notifications; }
    void onMessageEvent (const ORV::MessageEvent&) override { ++messages; }
    long notifications = 0;
    long messages = 0;
};

class EngineRig
{
public:
    EngineRig (double rate, int blockSize) : core (&handler), sampleRate (rate), n (blockSize)
    {
        core.installPatcher (ORV::PatcherPtr (new ORV::orvpatch()));
        core.prepareToProcess (rate, blockSize);
        left.assign (static_cast<std::size_t> (blockSize), 0.0);
        right.assign (static_cast<std::size_t> (blockSize), 0.0);
        outputs[0] = left.data();
        outputs[1] = right.data();
        midi.reserve (16);
        postAllParams();
    }

    // The processor posts a list while it is constructed and with every note-on.
    std::unique_ptr<ORV::list> makeAllParams() const
    {
        auto values = std::make_unique<ORV::list>();
        for (int i = 0; i < 186; ++i)
            values->append (0.25 + 0.5 * static_cast<double> ((i * 37) % 100) / 100.0);
        return values;
    }

    void postAllParams (std::unique_ptr<ORV::list> values = nullptr)
    {
        core.postListMessage (ORV::TAG ("allParams"), values ? std::move (values) : makeAllParams(), core.getCurrentTime());
    }

    // Queues a three-byte MIDI message for the next block.
    void midiMessage (int status, int data1, int data2)
    {
        ORV::MidiEvent e;
        e.time = core.getCurrentTime();
        e.length = 3;
        e.data[0] = static_cast<std::uint8_t> (status);
        e.data[1] = static_cast<std::uint8_t> (data1);
        e.data[2] = static_cast<std::uint8_t> (data2);
        midi.push_back (e);
    }

    void noteOn (int note, int velocity) { midiMessage (0x90, note, velocity); }

    void process()
    {
        core.process (nullptr, 0, outputs, 2, n, &midi);
        midi.clear();
    }

    void drain()
    {
        if (handler.attachedInterface != nullptr)
            handler.attachedInterface->deliverPendingEvents();
    }

    DrainingHandler handler;
    ORV::CoreObject core;
    double sampleRate;
    int n;
    std::vector<double> left, right;
    double* outputs[2] {};
    ORV::MidiEventList midi;
};

} // namespace quavir_test
