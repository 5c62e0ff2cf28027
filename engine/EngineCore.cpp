#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace ORV {

namespace {
bool isValidSampleRate (double sampleRate) noexcept { return std::isfinite (sampleRate) && sampleRate > 0.0; }

// MIDI length by status byte.
std::uint64_t midiLengthForStatus (std::uint8_t status) noexcept
{
    if ((status >= 0xC0 && status <= 0xDF) || status == 0xF1 || status == 0xF3)
        return 2;
    if (status == 0xF6 || status >= 0xF8)
        return 1;
    return 3;
}

std::uint8_t midiByteFromNumber (double value) noexcept
{
    // Truncated towards zero, then cut to the low 8 bits.
    return static_cast<std::uint8_t> (static_cast<std::uint64_t> (truncateToInteger<std::int64_t> (value)) & 0xFFu);
}

bool inRange (ParameterIndex index, ParameterIndex count) noexcept { return index >= 0 && index < count; }
} // namespace

// --- senders ---------------------------------------------------------------------------

void EventSender::sendEvent (const EventVariant& event)
{
    if (const auto* clock = std::get_if<ClockEvent> (&event))
    {
        if (EventTarget* receiver = clock->target != nullptr ? clock->target : defaultTarget)
            receiver->processClockEvent (effectiveEventTime (clock->time), clock->clockIndex, clock->hasValue,
                                         clock->value);
    }
    else if (const auto* midi = std::get_if<MidiEvent> (&event))
    {
        // A MIDI event carries at most three bytes, whatever its length claims.
        const auto length = static_cast<Index> (midi->length < 3 ? midi->length : 3);
        if (EventTarget* receiver = midi->target != nullptr ? midi->target : defaultTarget)
            receiver->processMidiEvent (effectiveEventTime (midi->time), midi->port, midi->data, length);
    }
}

void PatcherEventSender::sendMessageEvent (const MessageEvent& message, PatcherEventTarget* receiver)
{
    const MillisecondTime time = effectiveEventTime (message.time);
    switch (message.payloadType)
    {
        case MessageEvent::NUMBER:
            receiver->processNumberMessage (message.tag, message.objectId, time, message.number);
            break;
        case MessageEvent::LIST:
            if (message.list != nullptr)
            {
                // Held for the duration of the call, whatever the receiver schedules meanwhile.
                const std::shared_ptr<listbase<double>> payload = message.list;
                receiver->processListMessage (message.tag, message.objectId, time, *payload);
            }
            else
            {
                const list empty;
                receiver->processListMessage (message.tag, message.objectId, time, empty);
            }
            break;
        case MessageEvent::BANG: receiver->processBangMessage (message.tag, message.objectId, time); break;
        default: break;
    }
}

