#include "FakeSoundEngine.h"

#include <cmath>
#include <functional>
#include <thread>

namespace
{
std::vector<float> expectedList (ProcessorWithFake& p, bool withBiases = true)
{
    auto& proc = *p;
    std::vector<float> net (ControlList::size), out (ControlList::size);
    proc.models[proc.currentModel.load()].network.evaluate (p.param ("MatterX").getValue(),
                                                            p.param ("MatterY").getValue(), net.data(), ControlList::size);
    const auto biases = proc.getRandomBiases();
    std::vector<float> zero (ControlList::size, 0.0f);
    ControlList::addAndReflect (net.data(), ControlList::size, out.data(),
                                withBiases ? biases.begin() : zero.data(), ControlList::size);
    return out;
}

void expectSoundValuesEqual (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (int i = 0; i < ControlList::bleedSlot; ++i)
        EXPECT_EQ (actual[(size_t) i], expected[(size_t) i]) << "slot " << i;
}

juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer b;
    int pos = 0;
    for (const auto& m : messages)
        b.addEvent (m, pos++);
    return b;
}

void processBlock (AudioPluginAudioProcessor& p, juce::MidiBuffer midi, int frames = 64, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    p.processBlock (buffer, midi);
}

struct RecordingNoteOnListener : AudioPluginAudioProcessor::NoteOnListener
{
    std::vector<juce::MidiMessage> seen;
    void handleNoteOn (const juce::MidiMessage& m) override { seen.push_back (m); }
};
} // namespace

//==============================================================================
TEST (Processor, answersTheHostAsAnInstrument)
{
    ProcessorWithFake p;
    EXPECT_EQ (p->getName(), "QUAVIR");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getProgramName (0), "");
    EXPECT_TRUE (p->hasEditor());

    EXPECT_EQ (p->getBusCount (true), 0);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    auto layout = p->getBusesLayout();
    for (const auto& [set, accepted] : { std::pair { juce::AudioChannelSet::mono(), true },
                                         std::pair { juce::AudioChannelSet::stereo(), true },
                                         std::pair { juce::AudioChannelSet::createLCR(), false },
                                         std::pair { juce::AudioChannelSet::quadraphonic(), false } })
    {
        layout.getChannelSet (false, 0) = set;
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), accepted) << set.getDescription();
    }
}

TEST (Processor, offersTheNineParametersInHostOrder)
{
    ProcessorWithFake p;
    struct Expected { const char* id; float lo, hi, def; int steps; };
    const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
    const Expected expected[] = { { "Fluid", 0, 500, 100, continuous }, { "Stress", 0, 500, 100, continuous },
                                  { "Bleed", 0, 100, 100, continuous }, { "Spike", 0, 200, 100, continuous },
                                  { "Bend", 0, 12, 7, 13 },             { "MatterX", 0, 1, 0.5f, continuous },
                                  { "MatterY", 0, 1, 0.5f, continuous }, { "Instability", 0, 100, 0, 101 },
                                  { "Random", 0, 1, 0, 2 } };

    const auto& params = p->getParameters();
    ASSERT_EQ (params.size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        const auto& e = expected[i];
        EXPECT_EQ (param->getParameterID(), e.id);
        EXPECT_EQ (param->getName (32), e.id);
        EXPECT_EQ (param->getNormalisableRange().start, e.lo) << e.id;
        EXPECT_EQ (param->getNormalisableRange().end, e.hi) << e.id;
        EXPECT_EQ (param->getNormalisableRange().skew, 1.0f) << e.id;
        EXPECT_EQ (param->convertFrom0to1 (param->getDefaultValue()), e.def) << e.id;
        EXPECT_EQ (param->getNumSteps(), e.steps) << e.id;
        EXPECT_EQ (param->getLabel(), "") << e.id;
    }

    EXPECT_TRUE (params[5]->isMetaParameter());
    EXPECT_TRUE (params[6]->isMetaParameter());
    EXPECT_TRUE (params[8]->isMetaParameter());
    EXPECT_FALSE (params[0]->isMetaParameter());
}

