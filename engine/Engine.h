#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/EngineInterface.h"
#include "engine/EventQueue.h"
#include "engine/Events.h"
#include "engine/ExternalData.h"
#include "engine/OutgoingLists.h"
#include "engine/ParameterInterfaces.h"
#include "engine/PatcherInterface.h"
#include "engine/PatcherState.h"

namespace ORV {

class EngineCore;

// Where a dispatch stands while one event is delivered.
struct DispatchContext
{
    EngineCore* engine = nullptr;
    MillisecondTime endTime = 0.0;   // the dispatch delivers events due by this time
    std::size_t cursor = 0;          // position of the event being delivered
    MillisecondTime eventTime = 0.0; // stored time of the event being delivered
    const EventVariant* event = nullptr; // the event being delivered (a copy owned by the dispatch)
};

// Hands clock and MIDI events to their target.
class EventSender
{
public:
    explicit EventSender (EventTarget* target = nullptr) noexcept : defaultTarget (target) {}
    virtual ~EventSender() = default;

    virtual void sendEvent (const EventVariant& event);
    virtual MillisecondTime effectiveEventTime (MillisecondTime time) const { return time; }

protected:
    EventTarget* defaultTarget;
};

// Hands every patcher-bound kind to its target, never earlier than floorTime.
class PatcherEventSender : public EventSender
{
public:
    PatcherEventSender (PatcherEventTarget* target, MillisecondTime floor) noexcept
        : EventSender (target), defaultPatcherTarget (target), floorTime (floor) {}

    void sendEvent (const EventVariant& event) override;
    MillisecondTime effectiveEventTime (MillisecondTime time) const override
    {
        return floorTime > time ? floorTime : time;
    }

private:
    void sendMessageEvent (const MessageEvent& message, PatcherEventTarget* receiver);

    PatcherEventTarget* defaultPatcherTarget;
    MillisecondTime floorTime;
};

// The engine's core: the installed patcher, the engine clock, the two
// time-ordered event lists, the registered parameter interfaces and presets.
// It runs one block at a time on the thread that owns it; Engine makes it safe
// against a patcher swap or a preset call from another thread.
class EngineCore : public EngineInterface, public ParameterEventInterface, public ProbingInterface
{
public:
    static constexpr std::size_t EVENT_LIST_RESERVE = 256;
    // Room the event lists get when the engine is prepared, so that bursts of
    // events (a restored state, a host automating every parameter) do not
    // grow them on the audio thread. An interface hands over no more incoming
    // events than the pending list has room for; the rest wait for the next block.
    static constexpr std::size_t PREPARED_EVENT_LIST_RESERVE = 4096;
    static constexpr std::size_t INTERFACE_RESERVE = 4;
    static constexpr double INITIAL_MS_PER_SAMPLE = 0.02267573696;

    EngineCore();
    ~EngineCore() override;

    EngineCore (const EngineCore&) = delete;
    EngineCore& operator= (const EngineCore&) = delete;

    // --- EngineInterface
    void scheduleClockEvent (EventTarget* target, ClockId clockIndex, MillisecondTime time) override;
    void scheduleClockEventWithValue (EventTarget* target, ClockId clockIndex, MillisecondTime time,
                                      double value) override;
    void flushClockEvents (EventTarget* target, ClockId clockIndex, bool execute) override;
    void flushClockEventsWithValue (EventTarget* target, ClockId clockIndex, double value, bool execute) override;
    void sendMidiEvent (std::int32_t port, std::int32_t status, std::int32_t data1, std::int32_t data2) override;
    void sendMidiEventList (std::int32_t port, const list& data) override;
    void scheduleTargetValueEvent (TargetValueOwner* object, std::uint64_t index, double value,
                                   std::int32_t sampleOffset) override;
    void sendDataRefUpdated (Index dataRefIndex) override;
    void sendTempoEvent (double tempo) override;
    void sendTransportEvent (std::int32_t state) override;
    void sendBeatTimeEvent (double beatTime) override;
    void sendTimeSignatureEvent (std::int32_t numerator, std::int32_t denominator) override;
    void sendNumberMessage (MessageTag tag, MessageTag objectId, double number, MillisecondTime time) override;
    void sendListMessage (MessageTag tag, MessageTag objectId, const list& payload, MillisecondTime time) override;
    void sendBangMessage (MessageTag tag, MessageTag objectId, MillisecondTime time) override;
    void notifyParameterValueChanged (ParameterIndex index, double value, bool ignoreValue) override;
    void scheduleParameterChange (ParameterIndex index, double value, MillisecondTime offset) override;
    void retargetEvents (EventTarget*, EventTarget*) override {}
    void rescheduleEventsForTarget (EventTarget*) override {}
    MillisecondTime getCurrentTime() const override { return currentTime; }
    void reportPresetModified() override;

