#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/EventQueue.h"
#include "engine/Events.h"
#include "engine/ParameterInterface.h"

namespace ORV {

class EngineCore;
class Engine;

// The engine-side hooks of a parameter interface, called only by the engine.
class ParameterEventInterfaceImpl : public ParameterEventInterface
{
public:
    // The installed patcher changed: resize and refill what mirrors its parameters.
    virtual void patcherChanged() = 0;
    // The patch reported a changed value; cause is the parameter event being
    // delivered, or an empty event.
    virtual void storeParameterNotification (const ParameterEvent& cause, ParameterIndex index, double value) = 0;
    // Moves the queued incoming events into the engine's pending list, raising
    // times before now to now; stops when the list is full (it is never grown).
    virtual void transferIncomingEvents (std::vector<EventVariant>& pendingEvents, MillisecondTime now) = 0;
    // The same, stopping while the list still has room for `room` more events:
    // the block's MIDI, when the queued events go ahead of it.
    virtual void transferIncomingEventsLeavingRoom (std::vector<EventVariant>& pendingEvents, MillisecondTime now,
                                                    std::size_t room)
    {
        (void) room;
        transferIncomingEvents (pendingEvents, now);
    }
    virtual void flushParameterNotifications (MillisecondTime now) = 0;
    virtual void pushOutgoingEvent (EventVariant event) = 0;
    virtual void signalEventsPending() = 0;
    virtual bool isRegisteredWithEngine() const = 0;
    virtual void clearRegistration() = 0;
    virtual void requestUnregistration() = 0;

    // What the interface's queues refused or folded together since it was built.
    struct QueueCounters
    {
        std::uint64_t droppedIncoming = 0, droppedOutgoing = 0;     // lost
        std::uint64_t coalescedIncoming = 0, coalescedOutgoing = 0; // kept as the newest value only
    };
    virtual QueueCounters getQueueCounters() const { return {}; }
};

// A registration request of an asynchronous interface, for the engine's
// service queue.
struct ServiceNotification
{
    enum : std::int32_t { ADDED = 1, REMOVED = 2 };

    std::int32_t type = 0;
    ParameterEventInterfaceImpl* parameterInterface = nullptr;
};

// The last value known on the caller's side: a plain double for one thread,
// an atomic one when several threads reach it.
struct ShadowValue
{
    double value = 0.0;

    double load() const noexcept { return value; }
    void store (double v) noexcept { value = v; }
    bool replace (double expected, double v) noexcept
    {
        if (! (value == expected || (value != value && expected != expected)))
            return false;
        value = v;
        return true;
    }
};

struct AtomicShadowValue
{
    std::atomic<double> value { 0.0 };

    double load() const noexcept { return value.load(); }
    void store (double v) noexcept { value.exchange (v); }
    // Only while it still holds what the caller read: a newer store wins.
    bool replace (double expected, double v) noexcept { return value.compare_exchange_strong (expected, v); }
};

// The shared implementation of an asynchronous interface: events from the
// callers cross to the engine through incomingQueue, the engine's outgoing
// events cross back through outgoingQueue. Value-change notifications are
// coalesced per parameter and flushed at most once per 15 ms of engine time.
//
// With bounded queues (the processor's interface) nothing is lost that only its
// newest value matters for: a parameter change that finds the incoming queue
// full is owed and sent at the next block with the value then current; a
// notification that finds the outgoing queue full stays pending for the next
// flush; a number message (an analysis value) that finds it full is kept as
// the newest value of its tag and delivered after the queue's content. Any
// other event that finds a queue full is dropped and counted.
template <typename S>
class ParameterInterfaceAsyncImpl : public ParameterEventInterfaceImpl
{
public:
    static constexpr MillisecondTime NOTIFICATION_INTERVAL = 15.0;

    ParameterInterfaceAsyncImpl (Engine* engine, EventHandler* handler,
                                 std::unique_ptr<EventQueueBase<EventVariant>> incoming,
                                 std::unique_ptr<EventQueueBase<EventVariant>> outgoing);
    ~ParameterInterfaceAsyncImpl() override;

    // ParameterInterface
    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    double getParameterValue (ParameterIndex index) const override;
    void setParameterValue (ParameterIndex index, double value, MillisecondTime time) override;
    double convertToNormalizedParameterValue (ParameterIndex index, double value) const override;
    double convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const override;
    double constrainParameterValue (ParameterIndex index, double value) const override;

