// A state saved by the built .vst3 gives back, in a fresh instance, every
// parameter value the host had set: the four macros too, whatever their
// override switches say. What sounds after the load stays as it was: with a
// switch off the next note-on hands the macro to the model again.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

extern juce::File pluginBundle;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct Range { const char* name; double low, high; };
const Range nineParameters[] = { { "Fluid", 0, 500 },    { "Stress", 0, 500 },  { "Bleed", 0, 100 },
                                 { "Spike", 0, 200 },    { "Bend", 0, 12 },     { "MatterX", 0, 1 },
                                 { "MatterY", 0, 1 },    { "Instability", 0, 100 }, { "Random", 0, 1 } };

// Each macro with the switch that hands it to the user, and a value in its own
// units that no model gives it here.
struct Macro { const char* name; const char* overrideFlag; const char* hostValue; };
const Macro macros[] = { { "Fluid", "BleedOverride", "450" },
                         { "Stress", "StressOverride", "420" },
                         { "Bleed", "BleedOverride", "15" },
                         { "Spike", "SpikeOverride", "180" } };

quavirhost::LoadedPlugin load()
{
    juce::String error;
    auto plugin = quavirhost::loadVst3 (pluginBundle, rate, block, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return plugin;
}

// The "PARAM" values of a saved state, in each parameter's own units.
std::map<juce::String, double> savedValues (const juce::MemoryBlock& hostState)
{
    std::map<juce::String, double> values;
    if (auto state = quavirhost::pluginStateOf (hostState))
        for (auto* p : state->getChildWithTagNameIterator ("PARAM"))
            values[p->getStringAttribute ("id")] = p->getDoubleAttribute ("value");
    return values;
}

// The three override switches of a state set to on or off, the rest kept.
juce::MemoryBlock withSwitches (const juce::MemoryBlock& hostState, bool on)
{
    auto state = quavirhost::pluginStateOf (hostState);
    if (state == nullptr)
        return {};
    for (auto* flag : { "BleedOverride", "SpikeOverride", "StressOverride" })
        state->setAttribute (flag, on ? 1 : 0);
    return quavirhost::withPluginState (hostState, *state);
}

// Every one of the nine parameters reads back the value the state holds.
void expectParametersOf (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState,
                         const juce::String& context)
{
    const auto saved = savedValues (hostState);
    for (const auto& r : nineParameters)
    {
        auto* p = quavirhost::findParameter (instance, r.name);
        ASSERT_NE (p, nullptr) << r.name;
        ASSERT_EQ (saved.count (r.name), 1u) << r.name << " is not in the state";
        const double expected = (saved.at (r.name) - r.low) / (r.high - r.low);
        EXPECT_NEAR (p->getValue(), expected, 1.0e-6) << r.name << ", " << context;
    }
}

// Two notes. The first reaches the patch ahead of the parameter changes of its
// block, so it is the second that plays with the macros as the first left them.
juce::MidiMessageSequence twoNotes()
{
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 110), 0.0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 50), 0.2);
    seq.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0.25);
    seq.addEvent (juce::MidiMessage::noteOff (1, 57), 0.5);
    seq.updateMatchedPairs();
    return seq;
}

// A fresh instance given this state, then optionally one parameter set as the
// host sets it, then the notes, rendered from the first block on.
juce::AudioBuffer<float> renderAfterLoading (const juce::MemoryBlock& hostState, const char* setName = nullptr,
                                             const char* setValue = nullptr)
{
    juce::AudioBuffer<float> out;
    auto plugin = load();
    if (plugin.instance == nullptr)
        return out;
    quavirhost::restoreState (*plugin.instance, hostState);
    if (setName != nullptr)
    {
        EXPECT_TRUE (quavirhost::setParameterByName (*plugin.instance, setName, setValue));
    }

    quavirhost::RenderResult result;
    juce::String error;
    EXPECT_TRUE (quavirhost::render (*plugin.instance, twoNotes(), rate, block, 0.2, {}, result, error, &out)) << error;
    return out;
}

} // namespace

TEST (HostedState, givesBackEveryParameterTheHostSetAndTheSoundAfterItAsTheModelMakesIt)
{
    for (const bool switchesOn : { false, true })
    {
        for (const auto& macro : macros)
        {
            const auto context = juce::String (macro.name) + "=" + macro.hostValue + ", switches "
                                 + (switchesOn ? "on" : "off");

            // A state on a known model with cleared biases, the pad off its
            // centre, the switches as this case wants them.
            auto source = load();
            ASSERT_NE (source.instance, nullptr);
            auto& a = *source.instance;
            ASSERT_TRUE (quavirhost::selectModel (a, 7));
            ASSERT_TRUE (quavirhost::setParameterByName (a, "MatterX", "0.3"));
            ASSERT_TRUE (quavirhost::setParameterByName (a, "MatterY", "0.7"));
            ASSERT_TRUE (quavirhost::setParameterByName (a, "Bend", "5"));
            quavirhost::restoreState (a, withSwitches (quavirhost::saveState (a), switchesOn));

            const auto modelState = quavirhost::saveState (a);
            const double modelValue = savedValues (modelState)[macro.name];
            ASSERT_GT (std::abs (modelValue - juce::String (macro.hostValue).getDoubleValue()), 1.0) << context;

            ASSERT_TRUE (quavirhost::setParameterByName (a, macro.name, macro.hostValue));
            const auto hostState = quavirhost::saveState (a);
            ASSERT_NEAR (savedValues (hostState)[macro.name], juce::String (macro.hostValue).getDoubleValue(), 1.0e-3)
                << context;

            // A fresh instance reads back all nine, and saving it again keeps them.
            {
                auto loaded = load();
                ASSERT_NE (loaded.instance, nullptr);
                quavirhost::restoreState (*loaded.instance, hostState);
                expectParametersOf (*loaded.instance, hostState, context);
                expectParametersOf (*loaded.instance, quavirhost::saveState (*loaded.instance), context + ", saved again");
            }

            // The sound after the load. With the switches off the note hands the
            // macro to the model, so the host's value does not sound; with them
            // on it does, as if the host had set it after loading.
            const auto afterHostState = renderAfterLoading (hostState);
            const auto afterModelState = renderAfterLoading (modelState);
            if (switchesOn)
            {
                EXPECT_FALSE (quavirhost::sameAudio (afterHostState, afterModelState)) << context << ": the macro should sound";
                EXPECT_TRUE (quavirhost::sameAudio (afterHostState, renderAfterLoading (modelState, macro.name, macro.hostValue)))
                    << context;
            }
            else
            {
                EXPECT_TRUE (quavirhost::sameAudio (afterHostState, afterModelState)) << context;
            }
        }
    }
}