TEST (Processor, engineParametersReadAndWriteTheEngine)
{
    ProcessorWithFake p;

    p.param ("Bend").setValue (0.5f);
    EXPECT_EQ (p.engine->valueOf ("Bend"), 6.0);
    p.param ("Bend").setValue (0.51f);
    EXPECT_EQ (p.engine->valueOf ("Bend"), 6.0);

    p.engine->setParameterValue (p.engine->findParameterIndex ("Fluid"), 250.0);
    EXPECT_EQ (p.param ("Fluid").getValue(), 0.5f);

    // Out of range and non-finite writes never reach the engine as such.
    p.param ("Spike").setValue (1.5f);
    EXPECT_EQ (p.engine->valueOf ("Spike"), 200.0);
    p.param ("Spike").setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (p.engine->valueOf ("Spike"), 200.0);
}

TEST (Processor, withoutAnEngineTheEngineParametersReadZeroAndIgnoreWrites)
{
    AudioPluginAudioProcessor p ([] (SoundEngine::Handler&) { return std::unique_ptr<SoundEngine>(); });
    auto* fluid = p.getParameterById (IDs::Fluid);
    EXPECT_EQ (fluid->getValue(), 0.0f);
    fluid->setValue (0.7f);
    EXPECT_EQ (fluid->getValue(), 0.0f);

    juce::AudioBuffer<float> buffer (2, 32);
    buffer.setSample (0, 3, 1.0f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
}

//==============================================================================
TEST (Processor, constructionSelectsQuixiliumAndRandomisesOnce)
{
    ProcessorWithFake p;
    EXPECT_EQ (p->currentModel.load(), 7);

    ASSERT_GE (p.engine->numLists(), 2u);  // the model's list, then the randomised one
    for (auto tag : p.engine->tags)
        EXPECT_EQ (tag, 0xB4FCECA7u);

    const auto posted = p.engine->lastList();
    ASSERT_EQ (posted.size(), 186u);
    for (float v : posted)
    {
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
    }
    EXPECT_EQ (posted, p.list());

    // One randomise step in the history; undoing it returns every bias to 0.
    EXPECT_TRUE (p->undoManager.canUndo());
    bool anyBias = false;
    for (float b : p->getRandomBiases())
        anyBias |= b != 0.0f;
    EXPECT_TRUE (anyBias);

    EXPECT_TRUE (p->undo());
    for (float b : p->getRandomBiases())
        EXPECT_EQ (b, 0.0f);
    EXPECT_FALSE (p->undoManager.canUndo());
}

TEST (Processor, setModelClearsTheBiasesAndPostsThatModelsList)
{
    ProcessorWithFake p;
    p->stressOverride = p->spikeOverride = p->bleedOverride = true;

    const auto before = p.engine->numLists();
    p->setModel (3);
    EXPECT_EQ (p->currentModel.load(), 3);
    for (float b : p->getRandomBiases())
        EXPECT_EQ (b, 0.0f);

    EXPECT_EQ (p.engine->numLists(), before + 1);
    expectSoundValuesEqual (p.engine->lastList(), expectedList (p, false));

    // Out-of-range indices are ignored: nothing changes, nothing is posted.
    for (int bad : { -1, 16, 1000 })
    {
        p->setModel (bad);
        EXPECT_EQ (p->currentModel.load(), 3);
    }
    EXPECT_EQ (p.engine->numLists(), before + 1);
}

TEST (Processor, listIsTheNetworkPlusBiasesReflected)
{
    ProcessorWithFake p;
    p.param ("MatterX").setValueNotifyingHost (0.2f);
    p.param ("MatterY").setValueNotifyingHost (0.9f);
    expectSoundValuesEqual (p.list(), expectedList (p));
}

TEST (Processor, withOverridesOffThePadDrivesTheMacroParameters)
{
    ProcessorWithFake p;
    p.param ("MatterX").setValueNotifyingHost (0.31f);

    const auto list = p.list();
    const auto net = expectedList (p);
    EXPECT_EQ (list[183], net[183]);
    EXPECT_FLOAT_EQ ((float) p.engine->valueOf ("Stress"), list[183] * 500.0f);
    EXPECT_FLOAT_EQ ((float) p.engine->valueOf ("Spike"), list[185] * 200.0f);
    EXPECT_FLOAT_EQ ((float) p.engine->valueOf ("Bleed"), list[182] * 100.0f);
    EXPECT_FLOAT_EQ ((float) p.engine->valueOf ("Fluid"), list[184] * 500.0f);
}

TEST (Processor, theModelsMacroValuesReachTheEngineAheadOfTheList)
{
    struct Heard : juce::AudioProcessorParameter::Listener
    {
        std::vector<float> values;
        void parameterValueChanged (int, float v) override { values.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
    } heard;

    ProcessorWithFake p;
    p.param ("Stress").addListener (&heard);

    // Engine order of the fake: Fluid 0, Stress 1, Bleed 2, Spike 3.
    const int list = FakeSoundEngine::listArrival;
    struct Case { bool stress, spike, bleed; std::vector<int> expected; };
    const Case cases[] = { { false, false, false, { 1, 3, 2, 0, list } },
                           { true, false, false, { 3, 2, 0, list } },
                           { false, true, true, { 1, list } },
                           { true, true, true, { list } } };

    float x = 0.2f;
    for (const auto& c : cases)
    {
        p->stressOverride = c.stress;
        p->spikeOverride = c.spike;
        p->bleedOverride = c.bleed;
        p.engine->arrivals.clear();
        heard.values.clear();

        p.param ("MatterX").setValueNotifyingHost (x += 0.15f);
        EXPECT_EQ (p.engine->arrivals, c.expected) << c.stress << c.spike << c.bleed;

        // The parameter's listeners (the host among them) still hear of the model's value.
        if (c.stress)
            EXPECT_TRUE (heard.values.empty());
        else
            EXPECT_EQ (heard.values, std::vector<float> { p.list()[183] });
    }

    p.param ("Stress").removeListener (&heard);
}

TEST (Processor, aPadValueThatIsNotANumberKeepsTheListWithinRange)
{
    ProcessorWithFake p;
    p.param ("MatterX").setValueNotifyingHost (0.5f);
    const auto atCentre = p.list();

    p.param ("MatterX").setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    const auto list = p.list();
    for (float v : list)
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
    expectSoundValuesEqual (list, atCentre);
    expectSoundValuesEqual (p.engine->lastList(), atCentre);
}

TEST (Processor, withAnOverrideOnTheUserValueWinsTheSlot)
{
    ProcessorWithFake p;
    p->bleedOverride = true;
    p.param ("Bleed").setValueNotifyingHost (0.25f);
    p.param ("Fluid").setValueNotifyingHost (0.75f);
    const double stressBefore = p.engine->valueOf ("Stress");

    p.param ("MatterY").setValueNotifyingHost (0.1f);

    const auto list = p.list();
    EXPECT_EQ (list[182], 0.25f);
    EXPECT_EQ (list[184], 0.75f);
    EXPECT_EQ (p.engine->valueOf ("Bleed"), 25.0);
    EXPECT_EQ (p.engine->valueOf ("Fluid"), 375.0);
    // Stress still follows the model.
    EXPECT_NE (p.engine->valueOf ("Stress"), stressBefore);
}

TEST (Processor, macroSlotWritesAreCheckedAndNotPosted)
{
    ProcessorWithFake p;
    const auto posted = p.engine->numLists();
    const auto before = p.list();

    p->setMacroSlot (183, 0.125f);
    p->setMacroSlot (185, 7.0f);
    p->setMacroSlot (181, 0.5f);
    p->setMacroSlot (186, 0.5f);
    p->setMacroSlot (-1, 0.5f);
    p->setMacroSlot (182, std::numeric_limits<float>::quiet_NaN());

    auto after = p.list();
    EXPECT_EQ (after[183], 0.125f);
    EXPECT_EQ (after[185], 1.0f);
    EXPECT_EQ (after[182], before[182]);
    after[183] = before[183];
    after[185] = before[185];
    EXPECT_EQ (after, before);
    EXPECT_EQ (p.engine->numLists(), posted);
}

TEST (Processor, padMovesPostOnceEachAndInstabilityPostsNothing)
{
    ProcessorWithFake p;
    auto n = p.engine->numLists();

    p.param ("MatterX").setValueNotifyingHost (0.1f);
    EXPECT_EQ (p.engine->numLists(), n + 1);
    p.param ("MatterY").setValueNotifyingHost (0.7f);
    EXPECT_EQ (p.engine->numLists(), n + 2);
    p.param ("Instability").setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.engine->numLists(), n + 2);
}

//==============================================================================
TEST (Randomise, randomSetToOneStepsEachTimeAndZeroDoesNothing)
{
    ProcessorWithFake p;
    auto& random = p.param ("Random");
    auto biases = p->getRandomBiases();

    random.setValueNotifyingHost (1.0f);
    const auto first = p->getRandomBiases();
    EXPECT_NE (first, biases);

    random.setValueNotifyingHost (0.0f);
    EXPECT_EQ (p->getRandomBiases(), first);

    random.setValueNotifyingHost (1.0f);
    EXPECT_NE (p->getRandomBiases(), first);
}

TEST (Randomise, stepSizeFollowsTheAmount)
{
    for (double amount : { 1.0, 0.1 })
    {
        ProcessorWithFake p;
        p->randomAmount = amount;
        for (int step = 0; step < 5; ++step)
        {
            const auto before = p->getRandomBiases();
            p->randomize();
            const auto after = p->getRandomBiases();
            for (int i = 0; i < 186; ++i)
            {
                EXPECT_LE (std::abs (after[i] - before[i]), (float) amount * 0.5f + 1e-6f);
                EXPECT_LE (std::abs (after[i]), 0.5f);
            }
        }
    }
}

TEST (Randomise, undoAndRedoGiveBackExactBiases)
{
    ProcessorWithFake p;
    p->stressOverride = p->spikeOverride = p->bleedOverride = true;  // no parameter moves

    const auto b0 = p->getRandomBiases();
    p->randomize();
    const auto b1 = p->getRandomBiases();
    p->randomize();
    const auto b2 = p->getRandomBiases();

    EXPECT_TRUE (p->undo());
    EXPECT_EQ (p->getRandomBiases(), b1);
    expectSoundValuesEqual (p.engine->lastList(), expectedList (p));
    EXPECT_TRUE (p->undo());
    EXPECT_EQ (p->getRandomBiases(), b0);

    EXPECT_TRUE (p->redo());
    EXPECT_EQ (p->getRandomBiases(), b1);
    EXPECT_TRUE (p->redo());
    EXPECT_EQ (p->getRandomBiases(), b2);
}

TEST (Randomise, undoAlsoReturnsThePadRecordedAfterTheStep)
{
    ProcessorWithFake p;
    const auto b0 = p->getRandomBiases();
    const float x0 = p.param ("MatterX").getValue();

    p->randomize();
    p.param ("MatterX").setValueNotifyingHost (0.9f);
    p->buildStateTree();  // the parameter state records the pad's new position

    EXPECT_TRUE (p->undo());
    EXPECT_EQ (p->getRandomBiases(), b0);
    EXPECT_EQ (p.param ("MatterX").getValue(), x0);
}

TEST (Randomise, fromAnotherThreadRunsOnTheMessageThread)
{
    ProcessorWithFake p;
    const auto before = p->getRandomBiases();

    std::thread host ([&] { p.param ("Random").setValueNotifyingHost (1.0f); });
    host.join();
    EXPECT_EQ (p->getRandomBiases(), before);  // not yet: handed to the message thread

    deliverMessages();
    EXPECT_NE (p->getRandomBiases(), before);
    EXPECT_TRUE (p->undo());
    EXPECT_EQ (p->getRandomBiases(), before);
}

TEST (Randomise, pressesFromAnotherThreadBeyondAFewWaitingOnesFoldIntoThem)
{
    ProcessorWithFake p;
    p->undoManager.clearUndoHistory();  // the biases drawn when the processor was made
    std::thread host ([&] {
        for (int i = 0; i < 1000; ++i)
        {
            p.param ("Random").setValueNotifyingHost (1.0f);
            p.param ("Random").setValueNotifyingHost (0.0f);
        }
    });
    host.join();

    deliverMessages();
    // Count the undoable steps that change the biases (the parameter changes
    // the state records are undoable too).
    int steps = 0;
    for (auto biases = p->getRandomBiases(); p->undo(); biases = p->getRandomBiases())
        steps += p->getRandomBiases() != biases ? 1 : 0;
    EXPECT_GE (steps, 1);
    EXPECT_LE (steps, 8);  // not a thousand steps queued for the message thread
}

// The editor spins its button for each step the listeners hear of, so they
// hear of the steps that ran and of nothing else: not of an undo or redo that
// sets "Random" back to 1, not of a loaded state that carries a press, not of
// a host's press that a state load overtook.
TEST (Randomise, listenersHearOfEachStepThatRanAndOfNothingElse)
{
    ProcessorWithFake p;
    p->stressOverride = p->spikeOverride = p->bleedOverride = true;  // the history holds only what we make
    struct Steps : AudioPluginAudioProcessor::RandomizeListener, juce::AudioProcessorParameter::Listener
    {
        void randomized() override { ++count; }
        void parameterValueChanged (int, float v) override { randomValues.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
        int count = 0;
        std::vector<float> randomValues;
    } steps;
    p->addRandomizeListener (&steps);
    auto& random = p.param ("Random");
    random.addListener (&steps);

    // A press held while the parameter state records it, then the release.
    random.setValueNotifyingHost (1.0f);
    p->buildStateTree();
    random.setValueNotifyingHost (0.0f);
    p->buildStateTree();
    EXPECT_EQ (steps.count, 1);
    const auto pressed = p->getRandomBiases();

    for (bool undo : { true, false, true, false })
    {
        steps.randomValues.clear();
        EXPECT_TRUE (undo ? p->undo() : p->redo());
        ASSERT_NE (std::find (steps.randomValues.begin(), steps.randomValues.end(), 1.0f), steps.randomValues.end())
            << "the history sets \"Random\" to 1 again";
        EXPECT_EQ (steps.count, 1) << (undo ? "undo" : "redo");
    }
    EXPECT_EQ (p->getRandomBiases(), pressed);

    // A state saved with "Random" held, applied on this thread and on a host's.
    auto saved = p->buildStateTree();
    saved.getChildWithProperty ("id", "Random").setProperty ("value", 1.0, nullptr);
    p->loadStateTree (saved);
    const auto text = saved.toXmlString();
    std::thread loader ([&] { p->setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()); });
    loader.join();
    deliverMessages();
    EXPECT_EQ (steps.count, 1);

    // A host's press still waiting for the message thread when a state arrives
    // runs no step. The state holds "Random" On: a press starts from Off.
    std::thread host ([&] {
        random.setValueNotifyingHost (0.0f);
        random.setValueNotifyingHost (1.0f);
        random.setValueNotifyingHost (0.0f);
        p->setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    });
    host.join();
    deliverMessages();
    EXPECT_EQ (steps.count, 1);
    EXPECT_EQ (p->getRandomBiases(), pressed);

    // Presses from the user and from a host are heard of, the host's on the message thread.
    random.setValueNotifyingHost (0.0f);
    random.setValueNotifyingHost (1.0f);
    random.setValueNotifyingHost (0.0f);
    EXPECT_EQ (steps.count, 2);
    std::thread automation ([&] { random.setValueNotifyingHost (1.0f); random.setValueNotifyingHost (0.0f); });
    automation.join();
    EXPECT_EQ (steps.count, 2);
    EXPECT_TRUE (quavirhost::runMessageLoopUntil ([&] { return steps.count >= 3; })) << "the host's press heard of";
    deliverMessages();
    EXPECT_EQ (steps.count, 3);

    random.removeListener (&steps);
    p->removeRandomizeListener (&steps);
}

//==============================================================================
TEST (Block, midiReachesTheEngineInOrderAndNoteOnsDrawJitter)
{
    ProcessorWithFake p;
    p->prepareToPlay (48000.0, 64);
    RecordingNoteOnListener listener;
    p->addNoteOnListener (&listener);

    processBlock (*p, {});  // move the engine clock off 0
    const double t = p.engine->now;
    const auto lists = p.engine->numLists();

    processBlock (*p, midiOf ({ juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::controllerEvent (2, 1, 64),
                                juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100),
                                juce::MidiMessage::noteOn (1, 64, (juce::uint8) 1) }));

    ASSERT_EQ (p.engine->midiSeen.size(), 4u);
    const juce::uint8 statuses[] = { 0x80, 0xB1, 0x92, 0x90 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.engine->midiSeen[i].time, t);
        EXPECT_EQ (p.engine->midiSeen[i].data[0], statuses[i]);
        EXPECT_EQ (p.engine->midiSeen[i].length, 3);
    }
    EXPECT_EQ (p.engine->numLists(), lists + 2);
    ASSERT_EQ (listener.seen.size(), 2u);
    EXPECT_EQ (listener.seen[0].getNoteNumber(), 62);
    EXPECT_EQ (listener.seen[1].getNoteNumber(), 64);

    // A note-on of velocity 0 is a note-off: no list, no listener call.
    processBlock (*p, midiOf ({ juce::MidiMessage (0x90, 60, 0) }));
    EXPECT_EQ (p.engine->numLists(), lists + 2);
    EXPECT_EQ (listener.seen.size(), 2u);

    p->removeNoteOnListener (&listener);
    processBlock (*p, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) }));
    EXPECT_EQ (listener.seen.size(), 2u);
}