    // ParameterEventInterface
    void scheduleEvent (EventVariant event) override;
    void setClockScheduledCallback (ClockScheduledCallback) override {}
    void deliverPendingEvents() override;

    // engine side
    void patcherChanged() override;
    void storeParameterNotification (const ParameterEvent& cause, ParameterIndex index, double value) override;
    void transferIncomingEvents (std::vector<EventVariant>& pendingEvents, MillisecondTime now) override;
    void transferIncomingEventsLeavingRoom (std::vector<EventVariant>& pendingEvents, MillisecondTime now,
                                            std::size_t room) override;
    void flushParameterNotifications (MillisecondTime now) override;
    void pushOutgoingEvent (EventVariant event) override;
    void signalEventsPending() override;
    bool isRegisteredWithEngine() const override { return registered.load() != 0; }
    void clearRegistration() override { registered.exchange (0); }
    void requestUnregistration() override;

    EventHandler* getHandler() const noexcept { return handler; }
    QueueCounters getQueueCounters() const override;

private:
    // The shadow values are published as a whole block so that callers on
    // other threads never see a vector being resized; a block that is replaced
    // stays alive until the interface goes.
    struct ShadowBlock
    {
        explicit ShadowBlock (std::size_t n)
            : count (n), values (new S[n]), owed (new std::atomic<bool>[n]), inFlight (new std::atomic<int>[n]),
              ownTakenAt (new std::atomic<MillisecondTime>[n])
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                owed[i].store (false);
                inFlight[i].store (0);
                ownTakenAt[i].store (-std::numeric_limits<MillisecondTime>::infinity());
            }
        }
        std::size_t count;
        std::unique_ptr<S[]> values;
        std::unique_ptr<std::atomic<bool>[]> owed; // a change the incoming queue had no room for
        std::unique_ptr<std::atomic<int>[]> inFlight; // own changes queued and not yet taken by the engine
        // The engine time of the newest own change the engine has taken: a
        // notification it sends carries the time of the change that caused it.
        std::unique_ptr<std::atomic<MillisecondTime>[]> ownTakenAt;
    };

    // The newest number a tag sent while the outgoing queue was full.
    struct LatestNumber
    {
        std::atomic<bool> used { false }, pending { false };
        std::atomic<MessageTag> tag { 0 }, objectId { 0 };
        std::atomic<double> value { 0.0 }, time { 0.0 };
    };
    static constexpr std::size_t LATEST_NUMBERS = 32;

    S* shadowSlot (ParameterIndex index) const noexcept;
    // An own change of the parameter: counted in flight before its value is
    // shown, then queued (or owed).
    void setOwnValue (S& slot, const EventVariant& event, ParameterIndex index, double value);
    // True while a change of this interface's own is on its way to the engine:
    // a notification the engine sent before taking it is older than the value shown.
    bool ownChangeOnItsWay (ParameterIndex index) const noexcept;
    // True for a notification of an own change older than the newest own change
    // the engine has taken: it may still be on its way back when that one has
    // been taken and its own notification waits for the next interval.
    bool olderThanNewestOwnChange (const ParameterEvent& notification) const noexcept;
    // The engine has taken an own change, for this time, from the queue (audio thread).
    void takeOwnChange (ParameterIndex index, MillisecondTime time) noexcept;
    void pushIncoming (const EventVariant& event, ParameterIndex owedIndex);
    bool tryPushOutgoing (const EventVariant& event);
    void deliverLatestNumbers();

    bool eventsPending = false;
    Engine* engine;
    std::unique_ptr<EventQueueBase<EventVariant>> incomingQueue;
    std::unique_ptr<EventQueueBase<EventVariant>> outgoingQueue;
    EventHandler* handler;
    std::atomic<std::int32_t> registered { 1 };
    std::atomic<ShadowBlock*> shadowValues { nullptr };
    std::vector<std::unique_ptr<ShadowBlock>> shadowBlocks; // owner of every block ever published
    std::vector<ParameterEvent> pendingNotifications;
    MillisecondTime notificationInterval = NOTIFICATION_INTERVAL;
    MillisecondTime lastNotificationTime = -1.0;

    std::atomic<bool> anyOwed { false };
    std::array<LatestNumber, LATEST_NUMBERS> latestNumbers;
    std::atomic<std::uint64_t> droppedIncoming { 0 }, droppedOutgoing { 0 };
    std::atomic<std::uint64_t> coalescedIncoming { 0 }, coalescedOutgoing { 0 };
};

