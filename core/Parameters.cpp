#include "core/Parameters.h"

#include "core/EmbeddedResources.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

#include <cmath>

FloatParameter::FloatParameter (AudioPluginAudioProcessor& o, const juce::String& id, const juce::String& name,
                                juce::NormalisableRange<float> range, float defaultValue, const juce::String& label)
    : juce::AudioParameterFloat (juce::ParameterID { id, 1 }, name, range, defaultValue,
                                 juce::AudioParameterFloatAttributes().withLabel (label)),
      owner (&o),
      orvParamId (id)
{
}

float FloatParameter::getValue() const
{
    if (const auto s = shown.load (std::memory_order_relaxed); ! std::isnan (s))
        return s;

    auto* engine = owner->getSoundEngine();

    if (engine == nullptr)
        return 0.0f;

    const auto v = (float) engine->getParameterValue (engine->findParameterIndex (orvParamId));

    // The host must never see a value outside 0..1, whatever the engine holds.
    if (! std::isfinite (v))
        return convertTo0to1 (range.snapToLegalValue (range.start));

    return convertTo0to1 (range.snapToLegalValue (v));
}

void FloatParameter::setValue (float newValue)
{
    shown.store (std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
    writeToEngine (newValue);
}

void FloatParameter::setEngineValueOnly (float newValue)
{
    writeToEngine (newValue);
}

void FloatParameter::writeToEngine (float newValue)
{
    auto* engine = owner->getSoundEngine();

    if (engine == nullptr || ! std::isfinite (newValue))
        return;

    const auto v = range.snapToLegalValue (convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue)));
    engine->setParameterValue (engine->findParameterIndex (orvParamId), (double) v);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (AudioPluginAudioProcessor& owner)
{
    int size = 0;
    const auto* data = findEmbeddedResource ("description_json", size);
    return createParameterLayout (owner, data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (AudioPluginAudioProcessor& owner,
                                                                           const juce::String& descriptionJson)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto description = juce::JSON::parse (descriptionJson);

    if (const auto* entries = description[IDs::parameters].getArray())
    {
        for (const auto& entry : *entries)
        {
            const auto id = entry[IDs::paramId].toString();
            const auto minimum = (float) (double) entry[IDs::minimum];
            const auto maximum = (float) (double) entry[IDs::maximum];
            const auto steps = (int) entry[IDs::steps];
            const auto exponent = (double) entry[IDs::exponent];
            const auto initial = (float) (double) entry[IDs::initialValue];

            // An entry that cannot form a usable range (no id, an empty or
            // non-finite range) is left out rather than handed to the host.
            if (id.isEmpty() || ! std::isfinite (minimum) || ! std::isfinite (maximum) || ! (maximum > minimum))
                continue;

            // A single legal value would make the step interval infinite: treat it as continuous.
            const float interval = steps >= 2 ? (maximum - minimum) / (float) (steps - 1) : 0.0f;
            // An exponent of 0 (or none at all) would make the skew infinite: treat it as linear.
            const float skew = (std::isfinite (exponent) && exponent > 0.0) ? (float) (1.0 / exponent) : 1.0f;

            juce::NormalisableRange<float> range (minimum, maximum, interval, skew, false);
            const auto defaultValue = std::isfinite (initial) ? juce::jlimit (minimum, maximum, initial) : minimum;

            layout.add (std::make_unique<FloatParameter> (owner, id, entry[IDs::name].toString(), range,
                                                          defaultValue, entry[IDs::unit].toString()));
        }
    }

    const auto meta = juce::AudioParameterFloatAttributes().withMeta (true);

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { IDs::MatterX.toString(), 1 },
                                                             IDs::MatterX.toString(),
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, meta));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { IDs::MatterY.toString(), 1 },
                                                             IDs::MatterY.toString(),
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, meta));
    layout.add (std::make_unique<SteppedIntParameter> (juce::ParameterID { IDs::Instability.toString(), 1 },
                                                           IDs::Instability.toString(), 0, 100, 0));
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { IDs::Random.toString(), 1 },
                                                   IDs::Random.toString(), false,
                                                   juce::AudioParameterBoolAttributes().withMeta (true)));
    return layout;
}