TEST (Block, jitterFollowsInstability)
{
    ProcessorWithFake p;
    p->prepareToPlay (48000.0, 64);
    const auto noJitter = expectedList (p);

    processBlock (*p, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) }));
    expectSoundValuesEqual (p.list(), noJitter);

    p.param ("Instability").setValueNotifyingHost (1.0f);
    processBlock (*p, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) }));
    const auto jittered = p.list();
    int moved = 0;
    for (int i = 0; i < ControlList::bleedSlot; ++i)
    {
        EXPECT_LE (std::abs (jittered[(size_t) i] - noJitter[(size_t) i]), 0.1f + 1e-6f) << i;
        EXPECT_GE (jittered[(size_t) i], 0.0f);
        EXPECT_LE (jittered[(size_t) i], 1.0f);
        moved += jittered[(size_t) i] != noJitter[(size_t) i];
    }
    EXPECT_GT (moved, 150);
}

// A note-on reuses the network's output and the biases on it while the pad, the
// model and the biases stay as they were; any change between two notes must
// reach the next note's list. Without jitter that list is the network plus
// the biases, exactly.
TEST (Block, aNoteOnsListFollowsEveryChangeMadeSinceTheLastNote)
{
    ProcessorWithFake p;
    p->prepareToPlay (48000.0, 64);

    // A state whose biases differ from those in force when it is loaded.
    juce::MemoryBlock savedState;
    p->randomize();
    p->getStateInformation (savedState);
    p->randomize();

    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        { "nothing", [] {} },
        { "pad x", [&] { p.param ("MatterX").setValueNotifyingHost (0.23f); } },
        { "pad y", [&] { p.param ("MatterY").setValueNotifyingHost (0.77f); } },
        { "pad x back and forth", [&] {
              p.param ("MatterX").setValueNotifyingHost (0.5f);
              p.param ("MatterX").setValueNotifyingHost (0.23f);
          } },
        { "randomise", [&] { p->randomize(); } },
        { "undo", [&] { p->undo(); } },
        { "model", [&] { p->setModel (11); } },
        { "same model again", [&] { p->setModel (11); } },
        { "state", [&] { p->setStateInformation (savedState.getData(), (int) savedState.getSize()); } },
    };

    for (const auto& change : changes)
    {
        change.make();
        processBlock (*p, midiOf ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) }));
        SCOPED_TRACE (change.what);
        expectSoundValuesEqual (p.engine->lastList(), expectedList (p));
    }
}

