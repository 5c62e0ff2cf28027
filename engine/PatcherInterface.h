#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"
#include "engine/Events.h"
#include "engine/ParameterInterface.h"
#include "engine/PatcherFwd.h"
#include "engine/PatcherState.h"

namespace ORV {

class DataRef;

// Receiver of clock ticks and MIDI.
class EventTarget
{
public:
    virtual ~EventTarget() = default;

    virtual void processMidiEvent (MillisecondTime time, std::int32_t port, const std::uint8_t* data,
                                   Index length) = 0;
    virtual void processClockEvent (MillisecondTime time, ClockId index, bool hasValue, double value) = 0;
};

// Receiver of every event that reaches a patcher. Times are delivery times.
class PatcherEventTarget : public EventTarget
{
public:
    virtual void processNormalizedParameterEvent (ParameterIndex index, double value, MillisecondTime time) = 0;
    virtual void processParameterEvent (ParameterIndex index, double value, MillisecondTime time) = 0;
    virtual void processTargetValueEvent (TargetValueOwner* object, std::uint64_t index, double value,
                                          MillisecondTime time) = 0;
    virtual void applyTargetValue (TargetValueOwner* object, std::uint64_t index, double value,
                                   MillisecondTime time) = 0;
    virtual void processDataViewUpdate (Index dataRefIndex, MillisecondTime time) = 0;
    virtual void processNumberMessage (MessageTag tag, MessageTag objectId, MillisecondTime time, double number) = 0;
    // The list is held by the engine for the duration of the call.
    virtual void processListMessage (MessageTag tag, MessageTag objectId, MillisecondTime time,
                                     const list& payload) = 0;
    virtual void processBangMessage (MessageTag tag, MessageTag objectId, MillisecondTime time) = 0;
    virtual void processTempoEvent (MillisecondTime time, double tempo) = 0;
    virtual void processTransportEvent (MillisecondTime time, std::int32_t state) = 0;
    virtual void processBeatTimeEvent (MillisecondTime time, double beatTime) = 0;
    virtual void processTimeSignatureEvent (MillisecondTime time, std::int32_t numerator,
                                            std::int32_t denominator) = 0;
};

// An object that owns a target value (scheduleTargetValueEvent) names the
// event target that receives it.
class TargetValueOwner
{
public:
    virtual ~TargetValueOwner() = default;
    virtual PatcherEventTarget* getTargetValueEventTarget() = 0;
};

class BaseInterface : public ParameterInterface
{
public:
    virtual void initialize() = 0;
    virtual Index getNumMidiInputPorts() const = 0;
    virtual Index getNumMidiOutputPorts() const = 0;
    virtual Index getNumInputChannels() const = 0;
    virtual Index getNumOutputChannels() const = 0;
};

class ProcessInterface : public BaseInterface
{
public:
    virtual void prepareToProcess (double sampleRate, Index maxBlockSize, bool force) = 0;
    virtual void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs,
                          Index numOutputs, Index frameCount) = 0;
};

// A message port: type 0 inport, 1 outport, 2 no port.
struct MessageInfo
{
    enum : std::int32_t { INPORT = 0, OUTPORT = 1, NONE = 2 };

    const char* tag = "";
    std::int32_t type = NONE;
};

// The operations by which the engine drives a patcher. The engine calls them in
// this order: installation (engine link set, then initializeWithState once),
// prepareToProcess whenever the host prepares, then per block the due events in
// time order followed by process; fillPreset/applyPreset for presets;
// saveStateBeforeSwap and destroy when replaced.
class PatcherInterface : public ProcessInterface
{
public:
    ~PatcherInterface() override = default;

    virtual void destroy() { delete this; }
    virtual void reservedHook() {}
    virtual void saveStateBeforeSwap (PatcherStateInterface&) {}
    virtual void initializeWithState (PatcherStateInterface&) { initialize(); }
    virtual void fillPreset (PatcherStateInterface& preset) = 0;
    virtual void applyPreset (MillisecondTime time, PatcherStateInterface& preset) = 0;
    virtual Index getDataRefCount() const = 0;
    virtual DataRef* getDataRefAt (Index index) = 0;
    virtual Index getNumSignalInParameters() const { return 0; }
    virtual Index getNumSignalOutParameters() const { return 0; }
    virtual const char* tagToName (MessageTag tag) const = 0;
    virtual Index getMessagePortCount() const = 0;
    virtual MessageInfo getMessagePortInfo (Index) const { return MessageInfo {}; }
    virtual Index getPreparedBlockSize() const = 0;
    virtual double getPreparedSampleRate() const = 0;
    virtual bool requiresFixedBlockSize() const { return false; }
    virtual void reportParameterValue (ParameterIndex index, bool ignoreValue) = 0;

    virtual double getParameterValueFor (PatcherInterface*, ParameterIndex index) { return getParameterValue (index); }

