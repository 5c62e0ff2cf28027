// Through the built VST3: moving the pad, switching models and randomising
// change the rendered sound, and no control list makes the output non-finite.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

extern juce::File mappingPluginBundle;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Rendered
{
    std::vector<float> samples; // both channels, one after the other
    int nonFinite = 0;
};

quavirhost::LoadedPlugin load()
{
    juce::String error;
    auto plugin = quavirhost::loadVst3 (mappingPluginBundle, rate, blockSize, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return plugin;
}

// The phrase and a short tail, read back from the written file.
Rendered render (juce::AudioPluginInstance& instance)
{
    Rendered r;
    const auto wav = juce::File::createTempFile (".wav");
    quavirhost::RenderResult result;
    juce::String error;
    EXPECT_TRUE (quavirhost::render (instance, quavirhost::builtInPhrase(), rate, blockSize, 0.3, wav, result, error))
        << error;
    r.nonFinite = result.nonFiniteSamples;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    if (reader != nullptr)
    {
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            r.samples.insert (r.samples.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    }
    wav.deleteFile();
    return r;
}

double energy (const std::vector<float>& a)
{
    double e = 0.0;
    for (float v : a)
        e += (double) v * v;
    return e;
}

// The energy of the difference relative to the energy of the first.
double relativeDifference (const Rendered& a, const Rendered& b)
{
    const auto n = std::min (a.samples.size(), b.samples.size());
    double d = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double x = (double) a.samples[i] - (double) b.samples[i];
        d += x * x;
    }
    const double e = energy (a.samples);
    return e > 0.0 ? d / e : d;
}

void setParameter (juce::AudioPluginInstance& instance, const char* name, float normalised)
{
    ASSERT_TRUE (quavirhost::setNormalisedParameter (instance, name, normalised)) << name;
}

// The host's state chunk with another model index. The chunk wraps the
// plug-in's own state text, base64-encoded, inside the VST3 host's XML; the
// index is rewritten in place, the bytes around it kept as they are.
juce::MemoryBlock withModel (const juce::MemoryBlock& state, int model)
{
    const auto inner = quavirhost::pluginChunk (state);
    const std::string data (static_cast<const char*> (inner.getData()), inner.getSize());
    const std::string key = "<modelIndex value=\"";
    const auto at = data.find (key);
    if (at == std::string::npos)
        return state;
    const auto from = at + key.size();
    const auto to = data.find ('"', from);
    if (to == std::string::npos)
        return state;
    const std::string changed = data.substr (0, from) + std::to_string (model) + data.substr (to);
    return quavirhost::withPluginChunk (state, changed.data(), changed.size());
}

class MappingHeard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One set of random biases for every instance of the test, so that two
        // instances differ only in what the test changes.
        auto first = load();
        ASSERT_NE (first.instance, nullptr);
        state = quavirhost::saveState (*first.instance);
    }

    quavirhost::LoadedPlugin loadWith (const juce::MemoryBlock& s)
    {
        auto plugin = load();
        if (plugin.instance != nullptr)
            quavirhost::restoreState (*plugin.instance, s);
        return plugin;
    }

    juce::MemoryBlock state;
};

TEST_F (MappingHeard, ThePadTheModelAndTheRandomiserChangeTheSound)
{
    auto reference = loadWith (state);
    ASSERT_NE (reference.instance, nullptr);
    const auto base = render (*reference.instance);
    ASSERT_GT (energy (base.samples), 0.0) << "the phrase should sound";

    // The same state renders the same sound: what follows is not noise.
    auto again = loadWith (state);
    const auto same = render (*again.instance);
    const double floor = relativeDifference (base, same);
    EXPECT_LT (floor, 1e-6);

    auto moved = loadWith (state);
    setParameter (*moved.instance, "MatterX", 0.05f);
    setParameter (*moved.instance, "MatterY", 0.95f);
    EXPECT_GT (relativeDifference (base, render (*moved.instance)), 1e-3) << "moving the pad";

    auto onlyY = loadWith (state);
    setParameter (*onlyY.instance, "MatterY", 0.0f);
    EXPECT_GT (relativeDifference (base, render (*onlyY.instance)), 1e-3) << "moving MatterY alone";

    for (int model : { 2, 12 })
    {
        auto otherModel = loadWith (withModel (state, model));
        EXPECT_GT (relativeDifference (base, render (*otherModel.instance)), 1e-3) << "switching to model " << model;
    }

    auto randomised = loadWith (state);
    setParameter (*randomised.instance, "Random", 1.0f);
    setParameter (*randomised.instance, "Random", 0.0f);
    EXPECT_GT (relativeDifference (base, render (*randomised.instance)), 1e-3) << "randomising";
}

TEST_F (MappingHeard, NoModelOrPadPositionMakesTheOutputNonFinite)
{
    const float corners[][2] = { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.5f, 0.5f } };
    for (int model = 0; model < 16; ++model)
    {
        auto plugin = loadWith (withModel (state, model));
        ASSERT_NE (plugin.instance, nullptr);
        for (const auto& c : corners)
        {
            setParameter (*plugin.instance, "MatterX", c[0]);
            setParameter (*plugin.instance, "MatterY", c[1]);
            const auto r = render (*plugin.instance);
            EXPECT_EQ (r.nonFinite, 0) << "model " << model << " at " << c[0] << ", " << c[1];
        }
        // Randomised and with the most jitter, too.
        setParameter (*plugin.instance, "Instability", 1.0f);
        setParameter (*plugin.instance, "Random", 1.0f);
        EXPECT_EQ (render (*plugin.instance).nonFinite, 0) << "model " << model << " randomised";
    }
}
} // namespace