TEST (Block, longMessagesAreCutToThreeBytes)
{
    ProcessorWithFake p;
    p->prepareToPlay (48000.0, 64);
    const juce::uint8 sysex[] = { 0x01, 0x02, 0x03, 0x04, 0x05 };
    processBlock (*p, midiOf ({ juce::MidiMessage::createSysExMessage (sysex, 5),
                                juce::MidiMessage::programChange (1, 5) }));

    ASSERT_EQ (p.engine->midiSeen.size(), 2u);
    EXPECT_EQ (p.engine->midiSeen[0].length, 3);
    EXPECT_EQ (p.engine->midiSeen[0].data[0], 0xF0);
    EXPECT_EQ (p.engine->midiSeen[0].data[2], 0x02);
    EXPECT_EQ (p.engine->midiSeen[1].length, 2);
    EXPECT_EQ (p.engine->midiSeen[1].data[2], 0);
}

TEST (Block, outputLevelIsTheRmsOfChannelZero)
{
    ProcessorWithFake p;
    p->prepareToPlay (48000.0, 128);

    p.engine->outputValue = 0.5f;
    processBlock (*p, {}, 128);
    EXPECT_EQ (p->outputRms.load(), 0.5f);

    processBlock (*p, {}, 0);
    EXPECT_EQ (p->outputRms.load(), 0.0f);

    p.engine->outputValue = 0.5f;
    processBlock (*p, {}, 16, 0);
    EXPECT_EQ (p->outputRms.load(), 0.0f);
}

