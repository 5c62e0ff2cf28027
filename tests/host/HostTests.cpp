#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

extern juce::File pluginBundle;

namespace
{
class Hosted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = quavirhost::loadVst3 (pluginBundle, 48000.0, 512, error);
        ASSERT_NE (plugin.instance, nullptr) << error;
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    juce::AudioProcessorParameter& param (const char* name)
    {
        auto* p = quavirhost::findParameter (instance(), name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    // The value in the parameter's own units, as the plug-in writes it.
    float plain (const char* name) { return param (name).getCurrentValueAsText().getFloatValue(); }

    quavirhost::LoadedPlugin plugin;
};
} // namespace

TEST_F (Hosted, describesItselfAsTheInstrument)
{
    const auto& d = plugin.description;
    EXPECT_EQ (d.name, "QUAVIR");
    EXPECT_EQ (d.manufacturerName, "ORVELSTRAND");
    EXPECT_EQ (d.version, "0.1.9");
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");

    EXPECT_TRUE (instance().acceptsMidi());
    EXPECT_FALSE (instance().producesMidi());
}

TEST_F (Hosted, hasOneOutputBusThatIsStereoOrMono)
{
    auto& p = instance();
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    auto layout = p.getBusesLayout();
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (p.setBusesLayout (layout));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);

    for (const auto& refused : { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::quadraphonic(),
                                 juce::AudioChannelSet::create5point1() })
    {
        layout.getChannelSet (false, 0) = refused;
        EXPECT_FALSE (p.setBusesLayout (layout)) << refused.getDescription();
    }
}

TEST_F (Hosted, showsTheNineParametersInOrder)
{
    struct Expected { const char* name; float lo, hi, def; int steps; };
    const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
    const Expected expected[] = { { "Fluid", 0, 500, 100, continuous }, { "Stress", 0, 500, 100, continuous },
                                  { "Bleed", 0, 100, 100, continuous }, { "Spike", 0, 200, 100, continuous },
                                  { "Bend", 0, 12, 7, 13 },             { "MatterX", 0, 1, 0.5f, continuous },
                                  { "MatterY", 0, 1, 0.5f, continuous }, { "Instability", 0, 100, 0, 101 },
                                  { "Random", 0, 1, 0, 2 } };

    const auto& params = instance().getParameters();
    // The VST3 wrapper adds its own bypass parameter after ours.
    ASSERT_GE (params.size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        auto* p = params[i];
        const auto& e = expected[i];
        EXPECT_EQ (p->getName (64), e.name);
        EXPECT_EQ (p->getNumSteps(), e.steps) << e.name;

        if (e.steps != 2)
        {
            EXPECT_FLOAT_EQ (p->getText (0.0f, 32).getFloatValue(), e.lo) << e.name;
            EXPECT_FLOAT_EQ (p->getText (1.0f, 32).getFloatValue(), e.hi) << e.name;
            EXPECT_FLOAT_EQ (p->getDefaultValue(), (e.def - e.lo) / (e.hi - e.lo)) << e.name;
        }
        else
        {
            EXPECT_EQ (p->getDefaultValue(), 0.0f);
        }
    }
}

TEST_F (Hosted, parametersAreSetByNameInTheirOwnUnits)
{
    EXPECT_TRUE (quavirhost::setParameterByName (instance(), "Bend", "3"));
    EXPECT_EQ (plain ("Bend"), 3.0f);
    EXPECT_TRUE (quavirhost::setParameterByName (instance(), "Instability", "30"));
    EXPECT_EQ (plain ("Instability"), 30.0f);
    EXPECT_TRUE (quavirhost::setParameterByName (instance(), "MatterX", "0.25"));
    EXPECT_FLOAT_EQ (param ("MatterX").getValue(), 0.25f);
    EXPECT_FALSE (quavirhost::setParameterByName (instance(), "NoSuchParameter", "1"));
}

