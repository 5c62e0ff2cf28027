#include "PluginHost.h"

#include "core/PluginProcessor.h"
#include "core/UntrustedInput.h"
#include "tests/support/CpuClock.h"
#include "tests/support/GrowingStates.h"
#include "tests/support/HeldStrings.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>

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

// Seconds of CPU time, printed with what took them.
double reportCpuSeconds (double cpu, const juce::String& what)
{
    std::cout << what << ": " << cpu << " s of CPU" << std::endl;
    return cpu;
}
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

//==============================================================================
// Controllers and pitch bend reach the patch from a VST3 host, which sends them
// as changes of the parameters the plug-in maps them to (JUCE's host does what
// a DAW does: it asks the plug-in's MIDI mapping, then sets the parameter).
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Two notes; the controller under test goes in between, while the first still
// sounds: the models' notes are short, and at this time, in the second block,
// the first one is at its loudest.
constexpr double soundingAt = 0.015;

// Two notes, a second apart.
juce::MidiMessageSequence twoNotes()
{
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0.0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 48), 0.9);
    seq.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90), 1.0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 55), 1.6);
    seq.updateMatchedPairs();
    return seq;
}

juce::MidiMessageSequence twoNotesWith (const juce::MidiMessage& m, double time)
{
    auto seq = twoNotes();
    seq.addEvent (m, time);
    seq.sort();
    return seq;
}

// A fresh instance of the bundle on model 8 with the random biases cleared, so
// that two renders differ only by what they are given.
juce::AudioBuffer<float> renderFresh (const juce::MidiMessageSequence& seq, const char* setName = nullptr,
                                      const char* setValue = nullptr)
{
    juce::String error;
    auto plugin = quavirhost::loadVst3 (pluginBundle, rate, block, error);
    juce::AudioBuffer<float> out;
    if (plugin.instance == nullptr || ! quavirhost::selectModel (*plugin.instance, 7))
    {
        ADD_FAILURE() << "cannot load the plug-in: " << error;
        return out;
    }
    if (setName != nullptr)
        EXPECT_TRUE (quavirhost::setParameterByName (*plugin.instance, setName, setValue));
    quavirhost::RenderResult result;
    EXPECT_TRUE (quavirhost::render (*plugin.instance, seq, rate, block, 0.3, {}, result, error, &out)) << error;
    return out;
}

} // namespace

TEST_F (Hosted, mapsMidiControllersAfterItsOwnParametersWithoutAutomationLanes)
{
    const auto& params = instance().getParameters();
    ASSERT_GE (params.size(), 10);
    EXPECT_EQ (params[8]->getName (64), "Random");
    EXPECT_EQ (params[9]->getName (64), "Bypass");

    // Every channel's 128 controllers, channel pressure and pitch bend, none of them automatable.
    int controllers = 0;
    for (int i = 10; i < params.size(); ++i)
    {
        EXPECT_TRUE (params[i]->getName (64).startsWith ("MIDI CC ")) << i;
        EXPECT_FALSE (params[i]->isAutomatable()) << i;
        ++controllers;
    }
    EXPECT_EQ (controllers, 16 * 130);

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (params[i]->isAutomatable()) << params[i]->getName (64);
}

TEST (HostedControllers, modWheelPitchBendAndAllSoundOffEachChangeTheRender)
{
    const auto plain = renderFresh (twoNotes());
    ASSERT_GT (plain.getNumSamples(), 0);
    EXPECT_TRUE (quavirhost::sameAudio (plain, renderFresh (twoNotes()))) << "two plain renders must match for the test to mean anything";

    struct Case { const char* name; juce::MidiMessage message; };
    const Case cases[] = { { "mod wheel at 127", juce::MidiMessage::controllerEvent (1, 1, 127) },
                           { "pitch bend fully up", juce::MidiMessage (0xe0, 0x7f, 0x7f) },
                           { "all sound off", juce::MidiMessage::controllerEvent (1, 120, 0) } };

    for (const auto& c : cases)
        EXPECT_FALSE (quavirhost::sameAudio (plain, renderFresh (twoNotesWith (c.message, soundingAt)))) << c.name;
}

// The processor in this process, fed the bytes themselves, as the standalone
// program feeds it what the MIDI device sends: the same model, the same cleared
// biases, the same blocks.
juce::AudioBuffer<float> renderBytesInProcess (const juce::MidiMessageSequence& seq)
{
    AudioPluginAudioProcessor p;
    p.setModel (7);
    juce::AudioBuffer<float> out;
    quavirhost::RenderResult result;
    juce::String error;
    EXPECT_TRUE (quavirhost::render (p, seq, rate, block, 0.3, {}, result, error, &out)) << error;
    return out;
}

