#pragma once
// The child patchers of the sound patch. SubpatcherBase is what all four share
// (no parameters, no presets, no ports of their own, parameter reports
// forwarded to the parent); the three oscillator subpatchers put the
// oscillator core of the signal graph behind the patcher interface.
#include "patch/shell/orvpatch.h"

namespace ORV
{

class orvpatch::SubpatcherBase : public PatcherInterfaceImpl
{
public:
    // The index of this child's first parameter in the parent's numbering.
    Index parameterOffset = 0;

    // The parent patch, or none when no parent link is set.
    orvpatch* parentPatcher() const noexcept
    {
        return parentLink == nullptr ? nullptr : static_cast<orvpatch*> (parentLink);
    }

    double engineTime() const { return engineLink == nullptr ? 0.0 : engineLink->getCurrentTime(); }

    virtual void setCurrentTime (MillisecondTime time) = 0;

    ParameterIndex getNumParameters() const override { return 0; }
    const char* getParameterName (ParameterIndex) const override { return "bogus"; }
    const char* getParameterId (ParameterIndex) const override { return "bogus"; }
    void getParameterInfo (ParameterIndex, ParameterInfo*) const override {}
    double getParameterValue (ParameterIndex) const override { return 0.0; }
    void setParameterValue (ParameterIndex, double, MillisecondTime) override {}
    double convertToNormalizedParameterValue (ParameterIndex, double value) const override { return value; }
    double convertFromNormalizedParameterValue (ParameterIndex, double normalizedValue) const override
    {
        return clamp (normalizedValue, 0.0, 1.0);
    }

    Index getNumMidiInputPorts() const override { return 0; }
    Index getNumMidiOutputPorts() const override { return 0; }

    void fillPreset (PatcherStateInterface&) override {}
    void applyPreset (MillisecondTime, PatcherStateInterface&) override {}
    Index getDataRefCount() const override { return 0; }
    DataRef* getDataRefAt (Index) override { return nullptr; }
    const char* tagToName (MessageTag) const override { return nullptr; }
    Index getMessagePortCount() const override { return 0; }

    void reportParameterValue (ParameterIndex index, bool ignoreValue) override
    {
        if (auto* parent = parentPatcher())
            parent->reportParameterValue (index + parameterOffset, ignoreValue);
    }

    void processTargetValueEvent (TargetValueOwner* object, std::uint64_t index, double value,
                                  MillisecondTime time) override
    {
        setCurrentTime (time);
        applyTargetValue (object, index, value, time);
    }
};

// One oscillator subpatcher (10, 11 or 12).
class orvpatch::OscillatorSubpatcher : public SubpatcherBase
{
public:
    explicit OscillatorSubpatcher (int number) : core (number) {}

    void initialize() override;
    Index getNumInputChannels() const override { return core.getNumInputChannels(); }
    Index getNumOutputChannels() const override { return core.getNumOutputChannels(); }
    void prepareToProcess (double sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs, Index numOutputs,
                  Index frameCount) override;
    Index getPreparedBlockSize() const override { return core.getPreparedBlockSize(); }
    double getPreparedSampleRate() const override { return core.getPreparedSampleRate(); }
    const char* tagToName (MessageTag tag) const override;

    void processDataViewUpdate (Index dataRefIndex, MillisecondTime time) override;

    void setCurrentTime (MillisecondTime time) override { core.setCurrentTime (time, engineTime()); }

    // The morph list inlet: [even partial, odd partial, weight of the odd one].
    void morphListIn (const list& values);

    // Binds the oscillators to the parent's cosine table (when it has memory).
    void bindParentSineTable();

    OscillatorSubpatch core;
    list morphList; // the last morph list received
};

class orvpatch::ORVSubpatcher_10 : public OscillatorSubpatcher
{
public:
    ORVSubpatcher_10() : OscillatorSubpatcher (10) {}
};

class orvpatch::ORVSubpatcher_11 : public OscillatorSubpatcher
{
public:
    ORVSubpatcher_11() : OscillatorSubpatcher (11) {}
};

class orvpatch::ORVSubpatcher_12 : public OscillatorSubpatcher
{
public:
    ORVSubpatcher_12() : OscillatorSubpatcher (12) {}
};

} // namespace ORV
