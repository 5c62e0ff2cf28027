#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/Events.h"
#include "engine/ParameterInterface.h"

namespace ORV::fakes {

// An event handler that records what it receives. notifyEventsPending only
// counts (it runs on the engine's thread); call drain() to deliver the
// attached interface's outgoing events on the calling thread. Safe to read
// from any thread.
class FakeEventHandler : public EventHandler
{
public:
    void notifyEventsPending() override { ++notifyCount; }
    void onParameterEvent (const ParameterEvent& event) override;
    void onMidiEvent (const MidiEvent& event) override;
    void onMessageEvent (const MessageEvent& event) override;
    void onPresetEvent (const PresetEvent& event) override;
    void onTempoEvent (const TempoEvent& event) override;
    void onTransportEvent (const TransportEvent& event) override;
    void onBeatTimeEvent (const BeatTimeEvent& event) override;
    void onTimeSignatureEvent (const TimeSignatureEvent& event) override;
    void onStartupEvent (const StartupEvent& event) override;

    // deliverPendingEvents of the attached interface.
    void drain();

    // Everything received, in order of arrival.
    std::vector<EventVariant> received() const;
    std::vector<ParameterEvent> parameterEvents() const;
    std::vector<MessageEvent> messageEvents() const;
    std::vector<PresetEvent> presetEvents() const;
    std::vector<StartupEvent> startupEvents() const;
    std::vector<MidiEvent> midiEvents() const;
    void clear();

    std::atomic<int> notifyCount { 0 };

private:
    void add (EventVariant event);

    mutable std::mutex mutex;
    std::vector<EventVariant> events;
};

} // namespace ORV::fakes
