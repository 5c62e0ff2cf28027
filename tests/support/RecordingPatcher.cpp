#include "RecordingPatcher.h"

#include <algorithm>

namespace ORV::fakes {

using Kind = PatcherCall::Kind;

RecordingPatcher::RecordingPatcher (std::vector<Parameter> parameterList, Index outputs, Index inputs)
    : outputChannels (outputs), inputChannels (inputs), parameters (std::move (parameterList))
{
}

RecordingPatcher::~RecordingPatcher()
{
    if (destroyedCounter != nullptr)
        ++*destroyedCounter;
}

void RecordingPatcher::record (PatcherCall call)
{
    calls.push_back (call);
    // The reaction gets its own copy: it may cause further calls to be recorded.
    if (onEvent)
        onEvent (*this, call);
}

std::vector<PatcherCall> RecordingPatcher::callsOf (Kind kind) const
{
    std::vector<PatcherCall> result;
    for (const auto& call : calls)
        if (call.kind == kind)
            result.push_back (call);
    return result;
}

std::vector<PatcherCall> RecordingPatcher::events() const
{
    std::vector<PatcherCall> result;
    for (const auto& call : calls)
        if (call.kind != Kind::Initialize && call.kind != Kind::Prepare && call.kind != Kind::Process
            && call.kind != Kind::FillPreset && call.kind != Kind::ApplyPreset
            && call.kind != Kind::SaveStateBeforeSwap)
            result.push_back (call);
    return result;
}

// --- parameters ----------------------------------------------------------------------

namespace {
bool valid (ParameterIndex index, std::size_t count) { return index >= 0 && static_cast<std::size_t> (index) < count; }
} // namespace

ParameterIndex RecordingPatcher::getNumParameters() const { return static_cast<ParameterIndex> (parameters.size()); }

const char* RecordingPatcher::getParameterName (ParameterIndex index) const
{
    return valid (index, parameters.size()) ? parameters[static_cast<std::size_t> (index)].id.c_str() : "";
}

const char* RecordingPatcher::getParameterId (ParameterIndex index) const { return getParameterName (index); }

void RecordingPatcher::getParameterInfo (ParameterIndex index, ParameterInfo* info) const
{
    if (! valid (index, parameters.size()) || info == nullptr)
        return;
    const auto& p = parameters[static_cast<std::size_t> (index)];
    info->minimum = p.minimum;
    info->maximum = p.maximum;
    info->initialValue = p.value;
}

double RecordingPatcher::getParameterValue (ParameterIndex index) const
{
    return valid (index, parameters.size()) ? parameters[static_cast<std::size_t> (index)].value : 0.0;
}

void RecordingPatcher::setParameterValue (ParameterIndex index, double value, MillisecondTime time)
{
    if (! valid (index, parameters.size()))
        return;
    parameters[static_cast<std::size_t> (index)].value = constrainParameterValue (index, value);
    reportParameterValue (index, false);
}

double RecordingPatcher::convertToNormalizedParameterValue (ParameterIndex index, double value) const
{
    if (! valid (index, parameters.size()))
        return 0.0;
    const auto& p = parameters[static_cast<std::size_t> (index)];
    return (value - p.minimum) / (p.maximum - p.minimum);
}

double RecordingPatcher::convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const
{
    if (! valid (index, parameters.size()))
        return 0.0;
    const auto& p = parameters[static_cast<std::size_t> (index)];
    return p.minimum + normalizedValue * (p.maximum - p.minimum);
}

double RecordingPatcher::constrainParameterValue (ParameterIndex index, double value) const
{
    if (! valid (index, parameters.size()))
        return value;
    const auto& p = parameters[static_cast<std::size_t> (index)];
    return std::min (p.maximum, std::max (p.minimum, value));
}

void RecordingPatcher::reportParameterValue (ParameterIndex index, bool ignoreValue)
{
    if (EngineInterface* linked = getLinkedEngine())
        linked->notifyParameterValueChanged (index, ignoreValue ? 0.0 : getParameterValue (index), ignoreValue);
}

// --- lifecycle -------------------------------------------------------------------------

void RecordingPatcher::initialize()
{
    record ({ Kind::Initialize });
    if (onInitialize)
        onInitialize (*this);
}

void RecordingPatcher::initializeWithState (PatcherStateInterface& state)
{
    if (onInitializeWithState)
        onInitializeWithState (state);
    initialize();
}

void RecordingPatcher::saveStateBeforeSwap (PatcherStateInterface& state)
{
    record ({ Kind::SaveStateBeforeSwap });
    if (onSaveStateBeforeSwap)
        onSaveStateBeforeSwap (state);
}

void RecordingPatcher::prepareToProcess (double sampleRate, Index maxBlockSize, bool)
{
    preparedSampleRate = sampleRate;
    preparedBlockSize = maxBlockSize;
    PatcherCall call { Kind::Prepare };
    call.value = sampleRate;
    call.index = maxBlockSize;
    record (call);
}

void RecordingPatcher::process (const SampleValue* const*, Index numInputs, SampleValue* const* outputs,
                                Index numOutputs, Index frameCount)
{
    ++processCount;
    lastProcessInputs = numInputs;
    lastProcessOutputs = numOutputs;
    PatcherCall call { Kind::Process };
    call.index = frameCount;
    if (EngineInterface* linked = getLinkedEngine())
        call.time = linked->getCurrentTime();
    calls.push_back (call);

    for (Index c = 0; c < numOutputs; ++c)
        for (Index i = 0; i < frameCount; ++i)
            outputs[c][i] = outputValue;
    if (onProcess)
        onProcess (*this, outputs, numOutputs, frameCount);
}

void RecordingPatcher::fillPreset (PatcherStateInterface& preset)
{
    record ({ Kind::FillPreset });
    for (const auto& p : parameters)
        preset.getSubState (p.id.c_str()).addNumber ("value", p.value);
    if (onFillPreset)
        onFillPreset (preset);
}

void RecordingPatcher::applyPreset (MillisecondTime time, PatcherStateInterface& preset)
{
    PatcherCall call { Kind::ApplyPreset };
    call.time = time;
    record (call);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        auto& sub = preset.getSubState (parameters[i].id.c_str());
        if (! sub.isEmpty())
            setParameterValue (static_cast<ParameterIndex> (i), sub.getNumber ("value"), time);
    }
}