void PatcherEventSender::sendEvent (const EventVariant& event)
{
    auto patcherTarget = [this] (PatcherEventTarget* explicitTarget) {
        return explicitTarget != nullptr ? explicitTarget : defaultPatcherTarget;
    };

    switch (getEventKind (event))
    {
        case EVENT_CLOCK:
        case EVENT_MIDI: EventSender::sendEvent (event); break;
        case EVENT_DATAREF:
        {
            const auto& e = std::get<DataRefEvent> (event);
            if (e.type == DataRefEvent::UPDATED)
                if (auto* receiver = patcherTarget (e.target))
                    receiver->processDataViewUpdate (e.dataRefIndex, effectiveEventTime (e.time));
            break;
        }
        case EVENT_TARGETVALUE:
        {
            const auto& e = std::get<TargetValueEvent> (event);
            if (auto* receiver = patcherTarget (e.target))
                receiver->processTargetValueEvent (e.object, e.index, e.value, effectiveEventTime (e.time));
            break;
        }
        case EVENT_PARAMETER:
        {
            const auto& e = std::get<ParameterEvent> (event);
            if (auto* receiver = patcherTarget (e.target))
                receiver->processParameterEvent (e.index, e.value, effectiveEventTime (e.time));
            break;
        }
        case EVENT_MESSAGE:
        {
            const auto& e = std::get<MessageEvent> (event);
            if (auto* receiver = patcherTarget (e.target))
                sendMessageEvent (e, receiver);
            break;
        }
        case EVENT_TEMPO:
            if (defaultPatcherTarget != nullptr)
            {
                const auto& e = std::get<TempoEvent> (event);
                defaultPatcherTarget->processTempoEvent (effectiveEventTime (e.time), e.tempo);
            }
            break;
        case EVENT_TRANSPORT:
            if (defaultPatcherTarget != nullptr)
            {
                const auto& e = std::get<TransportEvent> (event);
                defaultPatcherTarget->processTransportEvent (effectiveEventTime (e.time), e.state);
            }
            break;
        case EVENT_BEATTIME:
            if (defaultPatcherTarget != nullptr)
            {
                const auto& e = std::get<BeatTimeEvent> (event);
                defaultPatcherTarget->processBeatTimeEvent (effectiveEventTime (e.time), e.beatTime);
            }
            break;
        case EVENT_TIMESIGNATURE:
            if (defaultPatcherTarget != nullptr)
            {
                const auto& e = std::get<TimeSignatureEvent> (event);
                defaultPatcherTarget->processTimeSignatureEvent (effectiveEventTime (e.time), e.numerator,
                                                                 e.denominator);
            }
            break;
        default: break; // empty, reserved, preset and start-up events are not for the patcher
    }
}

// --- construction --------------------------------------------------------------------

EngineCore::EngineCore()
{
    currentBlockEvents.reserve (EVENT_LIST_RESERVE);
    pendingEvents.reserve (EVENT_LIST_RESERVE);
    parameterInterfaces.reserve (INTERFACE_RESERVE);
    flushScratch.reserve (EVENT_LIST_RESERVE);
    installedPatcher = makeNullPatcher();
    patcherEventTarget = dynamic_cast<PatcherEventTarget*> (installedPatcher.get());
    installedImpl = dynamic_cast<PatcherInterfaceImpl*> (installedPatcher.get());
    // The placeholder answers for this engine from the start, as an installed patcher does.
    if (installedImpl != nullptr)
        installedImpl->setEngineAndParent (this, nullptr);
}

EngineCore::~EngineCore()
{
    clockScheduledCallback = nullptr;
    parameterIndexMap.clear();
    parameterInterfaces.clear();
    pendingEvents.clear();
    currentBlockEvents.clear();
    installedImpl = nullptr;
    installedPatcher.reset();
}

// --- preparation and installation -------------------------------------------------------

bool EngineCore::prepareToProcess (double sampleRate, Index maxBlockSize, bool force)
{
    if (! isValidSampleRate (sampleRate))
        return false;
    setMsPerSampleForRate (sampleRate);
    currentBlockEvents.reserve (PREPARED_EVENT_LIST_RESERVE);
    pendingEvents.reserve (PREPARED_EVENT_LIST_RESERVE);
    flushScratch.reserve (PREPARED_EVENT_LIST_RESERVE);
    // Before the patcher, whose preparation already sends lists.
    if (outgoingLists.isReserved())
        outgoingLists.growAfterDrops();
    else
        outgoingLists.reserve (OutgoingListPool::DEFAULT_RECORDS, OutgoingListPool::DEFAULT_VALUES);
    installedPatcher->prepareToProcess (sampleRate, maxBlockSize, force);
    return true;
}

void EngineCore::removeTargetedPendingEvents()
{
    pendingEvents.erase (std::remove_if (pendingEvents.begin(), pendingEvents.end(),
                                         [] (const EventVariant& e) { return getEventTarget (e) != nullptr; }),
                         pendingEvents.end());
}

PatcherEventTarget* EngineCore::getInstalledParentLink() const noexcept
{
    return installedImpl != nullptr ? installedImpl->getParentLink() : nullptr;
}