TEST_F (Hosted, theStateRoundTripsThroughTheHost)
{
    quavirhost::setParameterByName (instance(), "MatterX", "0.25");
    quavirhost::setParameterByName (instance(), "MatterY", "0.75");
    quavirhost::setParameterByName (instance(), "Instability", "30");
    quavirhost::setParameterByName (instance(), "Bend", "3");

    const auto state = quavirhost::saveState (instance());
    ASSERT_GT (state.getSize(), 1000u);

    // A host learns the macro values that a pad move sets only when the plug-in
    // reports them outside the host's own parameter call; restoring the state
    // once refreshes every value the host holds.
    quavirhost::restoreState (instance(), state);
    std::vector<float> saved;
    for (int i = 0; i < 9; ++i)
        saved.push_back (instance().getParameters()[i]->getValue());
    EXPECT_FLOAT_EQ (saved[5], 0.25f);
    EXPECT_FLOAT_EQ (saved[6], 0.75f);
    EXPECT_FLOAT_EQ (saved[7], 0.3f);
    EXPECT_FLOAT_EQ (saved[4], 0.25f);

    quavirhost::setParameterByName (instance(), "MatterX", "0.9");
    quavirhost::setParameterByName (instance(), "Instability", "80");
    quavirhost::setParameterByName (instance(), "Bend", "11");
    quavirhost::setParameterByName (instance(), "Random", "On");

    quavirhost::restoreState (instance(), state);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (instance().getParameters()[i]->getValue(), saved[(size_t) i])
            << instance().getParameters()[i]->getName (32);

    // And a second instance takes the same state.
    juce::String error;
    auto other = quavirhost::loadVst3 (pluginBundle, 48000.0, 512, error);
    ASSERT_NE (other.instance, nullptr) << error;
    quavirhost::restoreState (*other.instance, state);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (other.instance->getParameters()[i]->getValue(), saved[(size_t) i])
            << other.instance->getParameters()[i]->getName (32);
}

TEST_F (Hosted, rendersMidiToFiniteAudioAtAnyRateAndBlockSize)
{
    const auto wav = juce::File::createTempFile (".wav");
    struct Setting { double rate; int block; };

    for (const auto& s : { Setting { 44100.0, 256 }, Setting { 48000.0, 480 }, Setting { 96000.0, 1024 } })
    {
        quavirhost::RenderResult result;
        juce::String error;
        ASSERT_TRUE (quavirhost::render (instance(), quavirhost::builtInPhrase(), s.rate, s.block, 0.5, wav, result,
                                         error))
            << error;

        const auto expectedFrames = (juce::int64) std::ceil ((quavirhost::builtInPhrase().getEndTime() + 0.5) * s.rate);
        EXPECT_EQ (result.frames, expectedFrames);
        EXPECT_EQ (result.nonFiniteSamples, 0);
        EXPECT_GT (result.peak, 0.0f) << "the phrase should sound";
        EXPECT_LE (result.peak, 4.0f);

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, s.rate);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, expectedFrames);
    }

    wav.deleteFile();
}

TEST_F (Hosted, rendersAMidiFile)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 57), 960);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);

    const auto file = juce::File::createTempFile (".mid");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (midi.writeTo (out));
    }

    juce::String error;
    const auto sequence = quavirhost::readMidiFile (file, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    int notes = 0;
    for (const auto* e : sequence)
        notes += e->message.isNoteOnOrOff();
    ASSERT_EQ (notes, 2);
    EXPECT_DOUBLE_EQ (sequence.getEndTime(), 0.5);  // one beat at the default 120 bpm

    quavirhost::RenderResult result;
    ASSERT_TRUE (quavirhost::render (instance(), sequence, 48000.0, 512, 0.25, {}, result, error)) << error;
    EXPECT_EQ (result.frames, 36000);
    EXPECT_EQ (result.nonFiniteSamples, 0);
    file.deleteFile();
}
