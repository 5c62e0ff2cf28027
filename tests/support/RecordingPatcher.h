#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/PatcherInterface.h"

namespace ORV::fakes {

// One call the engine made on a RecordingPatcher.
struct PatcherCall
{
    enum class Kind
    {
        Initialize,
        Prepare,
        Process,
        Midi,
        Clock,
        Parameter,
        NormalizedParameter,
        TargetValue,
        ApplyTargetValue,
        DataViewUpdate,
        NumberMessage,
        ListMessage,
        BangMessage,
        Tempo,
        Transport,
        BeatTime,
        TimeSignature,
        FillPreset,
        ApplyPreset,
        SaveStateBeforeSwap
    };

    PatcherCall (Kind callKind, MillisecondTime callTime = 0.0, std::int64_t callIndex = 0, double callValue = 0.0,
                 bool callHasValue = false)
        : kind (callKind), time (callTime), index (callIndex), value (callValue), hasValue (callHasValue)
    {
    }

    Kind kind;
    MillisecondTime time = 0.0;   // delivery time, where the call has one
    std::int64_t index = 0;       // clock index, parameter index, data-ref index, port, frame count
    double value = 0.0;           // value, number, tempo ...
    bool hasValue = false;
    MessageTag tag = 0;
    MessageTag objectId = 0;
    std::vector<double> values;   // list payload, MIDI bytes
};

// A patcher that records every call and can be given parameters, outputs and
// reactions. Accepted parameter changes are reported to the linked engine, as
// a real patch reports them.
class RecordingPatcher : public PatcherInterfaceImpl
{
public:
    struct Parameter
    {
        std::string id;
        double value = 0.0;
        double minimum = 0.0;
        double maximum = 1.0;
    };

    RecordingPatcher() = default;
    explicit RecordingPatcher (std::vector<Parameter> parameterList, Index outputChannels = 2,
                               Index inputChannels = 0);
    ~RecordingPatcher() override;

    // Set to observe destruction (counts up once).
    int* destroyedCounter = nullptr;

    // Reactions, called after the call was recorded.
    std::function<void (RecordingPatcher&, const PatcherCall&)> onEvent;
    std::function<void (RecordingPatcher&)> onInitialize;
    std::function<void (RecordingPatcher&, SampleValue* const* outputs, Index numOutputs, Index frames)> onProcess;
    std::function<void (PatcherStateInterface&)> onFillPreset;
    std::function<void (PatcherStateInterface&)> onSaveStateBeforeSwap;
    std::function<void (PatcherStateInterface&)> onInitializeWithState;

    // Configuration.
    Index outputChannels = 2;
    Index inputChannels = 0;
    bool fixedBlockSize = false;
    double outputValue = 0.0; // every output sample of process

    std::vector<PatcherCall> calls;
    std::vector<Parameter> parameters;
    double preparedSampleRate = 0.0;
    Index preparedBlockSize = 0;
    int processCount = 0;
    Index lastProcessInputs = -1;
    Index lastProcessOutputs = -1;

    // Calls of one kind, in order.
    std::vector<PatcherCall> callsOf (PatcherCall::Kind kind) const;
    // Every delivered event (not prepare, process or presets), in order.
    std::vector<PatcherCall> events() const;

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

    // BaseInterface, ProcessInterface
    void initialize() override;
    Index getNumMidiInputPorts() const override { return 1; }
    Index getNumMidiOutputPorts() const override { return 0; }
    Index getNumInputChannels() const override { return inputChannels; }
    Index getNumOutputChannels() const override { return outputChannels; }
    void prepareToProcess (double sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs, Index numOutputs,
                  Index frameCount) override;

    // PatcherInterface
    void saveStateBeforeSwap (PatcherStateInterface& state) override;
    void initializeWithState (PatcherStateInterface& state) override;
    void fillPreset (PatcherStateInterface& preset) override;
    void applyPreset (MillisecondTime time, PatcherStateInterface& preset) override;
    Index getDataRefCount() const override { return static_cast<Index> (dataRefs.size()); }
    DataRef* getDataRefAt (Index index) override;
    const char* tagToName (MessageTag) const override { return ""; }
    Index getMessagePortCount() const override { return 0; }
    Index getPreparedBlockSize() const override { return preparedBlockSize; }
    double getPreparedSampleRate() const override { return preparedSampleRate; }
    bool requiresFixedBlockSize() const override { return fixedBlockSize; }
    void reportParameterValue (ParameterIndex index, bool ignoreValue) override;

    // PatcherEventTarget
    void processMidiEvent (MillisecondTime time, std::int32_t port, const std::uint8_t* data, Index length) override;
    void processClockEvent (MillisecondTime time, ClockId index, bool hasValue, double value) override;
    void processParameterEvent (ParameterIndex index, double value, MillisecondTime time) override;
    void processNormalizedParameterEvent (ParameterIndex index, double value, MillisecondTime time) override;
    void processTargetValueEvent (TargetValueOwner* object, std::uint64_t index, double value,
                                  MillisecondTime time) override;
    void applyTargetValue (TargetValueOwner* object, std::uint64_t index, double value, MillisecondTime time) override;
    void processDataViewUpdate (Index dataRefIndex, MillisecondTime time) override;
    void processNumberMessage (MessageTag tag, MessageTag objectId, MillisecondTime time, double number) override;
    void processListMessage (MessageTag tag, MessageTag objectId, MillisecondTime time, const list& payload) override;
    void processBangMessage (MessageTag tag, MessageTag objectId, MillisecondTime time) override;
    void processTempoEvent (MillisecondTime time, double tempo) override;
    void processTransportEvent (MillisecondTime time, std::int32_t state) override;
    void processBeatTimeEvent (MillisecondTime time, double beatTime) override;
    void processTimeSignatureEvent (MillisecondTime time, std::int32_t numerator, std::int32_t denominator) override;

    EngineInterface* engine() const { return getLinkedEngine(); }

    std::vector<DataRef*> dataRefs; // not owned

private:
    void record (PatcherCall call);
};

// An owned RecordingPatcher and a plain pointer to it, for handing the
// patcher to an engine and still inspecting it.
struct OwnedRecordingPatcher
{
    PatcherPtr owned;
    RecordingPatcher* patcher;
};

OwnedRecordingPatcher makeRecordingPatcher (std::vector<RecordingPatcher::Parameter> parameters = {},
                                            Index outputChannels = 2, Index inputChannels = 0);

} // namespace ORV::fakes