    // --- the engine's own operations
    PatcherInterface* getInstalledPatcher() const noexcept { return installedPatcher.get(); }
    // Refuses (false, nothing changed) a sample rate that is not finite and positive.
    virtual bool prepareToProcess (double sampleRate, Index maxBlockSize, bool force);
    // Installs the patcher (a NullPatcher when empty); always consumes it.
    virtual bool installPatcher (PatcherPtr patcher);
    virtual std::uint32_t getEngineTypeCode() const { return 4; }
    virtual std::unique_ptr<ParameterEventInterface> makeParameterInterface (ParameterInterfaceType type,
                                                                             EventHandler* handler);
    // One block. Until the patcher is prepared with a valid sample rate the
    // outputs are silent and time and events stay as they are.
    virtual void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs,
                          Index numOutputs, Index frameCount, const MidiEventList* midiInput,
                          MidiEventList* midiOutput);
    // The first block that delivers a patcher's start-up delivers, ahead of its
    // MIDI, everything the parameter interfaces queued before that block began
    // (the caller's initial control values, a state restored before any audio),
    // so that the start-up is complete when the first host event is handled.
    // process does it itself. A caller that posts events of its own for the
    // block's MIDI (a note-on's list) calls this first, before it posts them;
    // those then follow the MIDI as in every block. room: how many MIDI events
    // the block may bring, which the pending list keeps room for. Does nothing
    // in any other block. True when this was the start-up's block and the
    // queue was taken.
    virtual bool takeQueuedEventsAheadOfStartupMidi (std::size_t room);
    virtual void applyPresetNow (std::shared_ptr<PatcherState> preset);
    virtual std::shared_ptr<PatcherState> capturePreset();
    virtual void beginBlockExternalData() {}
    virtual void endBlockExternalData() {}

    // The index of the parameter with exactly that id (the lowest of equal
    // ids), or INVALID_INDEX.
    ParameterIndex findParameterIndex (const char* id) const;

    // --- as a ParameterInterface, answering for the installed patcher; out-of-range
    // indices answer 0 (or the empty text).
    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    double getParameterValue (ParameterIndex index) const override;
    void setParameterValue (ParameterIndex, double, MillisecondTime) override {}
    double convertToNormalizedParameterValue (ParameterIndex index, double value) const override;
    double convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const override;
    double constrainParameterValue (ParameterIndex index, double value) const override;

    // --- as a ParameterEventInterface
    void scheduleEvent (EventVariant event) override;
    void setClockScheduledCallback (ClockScheduledCallback callback) override;
    void deliverPendingEvents() override {}

    void* queryProbe() override;

    // --- dispatch machinery (used by the parameter interfaces)
    void dispatchEventsUntil (MillisecondTime time);
    void movePendingEventsBefore (MillisecondTime time);
    void runPresetEvent (const PresetEvent& event);
    void postOutgoingEvent (EventVariant event);
    void emitMidiOutput (const MidiEvent& event);

    // Sync and Trigger interfaces register themselves directly.
    void addParameterInterface (ParameterEventInterfaceImpl* parameterInterface);
    void removeParameterInterface (ParameterEventInterfaceImpl* parameterInterface);

    // --- inspection
    const std::vector<ParameterEventInterfaceImpl*>& getParameterInterfaces() const noexcept
    {
        return parameterInterfaces;
    }
    const std::vector<EventVariant>& getPendingEvents() const noexcept { return pendingEvents; }
    const std::vector<EventVariant>& getCurrentBlockEvents() const noexcept { return currentBlockEvents; }
    const DispatchContext* getDispatchContext() const noexcept { return dispatchContext; }
    double getMsPerSample() const noexcept { return msPerSample; }
    bool isInStartupOrPreset() const noexcept { return inStartupOrPreset; }
    // True from a patcher's installation until the block that delivers its start-up.
    bool isStartupBlockAhead() const noexcept { return startupBlockAhead; }
    bool isInProcess() const noexcept { return inProcess; }
    // The records outgoing lists travel in: made when the engine is first
    // prepared, grown at a later preparation after lists were dropped.
    const OutgoingListPool& getOutgoingListPool() const noexcept { return outgoingLists; }

protected:
    // Installation without the swap handshake: the steps shared with Engine.
    void installPatcherWithState (PatcherPtr patcher, PatcherStateInterface& state);
    void removeTargetedPendingEvents();
    PatcherEventTarget* getPatcherEventTarget() const noexcept { return patcherEventTarget; }
    PatcherEventTarget* getInstalledParentLink() const noexcept;
    void setMsPerSampleForRate (double sampleRate) noexcept { msPerSample = 1000.0 / sampleRate; }
    static void clearOutputs (SampleValue* const* outputs, Index fromChannel, Index toChannel, Index frameCount);