void EngineCore::installPatcherWithState (PatcherPtr patcher, PatcherStateInterface& state)
{
    if (patcher == nullptr)
        patcher = makeNullPatcher();

    PatcherPtr old = std::move (installedPatcher);
    installedPatcher = std::move (patcher);
    patcherEventTarget = dynamic_cast<PatcherEventTarget*> (installedPatcher.get());
    installedImpl = dynamic_cast<PatcherInterfaceImpl*> (installedPatcher.get());
    old.reset();

    if (installedImpl != nullptr)
        installedImpl->setEngineAndParent (this, nullptr);

    scheduleEvent (EventVariant (StartupEvent { currentTime, StartupEvent::BEGIN }));
    installedPatcher->initializeWithState (state);
    scheduleEvent (EventVariant (StartupEvent { currentTime, StartupEvent::END }));
    startupBlockAhead = true;

    parameterIndexMap.clear();
    for (ParameterIndex i = 0; i < installedPatcher->getNumParameters(); ++i)
    {
        const char* id = installedPatcher->getParameterId (i);
        parameterIndexMap.emplace (std::string (id != nullptr ? id : ""), i); // the first index of an id stays
    }
}

bool EngineCore::installPatcher (PatcherPtr patcher)
{
    removeTargetedPendingEvents();
    PatcherStateDummy dummy;
    installPatcherWithState (std::move (patcher), dummy);
    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->patcherChanged();
    return true;
}

std::unique_ptr<ParameterEventInterface> EngineCore::makeParameterInterface (ParameterInterfaceType type,
                                                                             EventHandler* handler)
{
    if (type == ParameterInterfaceType::Trigger)
        return std::make_unique<ParameterInterfaceTrigger> (this, handler);
    return std::make_unique<ParameterInterfaceSync> (this, handler);
}

ParameterIndex EngineCore::findParameterIndex (const char* id) const
{
    if (id == nullptr)
        return INVALID_INDEX;
    const auto found = parameterIndexMap.find (id);
    return found != parameterIndexMap.end() ? found->second : INVALID_INDEX;
}

void EngineCore::addParameterInterface (ParameterEventInterfaceImpl* parameterInterface)
{
    parameterInterfaces.push_back (parameterInterface);
}

void EngineCore::removeParameterInterface (ParameterEventInterfaceImpl* parameterInterface)
{
    parameterInterfaces.erase (std::remove (parameterInterfaces.begin(), parameterInterfaces.end(), parameterInterface),
                               parameterInterfaces.end());
}

// --- one block --------------------------------------------------------------------------

void EngineCore::clearOutputs (SampleValue* const* outputs, Index fromChannel, Index toChannel, Index frameCount)
{
    if (outputs == nullptr || frameCount <= 0)
        return;
    for (Index channel = std::max<Index> (fromChannel, 0); channel < toChannel; ++channel)
        if (SampleValue* out = outputs[channel])
            std::fill (out, out + frameCount, 0.0);
}

