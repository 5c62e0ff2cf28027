#pragma once
// A small stand-in for the engine around one sound patch: it records what the
// patch sends out, keeps the events the patch schedules on itself and delivers
// them, in time order, before each block, the way the engine does. Time
// advances by the block length after every block.
#include "engine/EngineInterface.h"
#include "engine/PatcherInterface.h"
#include "engine/Tag.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace quavir_test
{

class MiniEngine : public ORV::EngineInterface
{
public:
    struct NumberMessage { ORV::MessageTag tag; ORV::MessageTag objectId; double value; double time; };
    struct ListMessage { ORV::MessageTag tag; ORV::MessageTag objectId; std::vector<double> items; double time; };

    explicit MiniEngine (ORV::PatcherInterfaceImpl& patcherToDrive) : patcher (patcherToDrive)
    {
        pending.reserve (4096);
        due.reserve (4096);
        numbers.reserve (4096);
        lists.reserve (1024);
        dataRefUpdates.reserve (64);
        patcher.setEngineAndParent (this, nullptr);
    }

    // --- the engine's operations that the patch uses ---------------------------------------
    void scheduleClockEvent (ORV::EventTarget* target, ORV::ClockId id, ORV::MillisecondTime time) override
    {
        insert ({ Event::clock, target, id, time, false, 0.0, 0 });
    }
    void scheduleClockEventWithValue (ORV::EventTarget* target, ORV::ClockId id, ORV::MillisecondTime time,
                                      double value) override
    {
        insert ({ Event::clock, target, id, time, true, value, 0 });
    }
    void flushClockEvents (ORV::EventTarget*, ORV::ClockId, bool) override {}
    void flushClockEventsWithValue (ORV::EventTarget*, ORV::ClockId, double, bool) override {}
    void sendMidiEvent (std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void sendMidiEventList (std::int32_t, const ORV::list&) override {}
    void scheduleTargetValueEvent (ORV::TargetValueOwner*, std::uint64_t, double, std::int32_t) override {}
    void sendDataRefUpdated (ORV::Index index) override
    {
        dataRefUpdates.push_back (index);
        insert ({ Event::dataRef, nullptr, 0, now, false, 0.0, index });
    }
    void sendTempoEvent (double) override {}
    void sendTransportEvent (std::int32_t) override {}
    void sendBeatTimeEvent (double) override {}
    void sendTimeSignatureEvent (std::int32_t, std::int32_t) override {}
    void sendNumberMessage (ORV::MessageTag tag, ORV::MessageTag objectId, double number,
                            ORV::MillisecondTime time) override
    {
        if (numbers.size() < numbers.capacity())
            numbers.push_back ({ tag, objectId, number, time });
    }
    void sendListMessage (ORV::MessageTag tag, ORV::MessageTag objectId, const ORV::list& payload,
                          ORV::MillisecondTime time) override
    {
        if (! recordLists)
            return;
        ListMessage m { tag, objectId, {}, time };
        for (std::size_t i = 0; i < payload.length; ++i)
            m.items.push_back (payload.items[i]);
        lists.push_back (std::move (m));
    }
    void sendBangMessage (ORV::MessageTag, ORV::MessageTag, ORV::MillisecondTime) override {}
    void notifyParameterValueChanged (ORV::ParameterIndex, double, bool) override {}
    void scheduleParameterChange (ORV::ParameterIndex index, double value, ORV::MillisecondTime offset) override
    {
        insert ({ Event::parameter, nullptr, 0, now + offset, true, value, index });
    }
    void retargetEvents (ORV::EventTarget*, ORV::EventTarget*) override {}
    void rescheduleEventsForTarget (ORV::EventTarget*) override {}
    ORV::MillisecondTime getCurrentTime() const override { return now; }
    void reportPresetModified() override {}

    // --- driving --------------------------------------------------------------------------------
    void prepare (double rate, ORV::Index maxBlock, bool force = false)
    {
        sampleRate = rate;
        patcher.prepareToProcess (rate, maxBlock, force);
    }

    // A three-byte MIDI message delivered at `offsetMs` after the next block's start.
    void midi (std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double offsetMs = 0.0)
    {
        Event e { Event::midi, nullptr, 0, now + offsetMs, false, 0.0, 0 };
        e.bytes[0] = status;
        e.bytes[1] = data1;
        e.bytes[2] = data2;
        insert (e);
    }

    // A list message to the patch (object id 0), delivered with the next block,
    // as the processor posts "allParams".
    // The list is built here, so that delivering it allocates nothing.
    void listMessage (const char* tagName, const std::vector<double>& values, double offsetMs = 0.0)
    {
        Event e { Event::list, nullptr, 0, now + offsetMs, false, 0.0, 0 };
        e.tag = ORV::TAG (tagName);
        e.index = static_cast<ORV::Index> (postedLists.size());
        postedLists.emplace_back();
        for (double v : values)
            postedLists.back().append (v);
        insert (e);
    }

    // Delivers the events due in the block, runs the patch over it and
    // advances the time. outputs may hold null pointers.
    void block (double* out1, double* out2, std::int64_t n, int numOutputs = 2)
    {
        const double end = now + 1000.0 / sampleRate * static_cast<double> (n);
        while (! pending.empty() && pending.front().time < end)
        {
            due.clear();
            // Events scheduled while delivering join the queue in time order.
            std::size_t count = 0;
            while (count < pending.size() && pending[count].time < end)
                ++count;
            due.assign (pending.begin(), pending.begin() + static_cast<std::ptrdiff_t> (count));
            pending.erase (pending.begin(), pending.begin() + static_cast<std::ptrdiff_t> (count));
            for (const Event& e : due)
                deliver (e);
        }
        double* outputs[2] = { out1, out2 };
        patcher.process (nullptr, 0, outputs, numOutputs, n);
        now = end;
    }

    std::vector<double> numbersFor (const char* tagName) const
    {
        std::vector<double> values;
        for (const auto& m : numbers)
            if (m.tag == ORV::TAG (tagName))
                values.push_back (m.value);
        return values;
    }

    ORV::PatcherInterfaceImpl& patcher;
    double now = 0.0;
    double sampleRate = 44100.0;
    bool recordLists = true;
    std::vector<NumberMessage> numbers;
    std::vector<ListMessage> lists;
    std::vector<ORV::Index> dataRefUpdates;

private:
    struct Event
    {
        enum Kind { clock, parameter, dataRef, midi, list } kind;
        ORV::EventTarget* target;
        ORV::ClockId id;
        double time;
        bool hasValue;
        double value;
        ORV::Index index;
        std::uint8_t bytes[3] {};
        ORV::MessageTag tag = 0;
    };

    void insert (const Event& e)
    {
        auto at = std::upper_bound (pending.begin(), pending.end(), e.time,
                                    [] (double t, const Event& other) { return t < other.time; });
        pending.insert (at, e);
    }

    void deliver (const Event& e)
    {
        switch (e.kind)
        {
            case Event::clock:
                e.target->processClockEvent (e.time, e.id, e.hasValue, e.value);
                break;
            case Event::parameter:
                patcher.processParameterEvent (e.index, e.value, e.time);
                break;
            case Event::dataRef:
                patcher.processDataViewUpdate (e.index, e.time);
                break;
            case Event::midi:
                patcher.processMidiEvent (e.time, 0, e.bytes, 3);
                break;
            case Event::list:
                patcher.processListMessage (e.tag, 0, e.time, postedLists[static_cast<std::size_t> (e.index)]);
                break;
        }
    }

    std::vector<Event> pending;
    std::vector<Event> due;
    std::deque<ORV::list> postedLists;
};

} // namespace quavir_test