extern template class ParameterInterfaceAsyncImpl<ShadowValue>;
extern template class ParameterInterfaceAsyncImpl<AtomicShadowValue>;

// The handle the caller owns; it forwards to a shared implementation that the
// engine also keeps alive. Destroying the handle asks the engine to unregister.
class ParameterInterfaceAsync : public ParameterEventInterface
{
public:
    ParameterInterfaceAsync (Engine* engine, EventHandler* handler, ParameterInterfaceType type);
    ~ParameterInterfaceAsync() override;

    ParameterIndex getNumParameters() const override { return impl->getNumParameters(); }
    const char* getParameterName (ParameterIndex index) const override { return impl->getParameterName (index); }
    const char* getParameterId (ParameterIndex index) const override { return impl->getParameterId (index); }
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override
    {
        impl->getParameterInfo (index, info);
    }
    double getParameterValue (ParameterIndex index) const override { return impl->getParameterValue (index); }
    void setParameterValue (ParameterIndex index, double value, MillisecondTime time) override
    {
        impl->setParameterValue (index, value, time);
    }
    double convertToNormalizedParameterValue (ParameterIndex index, double value) const override
    {
        return impl->convertToNormalizedParameterValue (index, value);
    }
    double convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const override
    {
        return impl->convertFromNormalizedParameterValue (index, normalizedValue);
    }
    double constrainParameterValue (ParameterIndex index, double value) const override
    {
        return impl->constrainParameterValue (index, value);
    }

    void scheduleEvent (EventVariant event) override { impl->scheduleEvent (std::move (event)); }
    void setClockScheduledCallback (ClockScheduledCallback) override {}
    void deliverPendingEvents() override { impl->deliverPendingEvents(); }

    const std::shared_ptr<ParameterEventInterfaceImpl>& getImpl() const noexcept { return impl; }

private:
    std::shared_ptr<ParameterEventInterfaceImpl> impl;
};

// Events go straight into the engine's lists and outgoing events straight to
// the handler, on the engine's thread. Not thread-safe: construct, use and
// destroy it on the thread that runs the engine, between blocks.
class ParameterInterfaceSync : public ParameterEventInterfaceImpl
{
public:
    ParameterInterfaceSync (EngineCore* engine, EventHandler* handler);
    ~ParameterInterfaceSync() override;

    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    double getParameterValue (ParameterIndex index) const override;
    void setParameterValue (ParameterIndex index, double value, MillisecondTime time) override;
    double convertToNormalizedParameterValue (ParameterIndex index, double value) const override;
    double convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const override;
    double constrainParameterValue (ParameterIndex index, double value) const override;

    void scheduleEvent (EventVariant event) override;
    void setClockScheduledCallback (ClockScheduledCallback) override {}
    void deliverPendingEvents() override {}

    void patcherChanged() override;
    void storeParameterNotification (const ParameterEvent& cause, ParameterIndex index, double value) override;
    void transferIncomingEvents (std::vector<EventVariant>&, MillisecondTime) override {}
    void flushParameterNotifications (MillisecondTime) override {}
    void pushOutgoingEvent (EventVariant event) override;
    void signalEventsPending() override {}
    bool isRegisteredWithEngine() const override { return true; }
    void clearRegistration() override {}
    void requestUnregistration() override {}

    // The last value this interface knows of a parameter (0 out of range).
    double getKnownValue (ParameterIndex index) const noexcept;

protected:
    EngineCore* engine;
    EventHandler* handler;
    std::vector<double> values;
};

// As Sync, but every scheduled event is processed before scheduleEvent
// returns: the engine dispatches everything pending up to the event's time.
class ParameterInterfaceTrigger : public ParameterInterfaceSync
{
public:
    using ParameterInterfaceSync::ParameterInterfaceSync;

    void scheduleEvent (EventVariant event) override;
    void setClockScheduledCallback (ClockScheduledCallback callback) override;
};

} // namespace ORV
