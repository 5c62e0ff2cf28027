#include "engine/ParameterInterfaces.h"

#include <cmath>

#include "engine/Engine.h"

namespace ORV {

namespace {
// Two values count as equal when both are the same number, or both are not a number.
bool sameValue (double a, double b) noexcept { return a == b || (std::isnan (a) && std::isnan (b)); }

bool sameEvent (const ParameterEvent& a, const ParameterEvent& b) noexcept
{
    return a.index == b.index && a.time == b.time && sameValue (a.value, b.value) && a.source == b.source
           && a.target == b.target;
}

template <typename Handler>
void dispatchToHandler (const EventVariant& event, Handler* handler)
{
    switch (getEventKind (event))
    {
        case EVENT_MIDI: handler->onMidiEvent (std::get<MidiEvent> (event)); break;
        case EVENT_MESSAGE: handler->onMessageEvent (std::get<MessageEvent> (event)); break;
        case EVENT_PRESET: handler->onPresetEvent (std::get<PresetEvent> (event)); break;
        case EVENT_TEMPO: handler->onTempoEvent (std::get<TempoEvent> (event)); break;
        case EVENT_TRANSPORT: handler->onTransportEvent (std::get<TransportEvent> (event)); break;
        case EVENT_BEATTIME: handler->onBeatTimeEvent (std::get<BeatTimeEvent> (event)); break;
        case EVENT_TIMESIGNATURE: handler->onTimeSignatureEvent (std::get<TimeSignatureEvent> (event)); break;
        case EVENT_STARTUP: handler->onStartupEvent (std::get<StartupEvent> (event)); break;
        default: break; // kinds without a callback are dropped
    }
}
} // namespace

// --- asynchronous implementation ------------------------------------------------

template <typename S>
ParameterInterfaceAsyncImpl<S>::ParameterInterfaceAsyncImpl (Engine* owner, EventHandler* eventHandler,
                                                             std::unique_ptr<EventQueueBase<EventVariant>> incoming,
                                                             std::unique_ptr<EventQueueBase<EventVariant>> outgoing)
    : engine (owner), incomingQueue (std::move (incoming)), outgoingQueue (std::move (outgoing)),
      handler (eventHandler)
{
    patcherChanged();
    engine->postServiceNotification (ServiceNotification { ServiceNotification::ADDED, this });
}

template <typename S>
ParameterInterfaceAsyncImpl<S>::~ParameterInterfaceAsyncImpl() = default;

template <typename S>
S* ParameterInterfaceAsyncImpl<S>::shadowSlot (ParameterIndex index) const noexcept
{
    ShadowBlock* block = shadowValues.load();
    if (block == nullptr || index < 0 || static_cast<std::size_t> (index) >= block->count)
        return nullptr;
    return &block->values[static_cast<std::size_t> (index)];
}

template <typename S>
ParameterIndex ParameterInterfaceAsyncImpl<S>::getNumParameters() const
{
    return engine->getNumParameters();
}

template <typename S>
const char* ParameterInterfaceAsyncImpl<S>::getParameterName (ParameterIndex index) const
{
    return engine->getParameterName (index);
}

template <typename S>
const char* ParameterInterfaceAsyncImpl<S>::getParameterId (ParameterIndex index) const
{
    return engine->getParameterId (index);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    engine->getParameterInfo (index, info);
}

template <typename S>
double ParameterInterfaceAsyncImpl<S>::getParameterValue (ParameterIndex index) const
{
    const S* slot = shadowSlot (index);
    return slot != nullptr ? slot->load() : 0.0;
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::setParameterValue (ParameterIndex index, double value, MillisecondTime time)
{
    S* slot = shadowSlot (index);
    if (slot == nullptr)
        return; // no such parameter: the write is dropped
    const double constrained = engine->constrainParameterValue (index, value);
    setOwnValue (*slot, EventVariant (ParameterEvent { index, time, constrained, this, nullptr }), index, constrained);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::setOwnValue (S& slot, const EventVariant& event, ParameterIndex index, double value)
{
    ShadowBlock* block = shadowValues.load();
    const auto j = static_cast<std::size_t> (index);
    const bool counted = block != nullptr && index >= 0 && j < block->count;
    if (counted)
        block->inFlight[j].fetch_add (1, std::memory_order_acq_rel);
    slot.store (value);
    const bool queued = incomingQueue->push (event);
    if (queued)
        return;
    pushIncoming (event, index); // full: owed, which keeps it on its way
    if (counted)
        block->inFlight[j].fetch_sub (1, std::memory_order_acq_rel);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::takeOwnChange (ParameterIndex index, MillisecondTime time) noexcept
{
    ShadowBlock* block = shadowValues.load();
    const auto j = static_cast<std::size_t> (index);
    if (block == nullptr || index < 0 || j >= block->count)
        return;
    if (auto& taken = block->ownTakenAt[j]; ! (taken.load (std::memory_order_relaxed) >= time))
        taken.store (time, std::memory_order_release);
    // A change queued before the parameters were made again was counted in
    // another block: never below zero.
    auto& count = block->inFlight[j];
    for (int n = count.load (std::memory_order_acquire); n > 0;)
        if (count.compare_exchange_weak (n, n - 1, std::memory_order_acq_rel))
            break;
}

template <typename S>
bool ParameterInterfaceAsyncImpl<S>::olderThanNewestOwnChange (const ParameterEvent& notification) const noexcept
{
    ShadowBlock* block = shadowValues.load();
    const auto j = static_cast<std::size_t> (notification.index);
    if (block == nullptr || notification.index < 0 || j >= block->count)
        return false;
    return notification.time < block->ownTakenAt[j].load (std::memory_order_acquire);
}

template <typename S>
bool ParameterInterfaceAsyncImpl<S>::ownChangeOnItsWay (ParameterIndex index) const noexcept
{
    ShadowBlock* block = shadowValues.load();
    const auto j = static_cast<std::size_t> (index);
    if (block == nullptr || index < 0 || j >= block->count)
        return false;
    return block->inFlight[j].load (std::memory_order_acquire) > 0 || block->owed[j].load (std::memory_order_acquire);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::pushIncoming (const EventVariant& event, ParameterIndex owedIndex)
{
    if (owedIndex < 0 && incomingQueue->push (event))
        return;

    // Full: a parameter change is owed (its value is in the shadow already), anything else is lost.
    ShadowBlock* block = shadowValues.load();
    if (owedIndex >= 0 && block != nullptr && static_cast<std::size_t> (owedIndex) < block->count)
    {
        block->owed[static_cast<std::size_t> (owedIndex)].store (true, std::memory_order_release);
        anyOwed.store (true, std::memory_order_release);
        coalescedIncoming.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    droppedIncoming.fetch_add (1, std::memory_order_relaxed);
}

template <typename S>
double ParameterInterfaceAsyncImpl<S>::convertToNormalizedParameterValue (ParameterIndex index, double value) const
{
    return engine->convertToNormalizedParameterValue (index, value);
}

template <typename S>
double ParameterInterfaceAsyncImpl<S>::convertFromNormalizedParameterValue (ParameterIndex index,
                                                                            double normalizedValue) const
{
    return engine->convertFromNormalizedParameterValue (index, normalizedValue);
}

template <typename S>
double ParameterInterfaceAsyncImpl<S>::constrainParameterValue (ParameterIndex index, double value) const
{
    return engine->constrainParameterValue (index, value);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::scheduleEvent (EventVariant event)
{
    if (auto* parameterEvent = std::get_if<ParameterEvent> (&event))
    {
        S* slot = shadowSlot (parameterEvent->index);
        if (slot == nullptr)
            return; // no such parameter: the write is dropped
        setOwnValue (*slot, event, parameterEvent->index, parameterEvent->value);
        return;
    }
    pushIncoming (event, INVALID_INDEX);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::deliverPendingEvents()
{
    EventVariant event;
    while (outgoingQueue->tryPop (event))
    {
        if (handler == nullptr)
            continue;
        if (auto* parameterEvent = std::get_if<ParameterEvent> (&event))
        {
            S* slot = shadowSlot (parameterEvent->index);
            if (slot == nullptr)
                continue;
            // A value this interface set and the patch kept unchanged does not
            // come back. Nor does any value, whoever set it (this interface, the
            // patch's start-up, another interface), that a newer change of this
            // interface's own has replaced, on its way to the engine or taken.
            const double shown = slot->load();
            if ((parameterEvent->source == this && shown == parameterEvent->value)
                || ownChangeOnItsWay (parameterEvent->index) || olderThanNewestOwnChange (*parameterEvent))
                continue;
            // Unless a newer change of the caller's own has come meanwhile.
            if (parameterEvent->source == this && ! slot->replace (shown, parameterEvent->value))
                continue;
            if (parameterEvent->source != this)
                slot->store (parameterEvent->value);
            handler->onParameterEvent (*parameterEvent);
        }
        else
        {
            dispatchToHandler (event, handler);
        }
    }
    deliverLatestNumbers();
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::deliverLatestNumbers()
{
    for (auto& latest : latestNumbers)
    {
        if (! latest.used.load (std::memory_order_acquire) || ! latest.pending.exchange (false, std::memory_order_acq_rel))
            continue;
        MessageEvent message;
        message.tag = latest.tag.load (std::memory_order_relaxed);
        message.objectId = latest.objectId.load (std::memory_order_relaxed);
        message.time = latest.time.load (std::memory_order_relaxed);
        message.payloadType = MessageEvent::NUMBER;
        message.number = latest.value.load (std::memory_order_relaxed);
        if (handler != nullptr)
            handler->onMessageEvent (message);
    }
}

template <typename S>
typename ParameterEventInterfaceImpl::QueueCounters ParameterInterfaceAsyncImpl<S>::getQueueCounters() const
{
    QueueCounters counters;
    counters.droppedIncoming = droppedIncoming.load (std::memory_order_relaxed);
    counters.droppedOutgoing = droppedOutgoing.load (std::memory_order_relaxed);
    counters.coalescedIncoming = coalescedIncoming.load (std::memory_order_relaxed);
    counters.coalescedOutgoing = coalescedOutgoing.load (std::memory_order_relaxed);
    return counters;
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::patcherChanged()
{
    const ParameterIndex count = engine->getNumParameters();
    const std::size_t n = count > 0 ? static_cast<std::size_t> (count) : 0;

    ShadowBlock* block = shadowValues.load();
    if (block == nullptr || block->count != n)
    {
        shadowBlocks.push_back (std::make_unique<ShadowBlock> (n));
        block = shadowBlocks.back().get();
    }

    PatcherInterface* patcher = engine->getInstalledPatcher();
    for (std::size_t j = 0; j < n; ++j)
        block->values[j].store (patcher->getParameterValue (static_cast<ParameterIndex> (j)));
    shadowValues.store (block);

    pendingNotifications.assign (n, ParameterEvent {});
    lastNotificationTime = -1.0;
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::storeParameterNotification (const ParameterEvent& cause, ParameterIndex index,
                                                                 double value)
{
    if (index < 0 || static_cast<std::size_t> (index) >= pendingNotifications.size())
        return;
    pendingNotifications[static_cast<std::size_t> (index)] = ParameterEvent { index, cause.time, value, cause.source,
                                                                              nullptr };
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::transferIncomingEvents (std::vector<EventVariant>& pendingEvents,
                                                             MillisecondTime now)
{
    transferIncomingEventsLeavingRoom (pendingEvents, now, 0);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::transferIncomingEventsLeavingRoom (std::vector<EventVariant>& pendingEvents,
                                                                        MillisecondTime now, std::size_t room)
{
    // Never more than the list has room for: growing it here would allocate on
    // the audio thread. What is left stays queued, in order, for the next block.
    const std::size_t limit = pendingEvents.capacity() > room ? pendingEvents.capacity() - room : 0;
    EventVariant event;
    while (pendingEvents.size() < limit && incomingQueue->tryPop (event))
    {
        // Past times, and times that are not numbers, become the block start.
        if (! (getEventTime (event) >= now))
            setEventTime (event, now);
        if (const auto* parameterEvent = std::get_if<ParameterEvent> (&event))
            if (parameterEvent->source == this)
                takeOwnChange (parameterEvent->index, parameterEvent->time);
        insertEventByTime (pendingEvents, std::move (event));
    }

    // The changes the queue had no room for, with the values they have now.
    // The flag is taken before the marks are read: a change owed meanwhile
    // either shows in the walk below or raises the flag for the next block.
    if (! anyOwed.load (std::memory_order_relaxed) || ! anyOwed.exchange (false, std::memory_order_acq_rel))
        return;
    ShadowBlock* block = shadowValues.load();
    for (std::size_t j = 0; block != nullptr && j < block->count; ++j)
    {
        if (! block->owed[j].load (std::memory_order_relaxed))
            continue;
        if (pendingEvents.size() >= limit)
        {
            anyOwed.store (true, std::memory_order_relaxed); // the rest waits for a later transfer
            return;
        }
        // Taken before the value is read, which is then at least the one owed.
        if (! block->owed[j].exchange (false, std::memory_order_acq_rel))
            continue;
        const auto index = static_cast<ParameterIndex> (j);
        if (! (block->ownTakenAt[j].load (std::memory_order_relaxed) >= now))
            block->ownTakenAt[j].store (now, std::memory_order_release);
        insertEventByTime (pendingEvents, EventVariant (ParameterEvent { index, now, block->values[j].load(), this,
                                                                         nullptr }));
    }
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::flushParameterNotifications (MillisecondTime now)
{
    if (lastNotificationTime >= 0.0 && now < lastNotificationTime + notificationInterval)
        return;
    for (auto& slot : pendingNotifications)
    {
        if (slot.index == INVALID_INDEX)
            continue;
        if (handler != nullptr)
        {
            eventsPending = true;
            if (! tryPushOutgoing (EventVariant (slot)))
            {
                coalescedOutgoing.fetch_add (1, std::memory_order_relaxed);
                continue; // stays pending: the next flush tries again, with the newest value by then
            }
        }
        else
        {
            pushOutgoingEvent (EventVariant (slot));
        }
        slot = ParameterEvent {};
    }
    lastNotificationTime = now;
}

template <typename S>
bool ParameterInterfaceAsyncImpl<S>::tryPushOutgoing (const EventVariant& event)
{
    return outgoingQueue->push (event);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::pushOutgoingEvent (EventVariant event)
{
    if (handler != nullptr)
    {
        eventsPending = true;
        if (tryPushOutgoing (event))
            return;

        // Full. Of a number message only the newest value matters: keep it by its tag.
        const auto* message = std::get_if<MessageEvent> (&event);
        if (message != nullptr && message->payloadType == MessageEvent::NUMBER)
        {
            for (auto& latest : latestNumbers)
            {
                const bool used = latest.used.load (std::memory_order_relaxed);
                if (used && (latest.tag.load (std::memory_order_relaxed) != message->tag
                             || latest.objectId.load (std::memory_order_relaxed) != message->objectId))
                    continue;
                if (! used)
                {
                    latest.tag.store (message->tag, std::memory_order_relaxed);
                    latest.objectId.store (message->objectId, std::memory_order_relaxed);
                    latest.used.store (true, std::memory_order_release);
                }
                latest.value.store (message->number, std::memory_order_relaxed);
                latest.time.store (message->time, std::memory_order_relaxed);
                latest.pending.store (true, std::memory_order_release);
                coalescedOutgoing.fetch_add (1, std::memory_order_relaxed);
                return;
            }
        }
        droppedOutgoing.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    if (auto* parameterEvent = std::get_if<ParameterEvent> (&event))
        if (S* slot = shadowSlot (parameterEvent->index))
            slot->store (parameterEvent->value);
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::signalEventsPending()
{
    if (eventsPending && handler != nullptr)
        handler->notifyEventsPending();
    eventsPending = false;
}

template <typename S>
void ParameterInterfaceAsyncImpl<S>::requestUnregistration()
{
    engine->postServiceNotification (ServiceNotification { ServiceNotification::REMOVED, this });
}

template class ParameterInterfaceAsyncImpl<ShadowValue>;
template class ParameterInterfaceAsyncImpl<AtomicShadowValue>;

// --- handle -----------------------------------------------------------------------

ParameterInterfaceAsync::ParameterInterfaceAsync (Engine* engine, EventHandler* handler, ParameterInterfaceType type)
{
    if (handler != nullptr)
        handler->attachedInterface = this;

    if (type == ParameterInterfaceType::AsyncSingleProducer)
    {
        auto incoming = makeEventQueue<EventVariant> (QueueKind::SingleProducer);
        auto outgoing = makeEventQueue<EventVariant> (QueueKind::SingleProducer);
        if (handler != nullptr)
            impl = std::make_shared<ParameterInterfaceAsyncImpl<ShadowValue>> (engine, handler, std::move (incoming),
                                                                               std::move (outgoing));
        else
            impl = std::make_shared<ParameterInterfaceAsyncImpl<AtomicShadowValue>> (
                engine, nullptr, std::move (incoming), std::move (outgoing));
    }
    else
    {
        // The processor's kind: fed from any thread, the audio thread included, and
        // drained by a thread that may stall for seconds; both directions are
        // bounded rings whose room is made here, so no push ever allocates.
        impl = std::make_shared<ParameterInterfaceAsyncImpl<AtomicShadowValue>> (
            engine, handler, makeEventQueue<EventVariant> (QueueKind::Bounded, BOUNDED_INCOMING_ROOM),
            makeEventQueue<EventVariant> (QueueKind::Bounded, BOUNDED_OUTGOING_ROOM));
    }

    engine->retainAsyncInterface (impl);
}

ParameterInterfaceAsync::~ParameterInterfaceAsync()
{
    if (impl != nullptr && impl->isRegisteredWithEngine())
        impl->requestUnregistration();
}

// --- synchronous ---------------------------------------------------------------------

ParameterInterfaceSync::ParameterInterfaceSync (EngineCore* owner, EventHandler* eventHandler)
    : engine (owner), handler (eventHandler)
{
    engine->addParameterInterface (this);
    if (handler != nullptr)
        handler->attachedInterface = this;
    patcherChanged();
}

ParameterInterfaceSync::~ParameterInterfaceSync() { engine->removeParameterInterface (this); }

ParameterIndex ParameterInterfaceSync::getNumParameters() const { return engine->getNumParameters(); }
const char* ParameterInterfaceSync::getParameterName (ParameterIndex index) const
{
    return engine->getParameterName (index);
}
const char* ParameterInterfaceSync::getParameterId (ParameterIndex index) const
{
    return engine->getParameterId (index);
}
void ParameterInterfaceSync::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    engine->getParameterInfo (index, info);
}
double ParameterInterfaceSync::getParameterValue (ParameterIndex index) const
{
    return engine->getParameterValue (index);
}
double ParameterInterfaceSync::convertToNormalizedParameterValue (ParameterIndex index, double value) const
{
    return engine->convertToNormalizedParameterValue (index, value);
}
double ParameterInterfaceSync::convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const
{
    return engine->convertFromNormalizedParameterValue (index, normalizedValue);
}
double ParameterInterfaceSync::constrainParameterValue (ParameterIndex index, double value) const
{
    return engine->constrainParameterValue (index, value);
}

void ParameterInterfaceSync::setParameterValue (ParameterIndex index, double value, MillisecondTime time)
{
    if (index < 0 || index >= engine->getNumParameters())
        return; // no such parameter: the write is dropped
    scheduleEvent (EventVariant (ParameterEvent { index, time, value, this, nullptr }));
}

void ParameterInterfaceSync::scheduleEvent (EventVariant event)
{
    const MillisecondTime now = engine->getCurrentTime();
    if (! (getEventTime (event) >= now))
        setEventTime (event, now);

    if (auto* preset = std::get_if<PresetEvent> (&event))
    {
        if (preset->type == PresetEvent::GET)
        {
            engine->runPresetEvent (*preset);
            return;
        }
    }
    engine->scheduleEvent (std::move (event));
}

double ParameterInterfaceSync::getKnownValue (ParameterIndex index) const noexcept
{
    if (index < 0 || static_cast<std::size_t> (index) >= values.size())
        return 0.0;
    return values[static_cast<std::size_t> (index)];
}

void ParameterInterfaceSync::patcherChanged()
{
    const ParameterIndex count = engine->getNumParameters();
    values.assign (count > 0 ? static_cast<std::size_t> (count) : 0, 0.0);
    PatcherInterface* patcher = engine->getInstalledPatcher();
    for (std::size_t j = 0; j < values.size(); ++j)
        values[j] = patcher->getParameterValue (static_cast<ParameterIndex> (j));
}

void ParameterInterfaceSync::storeParameterNotification (const ParameterEvent& cause, ParameterIndex index,
                                                         double value)
{
    ParameterEvent e { index, cause.time, value, cause.source != nullptr ? cause.source : this, nullptr };
    const bool echoOfOwnChange = sameEvent (e, cause) && ! std::isnan (cause.time) && cause.source == this
                                 && index >= 0 && static_cast<std::size_t> (index) < values.size()
                                 && values[static_cast<std::size_t> (index)] == value;
    if (echoOfOwnChange)
        return;
    pushOutgoingEvent (EventVariant (e));
}

void ParameterInterfaceSync::pushOutgoingEvent (EventVariant event)
{
    if (handler == nullptr)
        return;
    if (auto* parameterEvent = std::get_if<ParameterEvent> (&event))
    {
        const ParameterIndex index = parameterEvent->index;
        if (index < 0 || static_cast<std::size_t> (index) >= values.size())
            return; // no such parameter
        values[static_cast<std::size_t> (index)] = parameterEvent->value;
        handler->onParameterEvent (*parameterEvent);
        return;
    }
    dispatchToHandler (event, handler);
}

// --- trigger -----------------------------------------------------------------------------

void ParameterInterfaceTrigger::scheduleEvent (EventVariant event)
{
    const MillisecondTime requestedTime = getEventTime (event);
    ParameterInterfaceSync::scheduleEvent (event);
    engine->beginBlockExternalData();
    engine->dispatchEventsUntil (requestedTime);
    engine->endBlockExternalData();
}

void ParameterInterfaceTrigger::setClockScheduledCallback (ClockScheduledCallback callback)
{
    engine->setClockScheduledCallback (callback);
}

} // namespace ORV
