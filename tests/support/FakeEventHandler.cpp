#include "FakeEventHandler.h"

namespace ORV::fakes {

void FakeEventHandler::add (EventVariant event)
{
    std::lock_guard<std::mutex> lock (mutex);
    events.push_back (std::move (event));
}

void FakeEventHandler::onParameterEvent (const ParameterEvent& event) { add (event); }
void FakeEventHandler::onMidiEvent (const MidiEvent& event) { add (event); }
void FakeEventHandler::onMessageEvent (const MessageEvent& event) { add (event); }
void FakeEventHandler::onPresetEvent (const PresetEvent& event) { add (event); }
void FakeEventHandler::onTempoEvent (const TempoEvent& event) { add (event); }
void FakeEventHandler::onTransportEvent (const TransportEvent& event) { add (event); }
void FakeEventHandler::onBeatTimeEvent (const BeatTimeEvent& event) { add (event); }
void FakeEventHandler::onTimeSignatureEvent (const TimeSignatureEvent& event) { add (event); }
void FakeEventHandler::onStartupEvent (const StartupEvent& event) { add (event); }

void FakeEventHandler::drain()
{
    if (attachedInterface != nullptr)
        attachedInterface->deliverPendingEvents();
}

std::vector<EventVariant> FakeEventHandler::received() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return events;
}

namespace {
template <typename E>
std::vector<E> ofKind (const std::vector<EventVariant>& events)
{
    std::vector<E> result;
    for (const auto& event : events)
        if (const auto* e = std::get_if<E> (&event))
            result.push_back (*e);
    return result;
}
} // namespace

std::vector<ParameterEvent> FakeEventHandler::parameterEvents() const { return ofKind<ParameterEvent> (received()); }
std::vector<MessageEvent> FakeEventHandler::messageEvents() const { return ofKind<MessageEvent> (received()); }
std::vector<PresetEvent> FakeEventHandler::presetEvents() const { return ofKind<PresetEvent> (received()); }
std::vector<StartupEvent> FakeEventHandler::startupEvents() const { return ofKind<StartupEvent> (received()); }
std::vector<MidiEvent> FakeEventHandler::midiEvents() const { return ofKind<MidiEvent> (received()); }

void FakeEventHandler::clear()
{
    std::lock_guard<std::mutex> lock (mutex);
    events.clear();
}

} // namespace ORV::fakes