TEST (HostedControllers, soundAsTheSameBytesFedToTheProcessorDirectly)
{
    struct Case { const char* name; juce::MidiMessage message; };
    const Case cases[] = { { "a controller the patch ignores", juce::MidiMessage::controllerEvent (1, 7, 100) },
                           { "mod wheel at 127", juce::MidiMessage::controllerEvent (1, 1, 127) },
                           { "pitch bend fully up", juce::MidiMessage (0xe0, 0x7f, 0x7f) },
                           { "all sound off", juce::MidiMessage::controllerEvent (1, 120, 0) } };

    for (const auto& c : cases)
    {
        const auto seq = twoNotesWith (c.message, soundingAt);
        EXPECT_TRUE (quavirhost::sameAudio (renderFresh (seq), renderBytesInProcess (seq))) << c.name;
    }
}

TEST (HostedControllers, allSoundOffLeavesSilenceFiveMillisecondsIntoItsBlockUntilTheNextNote)
{
    const double at = soundingAt, nextNote = 1.0;
    const auto out = renderFresh (twoNotesWith (juce::MidiMessage::controllerEvent (1, 120, 0), at));

    // Every event of a block takes effect at the block's start.
    const int blockStart = (int) (at * rate) / block * block;
    const int silentFrom = blockStart + (int) (0.005 * rate);
    const int nextNoteBlock = (int) (nextNote * rate) / block * block;

    float before = 0.0f, after = 0.0f;
    int nonZero = 0;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        before = juce::jmax (before, out.getMagnitude (ch, blockStart - block, block));
        for (int i = silentFrom; i < nextNoteBlock; ++i)
            nonZero += out.getSample (ch, i) != 0.0f;
        after = juce::jmax (after, out.getMagnitude (ch, nextNoteBlock, block));
    }
    EXPECT_GT (before, 0.0f) << "the first note sounds up to the controller";
    EXPECT_EQ (nonZero, 0);
    EXPECT_GT (after, 0.0f) << "the next note sounds again";
}

TEST (HostedControllers, theSameBendAtTwoBendRangesGivesTwoRenders)
{
    const auto seq = twoNotesWith (juce::MidiMessage (0xe0, 0x7f, 0x7f), soundingAt);
    EXPECT_FALSE (quavirhost::sameAudio (renderFresh (seq, "Bend", "2"), renderFresh (seq, "Bend", "12")));
    EXPECT_TRUE (quavirhost::sameAudio (renderFresh (seq, "Bend", "2"), renderFresh (seq, "Bend", "2")));
}

TEST_F (Hosted, loadsAStateSavedBeforeControllersWereMapped)
{
    juce::MemoryBlock state;
    const auto file = juce::File (QUAVIR_HOST_TEST_DATA).getChildFile ("saved-by-0.1.9.state");
    ASSERT_TRUE (file.loadFileAsData (state)) << file.getFullPathName();

    juce::String error;
    ASSERT_TRUE (quavirhost::restoreStateChecked (instance(), state, error)) << error;
    EXPECT_FLOAT_EQ (param ("MatterX").getValue(), 0.3f);
    EXPECT_FLOAT_EQ (param ("MatterY").getValue(), 0.8f);
    EXPECT_EQ (plain ("Instability"), 20.0f);
    EXPECT_EQ (plain ("Bend"), 3.0f);
}

TEST_F (Hosted, refusesParameterValuesThatAreNotNumbersInRangeAndStatesThePluginRefuses)
{
    struct Case { const char* name; const char* value; bool accepted; };
    const Case cases[] = { { "MatterX", "abc", false }, { "MatterX", "7", false },  { "MatterX", "-0.1", false },
                           { "MatterX", "0.3x", false }, { "MatterX", "", false },  { "MatterX", "nan", false },
                           { "MatterX", "0.25", true },  { "Bend", "12", true },    { "Bend", "13", false },
                           { "Random", "Off", true },    { "Random", "0", true },   { "Random", "7", false },
                           { "Fluid", "2.5e2", true } };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (quavirhost::setParameterByName (instance(), c.name, c.value, error), c.accepted)
            << c.name << "=" << c.value;
        if (! c.accepted)
            EXPECT_TRUE (error.contains (c.name) && error.contains ("..")) << error;
    }
    EXPECT_FLOAT_EQ (param ("MatterX").getValue(), 0.25f);
    // ("On" is taken as well, but it randomises, which would change the state compared below.)

    quavirhost::saveState (instance()); // hands over the parameter changes the host still holds
    const auto before = quavirhost::saveState (instance());
    juce::String error;
    const juce::MemoryBlock garbage ("not a state", 11);
    EXPECT_FALSE (quavirhost::restoreStateChecked (instance(), garbage, error));
    EXPECT_FALSE (error.isEmpty());
    EXPECT_TRUE (quavirhost::saveState (instance()) == before);
}