DataRef* RecordingPatcher::getDataRefAt (Index index)
{
    return valid (index, dataRefs.size()) ? dataRefs[static_cast<std::size_t> (index)] : nullptr;
}

// --- events ------------------------------------------------------------------------------

void RecordingPatcher::processMidiEvent (MillisecondTime time, std::int32_t port, const std::uint8_t* data,
                                         Index length)
{
    PatcherCall call { Kind::Midi, time, port };
    for (Index i = 0; i < length; ++i)
        call.values.push_back (data[i]);
    record (call);
}

void RecordingPatcher::processClockEvent (MillisecondTime time, ClockId index, bool hasValue, double value)
{
    PatcherCall call { Kind::Clock, time, index, value, hasValue };
    record (call);
}

void RecordingPatcher::processParameterEvent (ParameterIndex index, double value, MillisecondTime time)
{
    // Applied first, so that a reaction sees the patch's new value.
    setParameterValue (index, value, time);
    record ({ Kind::Parameter, time, index, value });
}

void RecordingPatcher::processNormalizedParameterEvent (ParameterIndex index, double value, MillisecondTime time)
{
    setNormalizedParameterValue (index, value, time);
    record ({ Kind::NormalizedParameter, time, index, value });
}

void RecordingPatcher::processTargetValueEvent (TargetValueOwner*, std::uint64_t index, double value,
                                                MillisecondTime time)
{
    record ({ Kind::TargetValue, time, static_cast<std::int64_t> (index), value });
}

void RecordingPatcher::applyTargetValue (TargetValueOwner*, std::uint64_t index, double value, MillisecondTime time)
{
    record ({ Kind::ApplyTargetValue, time, static_cast<std::int64_t> (index), value });
}

void RecordingPatcher::processDataViewUpdate (Index dataRefIndex, MillisecondTime time)
{
    record ({ Kind::DataViewUpdate, time, dataRefIndex });
}

void RecordingPatcher::processNumberMessage (MessageTag tag, MessageTag objectId, MillisecondTime time, double number)
{
    PatcherCall call { Kind::NumberMessage, time, 0, number };
    call.tag = tag;
    call.objectId = objectId;
    record (call);
}

void RecordingPatcher::processListMessage (MessageTag tag, MessageTag objectId, MillisecondTime time,
                                           const list& payload)
{
    PatcherCall call { Kind::ListMessage, time };
    call.tag = tag;
    call.objectId = objectId;
    for (std::size_t i = 0; i < payload.length; ++i)
        call.values.push_back (payload.items[i]);
    record (call);
}

void RecordingPatcher::processBangMessage (MessageTag tag, MessageTag objectId, MillisecondTime time)
{
    PatcherCall call { Kind::BangMessage, time };
    call.tag = tag;
    call.objectId = objectId;
    record (call);
}

void RecordingPatcher::processTempoEvent (MillisecondTime time, double tempo)
{
    record ({ Kind::Tempo, time, 0, tempo });
}

void RecordingPatcher::processTransportEvent (MillisecondTime time, std::int32_t state)
{
    record ({ Kind::Transport, time, state });
}

void RecordingPatcher::processBeatTimeEvent (MillisecondTime time, double beatTime)
{
    record ({ Kind::BeatTime, time, 0, beatTime });
}

void RecordingPatcher::processTimeSignatureEvent (MillisecondTime time, std::int32_t numerator,
                                                  std::int32_t denominator)
{
    record ({ Kind::TimeSignature, time, numerator, static_cast<double> (denominator) });
}

OwnedRecordingPatcher makeRecordingPatcher (std::vector<RecordingPatcher::Parameter> parameters, Index outputChannels,
                                            Index inputChannels)
{
    auto* patcher = new RecordingPatcher (std::move (parameters), outputChannels, inputChannels);
    return { PatcherPtr (patcher), patcher };
}

} // namespace ORV::fakes