void EngineCore::process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs,
                          Index numOutputs, Index frameCount, const MidiEventList* midiInput,
                          MidiEventList* midiOutput_)
{
    // Events taken ahead of the MIDI are taken for this block alone.
    struct TakenAheadScope
    {
        bool& taken;
        ~TakenAheadScope() { taken = false; }
    } takenAheadScope { queuedEventsTakenAhead };

    PatcherInterface* patcher = installedPatcher.get();
    const double sampleRate = patcher->getPreparedSampleRate();

    // Unprepared, or prepared with a rate the block's length cannot be timed
    // with: the block is silent and time and events stay as they are.
    if (! isValidSampleRate (sampleRate) || frameCount < 0)
    {
        clearOutputs (outputs, 0, numOutputs, frameCount);
        return;
    }

    const auto frames32 = static_cast<std::int32_t> (frameCount);
    const MillisecondTime endTime = currentTime + (1000.0 / sampleRate) * frames32;

    if (frameCount != patcher->getPreparedBlockSize() && patcher->requiresFixedBlockSize())
    {
        clearOutputs (outputs, 0, numOutputs, frameCount);
        currentTime = endTime;
        midiOutput = nullptr;
        return;
    }

    // Whatever a handler throws, the engine is left consistent for the next
    // block, and its clock stays with the host's.
    struct BlockScope
    {
        EngineCore& engine;
        MillisecondTime endTime;
        ~BlockScope()
        {
            engine.inProcess = false;
            engine.midiOutput = nullptr;
            engine.currentTime = endTime;
        }
    } scope { *this, endTime };

    beginBlockExternalData();

    // Not the virtual: Engine's would take the handshake this block already holds.
    EngineCore::takeQueuedEventsAheadOfStartupMidi (midiInput != nullptr ? midiInput->size() : 0);

    if (midiInput != nullptr)
        for (const MidiEvent& midi : *midiInput)
        {
            EventVariant event (midi);
            // A time that is not a number could not be ordered: it is due now.
            if (std::isnan (midi.time))
                setEventTime (event, currentTime);
            insertEventByTime (pendingEvents, std::move (event));
        }

    midiOutput = midiOutput_;

    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->transferIncomingEvents (pendingEvents, currentTime);
    startupBlockAhead = false;

    dispatchEventsUntil (endTime);

    inProcess = true;
    const Index patcherInputs = patcher->getNumSignalInParameters() + patcher->getNumInputChannels();
    const Index patcherOutputs = patcher->getNumSignalOutParameters() + patcher->getNumOutputChannels();
    const Index outputsForPatcher = std::max<Index> (0, std::min (numOutputs, patcherOutputs));
    patcher->process (inputs, std::max<Index> (0, std::min (numInputs, patcherInputs)), outputs, outputsForPatcher,
                      frameCount);
    clearOutputs (outputs, outputsForPatcher, numOutputs, frameCount);
    inProcess = false;

    for (auto* parameterInterface : parameterInterfaces)
    {
        parameterInterface->flushParameterNotifications (currentTime);
        parameterInterface->signalEventsPending();
    }

    endBlockExternalData();

    currentTime = endTime;
    midiOutput = nullptr;
}

bool EngineCore::takeQueuedEventsAheadOfStartupMidi (std::size_t room)
{
    // A block's MIDI goes ahead of what the interfaces queued, so that a note-on
    // precedes the list posted for it. Before the start-up has run, though, the
    // queue holds what the caller set up before any audio, the initial control
    // list among it; behind the MIDI, a note in the first block would meet the
    // patch's bare defaults and play the start-up's own envelopes instead.
    if (! startupBlockAhead || queuedEventsTakenAhead)
        return false;
    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->transferIncomingEventsLeavingRoom (pendingEvents, currentTime, room);
    queuedEventsTakenAhead = true;
    return true;
}

// --- scheduling and dispatch -----------------------------------------------------------

void EngineCore::scheduleEvent (EventVariant event)
{
    // A time that is not a number could not be ordered: it is due now.
    if (std::isnan (getEventTime (event)))
        setEventTime (event, currentTime);

    if (dispatchContext != nullptr)
    {
        // An event may not go back before the one being delivered: it would be
        // placed ahead of the cursor and delivered twice, or never. It follows it.
        if (getEventTime (event) < dispatchContext->eventTime)
            setEventTime (event, dispatchContext->eventTime);

        if (auto* clock = std::get_if<ClockEvent> (&event))
        {
            // The ticks of one clock are never less than one sample apart.
            if (clock->time - dispatchContext->eventTime < msPerSample && ! currentBlockEvents.empty())
            {
                const std::size_t start = std::min (dispatchContext->cursor, currentBlockEvents.size() - 1);
                for (std::size_t i = start + 1; i-- > 0;)
                {
                    const EventVariant& walked = currentBlockEvents[i];
                    const MillisecondTime walkedTime = getEventTime (walked);
                    if (clock->time - walkedTime > msPerSample)
                        break;
                    const auto* previous = std::get_if<ClockEvent> (&walked);
                    if (previous != nullptr && previous->target == clock->target
                        && previous->clockIndex == clock->clockIndex)
                    {
                        clock->time = walkedTime + msPerSample;
                        break;
                    }
                }
            }
        }

        if (getEventTime (event) <= dispatchContext->endTime)
        {
            insertEventByTime (currentBlockEvents, std::move (event));
            return;
        }
    }
    insertEventByTime (pendingEvents, std::move (event));
}

