#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeEventHandler.h"
#include "RecordingPatcher.h"
#include "engine/CoreObject.h"

namespace ORV::fakes {

// A core object with a recording patcher installed, prepared at 1000 Hz so
// that one sample is exactly one millisecond and every time below is exact.
class CoreFixture : public ::testing::Test
{
protected:
    static constexpr double RATE = 1000.0;
    static constexpr Index BLOCK = 10;

    void SetUp() override { build ({ { "p0", 0.0, 0.0, 1.0 }, { "p1", 0.5, 0.0, 1.0 } }); }

    void build (std::vector<RecordingPatcher::Parameter> parameters, Index outputs = 2)
    {
        core = std::make_unique<CoreObject> (&handler);
        auto made = makeRecordingPatcher (std::move (parameters), outputs);
        patcher = made.patcher;
        ASSERT_TRUE (core->installPatcher (std::move (made.owned)));
        core->prepareToProcess (RATE, BLOCK);
    }

    Engine& engine() { return *core->getEngine(); }

    // One block of `frames` frames into `channels` output channels.
    std::vector<std::vector<float>> runBlock (const MidiEventList* midi = nullptr, Index frames = BLOCK,
                                              Index channels = 2, float fill = 0.0f)
    {
        std::vector<std::vector<float>> out (static_cast<std::size_t> (channels),
                                             std::vector<float> (static_cast<std::size_t> (frames), fill));
        std::vector<float*> pointers;
        for (auto& channel : out)
            pointers.push_back (channel.data());
        core->process (pointers.data(), channels, pointers.data(), channels, frames, midi);
        return out;
    }

    static MidiEvent midi (MillisecondTime time, std::uint8_t status, std::uint8_t a, std::uint8_t b)
    {
        MidiEvent event;
        event.time = time;
        event.length = 3;
        event.data[0] = status;
        event.data[1] = a;
        event.data[2] = b;
        return event;
    }

    static EventVariant numberMessage (MessageTag tag, MillisecondTime time, double number = 0.0)
    {
        MessageEvent message;
        message.tag = tag;
        message.time = time;
        message.number = number;
        return EventVariant (message);
    }

    // Delivered calls other than process, prepare and presets.
    std::vector<PatcherCall> delivered() const { return patcher->events(); }

    FakeEventHandler handler;
    std::unique_ptr<CoreObject> core;
    RecordingPatcher* patcher = nullptr;
};

} // namespace ORV::fakes