    virtual void setParameterValueFor (PatcherInterface*, ParameterIndex index, double value, MillisecondTime time)
    {
        setParameterValue (index, value, time);
    }
};

class EngineLink
{
public:
    virtual ~EngineLink() = default;
    virtual EngineInterface* getLinkedEngine() const = 0;
};

class ProbingInterface
{
public:
    virtual ~ProbingInterface() = default;
    virtual void* queryProbe() { return nullptr; }
};

// The common base of every patcher: the patcher interface, its event target,
// its engine link and the probing interface. The engine writes engineLink at
// installation; a parent patcher writes its own event target into the
// parentLink of its subpatchers.
class PatcherInterfaceImpl : public PatcherInterface,
                             public PatcherEventTarget,
                             public EngineLink,
                             public ProbingInterface
{
public:
    EngineInterface* getLinkedEngine() const override { return engineLink; }

    void setEngineAndParent (EngineInterface* engine, PatcherEventTarget* parent) noexcept
    {
        engineLink = engine;
        parentLink = parent;
    }

    PatcherEventTarget* getParentLink() const noexcept { return parentLink; }

    // Parameter events go to the parameter setters.
    void processNormalizedParameterEvent (ParameterIndex index, double value, MillisecondTime time) override
    {
        setNormalizedParameterValue (index, value, time);
    }

    void processParameterEvent (ParameterIndex index, double value, MillisecondTime time) override
    {
        setParameterValue (index, value, time);
    }

    // The other event kinds are ignored unless a patcher handles them.
    void processMidiEvent (MillisecondTime, std::int32_t, const std::uint8_t*, Index) override {}
    void processClockEvent (MillisecondTime, ClockId, bool, double) override {}
    void processTargetValueEvent (TargetValueOwner*, std::uint64_t, double, MillisecondTime) override {}
    void applyTargetValue (TargetValueOwner*, std::uint64_t, double, MillisecondTime) override {}
    void processDataViewUpdate (Index, MillisecondTime) override {}
    void processNumberMessage (MessageTag, MessageTag, MillisecondTime, double) override {}
    void processListMessage (MessageTag, MessageTag, MillisecondTime, const list&) override {}
    void processBangMessage (MessageTag, MessageTag, MillisecondTime) override {}
    void processTempoEvent (MillisecondTime, double) override {}
    void processTransportEvent (MillisecondTime, std::int32_t) override {}
    void processBeatTimeEvent (MillisecondTime, double) override {}
    void processTimeSignatureEvent (MillisecondTime, std::int32_t, std::int32_t) override {}

protected:
    EngineInterface* engineLink = nullptr;
    PatcherEventTarget* parentLink = nullptr;
};

// The placeholder patcher: no parameters, no inputs, two silent outputs.
class NullPatcher : public PatcherInterfaceImpl
{
public:
    NullPatcher() = default;

    ParameterIndex getNumParameters() const override { return 0; }
    const char* getParameterName (ParameterIndex) const override { return ""; }
    const char* getParameterId (ParameterIndex) const override { return ""; }
    void getParameterInfo (ParameterIndex, ParameterInfo*) const override {}
    double getParameterValue (ParameterIndex) const override { return 0.0; }
    void setParameterValue (ParameterIndex, double, MillisecondTime) override {}
    double convertToNormalizedParameterValue (ParameterIndex, double) const override { return 0.0; }
    double convertFromNormalizedParameterValue (ParameterIndex, double) const override { return 0.0; }

    void initialize() override {}
    Index getNumMidiInputPorts() const override { return 0; }
    Index getNumMidiOutputPorts() const override { return 0; }
    Index getNumInputChannels() const override { return 0; }
    Index getNumOutputChannels() const override { return 2; }

    void prepareToProcess (double sampleRate, Index maxBlockSize, bool) override
    {
        preparedSampleRate = sampleRate;
        preparedBlockSize = maxBlockSize;
    }

    void process (const SampleValue* const*, Index, SampleValue* const* outputs, Index numOutputs,
                  Index frameCount) override;

    void fillPreset (PatcherStateInterface&) override {}
    void applyPreset (MillisecondTime, PatcherStateInterface&) override {}
    Index getDataRefCount() const override { return 0; }
    DataRef* getDataRefAt (Index) override { return nullptr; }
    const char* tagToName (MessageTag) const override { return ""; }
    Index getMessagePortCount() const override { return 0; }
    Index getPreparedBlockSize() const override { return preparedBlockSize; }
    double getPreparedSampleRate() const override { return preparedSampleRate; }
    void reportParameterValue (ParameterIndex, bool) override {}

private:
    double preparedSampleRate = 0.0;
    Index preparedBlockSize = 0;
};

// Makes an owned NullPatcher.
PatcherPtr makeNullPatcher();

// A function that creates a new patcher (a patch factory's answer).
using PatcherCreationFunction = PatcherInterface* (*) ();

} // namespace ORV