void EngineCore::setClockScheduledCallback (ClockScheduledCallback callback)
{
    clockScheduledCallback = std::move (callback);
}

void EngineCore::movePendingEventsBefore (MillisecondTime time)
{
    auto end = std::upper_bound (pendingEvents.begin(), pendingEvents.end(), time,
                                 [] (MillisecondTime t, const EventVariant& e) { return t < getEventTime (e); });
    for (auto it = pendingEvents.begin(); it != end; ++it)
        insertEventByTime (currentBlockEvents, std::move (*it));
    pendingEvents.erase (pendingEvents.begin(), end);
}

void EngineCore::deliverEvent (const EventVariant& event, PatcherEventSender& sender)
{
    switch (getEventKind (event))
    {
        case EVENT_PRESET: runPresetEvent (std::get<PresetEvent> (event)); break;
        case EVENT_STARTUP:
        {
            for (auto* parameterInterface : parameterInterfaces)
                parameterInterface->pushOutgoingEvent (event);
            inStartupOrPreset = std::get<StartupEvent> (event).type == StartupEvent::BEGIN;
            break;
        }
        default: sender.sendEvent (event); break;
    }
}

void EngineCore::dispatchEventsUntil (MillisecondTime time)
{
    // Called from inside a delivery (a trigger interface used by a handler):
    // the running dispatch delivers whatever was scheduled meanwhile.
    if (dispatchContext != nullptr)
        return;

    const MillisecondTime effectiveEnd = std::max (currentTime, time);
    movePendingEventsBefore (effectiveEnd);
    PatcherEventSender sender (patcherEventTarget, getCurrentTime());

    struct DispatchScope
    {
        EngineCore& engine;
        std::size_t next = 0; // the first event not yet handed on
        ~DispatchScope()
        {
            engine.dispatchContext = nullptr;
            // Left by an exception: the event that failed is not tried again, but
            // what it left undelivered (a note-off, the end of a start-up) is kept
            // for the next dispatch, in its order.
            auto& events = engine.currentBlockEvents;
            try
            {
                for (std::size_t i = next; i < events.size(); ++i)
                    insertEventByTime (engine.pendingEvents, std::move (events[i]));
            }
            catch (...)
            {
            }
            events.clear();
        }
    } scope { *this };

    for (std::size_t cursor = 0; cursor < currentBlockEvents.size(); ++cursor)
    {
        // The handler may schedule events, which can move the list in memory:
        // it is given a copy, and nothing in the list is referenced across the call.
        const EventVariant event = currentBlockEvents[cursor];
        scope.next = cursor + 1;
        DispatchContext context { this, effectiveEnd, cursor, getEventTime (event), &event };
        dispatchContext = &context;
        deliverEvent (event, sender);
        dispatchContext = nullptr;
    }
}

void EngineCore::runPresetEvent (const PresetEvent& event)
{
    if (event.type == PresetEvent::SET)
    {
        if (event.preset == nullptr)
            return; // nothing to apply
        const std::shared_ptr<PatcherState> preset = event.preset;
        struct PresetScope
        {
            bool& flag;
            ~PresetScope() { flag = false; }
        } scope { inStartupOrPreset };
        inStartupOrPreset = true;
        postOutgoingEvent (EventVariant (PresetEvent { event.time, PresetEvent::SET_BEGIN, nullptr, nullptr }));
        installedPatcher->applyPreset (event.time, *preset);
        postOutgoingEvent (EventVariant (PresetEvent { event.time, PresetEvent::SET_END, nullptr, nullptr }));
    }
    else if (event.type == PresetEvent::GET)
    {
        if (! event.callback)
            return; // nobody to hand the preset to
        auto state = std::make_shared<PatcherState>();
        installedPatcher->fillPreset (*state);
        event.callback (state);
    }
}

void EngineCore::postOutgoingEvent (EventVariant event)
{
    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->pushOutgoingEvent (event);
}

