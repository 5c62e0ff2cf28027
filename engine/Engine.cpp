#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace ORV {

namespace {
bool isValidSampleRate (double sampleRate) noexcept { return std::isfinite (sampleRate) && sampleRate > 0.0; }

struct Zeroing
{
    SampleValue* const* outputs;
    Index numOutputs;
    Index frameCount;

    void operator()() const
    {
        if (outputs == nullptr || frameCount <= 0)
            return;
        for (Index channel = 0; channel < numOutputs; ++channel)
            if (SampleValue* out = outputs[channel])
                std::fill (out, out + frameCount, 0.0);
    }
};
} // namespace

Engine::Engine()
    : externalDataEvents (makeEventQueue<ExternalDataEvent> (QueueKind::SingleProducer)),
      serviceNotifications (makeEventQueue<ServiceNotification> (QueueKind::SingleProducer))
{
}

Engine::~Engine()
{
    {
        std::lock_guard<std::mutex> lock (asyncInterfacesMutex);
        for (auto& implementation : retainedAsyncInterfaces)
            implementation->clearRegistration();
        retainedAsyncInterfaces.clear();
    }
    parameterInterfaces.clear();
}

// --- the handshake ---------------------------------------------------------------------------

bool Engine::tryAcquireForUse() noexcept
{
    if (swapRequested.load() != 0)
        return false;
    bool expected = false;
    if (! busy.compare_exchange_strong (expected, true))
        return false; // another user holds the patcher: never two at once
    if (swapRequested.load() != 0)
    {
        busy.store (false);
        return false;
    }
    return true;
}

bool Engine::prepareToProcess (double sampleRate, Index maxBlockSize, bool force)
{
    if (! isValidSampleRate (sampleRate))
        return false;
    if (! tryAcquireForUse())
        return false;
    struct Release
    {
        Engine& engine;
        ~Release() { engine.release(); }
    } release { *this };
    return EngineCore::prepareToProcess (sampleRate, maxBlockSize, force);
}

void Engine::process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs,
                      Index numOutputs, Index frameCount, const MidiEventList* midiInput, MidiEventList* midiOutput_)
{
    if (! tryAcquireForUse())
    {
        // Skipped: silence, never whatever the buffers held before.
        Zeroing { outputs, numOutputs, frameCount }();
        return;
    }
    struct Release
    {
        Engine& engine;
        ~Release() { engine.release(); }
    } release { *this };

    processServiceNotifications();
    EngineCore::process (inputs, numInputs, outputs, numOutputs, frameCount, midiInput, midiOutput_);
}

bool Engine::takeQueuedEventsAheadOfStartupMidi (std::size_t room)
{
    if (! tryAcquireForUse())
        return false; // the block that follows is skipped as well, or runs as usual
    struct Release
    {
        Engine& engine;
        ~Release() { engine.release(); }
    } release { *this };

    // An interface made before the first block registers here, as it would at
    // the start of that block.
    processServiceNotifications();
    return EngineCore::takeQueuedEventsAheadOfStartupMidi (room);
}

std::shared_ptr<PatcherState> Engine::capturePreset()
{
    if (! tryAcquireForUse())
        return std::make_shared<PatcherState>();
    struct Release
    {
        Engine& engine;
        ~Release() { engine.release(); }
    } release { *this };
    return EngineCore::capturePreset();
}

void Engine::applyPresetNow (std::shared_ptr<PatcherState> preset)
{
    if (! tryAcquireForUse())
        return; // dropped unapplied
    struct Release
    {
        Engine& engine;
        ~Release() { engine.release(); }
    } release { *this };
    EngineCore::applyPresetNow (std::move (preset));
}

