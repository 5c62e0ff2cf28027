// The instrument's sound through the built VST3, loaded as a host loads it:
// silence until the first note-on, sound in the block that carries it, every
// sample finite and within the output stage's bound of pi/2, identical output
// from two instances given the same state and MIDI. Run with the bundle's path
// as the first argument.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

juce::File pluginBundle;

namespace
{
constexpr float halfPi = 1.57079637f; // pi/2 rounded up to float

struct Instrument
{
    Instrument (double rate, int blockSize) : maxBlock (blockSize)
    {
        juce::String error;
        plugin = quavirhost::loadVst3 (pluginBundle, rate, blockSize, error);
        if (plugin.instance != nullptr)
        {
            plugin.instance->setPlayConfigDetails (0, 2, rate, blockSize);
            plugin.instance->prepareToPlay (rate, blockSize);
        }
        loadError = error;
    }

    ~Instrument()
    {
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();
    }

    // One block of n samples; a note-on at sample 0 when note > 0. Appends the
    // two channels to left and right.
    void block (int n, int note = 0, int velocity = 100)
    {
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        juce::MidiBuffer midi;
        if (note > 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
        plugin.instance->processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (1, i));
        }
    }

    quavirhost::LoadedPlugin plugin;
    juce::String loadError;
    int maxBlock;
    std::vector<float> left, right;
};

bool allZero (const std::vector<float>& v, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to && i < v.size(); ++i)
        if (v[i] != 0.0f)
            return false;
    return true;
}
} // namespace

class PluginSoundAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (PluginSoundAtRate, SilentBeforeTheFirstNoteOnSoundingInItsBlockFiniteAndWithinHalfPi)
{
    Instrument instrument (GetParam(), 512);
    ASSERT_NE (instrument.plugin.instance, nullptr) << instrument.loadError;

    for (int b = 0; b < 30; ++b)
        instrument.block (512);
    EXPECT_TRUE (allZero (instrument.left, 0, instrument.left.size()));
    EXPECT_TRUE (allZero (instrument.right, 0, instrument.right.size()));

    const std::size_t noteStart = instrument.left.size();
    instrument.block (512, 60, 100);
    EXPECT_FALSE (allZero (instrument.left, noteStart, noteStart + 512));
    EXPECT_FALSE (allZero (instrument.right, noteStart, noteStart + 512));

    const int blocksPerSecond = static_cast<int> (GetParam() / 512);
    for (int b = 0; b < 2 * blocksPerSecond; ++b)
        instrument.block (512, b % (blocksPerSecond / 4) == 0 ? 48 + b % 24 : 0, 30 + b % 97);
    for (const auto* channel : { &instrument.left, &instrument.right })
        for (float x : *channel)
        {
            ASSERT_TRUE (std::isfinite (x));
            ASSERT_LE (std::fabs (x), halfPi);
        }
}

TEST_P (PluginSoundAtRate, TwoInstancesWithTheSameStateAndMidiRenderTheSameSamples)
{
    Instrument a (GetParam(), 256), b (GetParam(), 256);
    ASSERT_NE (a.plugin.instance, nullptr) << a.loadError;
    ASSERT_NE (b.plugin.instance, nullptr) << b.loadError;

    // The random biases are drawn per instance: give both the same state.
    juce::MemoryBlock state;
    a.plugin.instance->getStateInformation (state);
    b.plugin.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (Instrument* instrument : { &a, &b })
        for (int k = 0; k < 400; ++k)
            instrument->block (256, k % 50 == 2 ? 55 + k % 12 : 0, 90);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_FALSE (allZero (a.left, 0, a.left.size()));
}

INSTANTIATE_TEST_SUITE_P (HostRates, PluginSoundAtRate, ::testing::Values (44100.0, 48000.0));

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 2)
    {
        std::cerr << "usage: PATH/TO/QUAVIR.vst3" << std::endl;
        return 2;
    }
    pluginBundle = juce::File (juce::String::fromUTF8 (argv[1]));
    return RUN_ALL_TESTS();
}
