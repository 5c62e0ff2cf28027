#pragma once

#include <atomic>
#include <limits>

#include <juce_audio_processors/juce_audio_processors.h>

class AudioPluginAudioProcessor;

// A host parameter that keeps no value of its own: it reads and writes the
// engine parameter with the same id. Until the processor has an engine it
// reads 0 and ignores writes.
class FloatParameter : public juce::AudioParameterFloat
{
public:
    FloatParameter (AudioPluginAudioProcessor& owner, const juce::String& id, const juce::String& name,
                    juce::NormalisableRange<float> range, float defaultValue, const juce::String& label);

    float getValue() const override;
    void setValue (float newValue) override;

    // A loaded state gives back the macro values it saved, while the model goes
    // on driving the sound of a macro whose override switch is off: the engine
    // takes the model's value (setEngineValueOnly) and the parameter shows the
    // saved one to the host and to the state (showUntilSet) until it is next
    // set. Any thread: the shown value is an atomic.
    void showUntilSet (float normalised) noexcept { shown.store (normalised, std::memory_order_relaxed); }
    void setEngineValueOnly (float newValue);

    // A stepped range (such as "Bend") is shown to hosts with its steps.
    bool isDiscrete() const override { return range.interval > 0.0f; }
    int getNumSteps() const override { return juce::RangedAudioParameter::getNumSteps(); }

    const juce::String& getEngineParameterId() const noexcept { return orvParamId; }

private:
    void writeToEngine (float newValue);

    AudioPluginAudioProcessor* owner;
    juce::String orvParamId;
    std::atomic<float> shown { std::numeric_limits<float>::quiet_NaN() };
};

// "Instability" moves in whole steps, and says so to hosts.
class SteppedIntParameter : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};

// An on/off switch ("Random"). A host may write any value between 0 and 1;
// the switch is then on or off, and reports only that, so a host, a state and
// the parameter state all read the same legal value back.
class SwitchParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};

// The nine host parameters, in host order: the five engine parameters read from
// the embedded description, then "MatterX", "MatterY", "Instability", "Random".
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (AudioPluginAudioProcessor& owner);

// The same, from a description text (tests use this to try odd descriptions).
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (AudioPluginAudioProcessor& owner,
                                                                           const juce::String& descriptionJson);