TEST (Block, nonFiniteSamplesNeverReachTheHost)
{
    ProcessorWithFake p;
    p->prepareToPlay (48000.0, 32);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        p.engine->outputValue = bad;
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f);
        EXPECT_EQ (p->outputRms.load(), 0.0f);
    }
}

TEST (Block, aBlockLongerThanPreparedRunsInPreparedPieces)
{
    ProcessorWithFake p;
    p->prepareToPlay (48000.0, 100);
    p.engine->outputValue = 0.25f;

    juce::AudioBuffer<float> buffer (2, 250);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 200);
    p->processBlock (buffer, midi);

    EXPECT_EQ (p.engine->maxFramesSeen, 100);
    EXPECT_EQ (p.engine->blocks, 3);
    EXPECT_EQ (p.engine->midiSeen.size(), 1u);
    EXPECT_EQ (buffer.getSample (1, 249), 0.25f);
}

TEST (Block, eventsPendingDeliversOnTheMessageThread)
{
    ProcessorWithFake p;
    auto& handler = p.engine->handler;
    std::thread audio ([&] { handler.eventsPending(); handler.eventsPending(); });
    audio.join();
    EXPECT_EQ (p.engine->deliveries, 0);
    deliverMessages();
    EXPECT_EQ (p.engine->deliveries, 1);
}