void EngineCore::emitMidiOutput (const MidiEvent& event)
{
    if (midiOutput != nullptr)
    {
        auto position = std::upper_bound (midiOutput->begin(), midiOutput->end(), event.time,
                                          [] (MillisecondTime t, const MidiEvent& e) { return t < e.time; });
        midiOutput->insert (position, event);
    }
    postOutgoingEvent (EventVariant (event));
}

// --- EngineInterface ----------------------------------------------------------------------

void EngineCore::scheduleClockEvent (EventTarget* target, ClockId clockIndex, MillisecondTime time)
{
    scheduleEvent (EventVariant (ClockEvent { clockIndex, time, 0.0, false, target }));
    if (clockScheduledCallback)
        clockScheduledCallback (time);
}

void EngineCore::scheduleClockEventWithValue (EventTarget* target, ClockId clockIndex, MillisecondTime time,
                                              double value)
{
    scheduleEvent (EventVariant (ClockEvent { clockIndex, time, value, true, target }));
    if (clockScheduledCallback)
        clockScheduledCallback (time);
}

template <typename Match>
void EngineCore::flushMatchingClockEvents (Match&& matches, bool execute)
{
    // Ticks are taken out of the lists first and only then executed, so a
    // handler that schedules its clock again cannot feed this flush forever.
    const std::size_t base = flushScratch.size();

    auto takeMatches = [&] (std::vector<EventVariant>& events, std::size_t from) {
        auto keep = events.begin() + static_cast<std::ptrdiff_t> (from);
        for (auto it = keep; it != events.end(); ++it)
        {
            const auto* clock = std::get_if<ClockEvent> (&*it);
            if (clock != nullptr && matches (*clock))
            {
                if (execute)
                    flushScratch.push_back (std::move (*it));
            }
            else
            {
                if (keep != it)
                    *keep = std::move (*it);
                ++keep;
            }
        }
        events.erase (keep, events.end());
    };

    if (dispatchContext != nullptr)
        takeMatches (currentBlockEvents, std::min (dispatchContext->cursor + 1, currentBlockEvents.size()));
    takeMatches (pendingEvents, 0);

    // Whatever a tick's handler does, the ticks taken here leave the scratch list.
    struct ScratchScope
    {
        std::vector<EventVariant>& scratch;
        std::size_t base;
        ~ScratchScope() { scratch.erase (scratch.begin() + static_cast<std::ptrdiff_t> (base), scratch.end()); }
    } scratchScope { flushScratch, base };

    const std::size_t taken = flushScratch.size();
    if (execute && taken > base)
    {
        PatcherEventSender sender (patcherEventTarget, getCurrentTime());
        for (std::size_t i = base; i < taken; ++i)
        {
            const EventVariant tick = flushScratch[i];
            sender.sendEvent (tick);
        }
    }
}

void EngineCore::flushClockEvents (EventTarget* target, ClockId clockIndex, bool execute)
{
    flushMatchingClockEvents (
        [&] (const ClockEvent& e) { return e.target == target && e.clockIndex == clockIndex; }, execute);
}

void EngineCore::flushClockEventsWithValue (EventTarget* target, ClockId clockIndex, double value, bool execute)
{
    flushMatchingClockEvents (
        [&] (const ClockEvent& e) { return e.target == target && e.clockIndex == clockIndex && e.value == value; },
        execute);
}

void EngineCore::sendMidiEvent (std::int32_t port, std::int32_t status, std::int32_t data1, std::int32_t data2)
{
    MidiEvent event;
    event.time = currentTime;
    event.port = port;
    event.data[0] = static_cast<std::uint8_t> (status & 0xFF);
    event.data[1] = static_cast<std::uint8_t> (data1 & 0xFF);
    event.data[2] = static_cast<std::uint8_t> (data2 & 0xFF);
    event.length = midiLengthForStatus (event.data[0]);
    emitMidiOutput (event);
}

