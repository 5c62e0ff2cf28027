#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "engine/List.h"
#include "engine/Types.h"

namespace ORV {

class EventTarget;
class PatcherEventTarget;
class ParameterEventInterface;
class PatcherState;
class TargetValueOwner;

// The kinds of EventVariant, by alternative index.
enum EventKind : int
{
    EVENT_NONE = -1, // a variant that holds no event
    EVENT_EMPTY = 0,
    EVENT_CLOCK = 1,
    EVENT_DATAREF = 2,
    EVENT_MIDI = 3,
    EVENT_TARGETVALUE = 4,
    EVENT_PARAMETER = 5,
    EVENT_RESERVED = 6,
    EVENT_MESSAGE = 7,
    EVENT_PRESET = 8,
    EVENT_TEMPO = 9,
    EVENT_TRANSPORT = 10,
    EVENT_BEATTIME = 11,
    EVENT_TIMESIGNATURE = 12,
    EVENT_STARTUP = 13
};

struct EmptyEvent
{
    EventTarget* target = nullptr;
};

struct ClockEvent
{
    ClockId clockIndex = 0;
    MillisecondTime time = 0.0;
    double value = 0.0;
    bool hasValue = false;
    EventTarget* target = nullptr;
};

struct DataRefEvent
{
    enum : std::int32_t { UPDATED = 1 };

    Index dataRefIndex = 0;
    MillisecondTime time = 0.0;
    std::int32_t type = UPDATED;
    PatcherEventTarget* target = nullptr;
};

// Also the element of the MIDI input and output lists of a block.
struct MidiEvent
{
    MillisecondTime time = 0.0;
    std::int32_t port = 0;
    std::uint64_t length = 0; // 1 to 3
    std::uint8_t data[3] = { 0, 0, 0 }; // status first
    EventTarget* target = nullptr;
};

using MidiEventList = std::vector<MidiEvent>;

struct TargetValueEvent
{
    MillisecondTime time = 0.0;
    TargetValueOwner* object = nullptr;
    std::uint64_t index = 0;
    double value = 0.0;
    PatcherEventTarget* target = nullptr;
};

struct ParameterEvent
{
    ParameterIndex index = INVALID_INDEX; // INVALID_INDEX marks an empty event
    MillisecondTime time = 0.0;
    double value = 0.0;
    const ParameterEventInterface* source = nullptr;
    PatcherEventTarget* target = nullptr;
};

struct ReservedEvent
{
    MillisecondTime time = 0.0;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    PatcherEventTarget* target = nullptr;
};

struct MessageEvent
{
    enum : std::int32_t { NUMBER = 0, LIST = 1, BANG = 2 };

    MessageTag tag = 0;
    MessageTag objectId = 0; // 0 = none
    MillisecondTime time = 0.0;
    std::int32_t payloadType = NUMBER;
    double number = 0.0;
    std::shared_ptr<listbase<double>> list; // shared by copies of the event
    PatcherEventTarget* target = nullptr;

    MessageEvent() = default;

    // A list message: takes the list over; it is deleted with its last holder.
    MessageEvent (MessageTag messageTag, MillisecondTime eventTime, std::unique_ptr<listbase<double>> payload,
                  MessageTag object = 0, PatcherEventTarget* eventTarget = nullptr)
        : tag (messageTag), objectId (object), time (eventTime), payloadType (LIST),
          list (std::move (payload)), target (eventTarget)
    {
    }
};

using PresetCallback = std::function<void (std::shared_ptr<PatcherState>)>;

struct PresetEvent
{
    enum : std::int32_t { SET = 0, MODIFIED = 1, GET = 2, SET_BEGIN = 3, SET_END = 4 };

    MillisecondTime time = 0.0;
    std::int32_t type = SET;
    std::shared_ptr<PatcherState> preset;
    PresetCallback callback;
};

struct TempoEvent
{
    MillisecondTime time = 0.0;
    double tempo = 0.0;
};

struct TransportEvent
{
    MillisecondTime time = 0.0;
    std::int32_t state = 0;
};

struct BeatTimeEvent
{
    MillisecondTime time = 0.0;
    double beatTime = 0.0;
};

struct TimeSignatureEvent
{
    MillisecondTime time = 0.0;
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
};

struct StartupEvent
{
    enum : std::int32_t { BEGIN = 0, END = 1 };

    MillisecondTime time = 0.0;
    std::int32_t type = BEGIN;
};

using EventVariant = std::variant<EmptyEvent, ClockEvent, DataRefEvent, MidiEvent, TargetValueEvent, ParameterEvent,
                                  ReservedEvent, MessageEvent, PresetEvent, TempoEvent, TransportEvent, BeatTimeEvent,
                                  TimeSignatureEvent, StartupEvent>;

// The kind of an event (EVENT_NONE for a variant that holds nothing).
int getEventKind (const EventVariant& event) noexcept;

// Time of the event; 0 for EmptyEvent and for a variant that holds nothing.
MillisecondTime getEventTime (const EventVariant& event) noexcept;
void setEventTime (EventVariant& event, MillisecondTime time) noexcept;

// The explicit target of the event, or null (the default target) for kinds
// that carry none.
EventTarget* getEventTarget (const EventVariant& event) noexcept;
// Kinds whose target is a patcher event target accept only such a target.
void setEventTarget (EventVariant& event, EventTarget* target) noexcept;

// Inserts the event after every event whose time is not later than its own,
// before the first later one (upper bound), so events of equal time keep the
// order in which they were inserted.
void insertEventByTime (std::vector<EventVariant>& events, EventVariant&& event);

} // namespace ORV
