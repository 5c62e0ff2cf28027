#pragma once
// Two ways to drive the sound patch in a test: a recording stand-in for the
// engine (the patch's calls are logged in order and nothing is delivered back),
// and the real engine's core object with a recording event handler.
#include "engine/CoreObject.h"
#include "engine/EngineInterface.h"
#include "engine/Events.h"
#include "engine/ParameterInterface.h"
#include "engine/Platform.h"
#include "engine/Tag.h"
#include "patch/mapping/ORVSubpatcher_09.h"
#include "patch/shell/Subpatchers.h"
#include "patch/shell/orvpatch.h"
#include "tests/support/PatchInEngine.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace shelltest
{

using ORV::MessageTag;
using ORV::TAG;

// One call of the patch into its engine.
struct Call
{
    enum Kind
    {
        number,
        listMessage,
        bang,
        clock,
        parameterChange,
        notify,
        presetModified,
        dataRefUpdated
    };

    explicit Call (Kind k) : kind (k) {}

    Kind kind;
    MessageTag tag = 0;
    MessageTag objectId = 0;
    double value = 0.0;
    double time = 0.0;
    std::vector<double> items;
    ORV::ClockId clockId = 0;
    bool flag = false; // hasValue for clocks, ignoreValue for notifications
    ORV::Index index = 0;
};

class RecordingEngine : public ORV::EngineInterface
{
public:
    void scheduleClockEvent (ORV::EventTarget*, ORV::ClockId id, ORV::MillisecondTime time) override
    {
        Call c { Call::clock };
        c.clockId = id;
        c.time = time;
        calls.push_back (c);
    }
    void scheduleClockEventWithValue (ORV::EventTarget*, ORV::ClockId id, ORV::MillisecondTime time,
                                      double value) override
    {
        Call c { Call::clock };
        c.clockId = id;
        c.time = time;
        c.value = value;
        c.flag = true;
        calls.push_back (c);
    }
    void flushClockEvents (ORV::EventTarget*, ORV::ClockId, bool) override {}
    void flushClockEventsWithValue (ORV::EventTarget*, ORV::ClockId, double, bool) override {}
    void sendMidiEvent (std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void sendMidiEventList (std::int32_t, const ORV::list&) override {}
    void scheduleTargetValueEvent (ORV::TargetValueOwner*, std::uint64_t, double, std::int32_t) override {}
    void sendDataRefUpdated (ORV::Index index) override
    {
        Call c { Call::dataRefUpdated };
        c.index = index;
        calls.push_back (c);
    }
    void sendTempoEvent (double) override {}
    void sendTransportEvent (std::int32_t) override {}
    void sendBeatTimeEvent (double) override {}
    void sendTimeSignatureEvent (std::int32_t, std::int32_t) override {}
    void sendNumberMessage (MessageTag tag, MessageTag objectId, double number, ORV::MillisecondTime time) override
    {
        Call c { Call::number };
        c.tag = tag;
        c.objectId = objectId;
        c.value = number;
        c.time = time;
        calls.push_back (c);
    }
    void sendListMessage (MessageTag tag, MessageTag objectId, const ORV::list& payload,
                          ORV::MillisecondTime time) override
    {
        Call c { Call::listMessage };
        c.tag = tag;
        c.objectId = objectId;
        c.items.assign (payload.begin(), payload.end());
        c.time = time;
        calls.push_back (c);
    }
    void sendBangMessage (MessageTag tag, MessageTag objectId, ORV::MillisecondTime time) override
    {
        Call c { Call::bang };
        c.tag = tag;
        c.objectId = objectId;
        c.time = time;
        calls.push_back (c);
    }
    void notifyParameterValueChanged (ORV::ParameterIndex index, double value, bool ignoreValue) override
    {
        Call c { Call::notify };
        c.index = index;
        c.value = value;
        c.flag = ignoreValue;
        calls.push_back (c);
    }
    void scheduleParameterChange (ORV::ParameterIndex index, double value, ORV::MillisecondTime offset) override
    {
        Call c { Call::parameterChange };
        c.index = index;
        c.value = value;
        c.time = offset;
        calls.push_back (c);
    }
    void retargetEvents (ORV::EventTarget*, ORV::EventTarget*) override {}
    void rescheduleEventsForTarget (ORV::EventTarget*) override {}
    ORV::MillisecondTime getCurrentTime() const override { return now; }
    void reportPresetModified() override { calls.push_back (Call { Call::presetModified }); }

    std::vector<Call> ofKind (Call::Kind kind) const
    {
        std::vector<Call> result;
        for (const auto& c : calls)
            if (c.kind == kind)
                result.push_back (c);
        return result;
    }

    // Number messages with the given tag (object id 0 for outports).
    std::vector<double> numbers (const char* tag) const
    {
        std::vector<double> result;
        for (const auto& c : calls)
            if (c.kind == Call::number && c.tag == TAG (tag))
                result.push_back (c.value);
        return result;
    }

    std::vector<MessageTag> bangs() const
    {
        std::vector<MessageTag> result;
        for (const auto& c : calls)
            if (c.kind == Call::bang)
                result.push_back (c.objectId);
        return result;
    }

    std::vector<Call> calls;
    double now = 0.0;
};

// A patch installed in a recording engine, initialised and prepared.
struct PatchOnRecordingEngine
{
    explicit PatchOnRecordingEngine (double sampleRate = 44100.0, ORV::Index blockSize = 64)
    {
        patch->setEngineAndParent (&engine, nullptr);
        patch->initialize();
        patch->prepareToProcess (sampleRate, blockSize, false);
        // Every block starts at the engine's time with the prepared size.
        patch->blockSize = blockSize;
        engine.calls.clear();
    }

    // Delivers a MIDI event of up to three bytes at the engine's time.
    void midi (std::initializer_list<std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> data (bytes);
        patch->processMidiEvent (engine.now, 0, data.data(), static_cast<ORV::Index> (data.size()));
    }

    // Delivers bytes one event per three, the way a stream arrives.
    void midiStream (std::initializer_list<std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> data (bytes);
        for (std::size_t i = 0; i < data.size(); i += 3)
        {
            const std::size_t n = data.size() - i < 3 ? data.size() - i : 3;
            patch->processMidiEvent (engine.now, 0, data.data() + i, static_cast<ORV::Index> (n));
        }
    }

    RecordingEngine engine;
    std::unique_ptr<ORV::orvpatch> patch = std::make_unique<ORV::orvpatch>();
};

// What the engine hands out: every outgoing event, in order.
class RecordingHandler : public ORV::EventHandler
{
public:
    void notifyEventsPending() override {}
    void onParameterEvent (const ORV::ParameterEvent& e) override { events.emplace_back (e); }
    void onMessageEvent (const ORV::MessageEvent& e) override { events.emplace_back (e); }
    void onPresetEvent (const ORV::PresetEvent& e) override { events.emplace_back (e); }
    void onStartupEvent (const ORV::StartupEvent& e) override { events.emplace_back (e); }

    std::vector<ORV::MessageEvent> messages() const
    {
        std::vector<ORV::MessageEvent> result;
        for (const auto& e : events)
            if (const auto* m = std::get_if<ORV::MessageEvent> (&e))
                result.push_back (*m);
        return result;
    }

    std::vector<ORV::ParameterEvent> parameters() const
    {
        std::vector<ORV::ParameterEvent> result;
        for (const auto& e : events)
            if (const auto* p = std::get_if<ORV::ParameterEvent> (&e))
                result.push_back (*p);
        return result;
    }

    std::vector<ORV::EventVariant> events;
};

// The patch installed in the engine's core object, as the processor holds it.
struct PatchInEngine : ORV::fakes::PatchInEngineBase<RecordingHandler>
{
    explicit PatchInEngine (double sampleRate = 44100.0) : PatchInEngineBase (sampleRate) {}

    void postToPatch (ORV::MessageEvent message) { core.getParameterInterface()->scheduleEvent (std::move (message)); }
};

// Outgoing number messages with the given tag, object id 0.
inline std::vector<double> outport (const std::vector<ORV::MessageEvent>& messages, const char* tag)
{
    std::vector<double> result;
    for (const auto& m : messages)
        if (m.tag == TAG (tag) && m.payloadType == ORV::MessageEvent::NUMBER && m.objectId == 0)
            result.push_back (m.number);
    return result;
}

inline ORV::list makeList (std::initializer_list<double> values) { return ORV::list (values); }

// Relative comparison for results of exp, cos, pow.
inline bool nearlyEqual (double a, double b, double relative = 1e-12)
{
    return std::fabs (a - b) <= relative * std::fmax (std::fabs (a), std::fabs (b));
}

} // namespace shelltest