void EngineCore::sendMidiEventList (std::int32_t port, const list& data)
{
    const std::size_t n = data.length;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3)
    {
        MidiEvent event;
        event.time = currentTime;
        event.port = port;
        event.length = 3;
        for (std::size_t k = 0; k < 3; ++k)
            event.data[k] = midiByteFromNumber (data.items[i + k]);
        emitMidiOutput (event);
    }
    if (i < n)
    {
        MidiEvent event;
        event.time = currentTime;
        event.port = port;
        event.length = n - i;
        for (std::size_t k = 0; i + k < n; ++k)
            event.data[k] = midiByteFromNumber (data.items[i + k]);
        emitMidiOutput (event);
    }
}

void EngineCore::scheduleTargetValueEvent (TargetValueOwner* object, std::uint64_t index, double value,
                                           std::int32_t sampleOffset)
{
    if (object == nullptr)
        return;
    PatcherEventTarget* target = object->getTargetValueEventTarget();
    if (! inProcess)
    {
        if (target != nullptr)
            target->applyTargetValue (object, index, value, currentTime);
        return;
    }
    const double sampleRate = installedPatcher->getPreparedSampleRate();
    if (! isValidSampleRate (sampleRate))
        return;
    const double offset = static_cast<double> (installedPatcher->getPreparedBlockSize())
                          + static_cast<double> (sampleOffset);
    scheduleEvent (EventVariant (TargetValueEvent { currentTime + offset * 1000.0 / sampleRate, object, index, value,
                                                    target }));
}

void EngineCore::sendDataRefUpdated (Index dataRefIndex)
{
    if (dispatchContext != nullptr)
    {
        // At the delivery time of the event being handled, which is never
        // before the block's start.
        const MillisecondTime eventTime = dispatchContext->eventTime;
        if (patcherEventTarget != nullptr)
            patcherEventTarget->processDataViewUpdate (dataRefIndex, eventTime < currentTime ? currentTime : eventTime);
        return;
    }
    scheduleEvent (EventVariant (DataRefEvent { dataRefIndex, currentTime, DataRefEvent::UPDATED,
                                                getInstalledParentLink() }));
}

void EngineCore::sendTempoEvent (double tempo)
{
    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->pushOutgoingEvent (EventVariant (TempoEvent { currentTime, tempo }));
}

void EngineCore::sendTransportEvent (std::int32_t state)
{
    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->pushOutgoingEvent (EventVariant (TransportEvent { currentTime, state }));
}

void EngineCore::sendBeatTimeEvent (double beatTime)
{
    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->pushOutgoingEvent (EventVariant (BeatTimeEvent { currentTime, beatTime }));
}

void EngineCore::sendTimeSignatureEvent (std::int32_t numerator, std::int32_t denominator)
{
    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->pushOutgoingEvent (EventVariant (TimeSignatureEvent { currentTime, numerator, denominator }));
}

void EngineCore::sendNumberMessage (MessageTag tag, MessageTag objectId, double number, MillisecondTime time)
{
    MessageEvent message;
    message.tag = tag;
    message.objectId = objectId;
    message.time = time;
    message.payloadType = MessageEvent::NUMBER;
    message.number = number;
    message.target = getInstalledParentLink();
    postOutgoingEvent (EventVariant (std::move (message)));
}

void EngineCore::sendListMessage (MessageTag tag, MessageTag objectId, const list& payload, MillisecondTime time)
{
    if (parameterInterfaces.empty())
        return;

    // Once prepared, the copy goes into a pooled record (nothing is allocated
    // on the audio thread); with every record still held the list is dropped
    // and counted. Before the first preparation no block runs, and a plain
    // copy is made.
    std::shared_ptr<list> shared =
        outgoingLists.isReserved() ? outgoingLists.acquire (payload) : std::make_shared<list> (payload);
    if (shared == nullptr)
        return;

    MessageEvent message;
    message.tag = tag;
    message.objectId = objectId;
    message.time = time;
    message.payloadType = MessageEvent::LIST;
    message.list = std::move (shared);
    message.target = getInstalledParentLink();
    const EventVariant event (std::move (message));
    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->pushOutgoingEvent (event);
}