namespace
{
// The plug-in, given this chunk as its component state inside the host state
// `before`, refuses it and still saves `before`.
void expectRefused (juce::AudioPluginInstance& instance, const juce::MemoryBlock& before, const char* name,
                    const std::string& chunk)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::String error;
    EXPECT_FALSE (quavirhost::restoreStateChecked (instance, quavirhost::withPluginChunk (before, chunk.data(), chunk.size()),
                                                   error))
        << name;
    EXPECT_TRUE (quavirhost::saveState (instance) == before) << name;
    // Reported, not judged: a loaded machine decides the time, not the plug-in.
    std::cout << "refused " << name << " in " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started)
              << " ms" << std::endl;
}
} // namespace

// quavir-host's state file in the host's own format: what the host saved
// passes the check as it is; every other shape is refused with a reason.
TEST_F (Hosted, theStateFileCheckTakesWhatTheHostSavedAndNothingElse)
{
    const auto saved = quavirhost::saveState (instance());
    juce::MemoryBlock checked;
    juce::String error;
    ASSERT_TRUE (quavirhost::checkedHostState (saved.getData(), saved.getSize(), checked, error)) << error;
    EXPECT_TRUE (checked == saved);

    const auto part = quavirhost::pluginChunk (saved).toBase64Encoding();
    auto wrapped = [] (const std::string& text) {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    auto withParts = [&] (const std::string& inside) {
        return wrapped ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VST3PluginState>" + inside + "</VST3PluginState>");
    };
    const auto component = "<IComponent>" + part.toStdString() + "</IComponent>";

    struct Case { const char* name; juce::MemoryBlock file; bool taken; };
    const Case cases[] = {
        { "the plug-in's part alone", withParts (component), true },
        { "both parts, blanks between", withParts (" " + component + "\n<IEditController>0.</IEditController>"), true },
        { "a size of -1", withParts ("<IComponent>-1.</IComponent>"), false },
        { "a size of 2,000,000,000", withParts ("<IComponent>2000000000.AAAAAAAA</IComponent>"), false },
        { "a size its text cannot hold", withParts ("<IComponent>7.AAAAAAAA</IComponent>"), false },
        { "text the framework does not write", withParts ("<IComponent>1.A A</IComponent>"), false },
        { "an instruction inside the part", withParts ("<IComponent><?x?>\n-</IComponent>"), false },
        { "no plug-in part", withParts ("<IEditController>0.</IEditController>"), false },
        { "the part twice", withParts (component + component), false },
        { "another part", withParts (component + "<Other/>"), false },
        { "an element inside the part", withParts ("<IComponent><a/></IComponent>"), false },
        { "text beside the parts", withParts (component + "x"), false },
        { "attributes", wrapped ("<VST3PluginState a=\"1\">" + component + "</VST3PluginState>"), false },
        { "another root", wrapped ("<State>" + component + "</State>"), false },
        { "nested", withParts (hostilexml::repeated ("", "<a>", "</a>", 1 << 20)), false },
        { "a text length of 0", [&] { auto b = withParts (component); juce::zeromem (b.begin() + 4, 4); return b; }(), false },
        { "no header", juce::MemoryBlock (component.data(), component.size()), false },
        { "nothing", juce::MemoryBlock(), false },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock out;
        error.clear();
        EXPECT_EQ (quavirhost::checkedHostState (c.file.getData(), c.file.getSize(), out, error), c.taken) << c.name;
        EXPECT_EQ (error.isEmpty(), c.taken) << c.name << ": " << error;
    }

    // As wide as the file's limit allows: refused as the third element opens.
    // (Building every sibling once took hours at this size.)
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    for (const auto& d : hostilexml::widths ("VST3PluginState", quavirhost::maxStateFileBytes - 9 - declaration.size()))
    {
        const auto file = wrapped (declaration + d.text);
        ASSERT_LE (file.getSize(), quavirhost::maxStateFileBytes) << d.name;
        juce::MemoryBlock out;
        // The check is the host's own, on this thread.
        const auto started = quavir_test::threadCpuSeconds();
        EXPECT_FALSE (quavirhost::checkedHostState (file.getData(), file.getSize(), out, error)) << d.name;
        EXPECT_LT (reportCpuSeconds (quavir_test::threadCpuSeconds() - started, juce::String ("a state file of ") + d.name),
                   hostilexml::readBoundCpuSeconds);
    }
}

TEST_F (Hosted, refusesChunksCraftedForTheFrameworksParserAndKeepsItsState)
{
    quavirhost::setParameterByName (instance(), "MatterX", "0.25");
    quavirhost::setParameterByName (instance(), "Instability", "30");
    quavirhost::saveState (instance()); // hands over the parameter changes the host still holds
    const auto before = quavirhost::saveState (instance());

    struct Case { const char* name; std::string chunk; };
    std::vector<Case> cases = {
        // Each of these ended the host once: an allocation of the declared size, a
        // read past the end of the parser's text, or the parser's recursion.
        { "base64 of size -1", "<VELDO_QUAVIR base64:x=\"-1.\"/>" },
        { "base64 of 500,000,000 bytes", "<VELDO_QUAVIR base64:x=\"500000000.\"/>" },
        { "base64 of 200,000,000 bytes", "<VELDO_QUAVIR SpikeOverride=\"1\" base64:x=\"200000000.\"/>" },
        { "a hex reference at the end", "<VELDO_QUAVIR>&#x" },
        { "a hex reference without its semicolon", "<VELDO_QUAVIR SpikeOverride=\"1\">&#x41" },
        { "a reference that is an element", "<a>&<b>&#x41;</a>" },
        { "an attribute twice", "<VELDO_QUAVIR BleedOverride=\"1\" SpikeOverride=\"1\" BleedOverride=\"0\"/>" },
        { "30,000 nested elements", [] { std::string s; for (int i = 0; i < 30000; ++i) s += "<A>"; return s; }() },
        { "a processing instruction inside an element", "<VELDO_QUAVIR><?x version=\"1.0\"?>\n-" },
        // Well-formed, one level deeper than a state may be.
        { "nine deep", hostilexml::repeated ("", "<VELDO_QUAVIR SpikeOverride=\"1\">", "</VELDO_QUAVIR>", 1 << 20, 9) },
    };
    for (auto& d : hostilexml::nestings (AudioPluginAudioProcessor::maxStateBytes))
        cases.push_back ({ d.name, std::move (d.text) });

    for (const auto& c : cases)
        expectRefused (instance(), before, c.name, c.chunk);

    // As deep as a state may be: taken.
    const auto eightDeep = hostilexml::repeated ("", "<VELDO_QUAVIR SpikeOverride=\"1\">", "</VELDO_QUAVIR>", 1 << 20, 8);
    juce::String error;
    EXPECT_TRUE (quavirhost::restoreStateChecked (
        instance(), quavirhost::withPluginChunk (before, eightDeep.data(), eightDeep.size()), error)) << error;
    EXPECT_FALSE (quavirhost::saveState (instance()) == before);
}

// Every state the plug-in has saved has its own root, and a preset under any
// other is refused. A chunk that is the plug-in's own in every other way but
// its root is refused the same, the state kept: taken, it would be saved back
// under that root, and a preset saved from it would never load.
TEST_F (Hosted, refusesAChunkUnderAnotherRootAndKeepsItsState)
{
    quavirhost::setParameterByName (instance(), "MatterX", "0.25");
    quavirhost::saveState (instance()); // hands over the parameter changes the host still holds
    const auto before = quavirhost::saveState (instance());
    // The plug-in's own text, without the framework's trailer after it.
    const auto own = quavirhost::pluginChunk (before).toString().upToLastOccurrenceOf ("</VELDO_QUAVIR>", true, false);
    ASSERT_TRUE (own.contains ("<VELDO_QUAVIR")) << own;

    for (const char* root : { "QUAVIR", "veldo_quavir", "VELDO_QUAVIR2", "PROPERTIES", "x:VELDO_QUAVIR" })
    {
        const auto chunk = own.replace ("<VELDO_QUAVIR", juce::String ("<") + root)
                               .replace ("</VELDO_QUAVIR>", juce::String ("</") + root + ">");
        expectRefused (instance(), before, root, chunk.toStdString());
    }

    // The same chunk under its own root, with a value changed, is taken.
    const auto changed = own.replace ("SpikeOverride=\"0\"", "SpikeOverride=\"1\"");
    ASSERT_NE (changed, own);
    juce::String error;
    EXPECT_TRUE (quavirhost::restoreStateChecked (
        instance(), quavirhost::withPluginChunk (before, changed.toRawUTF8(), changed.getNumBytesAsUTF8()), error))
        << error;
    const auto after = quavirhost::pluginChunk (quavirhost::saveState (instance())).toString();
    EXPECT_TRUE (after.contains ("<VELDO_QUAVIR") && after.contains ("SpikeOverride=\"1\"")) << after;
}

// A chunk the framework's writer wrote from a state holding strings with
// characters XML cannot carry (a path with control characters, one whose bytes
// are not UTF-8) is taken, and the strings come back in the next chunk exactly.
TEST_F (Hosted, takesAStateHoldingCharactersXmlCannotCarryAndGivesThemBack)
{
    quavirhost::saveState (instance()); // hands over the parameter changes the host still holds
    const auto before = quavirhost::saveState (instance());
    auto state = quavirhost::pluginStateOf (before);
    ASSERT_NE (state, nullptr);
    auto* matterX = state->getChildByAttribute ("id", "MatterX");
    ASSERT_NE (matterX, nullptr);
    matterX->setAttribute ("value", 0.75);

    const std::pair<const char*, juce::String> strings[] = { { "lastStateFile", heldstrings::pathWithControlCharacters() },
                                                             { "notUtf8", heldstrings::pathNotUtf8() } };
    for (const auto& [name, value] : strings)
        state->setAttribute (name, value);
    const auto text = state->toString();  // as the plug-in writes its state
    ASSERT_TRUE (text.contains ("&#1;") && text.contains ("&#4194303;")) << text;

    juce::String error;
    ASSERT_TRUE (quavirhost::restoreStateChecked (instance(), quavirhost::withPluginChunk (before, text.toRawUTF8(),
                                                                                          text.getNumBytesAsUTF8()),
                                                  error)) << error;
    EXPECT_FLOAT_EQ (param ("MatterX").getValue(), 0.75f);

    const auto next = quavirhost::pluginChunk (quavirhost::saveState (instance()));
    const auto read = untrusted::parseXml (next.getData(), next.getSize(), AudioPluginAudioProcessor::stateLimits);
    ASSERT_EQ (read.outcome, untrusted::XmlOutcome::tree);
    for (const auto& [name, value] : strings)
        EXPECT_EQ (heldstrings::charsOf (read.tree[name].toString()), heldstrings::charsOf (value)) << name;
}

// The widest chunks the state's limit allows, read or refused in time that
// grows with their size: siblings are taken, names each new refused once past
// far more than a state has. (Names each new once took 2 s.)
TEST_F (Hosted, readsOrRefusesTheWidestChunksItsLimitAllowsInTimeThatGrowsWithTheirSize)
{
    quavirhost::saveState (instance()); // hands over the parameter changes the host still holds
    const auto before = quavirhost::saveState (instance());
    const auto documents = hostilexml::widths ("VELDO_QUAVIR", AudioPluginAudioProcessor::maxStateBytes);
    const bool taken[] = { true, false, false };
    ASSERT_EQ (documents.size(), std::size (taken));

    for (size_t i = 0; i < documents.size(); ++i)
    {
        const auto& d = documents[i];
        const auto hostState = quavirhost::withPluginChunk (before, d.text.data(), d.text.size());
        juce::String error;
        // The process's CPU time, not this thread's: the host calls the plug-in
        // on this thread, but on Linux the plug-in keeps a message thread of
        // its own, and what a load leaves to it runs there, unseen by this
        // thread's clock. Nothing else in the process is busy meanwhile (no
        // audio runs, no editor is open): its other threads add only the
        // milliseconds their timers take.
        const auto started = quavir_test::processCpuSeconds();
        EXPECT_EQ (quavirhost::restoreStateChecked (instance(), hostState, error), taken[i]) << d.name << ": " << error;
        EXPECT_LT (reportCpuSeconds (quavir_test::processCpuSeconds() - started, juce::String ("a state chunk of ") + d.name),
                   hostilexml::readBoundCpuSeconds);
        if (! taken[i])
        {
            EXPECT_TRUE (quavirhost::saveState (instance()) == before) << d.name;
        }
        quavirhost::restoreState (instance(), before);
    }
}

//==============================================================================
// The VST3 wrapper ends every chunk it writes with a trailer: eight zero bytes,
// its private data (the Bypass flag), that data's size and a marker. A chunk that
// ends in the marker but cannot hold the trailer its size claims, or whose private
// data is not what the wrapper writes, is refused whole; its own chunks load as before.
namespace
{
const std::string trailerMarker = "JUCEPrivateData";

std::string word (juce::uint64 value)
{
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes += (char) ((value >> (8 * i)) & 0xff);
    return bytes;
}

// A chunk the wrapper wrote, cut into its parts.
struct TrailedChunk
{
    std::string body, zeroField, privateData;

    explicit TrailedChunk (const juce::MemoryBlock& chunk)
    {
        const std::string bytes ((const char*) chunk.getData(), chunk.getSize());
        const auto sizeAt = bytes.size() - trailerMarker.size() - 8;
        juce::uint64 size = 0;
        std::memcpy (&size, bytes.data() + sizeAt, 8);
        privateData = bytes.substr (sizeAt - size, size);
        zeroField = bytes.substr (sizeAt - size - 8, 8);
        body = bytes.substr (0, sizeAt - size - 8);
    }

    std::string with (juce::uint64 sizeField) const { return with (privateData, sizeField); }
    std::string with (const std::string& data, juce::uint64 sizeField) const
    {
        return body + zeroField + data + word (sizeField) + trailerMarker;
    }
    std::string withOwnSize (const std::string& data) const { return with (data, data.size()); }
};

// Private data in the framework's tree format, built from its parts.
struct TreeBytes
{
    std::string bytes;
    TreeBytes& text (const char* s) { bytes.append (s, std::strlen (s) + 1); return *this; }
    TreeBytes& byte (int b) { bytes += (char) b; return *this; }
    TreeBytes& count (int n)
    {
        juce::MemoryOutputStream out;
        out.writeCompressedInt (n);
        bytes.append ((const char*) out.getData(), out.getDataSize());
        return *this;
    }
};
} // namespace

TEST_F (Hosted, refusesAChunkWhoseFrameworkTrailerItCannotHoldAndKeepsItsState)
{
    auto& bypass = param ("Bypass");

    // Another state, bypassed, whose chunk would show if it were taken.
    quavirhost::setParameterByName (instance(), "MatterX", "0.8");
    quavirhost::setNormalisedParameter (instance(), "Bypass", 1.0f);
    quavirhost::saveState (instance()); // hands over the parameter changes the host still holds
    const auto other = quavirhost::saveState (instance());
    ASSERT_EQ (bypass.getValue(), 1.0f);

    quavirhost::setParameterByName (instance(), "MatterX", "0.25");
    quavirhost::setNormalisedParameter (instance(), "Bypass", 0.0f);
    quavirhost::saveState (instance());
    const auto before = quavirhost::saveState (instance());
    ASSERT_FALSE (before == other);

    const TrailedChunk own (quavirhost::pluginChunk (other)), ownUnbypassed (quavirhost::pluginChunk (before));
    ASSERT_EQ (own.zeroField, word (0));
    ASSERT_NE (own.privateData, ownUnbypassed.privateData);

    const std::string zeros (41, '\0');
    const auto chunkLength = own.with (0).size();
    auto nested = TreeBytes().text ("JUCEPrivateData").count (0).count (1);
    for (int i = 0; i < 300000; ++i)
        nested.text ("T").count (0).count (1);
    nested.text ("T").count (0).count (0);

    struct Case { const char* name; std::string chunk; };
    const Case cases[] = {
        // Sizes that point before the chunk, or wrap the arithmetic on them.
        { "41 zero bytes, a size of 2^24", zeros + word (1ull << 24) + trailerMarker },
        { "41 zero bytes, a size of 2^31 - 1", zeros + word ((1ull << 31) - 1) + trailerMarker },
        { "41 zero bytes, a size of 2^32", zeros + word (1ull << 32) + trailerMarker },
        { "41 zero bytes, a size of 2^63", zeros + word (1ull << 63) + trailerMarker },
        { "41 zero bytes, a size of the chunk's length + 1", zeros + word (65) + trailerMarker },
        { "41 zero bytes, a size that wraps to within the chunk", zeros + word (~0ull - 15) + trailerMarker },
        { "41 zero bytes, a size leaving no room for the zero field", zeros + word (34) + trailerMarker },
        { "its own chunk, a size of 2^24", own.with (1ull << 24) },
        { "its own chunk, a size of 2^31 - 1", own.with ((1ull << 31) - 1) },
        { "its own chunk, a size of 2^32", own.with (1ull << 32) },
        { "its own chunk, a size of 2^63", own.with (1ull << 63) },
        { "its own chunk, a size of its length + 1", own.with (chunkLength + 1) },
        { "its own chunk, a size that wraps", own.with (~0ull) },
        { "its own chunk, a size eight too large", own.with (own.privateData.size() + 8) },
        { "its own chunk, a zero field that is not zero", own.body + word (1) + own.privateData
                                                              + word (own.privateData.size()) + trailerMarker },
        // Private data that fits, crafted for the framework's tree reader.
        { "a tree of 2^31 - 1 properties", own.withOwnSize (TreeBytes().text ("JUCEPrivateData").count (0x7fffffff).bytes) },
        { "a tree of 2^31 - 1 children", own.withOwnSize (TreeBytes().text ("JUCEPrivateData").count (0).count (0x7fffffff).bytes) },
        { "a Bypass of 2^31 - 1 binary bytes",
          own.withOwnSize (TreeBytes().text ("JUCEPrivateData").count (1).text ("Bypass").count (0x7fffffff).byte (8).bytes) },
        { "a Bypass array of 2^31 - 1 values",
          own.withOwnSize (TreeBytes().text ("JUCEPrivateData").count (1).text ("Bypass").count (2).byte (7).count (0x7fffffff).bytes) },
        { "a tree nested 300,000 deep", own.withOwnSize (nested.bytes) },
        { "a Bypass flag stored as a number",
          own.withOwnSize (TreeBytes().text ("JUCEPrivateData").count (1).text ("Bypass").count (5).byte (1).byte (1).byte (0).byte (0).byte (0).count (0).bytes) },
    };

    for (const auto& c : cases)
        expectRefused (instance(), before, c.name, c.chunk);

    // Its own chunks, bypassed or not, load as they were saved.
    juce::String error;
    ASSERT_TRUE (quavirhost::restoreStateChecked (instance(), other, error)) << error;
    EXPECT_TRUE (quavirhost::saveState (instance()) == other);
    EXPECT_EQ (bypass.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (param ("MatterX").getValue(), 0.8f);

    const auto unbypassed = own.withOwnSize (ownUnbypassed.privateData);
    ASSERT_TRUE (quavirhost::restoreStateChecked (
        instance(), quavirhost::withPluginChunk (before, unbypassed.data(), unbypassed.size()), error)) << error;
    EXPECT_EQ (bypass.getValue(), 0.0f);
    EXPECT_FLOAT_EQ (param ("MatterX").getValue(), 0.8f);
}

//==============================================================================
// Whatever the plug-in takes it saves as a chunk it takes again, which loads
// to the same state and saves to the same bytes. What a chunk carries beside
// the state is kept while the next chunk fits within the limits, and dropped
// when the writer would take it past one: a project saved after opening such
// a chunk reopens with it, never with the state before.
namespace
{
// What a state decides beyond the parameters: the flags, the biases, the model.
::testing::AssertionResult sameFlagsBiasesAndModel (const juce::ValueTree& a, const juce::ValueTree& b)
{
    for (const auto* flag : { "BleedOverride", "SpikeOverride", "StressOverride" })
        if ((bool) a[flag] != (bool) b[flag])
            return ::testing::AssertionFailure() << flag << " differs";
    for (const auto* child : { "RANDOM_BIASES", "modelIndex" })
        if (! a.getChildWithName (child).isEquivalentTo (b.getChildWithName (child)))
            return ::testing::AssertionFailure() << child << " differs";
    return ::testing::AssertionSuccess();
}

juce::ValueTree treeOf (const std::string& text)
{
    return AudioPluginAudioProcessor::parseStateText (text.data(), text.size());
}
} // namespace

TEST_F (Hosted, savesWhatItTookAsAChunkItTakesAgainThatSavesUnchangedNearEveryLimit)
{
    const char* const names[] = { "Fluid", "Stress", "Bleed", "Spike", "Bend", "MatterX", "MatterY", "Instability", "Random" };
    const auto values = [&] {
        std::vector<float> v;
        for (const auto* name : names)
            v.push_back (param (name).getValue());
        return v;
    };
    const auto load = [&] (const juce::MemoryBlock& hostState, const std::string& chunk) {
        juce::String error;
        const bool taken = quavirhost::restoreStateChecked (
            instance(), quavirhost::withPluginChunk (hostState, chunk.data(), chunk.size()), error);
        EXPECT_TRUE (taken) << error;
        return taken;
    };

    quavirhost::saveState (instance()); // hands over the parameter changes the host still holds
    const auto fresh = quavirhost::saveState (instance());

    // A state well away from the fresh one: its switches on, biases set.
    quavirhost::setParameterByName (instance(), "MatterX", "0.123456789");
    quavirhost::setParameterByName (instance(), "Fluid", "333.3333");
    quavirhost::setParameterByName (instance(), "Instability", "30");
    quavirhost::setParameterByName (instance(), "Bend", "5");
    ASSERT_TRUE (quavirhost::selectModel (instance(), 11));
    quavirhost::saveState (instance());
    auto edited = TrailedChunk (quavirhost::pluginChunk (quavirhost::saveState (instance()))).body;
    const auto replace = [&] (const std::string& from, const std::string& to) {
        const auto at = edited.find (from);
        ASSERT_NE (at, std::string::npos) << from;
        edited.replace (at, from.size(), to);
    };
    for (const std::string flag : { "BleedOverride", "SpikeOverride", "StressOverride" })
        replace (flag + "=\"0\"", flag + "=\"1\"");
    for (int i = 0; i < ControlList::size; ++i)
        replace ("index=\"" + std::to_string (i) + "\" value=\"0.0\"",
                 "index=\"" + std::to_string (i) + "\" value=\"" + std::to_string ((i % 7 - 3) / 7.0) + "\"");
    ASSERT_TRUE (load (fresh, edited));
    const auto own = TrailedChunk (quavirhost::pluginChunk (quavirhost::saveState (instance()))).body;
    const auto expected = values();

    for (const auto& d : growingstates::documents (own, AudioPluginAudioProcessor::maxStateBytes,
                                                   AudioPluginAudioProcessor::maxStateDepth, untrusted::maxAttributes))
    {
        SCOPED_TRACE (d.name);
        ASSERT_LE (d.text.size(), AudioPluginAudioProcessor::maxStateBytes);
        quavirhost::restoreState (instance(), fresh);
        ASSERT_TRUE (load (fresh, d.text));
        const auto taken = values();
        for (size_t i = 0; i < taken.size(); ++i)
            EXPECT_NEAR (taken[i], expected[i], 1.0e-6) << names[i];

        const auto first = quavirhost::pluginChunk (quavirhost::saveState (instance()));
        const auto firstText = TrailedChunk (first).body;
        EXPECT_LE (firstText.size(), AudioPluginAudioProcessor::maxStateBytes);
        EXPECT_EQ (firstText.find (d.marker) != std::string::npos, d.extrasKept);
        EXPECT_TRUE (sameFlagsBiasesAndModel (treeOf (firstText), treeOf (d.text)));

        quavirhost::restoreState (instance(), fresh);
        ASSERT_TRUE (load (fresh, std::string ((const char*) first.getData(), first.getSize())));
        const auto again = values();
        for (size_t i = 0; i < taken.size(); ++i)
            EXPECT_NEAR (again[i], taken[i], 1.0e-6) << names[i] << ", loaded again";
        EXPECT_TRUE (quavirhost::pluginChunk (quavirhost::saveState (instance())) == first);
    }
}

//==============================================================================
// The first block a fresh instance plays: everything set up before any audio
// (the control list, the model, the host's values) reaches the sound before
// that block's MIDI, so a note there sounds as the same note a few blocks later.
namespace
{
// A fresh instance on model 8 with the random biases cleared, rendering in
// blocks of blockSize; null when it cannot be loaded.
std::unique_ptr<juce::AudioBuffer<float>> renderFreshInBlocksOf (const juce::MidiMessageSequence& seq, int blockSize,
                                                                 double tail)
{
    juce::String error;
    auto plugin = quavirhost::loadVst3 (pluginBundle, rate, blockSize, error);
    if (plugin.instance == nullptr || ! quavirhost::selectModel (*plugin.instance, 7))
    {
        ADD_FAILURE() << "cannot load the plug-in: " << error;
        return nullptr;
    }
    auto out = std::make_unique<juce::AudioBuffer<float>>();
    quavirhost::RenderResult result;
    if (! quavirhost::render (*plugin.instance, seq, rate, blockSize, tail, {}, result, error, out.get()))
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return out;
}

// The RMS level of every channel together over [from, to) seconds.
double rmsBetween (const juce::AudioBuffer<float>& audio, double from, double to)
{
    const int start = (int) std::lround (from * rate), end = juce::jmin (audio.getNumSamples(), (int) std::lround (to * rate));
    double sum = 0.0;
    int count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i, ++count)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

double decibels (double level) { return 20.0 * std::log10 (level); }
} // namespace

TEST (HostedFirstBlock, ANoteInTheFirstBlockSoundsAsTheSameNoteThreeBlocksLater)
{
    for (const int blockSize : { 64, 512, 1024 })
    {
        double levels[2] {};
        const int blocks[2] { 0, 3 };
        for (int k = 0; k < 2; ++k)
        {
            // Half a sample in, so that the host puts the note at the block's first frame.
            const double at = (blocks[k] * blockSize + 0.5) / rate;
            juce::MidiMessageSequence seq;
            seq.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), at);
            seq.addEvent (juce::MidiMessage::noteOff (1, 48), at + 0.45);
            seq.updateMatchedPairs();

            const auto out = renderFreshInBlocksOf (seq, blockSize, 0.4);
            ASSERT_NE (out, nullptr);
            levels[k] = rmsBetween (*out, at + 0.3, at + 0.7);
        }

        const auto figures = "blocks of " + std::to_string (blockSize) + ": levels 0.3 to 0.7 s after the note "
                             + std::to_string (levels[0]) + " (first block) and " + std::to_string (levels[1])
                             + " (fourth block)";
        std::cout << figures << std::endl;
        SCOPED_TRACE (figures);
        ASSERT_GT (levels[1], 0.01) << "the later note should sound";
        EXPECT_GT (levels[0], 0.01) << "the note in the first block falls silent";
        EXPECT_LE (std::abs (decibels (levels[0]) - decibels (levels[1])), 0.5);
    }
}

TEST (HostedFirstBlock, TheDemoPhrasesFirstNoteSoundsForItsWrittenLength)
{
    // The phrase scripts/demo renders, as it renders it; its first note is at 0 s.
    const auto phrase = quavirhost::builtInPhrase();
    const auto* first = phrase.getEventPointer (0);
    ASSERT_TRUE (first->message.isNoteOn());
    ASSERT_EQ (first->message.getTimeStamp(), 0.0);
    ASSERT_NE (first->noteOffObject, nullptr);
    const double length = first->noteOffObject->message.getTimeStamp();
    ASSERT_GT (length, 0.3);

    const auto out = renderFreshInBlocksOf (phrase, 512, 1.5);
    ASSERT_NE (out, nullptr);

    // Every 50 ms of the written length, until the note is let go, is well above silence.
    for (double from = 0.0; from + 0.05 <= length + 1e-9; from += 0.05)
        EXPECT_GT (rmsBetween (*out, from, from + 0.05), 0.05) << "from " << from << " s";
}