bool Engine::installPatcher (PatcherPtr patcher)
{
    const bool givenEmpty = patcher == nullptr;
    if (givenEmpty)
        patcher = makeNullPatcher();

    const auto start = std::chrono::steady_clock::now();
    swapRequested.fetch_add (1);

    // Take the patcher away from every other user; a block in progress ends first.
    bool expected = false;
    while (! busy.compare_exchange_weak (expected, true))
    {
        expected = false;
        if (std::chrono::steady_clock::now() - start > swapTimeout)
        {
            swapRequested.fetch_sub (1);
            return false; // the offered patcher is destroyed, the installed one stays
        }
        std::this_thread::yield();
    }

    struct SwapScope
    {
        Engine& engine;
        ~SwapScope()
        {
            engine.busy.store (false);
            engine.swapRequested.fetch_sub (1);
        }
    } scope { *this };

    processServiceNotifications();

    PatcherState handOver;
    installedPatcher->saveStateBeforeSwap (handOver);
    const double oldSampleRate = installedPatcher->getPreparedSampleRate();
    const Index oldBlockSize = installedPatcher->getPreparedBlockSize();

    removeTargetedPendingEvents();
    installPatcherWithState (std::move (patcher), handOver);
    bindExternalDataRefs();
    currentBlockEvents.clear();

    for (auto* parameterInterface : parameterInterfaces)
        parameterInterface->patcherChanged();

    // A patcher installed into an engine that was never prepared stays
    // unprepared; a rate that cannot be divided by is never used.
    if ((oldSampleRate != 0.0 || oldBlockSize != 0) && isValidSampleRate (oldSampleRate))
    {
        setMsPerSampleForRate (oldSampleRate);
        installedPatcher->prepareToProcess (oldSampleRate, oldBlockSize, false);
    }

    return ! givenEmpty;
}

std::unique_ptr<ParameterEventInterface> Engine::makeParameterInterface (ParameterInterfaceType type,
                                                                         EventHandler* handler)
{
    switch (type)
    {
        case ParameterInterfaceType::Sync: return std::make_unique<ParameterInterfaceSync> (this, handler);
        case ParameterInterfaceType::Trigger: return std::make_unique<ParameterInterfaceTrigger> (this, handler);
        case ParameterInterfaceType::AsyncSingleProducer:
            return std::make_unique<ParameterInterfaceAsync> (this, handler, type);
        case ParameterInterfaceType::AsyncMultiProducer:
        default:
            // Any unknown type gets the thread-safe kind.
            return std::make_unique<ParameterInterfaceAsync> (this, handler,
                                                              ParameterInterfaceType::AsyncMultiProducer);
    }
}

// --- service notifications -----------------------------------------------------------------------

void Engine::postServiceNotification (const ServiceNotification& notification)
{
    std::lock_guard<std::mutex> lock (serviceMutex);
    serviceNotifications->push (notification);
}

void Engine::processServiceNotifications()
{
    ServiceNotification notification;
    while (serviceNotifications->tryPop (notification))
    {
        ParameterEventInterfaceImpl* parameterInterface = notification.parameterInterface;
        if (parameterInterface == nullptr)
            continue;
        if (notification.type == ServiceNotification::ADDED)
        {
            addParameterInterface (parameterInterface);
        }
        else if (notification.type == ServiceNotification::REMOVED)
        {
            removeParameterInterface (parameterInterface);
            parameterInterface->clearRegistration();
        }
    }
}

void Engine::retainAsyncInterface (std::shared_ptr<ParameterEventInterfaceImpl> implementation)
{
    std::lock_guard<std::mutex> lock (asyncInterfacesMutex);
    retainedAsyncInterfaces.erase (std::remove_if (retainedAsyncInterfaces.begin(), retainedAsyncInterfaces.end(),
                                                   [] (const std::shared_ptr<ParameterEventInterfaceImpl>& retained) {
                                                       return ! retained->isRegisteredWithEngine();
                                                   }),
                                   retainedAsyncInterfaces.end());
    retainedAsyncInterfaces.push_back (std::move (implementation));
}

// --- retargeting -------------------------------------------------------------------------------------

void Engine::retargetEvents (EventTarget* oldTarget, EventTarget* newTarget)
{
    for (auto& event : currentBlockEvents)
    {
        if (getEventTarget (event) != oldTarget)
            continue;
        setEventTarget (event, newTarget);
        EventVariant copy = event;
        insertEventByTime (pendingEvents, std::move (copy));
    }
}

void Engine::rescheduleEventsForTarget (EventTarget* target)
{
    for (const auto& event : currentBlockEvents)
    {
        if (getEventTarget (event) != target)
            continue;
        EventVariant copy = event;
        insertEventByTime (pendingEvents, std::move (copy));
    }
}

// --- external data ---------------------------------------------------------------------------------------

void ExternalDataRef::setMemory (void* newMemory, std::size_t bytes)
{
    currentPlatform->requireTrue (dataRef != nullptr, "_dataRef must be non null");
    if (releaseCallback && dataRef->data != nullptr && static_cast<void*> (dataRef->data) != newMemory)
        releaseCallback (name.c_str(), dataRef->data);
    dataRef->releaseMemory();
    dataRef->data = static_cast<char*> (newMemory);
    dataRef->size = bytes;
    dataRef->allocated = false;
    memory = newMemory;
}

bool Engine::postExternalDataEvent (const ExternalDataEvent& event) { return externalDataEvents->push (event); }

