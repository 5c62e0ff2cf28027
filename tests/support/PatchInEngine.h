#pragma once
// The sound patch installed in the engine's core object, as the processor holds
// it, with an event handler of the test's choosing recording what leaves the
// engine. Header only: the programs that use it link the patch themselves.
#include "engine/CoreObject.h"
#include "engine/Events.h"
#include "engine/ParameterInterface.h"
#include "patch/shell/orvpatch.h"

#include <cstdint>
#include <vector>

namespace ORV::fakes {

template <typename Handler>
struct PatchInEngineBase
{
    static constexpr Index blockSize = 64;

    explicit PatchInEngineBase (double sampleRate)
    {
        auto* created = new orvpatch();
        patch = created;
        core.installPatcher (PatcherPtr (created));
        core.prepareToProcess (sampleRate, blockSize);
        left.assign (blockSize, 0.0);
        right.assign (blockSize, 0.0);
    }

    // One block with the given MIDI events, then the outgoing events delivered to the handler.
    void block (const MidiEventList& midi = {})
    {
        double* outputs[2] = { left.data(), right.data() };
        core.process (nullptr, 0, outputs, 2, blockSize, &midi);
        drain();
    }

    void drain()
    {
        if (handler.attachedInterface != nullptr)
            handler.attachedInterface->deliverPendingEvents();
    }

    static MidiEvent midiEvent (double time, std::uint8_t a, std::uint8_t b, std::uint8_t c)
    {
        MidiEvent e;
        e.time = time;
        e.length = 3;
        e.data[0] = a;
        e.data[1] = b;
        e.data[2] = c;
        return e;
    }

    Handler handler;
    CoreObject core { &handler };
    orvpatch* patch = nullptr;
    std::vector<double> left, right;
};

} // namespace ORV::fakes