    PatcherPtr installedPatcher;
    MillisecondTime currentTime = 0.0;
    std::vector<EventVariant> currentBlockEvents;
    std::vector<EventVariant> pendingEvents;
    bool inProcess = false;
    std::vector<ParameterEventInterfaceImpl*> parameterInterfaces;
    // Looked up by a plain text: the transparent comparison makes no string for it.
    std::map<std::string, ParameterIndex, std::less<>> parameterIndexMap;
    double msPerSample = INITIAL_MS_PER_SAMPLE;
    DispatchContext* dispatchContext = nullptr;
    bool inStartupOrPreset = false;
    // A start-up is queued and no block has delivered it yet; and whether the
    // events queued before that block were already taken ahead of its MIDI.
    bool startupBlockAhead = false;
    bool queuedEventsTakenAhead = false;
    MidiEventList* midiOutput = nullptr;
    ClockScheduledCallback clockScheduledCallback;
    OutgoingListPool outgoingLists;

private:
    template <typename Match>
    void flushMatchingClockEvents (Match&& matches, bool execute);
    void deliverEvent (const EventVariant& event, PatcherEventSender& sender);

    PatcherEventTarget* patcherEventTarget = nullptr;
    // The installed patcher as the common base, found once when it is installed:
    // every outgoing message asks it for its parent link.
    PatcherInterfaceImpl* installedImpl = nullptr;
    std::vector<EventVariant> flushScratch; // ticks taken out by a flush, awaiting execution
};

// The engine: EngineCore made safe against concurrent use. A patcher swap,
// prepareToProcess, capturePreset and applyPresetNow may come from any thread
// while the audio thread runs process; the patcher is never used by two of
// them at once.
class Engine : public EngineCore, private ExternalDataUpdater
{
public:
    static constexpr std::chrono::seconds DEFAULT_SWAP_TIMEOUT { 10 };

    Engine();
    ~Engine() override;

    bool prepareToProcess (double sampleRate, Index maxBlockSize, bool force) override;
    // Waits (spinning) for the audio thread to leave process, at most the swap
    // timeout; then false, the offered patcher destroyed and the old one kept.
    // False also when the given patcher was empty (a NullPatcher is installed).
    bool installPatcher (PatcherPtr patcher) override;
    std::unique_ptr<ParameterEventInterface> makeParameterInterface (ParameterInterfaceType type,
                                                                     EventHandler* handler) override;
    // Under the same handshake as process; skipped while a swap is requested.
    bool takeQueuedEventsAheadOfStartupMidi (std::size_t room) override;
    // A block skipped because a swap or a preset call holds the engine outputs zeros.
    void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs,
                  Index numOutputs, Index frameCount, const MidiEventList* midiInput,
                  MidiEventList* midiOutput) override;
    void applyPresetNow (std::shared_ptr<PatcherState> preset) override;
    std::shared_ptr<PatcherState> capturePreset() override;
    void beginBlockExternalData() override;
    void endBlockExternalData() override;
    void retargetEvents (EventTarget* oldTarget, EventTarget* newTarget) override;
    void rescheduleEventsForTarget (EventTarget* target) override;

    void postServiceNotification (const ServiceNotification& notification);
    void processServiceNotifications();
    void retainAsyncInterface (std::shared_ptr<ParameterEventInterfaceImpl> implementation);

    void setSwapTimeout (std::chrono::steady_clock::duration timeout) noexcept { swapTimeout = timeout; }
    std::chrono::steady_clock::duration getSwapTimeout() const noexcept { return swapTimeout; }
    bool isSwapRequested() const noexcept { return swapRequested.load() != 0; }
    bool isBusy() const noexcept { return busy.load(); }

    // --- external data
    void setExternalDataHandler (ExternalDataHandler* handler) noexcept { externalDataHandler = handler; }
    // Queues a request to install (type 1) or release (type 2) outside memory
    // for the data reference of that name; applied at the start of the next block.
    bool postExternalDataEvent (const ExternalDataEvent& event);
    const std::vector<std::shared_ptr<ExternalDataRef>>& getExternalDataRefs() const noexcept
    {
        return externalDataByIndex;
    }
    std::shared_ptr<ExternalDataRef> findExternalDataRef (const char* name) const;

private:
    // The handshake: a user of the patcher takes busy by compare-and-exchange
    // and backs off when a swap is requested; a swapper requests, then takes busy.
    bool tryAcquireForUse() noexcept;
    void release() noexcept { busy.store (false); }
    void bindExternalDataRefs();
    void scheduleDataRefUpdate (const ExternalDataRef& reference);
    void update (Index index, void* memory, std::size_t bytes, const DataType& type) override;
    void releaseData (Index index) override;

    std::mutex asyncInterfacesMutex;
    std::vector<std::shared_ptr<ParameterEventInterfaceImpl>> retainedAsyncInterfaces;

    std::unordered_map<String, std::shared_ptr<ExternalDataRef>, StringTagHash, StringEqual> externalDataByName;
    std::vector<std::shared_ptr<ExternalDataRef>> externalDataByIndex;
    std::unique_ptr<EventQueueBase<ExternalDataEvent>> externalDataEvents;
    ExternalDataHandler* externalDataHandler = nullptr;

    std::mutex serviceMutex;
    std::unique_ptr<EventQueueBase<ServiceNotification>> serviceNotifications;
    std::atomic<std::int32_t> swapRequested { 0 }; // number of swaps waiting or running
    std::atomic<bool> busy { false };
    std::chrono::steady_clock::duration swapTimeout = DEFAULT_SWAP_TIMEOUT;
};

} // namespace ORV
