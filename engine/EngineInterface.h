#pragma once

#include <cstdint>

#include "engine/List.h"
#include "engine/Types.h"

namespace ORV {

class EventTarget;
class TargetValueOwner;

// What a patcher may ask of the engine it is installed in (through its engine
// link). Every operation runs on the thread that currently owns the engine.
class EngineInterface
{
public:
    virtual ~EngineInterface() = default;

    // Queues a tick of the clock for the target at the given engine time.
    virtual void scheduleClockEvent (EventTarget* target, ClockId clockIndex, MillisecondTime time) = 0;
    virtual void scheduleClockEventWithValue (EventTarget* target, ClockId clockIndex, MillisecondTime time,
                                              double value) = 0;
    // Removes the target's pending ticks of that clock (after the event being
    // delivered), delivering them at once when execute is true.
    virtual void flushClockEvents (EventTarget* target, ClockId clockIndex, bool execute) = 0;
    virtual void flushClockEventsWithValue (EventTarget* target, ClockId clockIndex, double value, bool execute) = 0;
    virtual void sendMidiEvent (std::int32_t port, std::int32_t status, std::int32_t data1, std::int32_t data2) = 0;
    virtual void sendMidiEventList (std::int32_t port, const list& data) = 0;
    virtual void scheduleTargetValueEvent (TargetValueOwner* object, std::uint64_t index, double value,
                                           std::int32_t sampleOffset) = 0;
    virtual void sendDataRefUpdated (Index dataRefIndex) = 0;
    virtual void sendTempoEvent (double tempo) = 0;
    virtual void sendTransportEvent (std::int32_t state) = 0;
    virtual void sendBeatTimeEvent (double beatTime) = 0;
    virtual void sendTimeSignatureEvent (std::int32_t numerator, std::int32_t denominator) = 0;
    // Outgoing messages for the owner's message listeners.
    virtual void sendNumberMessage (MessageTag tag, MessageTag objectId, double number, MillisecondTime time) = 0;
    virtual void sendListMessage (MessageTag tag, MessageTag objectId, const list& payload, MillisecondTime time) = 0;
    virtual void sendBangMessage (MessageTag tag, MessageTag objectId, MillisecondTime time) = 0;
    virtual void notifyParameterValueChanged (ParameterIndex index, double value, bool ignoreValue) = 0;
    virtual void scheduleParameterChange (ParameterIndex index, double value, MillisecondTime offset) = 0;
    virtual void retargetEvents (EventTarget* oldTarget, EventTarget* newTarget) = 0;
    virtual void rescheduleEventsForTarget (EventTarget* target) = 0;
    // The engine time of the first sample of the block being processed.
    virtual MillisecondTime getCurrentTime() const = 0;
    virtual void reportPresetModified() = 0;
};

} // namespace ORV