void EngineCore::sendBangMessage (MessageTag tag, MessageTag objectId, MillisecondTime time)
{
    for (auto* parameterInterface : parameterInterfaces)
    {
        MessageEvent message;
        message.tag = tag;
        message.objectId = objectId;
        message.time = time;
        message.payloadType = MessageEvent::BANG;
        message.target = getInstalledParentLink();
        parameterInterface->pushOutgoingEvent (EventVariant (std::move (message)));
    }
}

void EngineCore::notifyParameterValueChanged (ParameterIndex index, double value, bool ignoreValue)
{
    ParameterEvent cause;
    if (dispatchContext != nullptr && ! ignoreValue && dispatchContext->event != nullptr)
        if (const auto* delivered = std::get_if<ParameterEvent> (dispatchContext->event))
            cause = *delivered;

    for (auto* parameterInterface : parameterInterfaces)
    {
        if (inStartupOrPreset)
            parameterInterface->pushOutgoingEvent (
                EventVariant (ParameterEvent { index, currentTime, value, cause.source, nullptr }));
        else
            parameterInterface->storeParameterNotification (cause, index, value);
    }
}

void EngineCore::scheduleParameterChange (ParameterIndex index, double value, MillisecondTime offset)
{
    scheduleEvent (EventVariant (ParameterEvent { index, getCurrentTime() + offset, value, nullptr, nullptr }));
}

void EngineCore::reportPresetModified()
{
    if (! inStartupOrPreset)
        postOutgoingEvent (EventVariant (PresetEvent { currentTime, PresetEvent::MODIFIED, nullptr, nullptr }));
}

// --- presets ---------------------------------------------------------------------------------

std::shared_ptr<PatcherState> EngineCore::capturePreset()
{
    auto state = std::make_shared<PatcherState>();
    installedPatcher->fillPreset (*state);
    return state;
}

void EngineCore::applyPresetNow (std::shared_ptr<PatcherState> preset)
{
    if (preset == nullptr)
        return;
    struct PresetScope
    {
        bool& flag;
        ~PresetScope() { flag = false; }
    } scope { inStartupOrPreset };
    inStartupOrPreset = true;
    postOutgoingEvent (EventVariant (PresetEvent { currentTime, PresetEvent::SET_BEGIN, nullptr, nullptr }));
    installedPatcher->applyPreset (currentTime, *preset);
    postOutgoingEvent (EventVariant (PresetEvent { currentTime, PresetEvent::SET_END, nullptr, nullptr }));
}

// --- the engine as a parameter interface ---------------------------------------------------

ParameterIndex EngineCore::getNumParameters() const { return installedPatcher->getNumParameters(); }

const char* EngineCore::getParameterName (ParameterIndex index) const
{
    if (! inRange (index, getNumParameters()))
        return "";
    const char* name = installedPatcher->getParameterName (index);
    return name != nullptr ? name : "";
}

const char* EngineCore::getParameterId (ParameterIndex index) const
{
    if (! inRange (index, getNumParameters()))
        return "";
    const char* id = installedPatcher->getParameterId (index);
    return id != nullptr ? id : "";
}

void EngineCore::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    if (info != nullptr && inRange (index, getNumParameters()))
        installedPatcher->getParameterInfo (index, info);
}

double EngineCore::getParameterValue (ParameterIndex index) const
{
    return inRange (index, getNumParameters()) ? installedPatcher->getParameterValue (index) : 0.0;
}

double EngineCore::convertToNormalizedParameterValue (ParameterIndex index, double value) const
{
    return inRange (index, getNumParameters()) ? installedPatcher->convertToNormalizedParameterValue (index, value)
                                               : 0.0;
}

double EngineCore::convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const
{
    return inRange (index, getNumParameters())
               ? installedPatcher->convertFromNormalizedParameterValue (index, normalizedValue)
               : 0.0;
}

double EngineCore::constrainParameterValue (ParameterIndex index, double value) const
{
    return inRange (index, getNumParameters()) ? installedPatcher->constrainParameterValue (index, value) : 0.0;
}

void* EngineCore::queryProbe()
{
    if (auto* probing = dynamic_cast<ProbingInterface*> (installedPatcher.get()))
        return probing->queryProbe();
    return nullptr;
}

} // namespace ORV
