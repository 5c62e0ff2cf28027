#pragma once

#include <cstdint>
#include <functional>

#include "engine/Events.h"
#include "engine/Types.h"

namespace ORV {

// What a patcher tells about one of its parameters.
struct ParameterInfo
{
    enum : std::int32_t { TYPE_NUMBER = 0 };
    enum : std::int32_t { IO_UNDEFINED = 2 };

    std::int32_t type = TYPE_NUMBER;
    std::int32_t ioType = IO_UNDEFINED;
    double minimum = 0.0;
    double maximum = 1.0;
    double initialValue = 0.0;
    double exponent = 1.0; // 1 is linear
    std::int32_t steps = 0; // 0 for a continuous parameter
    bool flags[4] = { false, false, false, false };
    bool visible = true;
    const char** enumValues = nullptr;
    const char* unit = "";
    const char* displayName = "";
    Index signalIndex = INVALID_INDEX; // no signal input
};

// Parameter access. Indices below 0 or at or above getNumParameters() are out
// of range: implementations in the engine answer 0 for them and drop writes.
class ParameterInterface
{
public:
    virtual ~ParameterInterface() = default;

    virtual ParameterIndex getNumParameters() const = 0;
    virtual const char* getParameterName (ParameterIndex index) const = 0;
    virtual const char* getParameterId (ParameterIndex index) const = 0;
    virtual void getParameterInfo (ParameterIndex index, ParameterInfo* info) const = 0;
    virtual double getParameterValue (ParameterIndex index) const = 0;
    virtual void setParameterValue (ParameterIndex index, double value, MillisecondTime time) = 0;

    virtual double getNormalizedParameterValue (ParameterIndex index)
    {
        return convertToNormalizedParameterValue (index, getParameterValue (index));
    }

    virtual void setNormalizedParameterValue (ParameterIndex index, double normalizedValue, MillisecondTime time)
    {
        setParameterValue (index, convertFromNormalizedParameterValue (index, normalizedValue), time);
    }

    virtual double convertToNormalizedParameterValue (ParameterIndex index, double value) const = 0;
    virtual double convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const = 0;
    virtual double constrainParameterValue (ParameterIndex index, double value) const { return value; }
};

using ClockScheduledCallback = std::function<void (MillisecondTime)>;

// A parameter interface that also carries events into and out of the engine.
class ParameterEventInterface : public ParameterInterface
{
public:
    ~ParameterEventInterface() override = default;

    virtual void scheduleEvent (EventVariant event) = 0;
    virtual void setClockScheduledCallback (ClockScheduledCallback callback) = 0;
    // Drains the outgoing events into the attached handler, on the caller's thread.
    virtual void deliverPendingEvents() = 0;
};

enum class ParameterInterfaceType : std::int32_t
{
    AsyncSingleProducer = 0,
    AsyncMultiProducer = 1,
    Sync = 2,
    Trigger = 3
};

// Receiver of the engine's outgoing events. notifyEventsPending is called on
// the engine's processing thread after a block that queued events for this
// handler and must return at once; the owner then calls deliverPendingEvents on
// attachedInterface from a thread of its choice, which calls the on... operations.
class EventHandler
{
public:
    virtual ~EventHandler() = default;

    virtual void notifyEventsPending() = 0;
    virtual void onParameterEvent (const ParameterEvent&) {}
    virtual void onMidiEvent (const MidiEvent&) {}
    virtual void onMessageEvent (const MessageEvent&) {}
    virtual void onPresetEvent (const PresetEvent&) {}
    virtual void onTempoEvent (const TempoEvent&) {}
    virtual void onTransportEvent (const TransportEvent&) {}
    virtual void onBeatTimeEvent (const BeatTimeEvent&) {}
    virtual void onTimeSignatureEvent (const TimeSignatureEvent&) {}
    virtual void onStartupEvent (const StartupEvent&) {}

    // Written by the interface made for this handler; never cleared.
    ParameterEventInterface* attachedInterface = nullptr;
};

} // namespace ORV