std::shared_ptr<ExternalDataRef> Engine::findExternalDataRef (const char* name) const
{
    const auto found = externalDataByName.find (String (name));
    return found != externalDataByName.end() ? found->second : nullptr;
}

void Engine::bindExternalDataRefs()
{
    for (auto& entry : externalDataByName)
        entry.second->dataRef = nullptr;
    externalDataByIndex.clear();

    PatcherInterface* patcher = installedPatcher.get();
    for (Index i = 0; i < patcher->getDataRefCount(); ++i)
    {
        DataRef* reference = patcher->getDataRefAt (i);
        if (reference == nullptr || reference->internal || reference->name == nullptr)
            continue;

        std::shared_ptr<ExternalDataRef>& entry = externalDataByName[String (reference->name)];
        if (entry == nullptr)
        {
            entry = std::make_shared<ExternalDataRef>();
            entry->index = i;
            entry->dataRef = reference;
            entry->name = String (reference->name);
            entry->file = String (reference->file);
            entry->type = String (reference->type);
            entry->memory = reference->data;
        }
        else
        {
            currentPlatform->requireTrue (reference != nullptr, "ref must be non null");
            if (entry->releaseCallback && entry->memory != nullptr
                && entry->memory != static_cast<void*> (reference->data))
                entry->releaseCallback (entry->name.c_str(), entry->memory);
            entry->index = i;
            entry->dataRef = reference;
            entry->file = String (reference->file);
            entry->type = String (reference->type);
        }
        externalDataByIndex.push_back (entry);
    }

    for (auto it = externalDataByName.begin(); it != externalDataByName.end();)
    {
        if (it->second->dataRef == nullptr)
        {
            if (it->second->releaseCallback)
                it->second->releaseCallback (it->second->name.c_str(), it->second->memory);
            it = externalDataByName.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void Engine::scheduleDataRefUpdate (const ExternalDataRef& reference)
{
    scheduleEvent (EventVariant (DataRefEvent { reference.index, currentTime, DataRefEvent::UPDATED,
                                                getPatcherEventTarget() }));
}

void Engine::beginBlockExternalData()
{
    if (externalDataHandler != nullptr && ! externalDataByIndex.empty())
        externalDataHandler->processBeforeBlock (externalDataByIndex.size(), externalDataByIndex, *this);

    ExternalDataEvent event;
    while (externalDataEvents->tryPop (event))
    {
        if (event.name == nullptr)
            continue;
        const auto found = externalDataByName.find (*event.name);
        if (found == externalDataByName.end())
            continue; // no bound reference of that name
        ExternalDataRef& reference = *found->second;
        currentPlatform->requireTrue (reference.dataRef != nullptr, "_dataRef must be non null");
        if (event.type == ExternalDataEvent::SET)
        {
            reference.setMemory (event.memory, event.size);
            reference.dataRef->dataType = event.dataType;
            reference.releaseCallback = event.releaseCallback;
        }
        else
        {
            reference.setMemory (nullptr, 0);
            reference.releaseCallback = nullptr;
        }
        scheduleDataRefUpdate (reference);
    }
}

void Engine::endBlockExternalData()
{
    if (externalDataHandler == nullptr || externalDataByIndex.empty())
        return;
    externalDataHandler->processAfterBlock (externalDataByIndex.size(), externalDataByIndex);
    for (auto& reference : externalDataByIndex)
        if (reference->dataRef != nullptr)
            reference->dataRef->touched = false;
}

void Engine::update (Index index, void* memory, std::size_t bytes, const DataType& type)
{
    if (index < 0 || static_cast<std::size_t> (index) >= externalDataByIndex.size())
        return;
    ExternalDataRef& reference = *externalDataByIndex[static_cast<std::size_t> (index)];
    if (reference.dataRef != nullptr && reference.dataRef->dataType.type != DataType::UNTYPED
        && reference.dataRef->dataType.type == type.type)
    {
        reference.setMemory (memory, bytes);
        reference.dataRef->dataType = type;
    }
    else if (reference.dataRef != nullptr)
    {
        reference.setMemory (nullptr, 0);
    }
    scheduleDataRefUpdate (reference);
}

void Engine::releaseData (Index index)
{
    if (index < 0 || static_cast<std::size_t> (index) >= externalDataByIndex.size())
        return;
    ExternalDataRef& reference = *externalDataByIndex[static_cast<std::size_t> (index)];
    if (reference.dataRef != nullptr)
        reference.setMemory (nullptr, 0);
    scheduleDataRefUpdate (reference);
}

} // namespace ORV
