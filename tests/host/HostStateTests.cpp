// A state saved by the built .vst3 gives back, in a fresh instance, every
// parameter value the host had set: the four macros too, whatever their
// override switches say. What sounds after the load stays as it was: with a
// switch off the next note-on hands the macro to the model again.
#include "BareVst3Host.h"
#include "MessageLoop.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>
#include <map>
#include <mutex>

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

//==============================================================================
// What a host sees of the values the plug-in sets on its own, and of a state
// taken and given back as validators do it.
namespace
{
// On the message thread, or on a thread of the host's own.
void asHost (bool onAnotherThread, const std::function<void()>& call)
{
    if (! onAnotherThread)
        return call();
    std::thread host (call);
    host.join();
}

// A loaded instance, prepared and running blocks as a host's audio thread would.
struct Running
{
    Running()
    {
        plugin = load();
        if (plugin.instance != nullptr)
            plugin.instance->prepareToPlay (rate, block);
    }
    ~Running()
    {
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    void processBlocks (int count, int noteAt = -1)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, instance().getTotalNumOutputChannels()), block);
        for (int i = 0; i < count; ++i)
        {
            juce::MidiBuffer midi;
            if (i == noteAt)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i % 24, (juce::uint8) 100), 0);
            buffer.clear();
            instance().processBlock (buffer, midi);
        }
    }

    // What the host's own calls left for later has arrived: the parameters it
    // wrote reached the processor in a block, and what the plug-in announced
    // in turn reached the host on the message thread.
    void settle()
    {
        for (int round = 0; round < 2; ++round)
        {
            processBlocks (1);
            ASSERT_TRUE (quavirhost::settleMessageThread());
        }
    }

    juce::AudioProcessorParameter& param (const char* name)
    {
        auto* p = quavirhost::findParameter (instance(), name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    // The nine, in host order.
    std::vector<juce::AudioProcessorParameter*> nine()
    {
        std::vector<juce::AudioProcessorParameter*> params;
        for (const auto& r : nineParameters)
            params.push_back (&param (r.name));
        return params;
    }

    // The state taken as a host takes it, and the nine values the host reads
    // right after.
    struct Taken
    {
        juce::MemoryBlock state;
        std::vector<float> read;
    };
    Taken takeStateAndRead()
    {
        Taken taken;
        instance().getStateInformation (taken.state);
        for (auto* p : nine())
            taken.read.push_back (p->getValue());
        return taken;
    }

    // As a validator restores: for each parameter in the order given, a random
    // value written (from the message thread or a host thread), then the state
    // loaded, with no wait: every parameter reads back what the host read when
    // the state was taken.
    void expectEachRestoreGivesBack (const juce::MemoryBlock& state, const std::vector<float>& read,
                                     const std::vector<size_t>& order, juce::Random& random, bool fromHostThread,
                                     const juce::String& context)
    {
        const auto params = nine();
        for (const auto i : order)
        {
            const float value = random.nextFloat();
            asHost (fromHostThread, [&] { params[i]->setValue (value); });
            instance().setStateInformation (state.getData(), (int) state.getSize());
            for (size_t j = 0; j < params.size(); ++j)
                EXPECT_NEAR (params[j]->getValue(), read[j], 1.0e-5)
                    << context << ", " << params[i]->getName (64) << " written over: " << params[j]->getName (64)
                    << " not restored";
        }
    }

    // Takes a state at once, as a host does right after its writes (the host
    // hands the plug-in what it still holds in the same call), with no turn of
    // the message loop and no block: every parameter must read, on the host's
    // side, what the state saves.
    ::testing::AssertionResult hostAgreesWithAStateTakenNow()
    {
        const auto values = savedValues (quavirhost::saveState (instance()));
        juce::String apart;
        for (const auto& r : nineParameters)
        {
            const auto it = values.find (r.name);
            const double chunk = it == values.end() ? -1.0 : (it->second - r.low) / (r.high - r.low);
            if (std::abs (param (r.name).getValue() - chunk) > 1.0e-5)
                apart << r.name << ": the host reads " << param (r.name).getValue() << ", the state saves " << chunk << "; ";
        }
        if (apart.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << apart;
    }

    // A parameter's value as the next state chunk holds it, normalised.
    double saved (const Range& r)
    {
        const auto values = savedValues (quavirhost::saveState (instance()));
        const auto it = values.find (r.name);
        return it == values.end() ? -1.0 : (it->second - r.low) / (r.high - r.low);
    }

    quavirhost::LoadedPlugin plugin;
    // Blocks a test's own audio thread has run.
    std::atomic<int> blocks { 0 };
};

const Range& rangeOf (const char* name)
{
    for (const auto& r : nineParameters)
        if (std::strcmp (r.name, name) == 0)
            return r;
    return nineParameters[0];
}
} // namespace

TEST (HostedParameters, aMacroThatThePadMovesReachesTheHostAsTheNextChunkSavesIt)
{
    for (const bool hostThread : { false, true })
    {
        const auto context = hostThread ? "from a host thread" : "from the message thread";
        Running plugin;
        ASSERT_NE (plugin.plugin.instance, nullptr);
        auto& fluid = plugin.param ("Fluid");
        auto& matterX = plugin.param ("MatterX");
        plugin.settle();

        // The Bleed switch is off: the pad hands Fluid to the model.
        asHost (hostThread, [&] { fluid.setValue (0.603272f); });
        plugin.settle();
        ASSERT_NEAR (plugin.saved (rangeOf ("Fluid")), 0.603272, 1.0e-4) << context;

        // Taken at once: the move reached the host inside the call that made it.
        asHost (hostThread, [&] { matterX.setValue (0.603272f); });
        const double savedFluid = plugin.saved (rangeOf ("Fluid"));
        EXPECT_GT (std::abs (savedFluid - 0.603272), 1.0e-3) << context << ": the pad moved Fluid";
        EXPECT_NEAR (fluid.getValue(), savedFluid, 1.0e-5) << context << ": what the host reads";
    }
}

TEST (HostedParameters, aSwitchOrASteppedParameterReportsOnlyItsStepsAndAStateGivesThemBackExactly)
{
    struct Case { const char* name; float written, legal; };
    const Case cases[] = { { "Random", 0.372802f, 0.0f },        { "Random", 0.6f, 1.0f },
                           { "Bend", 0.75f, 0.75f },              { "Bend", 0.3728f, 4.0f / 12.0f },
                           { "Bend", 0.0833333f, 1.0f / 12.0f }, { "Instability", 0.3728f, 0.37f } };

    for (const bool hostThread : { false, true })
    {
        for (const auto& c : cases)
        {
            const auto context = juce::String (c.name) + " written " + juce::String (c.written)
                                 + (hostThread ? " from a host thread" : " from the message thread");
            Running plugin;
            ASSERT_NE (plugin.plugin.instance, nullptr);
            auto& p = plugin.param (c.name);
            const float before = p.getValue();

            asHost (hostThread, [&] { p.setValue (c.written); });
            EXPECT_TRUE (plugin.hostAgreesWithAStateTakenNow()) << context;
            EXPECT_NEAR (p.getValue(), c.legal, 1.0e-6) << context << ": what the host reads";
            EXPECT_NEAR (plugin.saved (rangeOf (c.name)), c.legal, 1.0e-6) << context << ": what the chunk saves";

            // Taken now, written over, given back: exactly the step it held.
            const auto state = quavirhost::saveState (plugin.instance());
            asHost (hostThread, [&] { p.setValue (before); });
            plugin.settle();
            quavirhost::restoreState (plugin.instance(), state);
            EXPECT_NEAR (p.getValue(), c.legal, 1.0e-6) << context << ": after the load";
            plugin.settle();
            EXPECT_NEAR (p.getValue(), c.legal, 1.0e-6) << context << ": after the load has settled";
        }
    }
}

// A validator's state restoration, in many orders: random values written to
// every parameter from two threads while blocks run, the state taken once,
// then for each parameter in turn a random value written and the state loaded:
// every parameter reads back what the host read when the state was taken.
TEST (HostedParameters, aStateTakenOnceGivesBackEveryValueTheHostReadInEveryOrder)
{
    constexpr int seeds = 8;
    for (int seed = 1; seed <= seeds; ++seed)
    {
        juce::Random random (seed);
        Running plugin;
        ASSERT_NE (plugin.plugin.instance, nullptr);
        auto& instance = plugin.instance();

        const auto params = plugin.nine();

        // Writes from the message thread and from a host thread at once, each
        // parameter from one of them (of two threads writing one parameter at
        // once, the framework's host may keep one value and hand the plug-in
        // the other), then blocks with a note among them. What the plug-in
        // announces in turn reaches a host whose own writes have been handed
        // over: while they are under way, the framework's host may deliver an
        // announced value and its own write in either order on its two paths
        // to the plug-in.
        std::vector<float> values;
        for (size_t i = 0; i < params.size(); ++i)
            values.push_back (random.nextFloat());
        const size_t hostsShare = (size_t) seed % 2;
        std::thread host ([&] {
            for (size_t i = 0; i < params.size(); ++i)
                if (i % 2 == hostsShare)
                    params[i]->setValue (values[i]);
        });
        for (size_t i = 0; i < params.size(); ++i)
            if (i % 2 != hostsShare)
                params[i]->setValue (values[i]);
        host.join();
        quavirhost::saveState (instance); // hands the plug-in what the host still holds
        plugin.processBlocks (8, 3);
        plugin.settle();
        ASSERT_TRUE (plugin.hostAgreesWithAStateTakenNow()) << "seed " << seed;

        const auto [state, read] = plugin.takeStateAndRead();

        // In order, reversed, then shuffled by the seed.
        std::vector<size_t> order (params.size());
        std::iota (order.begin(), order.end(), size_t { 0 });
        if (seed % 3 == 1)
            std::reverse (order.begin(), order.end());
        else if (seed % 3 == 2)
            for (size_t i = order.size(); i > 1; --i)
                std::swap (order[i - 1], order[(size_t) random.nextInt ((int) i)]);

        plugin.expectEachRestoreGivesBack (state, read, order, random, false, juce::String ("seed ") + juce::String (seed));

        // And once what the loads left for later has arrived.
        plugin.settle();
        for (size_t j = 0; j < params.size(); ++j)
            EXPECT_NEAR (params[j]->getValue(), read[j], 1.0e-5)
                << "seed " << seed << ", settled: " << params[j]->getName (64) << " not restored";
    }
}

namespace
{
// The plug-in's own randomise biases in a host state.
std::vector<double> biasesOf (const juce::MemoryBlock& hostState)
{
    std::vector<double> biases;
    if (auto state = quavirhost::pluginStateOf (hostState))
        if (auto* list = state->getChildByName ("RANDOM_BIASES"))
            for (auto* b : list->getChildIterator())
                biases.push_back (b->getDoubleAttribute ("value"));
    return biases;
}
} // namespace

// Whatever a host's write moves or snaps reaches the host inside that write: a
// state taken at once, with no turn of the message loop, saves what the host
// reads. The writes come from the message thread, or from a thread of the
// host's own (which the host hands over when it takes the state).
TEST (HostedParameters, aStateTakenAtOnceAfterAnyWriteSavesWhatTheHostReads)
{
    struct Write { const char* name; float value; const char* what; };
    const Write writes[] = { { "MatterX", 0.21f, "a pad move" },           { "MatterY", 0.83f, "a pad move" },
                             { "Random", 1.0f, "a press" },                { "Random", 0.0f, "a release" },
                             { "Bend", 0.3728f, "between steps" },         { "Instability", 0.3728f, "between steps" },
                             { "Random", 0.7f, "the switch at 0.7" },      { "Random", 0.2f, "the switch at 0.2" },
                             { "Fluid", 0.4f, "a macro" },                 { "Stress", 0.9f, "a macro" },
                             { "MatterX", 0.77f, "a pad move after them" } };

    for (const bool hostThread : { false, true })
    {
        Running plugin;
        ASSERT_NE (plugin.plugin.instance, nullptr);
        auto& fluid = plugin.param ("Fluid");
        for (const auto& w : writes)
        {
            const auto context = juce::String (w.name) + " = " + juce::String (w.value) + " (" + w.what + ")"
                                 + (hostThread ? " from a host thread" : " from the message thread");
            const auto fluidBefore = fluid.getValue();
            asHost (hostThread, [&] { plugin.param (w.name).setValue (w.value); });
            EXPECT_TRUE (plugin.hostAgreesWithAStateTakenNow()) << context;
            if (std::strcmp (w.what, "a pad move") == 0 || std::strcmp (w.what, "a press") == 0)
            {
                EXPECT_NE (fluid.getValue(), fluidBefore) << context << ": Fluid follows the model";
            }
        }
    }
}

// A validator's state restoration with no waits at all: each parameter written
// several times in turn, from the message thread or from a host thread, the
// state taken at once, the host's values read, then for each parameter in turn
// a random value written and the state loaded: all nine read back what the host
// read. In many orders.
TEST (HostedParameters, aStateTakenAtOnceGivesBackEveryValueTheHostReadWithNoWaits)
{
    // One instance for each writing thread, the seeds one after another on it:
    // each seed starts from where the last one left the plug-in.
    Running onMessageThread, onHostThread;
    ASSERT_NE (onMessageThread.plugin.instance, nullptr);
    ASSERT_NE (onHostThread.plugin.instance, nullptr);

    constexpr int seeds = 24;
    for (int seed = 1; seed <= seeds; ++seed)
    {
        juce::Random random (seed * 7919);
        // All from one thread, as a validator writes: the framework's host hands
        // a host thread's writes over in parameter order when it takes the state,
        // after any the message thread made meanwhile, so writes spread over two
        // threads may reach the plug-in in another order than they were made.
        const bool hostThread = seed % 2 == 0;
        auto& plugin = hostThread ? onHostThread : onMessageThread;
        const auto params = plugin.nine();

        auto shuffled = [&random] (size_t n) {
            std::vector<size_t> order (n);
            std::iota (order.begin(), order.end(), size_t { 0 });
            for (size_t i = n; i > 1; --i)
                std::swap (order[i - 1], order[(size_t) random.nextInt ((int) i)]);
            return order;
        };

        for (int round = 0; round < 3; ++round)
            for (const auto i : shuffled (params.size()))
            {
                const float value = random.nextFloat();
                asHost (hostThread, [&] { params[i]->setValue (value); });
            }

        const auto [state, read] = plugin.takeStateAndRead();
        const auto saved = savedValues (state);
        for (size_t j = 0; j < params.size(); ++j)
        {
            const auto& r = nineParameters[j];
            EXPECT_NEAR (read[j], (saved.at (r.name) - r.low) / (r.high - r.low), 1.0e-5)
                << "seed " << seed << ": " << r.name << " as the host reads it and as the state saves it";
        }

        plugin.expectEachRestoreGivesBack (state, read, shuffled (params.size()), random, hostThread,
                                           juce::String ("seed ") + juce::String (seed));
    }
}

// What the audio thread left for the message thread (the macros a note-on or
// automation moved there, presses of "Random" there) reaches the host when it
// takes the state, inside that call: a validator that has run blocks with
// writes, then takes the state at once, reads from the host what the state
// saves, and a restore gives each of those values back. The writes come from
// the audio thread and the message thread at once, or, as automation, from the
// audio thread alone while the host's message loop runs (handing them to the
// plug-in's controller too, with what the blocks reported).
TEST (HostedParameters, aStateTakenAtOnceAfterBlocksAndWritesSavesWhatTheHostReads)
{
    // One instance, the seeds one after another: each starts where the last
    // left the plug-in, notes still sounding.
    Running plugin;
    ASSERT_NE (plugin.plugin.instance, nullptr);
    auto& instance = plugin.instance();
    const auto params = plugin.nine();

    constexpr int seeds = 12;
    for (int seed = 1; seed <= seeds; ++seed)
    {
        const bool automation = seed % 3 == 0;
        juce::Random random (seed * 104729);

        // Each parameter written from one of the two threads: of two threads
        // writing one parameter at once, the framework's host may keep one value
        // and hand the plug-in the other.
        constexpr int blocks = 120;
        const size_t audioShare = (size_t) seed % 2;
        std::atomic<bool> blocksDone { false };
        std::thread audio ([&, threadRandom = juce::Random (seed)] () mutable {
            juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumOutputChannels()), 32);
            for (int b = 0; b < blocks; ++b)
            {
                juce::MidiBuffer midi;
                if (b % 40 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + seed + b / 40, (juce::uint8) 100), 3);
                if (automation)
                    for (int w = 0; w < 5; ++w)
                        params[(size_t) threadRandom.nextInt ((int) params.size())]->setValue (threadRandom.nextFloat());
                else
                    for (size_t i = audioShare; i < params.size(); i += 2)
                        params[i]->setValue (threadRandom.nextFloat());
                buffer.clear();
                instance.processBlock (buffer, midi);
                if (automation)
                    std::this_thread::yield();
            }
            blocksDone = true;
        });
        if (automation)
            quavirhost::runMessageLoopUntil ([&] { return blocksDone.load(); });
        else
            for (int b = 0; b < blocks; ++b)
                for (size_t i = 1 - audioShare; i < params.size(); i += 2)
                    params[i]->setValueNotifyingHost (random.nextFloat());
        audio.join();

        ASSERT_TRUE (plugin.hostAgreesWithAStateTakenNow()) << "seed " << seed;

        const auto [state, read] = plugin.takeStateAndRead();
        std::vector<size_t> order (params.size());
        std::iota (order.begin(), order.end(), size_t { 0 });
        plugin.expectEachRestoreGivesBack (state, read, order, random, true, juce::String ("seed ") + juce::String (seed));
    }
}

// "Random" runs one randomise step for each turn from Off to On, whatever value
// turns it on, and none while it stays On. A step gives the state new biases;
// the state is taken after each write, which also hands a host thread's write
// over at once.
TEST (HostedParameters, randomStepsOnceForEachTurnFromOffToOn)
{
    struct Case { std::vector<float> writes; int steps; };
    const Case cases[] = { { { 0.0f, 0.3f, 0.6f, 1.0f }, 1 },
                           { { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }, 1 },
                           { { 0.0f, 1.0f }, 1 },
                           { { 0.0f, 1.0f, 1.0f, 1.0f }, 1 },
                           { { 0.0f, 1.0f, 0.0f, 1.0f }, 2 },
                           { { 1.0f, 0.6f, 0.9f, 0.4f, 0.7f }, 2 } };

    for (const bool hostThread : { false, true })
    {
        Running plugin;
        ASSERT_NE (plugin.plugin.instance, nullptr);
        auto& random = plugin.param ("Random");

        for (const auto& c : cases)
        {
            juce::String context;
            for (const auto v : c.writes)
                context << v << " ";
            context << (hostThread ? "from a host thread" : "from the message thread");

            // Each case starts Off; turning it off runs no step.
            asHost (hostThread, [&] { random.setValue (0.0f); });
            auto biases = biasesOf (quavirhost::saveState (plugin.instance()));
            ASSERT_FALSE (biases.empty());

            int steps = 0;
            for (const auto v : c.writes)
            {
                asHost (hostThread, [&] { random.setValue (v); });
                const auto now = biasesOf (quavirhost::saveState (plugin.instance()));
                if (now != biases)
                    ++steps;
                biases = now;
            }
            EXPECT_EQ (steps, c.steps) << context;
        }
    }
}

// A state saved with "Random" On holds the switch where it stood: loading it,
// into the instance that saved it or a fresh one, runs no step, nor does a
// write of On after it; the next turn from Off to On does.
TEST (HostedParameters, aStateSavedWithRandomOnRunsNoStepWhenLoaded)
{
    Running source;
    ASSERT_NE (source.plugin.instance, nullptr);
    source.param ("Random").setValue (1.0f);
    const auto saved = quavirhost::saveState (source.instance());
    ASSERT_NEAR (savedValues (saved).at ("Random"), 1.0, 1.0e-9);
    const auto savedBiases = biasesOf (saved);

    source.param ("Random").setValue (0.0f);
    Running fresh;
    ASSERT_NE (fresh.plugin.instance, nullptr);
    for (auto* plugin : { &source, &fresh })
    {
        const auto context = plugin == &source ? "the instance that saved it" : "a fresh instance";
        auto& random = plugin->param ("Random");
        quavirhost::restoreState (plugin->instance(), saved);
        EXPECT_EQ (random.getValue(), 1.0f) << context;
        EXPECT_EQ (biasesOf (quavirhost::saveState (plugin->instance())), savedBiases) << context << ": loaded";

        random.setValue (1.0f);
        EXPECT_EQ (biasesOf (quavirhost::saveState (plugin->instance())), savedBiases) << context << ": On written again";

        random.setValue (0.0f);
        random.setValue (1.0f);
        EXPECT_NE (biasesOf (quavirhost::saveState (plugin->instance())), savedBiases) << context << ": pressed";
    }
}

//==============================================================================
// While the transport rolls, a host's writes reach the plug-in in its blocks,
// on the audio thread, and so does whatever they move or snap: the macros a pad
// move shifts, the step kept for a value between steps, told with the block,
// which a host may never show. They reach the host within turns of the message
// loop as edits, with no state taken between. The values the host must come to
// show are those of a twin instance given the same state whose transport
// stands, where a host's write moves and snaps inside the write itself.
namespace
{
// What a host writes while its transport rolls, each as one move of its UI:
// five pad moves, each shifting the macros that follow the model, then two
// values between a parameter's steps, each kept as its nearest step.
struct HostMove
{
    const char* what;
    std::vector<std::pair<const char*, float>> writes;
};
const HostMove hostMoves[] = { { "a pad move", { { "MatterX", 0.12f }, { "MatterY", 0.88f } } },
                               { "a pad move", { { "MatterX", 0.81f }, { "MatterY", 0.23f } } },
                               { "a pad move", { { "MatterX", 0.47f }, { "MatterY", 0.52f } } },
                               { "a pad move", { { "MatterX", 0.93f }, { "MatterY", 0.71f } } },
                               { "a pad move", { { "MatterX", 0.28f }, { "MatterY", 0.09f } } },
                               { "Bend between steps", { { "Bend", 0.3728f } } },
                               { "Instability between steps", { { "Instability", 0.3728f } } } };
const char* const macroNames[] = { "Fluid", "Stress", "Bleed", "Spike" };

juce::String describe (const HostMove& move)
{
    juce::String text (move.what);
    for (const auto& [name, value] : move.writes)
        text << ", " << name << " = " << value;
    return text;
}

// A play head that says the transport rolls.
struct RollingPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeInSamples (samples.load());
        return info;
    }
    std::atomic<juce::int64> samples { 0 };
};

// Waits, with the message loop turning, until the nine values `read` gives
// equal `expected`; names those apart when the deadline passes first.
::testing::AssertionResult hostComesToShow (const std::function<double (const char*)>& read,
                                            const std::map<juce::String, double>& expected, double& seconds)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto apart = [&] {
        juce::String text;
        for (const auto& r : nineParameters)
            if (std::abs (read (r.name) - expected.at (r.name)) > 1.0e-5)
                text << r.name << ": the host shows " << read (r.name) << ", the plug-in holds " << expected.at (r.name) << "; ";
        return text;
    };
    const bool came = quavirhost::runMessageLoopUntil ([&] { return apart().isEmpty(); });
    seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    if (came)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << apart();
}

// The nine values of a state's own chunk (no host around it), normalised.
std::map<juce::String, double> normalisedValuesOfChunk (const juce::MemoryBlock& chunk)
{
    std::map<juce::String, double> values;
    const auto text = chunk.toString().upToLastOccurrenceOf ("</VELDO_QUAVIR>", true, false);
    if (auto state = juce::parseXML (text))
        for (auto* p : state->getChildWithTagNameIterator ("PARAM"))
            for (const auto& r : nineParameters)
                if (p->getStringAttribute ("id") == r.name)
                    values[r.name] = (p->getDoubleAttribute ("value") - r.low) / (r.high - r.low);
    return values;
}

// One host's side of a twin: its writes of a move, what it shows, the nine
// values of a state it takes now, normalised, how many blocks it has run, and
// a turn of its UI loop.
struct HostSide
{
    std::function<void (const HostMove&)> write;
    std::function<double (const char*)> read;
    std::function<std::map<juce::String, double>()> saveState;
    std::function<int()> blocksRun = [] { return 0; };
    std::function<void()> turn = [] {};
};

// How a host whose transport rolls comes to show what a move of its moved or
// snapped: within turns of its UI loop, where the plug-in has one to tell it
// on, or else by its next call on that thread (here a state taken).
enum class Learns { withinTurns, byItsNextCall };

// The host comes to show the values expected: within turns of its UI loop,
// or by its next call, which is then made.
::testing::AssertionResult hostLearns (const HostSide& host, Learns learns, const std::map<juce::String, double>& expected,
                                       double& seconds)
{
    if (learns == Learns::byItsNextCall)
        host.saveState();
    return hostComesToShow ([&host] (const char* name) {
        host.turn();
        return host.read (name);
    }, expected, seconds);
}

// The host whose transport rolls is written each move, as its twin that
// stands: it comes to show what the twin's state saves.
void expectTheRollingHostLearnsEveryMove (const HostSide& rolling, const HostSide& standing, Learns learns)
{
    int macroMoves = 0;
    for (const auto& move : hostMoves)
    {
        const auto context = describe (move);
        standing.write (move);
        const auto blocksBefore = rolling.blocksRun();
        rolling.write (move);

        const auto expected = standing.saveState();
        for (const auto* m : macroNames)
            macroMoves += std::abs (expected.at (m) - rolling.read (m)) > 1.0e-4 ? 1 : 0;

        // The write reaches the rolling plug-in with its blocks.
        ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] { return rolling.blocksRun() >= blocksBefore + 3; }))
            << context;
        double seconds = 0.0;
        EXPECT_TRUE (hostLearns (rolling, learns, expected, seconds)) << context;
        // Reported, not judged: a loaded machine decides the time.
        std::cout << "  " << context << ": the host shows the plug-in's values after " << seconds << " s" << std::endl;
    }
    EXPECT_GE (macroMoves, 8) << "the pad moves should move the macros";
}

// A state taken now saves what the host showed before it was taken.
void expectAStateTakenNowSavesWhatTheHostShows (const HostSide& host)
{
    std::map<juce::String, double> shown;
    for (const auto& r : nineParameters)
        shown[r.name] = host.read (r.name);
    const auto saved = host.saveState();
    for (const auto& r : nineParameters)
    {
        ASSERT_EQ (saved.count (r.name), 1u) << r.name;
        EXPECT_NEAR (shown[r.name], saved.at (r.name), 1.0e-5) << r.name;
    }
}

HostSide sideOf (Running& plugin)
{
    return { [&plugin] (const HostMove& move) {
                 for (const auto& [name, value] : move.writes)
                     plugin.param (name).setValue (value);
             },
             [&plugin] (const char* name) { return (double) plugin.param (name).getValue(); },
             [&plugin] {
                 std::map<juce::String, double> values;
                 for (const auto& [name, value] : savedValues (quavirhost::saveState (plugin.instance())))
                     for (const auto& r : nineParameters)
                         if (name == r.name)
                             values[name] = (value - r.low) / (r.high - r.low);
                 return values;
             },
             [&plugin] { return plugin.blocks.load(); } };
}

HostSide sideOf (bare::Host& host)
{
    return { [&host] (const HostMove& move) {
                 std::vector<std::pair<juce::String, double>> writes;
                 for (const auto& [name, value] : move.writes)
                     writes.emplace_back (name, value);
                 host.write (writes);
             },
             [&host] (const char* name) { return host.read (name); },
             [&host] { return normalisedValuesOfChunk (host.saveState()); },
             [&host] { return host.blocksRun(); },
             [&host] { host.turn(); } };
}
} // namespace

// JUCE's own host offers its run loop only through an editor's frame: with
// none open, what its writes move or snap in the blocks reaches its view at its
// next call on its UI thread, here a state taken; the editor tests show it
// within turns with the editor open.
TEST (HostedWhileTheTransportRolls, whatAWriteMovesOrSnapsReachesTheHostByItsNextCallWithNoEditorOpen)
{
    Running rolling, standing;
    ASSERT_NE (rolling.plugin.instance, nullptr);
    ASSERT_NE (standing.plugin.instance, nullptr);
    quavirhost::restoreState (standing.instance(), quavirhost::saveState (rolling.instance()));

    RollingPlayHead playHead;
    rolling.instance().setPlayHead (&playHead);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (juce::jmax (2, rolling.instance().getTotalNumOutputChannels()), block);
        while (! stop)
        {
            juce::MidiBuffer midi;
            buffer.clear();
            rolling.instance().processBlock (buffer, midi);
            playHead.samples += block;
            ++rolling.blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5)); // paced, not timed
        }
    });
    // From the first block on, the plug-in knows the transport rolls.
    ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] { return rolling.blocks.load() >= 3; }));

    expectTheRollingHostLearnsEveryMove (sideOf (rolling), sideOf (standing), Learns::byItsNextCall);

    stop = true;
    audio.join();
    expectAStateTakenNowSavesWhatTheHostShows (sideOf (rolling));
    rolling.instance().setPlayHead (nullptr);
}

namespace
{
struct BareTwins
{
    explicit BareTwins (bare::Host::RunLoop runLoop = bare::Host::RunLoop::none)
        : rolling (pluginBundle, runLoop), standing (pluginBundle)
    {
    }

    ::testing::AssertionResult start()
    {
        for (auto* host : { &rolling, &standing })
            if (! host->error().isEmpty())
                return ::testing::AssertionFailure() << host->error();
        for (const auto& r : nineParameters)
            if (! rolling.has (r.name))
                return ::testing::AssertionFailure() << "no " << r.name;
        standing.loadState (rolling.saveState());
        rolling.startAudio (true);
        if (! quavirhost::runMessageLoopUntil ([this] { return rolling.blocksRun() >= 3; }))
            return ::testing::AssertionFailure() << "no blocks";
        return ::testing::AssertionSuccess();
    }

    bare::Host rolling, standing;
};

const std::pair<bare::Host::RunLoop, Learns> bareHostForms[] = { { bare::Host::RunLoop::offered, Learns::withinTurns },
                                                                 { bare::Host::RunLoop::none, Learns::byItsNextCall } };

const char* nameOf (bare::Host::RunLoop runLoop)
{
    return runLoop == bare::Host::RunLoop::offered ? "a host that offers its run loop" : "a host with no run loop";
}

// No call into the host's component handler came from another thread than its
// UI thread, and nothing the host has not made was recorded as an edit.
void expectNoCallOffTheUiThreadAndNoEdit (const bare::Host& host, const char* context)
{
    EXPECT_EQ (host.callsOffTheUiThread(), 0) << context;
    EXPECT_EQ (host.allEdits(), 0) << context;
}
} // namespace

// A host that passes no output parameter changes at all and hands every edit
// back to the processor with its next block: the macros and the steps reach
// its view without an edit, from its UI thread alone: within turns of its run
// loop where it offers one, else by its next call.
TEST (HostedWhileTheTransportRolls, aHostThatPassesNoOutputChangesLearnsWhatWritesMoveOrSnapWithNoEdit)
{
    for (const auto& [runLoop, learns] : bareHostForms)
    {
        BareTwins twins (runLoop);
        ASSERT_TRUE (twins.start()) << nameOf (runLoop);
        auto& rolling = twins.rolling;
        expectTheRollingHostLearnsEveryMove (sideOf (rolling), sideOf (twins.standing), learns);

        // Blocks go on: nothing more reaches the host.
        const int blocksBefore = rolling.blocksRun();
        const int readBacksBefore = rolling.readBacks();
        ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] {
            rolling.turn();
            return rolling.blocksRun() >= blocksBefore + 60;
        }));
        EXPECT_EQ (rolling.readBacks(), readBacksBefore) << nameOf (runLoop) << ": asked to read back with nothing moved";
        rolling.stopAudio();

        expectAStateTakenNowSavesWhatTheHostShows (sideOf (rolling));
        expectNoCallOffTheUiThreadAndNoEdit (rolling, nameOf (runLoop));
    }
}

// A host may hand a value back only after the plug-in has moved on: the macro
// a pad move shifted, moved again by the next pad move before the value the
// host last held comes back. That value is one the macro has left: it does not
// put the macro back there, for the host, the state or the sound.
TEST (HostedWhileTheTransportRolls, aValueHandedBackAfterTheNextMovePutsNoMacroBack)
{
    BareTwins twins;
    ASSERT_TRUE (twins.start());
    auto& rolling = twins.rolling;
    expectTheRollingHostLearnsEveryMove (sideOf (rolling), sideOf (twins.standing), Learns::byItsNextCall);

    // The host hands back what it shows of the macros in the same block as a
    // pad move, after it: values the macros have just left.
    std::vector<std::pair<juce::String, double>> shown { { "Random", 0.0 } };
    for (const auto* m : macroNames)
        shown.emplace_back (m, rolling.read (m));
    rolling.write ({ { "MatterX", 0.66 }, { "MatterY", 0.31 } });
    rolling.automate (shown);
    const int blocksBefore = rolling.blocksRun();
    ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] { return rolling.blocksRun() >= blocksBefore + 60; }));
    twins.standing.write ({ { "MatterX", 0.66 }, { "MatterY", 0.31 } });
    const auto expected = normalisedValuesOfChunk (twins.standing.saveState());
    const auto saved = normalisedValuesOfChunk (rolling.saveState());
    for (const auto& r : nineParameters)
        EXPECT_NEAR (saved.at (r.name), expected.at (r.name), 1.0e-5) << r.name;
    rolling.stopAudio();

    expectAStateTakenNowSavesWhatTheHostShows (sideOf (rolling));
    EXPECT_EQ (rolling.callsOffTheUiThread(), 0);
}

// Playback: the pad's automation reaches the plug-in in the blocks alone, as a
// host plays its lanes, and moves the macros there. The host is never called
// off its UI thread and records no edit, neither while it plays nor when it
// saves; what it shows equals the state, within turns of its run loop where it
// offers one, else once it has taken the state. Then the transport stops and
// the host writes from its UI thread: what the writes move reaches its view
// the same way. A save with nothing moved asks the host to read nothing back.
TEST (HostedOnItsUiThreadAlone, playbackAndSavesMakeNoEditAndTheHostIsCalledOnItsUiThreadAlone)
{
    const std::vector<std::pair<juce::String, double>> lanes[] = {
        { { "MatterX", 0.15 }, { "MatterY", 0.72 } }, { { "MatterX", 0.64 }, { "MatterY", 0.18 } },
        { { "MatterX", 0.37 }, { "MatterY", 0.95 } }, { { "MatterX", 0.88 }, { "MatterY", 0.44 } } };

    for (const auto& [runLoop, learns] : bareHostForms)
    {
        const juce::String form (nameOf (runLoop));
        BareTwins twins (runLoop);
        ASSERT_TRUE (twins.start()) << form;
        auto& host = twins.rolling;
        const auto side = sideOf (host);

        int macroMoves = 0;
        for (const auto& lane : lanes)
        {
            twins.standing.write (lane);
            const auto expected = normalisedValuesOfChunk (twins.standing.saveState());
            for (const auto* m : macroNames)
                macroMoves += std::abs (expected.at (m) - host.read (m)) > 1.0e-4 ? 1 : 0;

            const int blocksBefore = host.blocksRun();
            host.automate (lane);
            ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] { return host.blocksRun() >= blocksBefore + 3; })) << form;
            double seconds = 0.0;
            EXPECT_TRUE (hostLearns (side, learns, expected, seconds)) << form;
            std::cout << "  " << form << ", automation: the host shows the plug-in's values after " << seconds << " s" << std::endl;
        }
        EXPECT_GE (macroMoves, 4) << form << ": the automation should move the macros";

        // Saves while it plays; then the transport stops, and the host writes
        // from its UI thread.
        for (int i = 0; i < 3; ++i)
            expectAStateTakenNowSavesWhatTheHostShows (side);
        host.startAudio (false);
        ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] { return host.blocksRun() >= 3; })) << form;
        for (const auto& move : hostMoves)
        {
            const auto context = form + ", the transport stopped: " + describe (move);
            sideOf (twins.standing).write (move);
            const auto expected = normalisedValuesOfChunk (twins.standing.saveState());
            side.write (move);
            double seconds = 0.0;
            EXPECT_TRUE (hostLearns (side, learns, expected, seconds)) << context;
            expectAStateTakenNowSavesWhatTheHostShows (side);
        }
        const int readBacks = host.readBacks();
        for (int i = 0; i < 3; ++i)
            host.saveState();
        EXPECT_EQ (host.readBacks(), readBacks) << form << ": saves with nothing moved";
        host.stopAudio();
        expectNoCallOffTheUiThreadAndNoEdit (host, form.toRawUTF8());
    }
}

// A host that takes what its blocks report, whether or not it offers a run
// loop (a DAW with the plug-in's window closed may offer none): what the
// plug-in moves or snaps reaches its view from the blocks' output changes
// within two blocks of the host's write, standing or rolling, with no state
// call, no turn of its loop and no edit. Whichever comes
// first, the write to the controller on the host's UI thread or the block
// that carries it. What a block reports is the very number the host reads
// back at its next state call.
namespace
{
std::map<juce::String, double> shownBy (const bare::Host& host)
{
    std::map<juce::String, double> shown;
    for (const auto& r : nineParameters)
        shown[r.name] = host.read (r.name);
    return shown;
}

// Two whole blocks have run since `blocksBefore`: the one under way then may
// have missed what came meanwhile.
::testing::AssertionResult twoBlocksRunSince (const bare::Host& host, int blocksBefore)
{
    if (quavirhost::runMessageLoopUntil ([&] { return host.blocksRun() >= blocksBefore + 3; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no blocks";
}

enum class WriteOrder { controllerFirst, blockFirst };
const char* nameOf (WriteOrder order)
{
    return order == WriteOrder::controllerFirst ? "the write reaches the controller, then a block"
                                                : "a block carries the write, then the controller hears it";
}
} // namespace

TEST (HostedWithOutputChangesShown, whatAWriteMovesOrSnapsReachesTheViewWithinTwoBlocksAsTheNextReadBackHasIt)
{
    for (const auto runLoop : { bare::Host::RunLoop::none, bare::Host::RunLoop::offered })
        for (const bool rolls : { false, true })
            for (const auto order : { WriteOrder::controllerFirst, WriteOrder::blockFirst })
            {
                const auto form = juce::String (nameOf (runLoop)) + (rolls ? ", rolling, " : ", standing, ")
                                  + nameOf (order);
                bare::Host host (pluginBundle, runLoop, bare::Host::Outputs::shown);
                ASSERT_TRUE (host.error().isEmpty()) << host.error();
                host.startAudio (rolls);
                ASSERT_TRUE (twoBlocksRunSince (host, 0)) << form;

                int macroMoves = 0;
                for (const auto& move : hostMoves)
                {
                    const auto context = form + ": " + describe (move);
                    std::vector<std::pair<juce::String, double>> writes;
                    for (const auto& [name, value] : move.writes)
                        writes.emplace_back (name, value);

                    const auto before = shownBy (host);
                    const int readBacks = host.readBacks();
                    const int blocksBefore = host.blocksRun();
                    if (order == WriteOrder::controllerFirst)
                    {
                        host.write (writes);
                    }
                    else
                    {
                        host.automate (writes);
                        ASSERT_TRUE (twoBlocksRunSince (host, blocksBefore)) << context;
                        host.writeToControllerAlone (writes);
                    }
                    ASSERT_TRUE (twoBlocksRunSince (host, host.blocksRun())) << context;

                    // What the blocks reported, before any state call: the state's
                    // values, to the last bit of what a read-back then gives.
                    const auto fromBlocks = shownBy (host);
                    EXPECT_EQ (host.readBacks(), readBacks) << context;
                    const auto saved = normalisedValuesOfChunk (host.saveState());
                    const auto readBack = shownBy (host);
                    for (const auto& r : nineParameters)
                    {
                        EXPECT_NEAR (fromBlocks.at (r.name), saved.at (r.name), 1.0e-5) << context << ", " << r.name;
                        EXPECT_EQ (fromBlocks.at (r.name), readBack.at (r.name)) << context << ", " << r.name;
                    }
                    for (const auto* m : macroNames)
                        macroMoves += std::abs (fromBlocks.at (m) - before.at (m)) > 1.0e-4 ? 1 : 0;
                }
                EXPECT_GE (macroMoves, 8) << form << ": the pad moves should move the macros";
                host.stopAudio();
                expectNoCallOffTheUiThreadAndNoEdit (host, form.toRawUTF8());
            }
}

// A lane plays a stepped parameter through values between its steps, some
// held for several blocks. The host shows the lane's value as it writes it;
// after every block it shows the step the plug-in keeps, even where the
// plug-in kept and reported that same step before.
TEST (HostedWithOutputChangesShown, aSteppedLaneBetweenStepsShowsAStepAfterEveryBlock)
{
    struct Lane { const char* name; int steps; };
    const Lane lanes[] = { { "Bend", 12 }, { "Instability", 100 } };
    auto valueAt = [] (int block) {
        // Held for three blocks at a time, never on a step of either lane.
        return 0.0237 + 0.0131 * (block / 3);
    };
    constexpr int rampBlocks = 180;

    for (const bool rolls : { false, true })
    {
        const juce::String form (rolls ? "rolling" : "standing");
        bare::Host host (pluginBundle, bare::Host::RunLoop::none, bare::Host::Outputs::shown);
        ASSERT_TRUE (host.error().isEmpty()) << host.error();

        std::mutex seenLock;
        std::vector<juce::String> offStep;
        std::atomic<int> checked { 0 };
        std::atomic<int> written { -1 }; // the block whose lane values the last block carried
        host.onEachBlock ([&] (int blocks) {
            if (const int w = written.load(); w >= 0 && w < rampBlocks)
            {
                for (const auto& lane : lanes)
                {
                    // The step nearest to the value written; either of two
                    // where it lies halfway between them.
                    const auto shown = host.read (lane.name) * lane.steps;
                    const auto written = valueAt (w) * lane.steps;
                    const bool halfway = std::abs (written - std::floor (written) - 0.5) < 1.0e-6;
                    if (std::abs (shown - std::round (shown)) > 1.0e-4
                        || std::abs (shown - written) > (halfway ? 0.5 + 1.0e-4 : 0.5))
                    {
                        const std::lock_guard<std::mutex> sl (seenLock);
                        offStep.push_back (juce::String (lane.name) + " written " + juce::String (valueAt (w))
                                           + ", shown " + juce::String (host.read (lane.name)) + " after block "
                                           + juce::String (blocks));
                    }
                }
                ++checked;
            }
            const int next = written.load() + 1;
            if (next < rampBlocks)
                host.automate ({ { lanes[0].name, valueAt (next) }, { lanes[1].name, valueAt (next) } });
            written = next;
        });
        host.startAudio (rolls);
        ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] { return checked.load() >= rampBlocks; })) << form;
        host.stopAudio();

        EXPECT_TRUE (offStep.empty()) << form << ": " << offStep.size() << " reads off a step, the first: "
                                      << (offStep.empty() ? juce::String() : offStep.front());
        expectNoCallOffTheUiThreadAndNoEdit (host, form.toRawUTF8());
    }
}

// What a host writes to a macro it reads back as the very number it wrote,
// after a state call and in what its blocks report: no value a last bit apart.
TEST (HostedWithOutputChangesShown, aMacroTheHostWritesReadsBackAsTheNumberItWrote)
{
    bare::Host host (pluginBundle, bare::Host::RunLoop::none, bare::Host::Outputs::shown);
    ASSERT_TRUE (host.error().isEmpty()) << host.error();
    host.startAudio (false);
    ASSERT_TRUE (twoBlocksRunSince (host, 0));

    juce::Random random (41);
    int apart = 0;
    for (int i = 0; i < 200; ++i)
    {
        const auto* name = macroNames[i % 4];
        // A float, as the plug-in keeps it, or any number a host may write.
        const auto value = i % 2 == 0 ? (double) random.nextFloat() : random.nextDouble();
        host.write ({ { name, value } });
        ASSERT_TRUE (twoBlocksRunSince (host, host.blocksRun()));
        host.saveState();
        if (host.read (name) != value)
            if (++apart <= 5)
                ADD_FAILURE() << name << ": wrote " << juce::String (value, 12) << ", reads back "
                              << juce::String (host.read (name), 12);
    }
    EXPECT_EQ (apart, 0);
    host.stopAudio();
    expectNoCallOffTheUiThreadAndNoEdit (host, "macros written");
}

// What the plug-in moves between blocks, on a thread of its own, waits for the
// next block's report. A state the host loads meanwhile replaces it: the
// blocks then report what the state gave back, what the host read back at the
// load, never the value it replaced. (JUCE's host hands such a report back to
// the plug-in as a write of its own, which undid the load.) Here a step that
// the last block's press handed to the plug-in's own thread moves the macros.
TEST (HostedWithOutputChangesShown, aValueMovedBetweenBlocksAndReplacedByAStateLoadIsNeverReported)
{
    bare::Host host (pluginBundle, bare::Host::RunLoop::none, bare::Host::Outputs::shown);
    ASSERT_TRUE (host.error().isEmpty()) << host.error();
    const auto loaded = host.saveState();
    const auto loadedValues = normalisedValuesOfChunk (loaded);

    for (int round = 0; round < 4; ++round)
    {
        const auto context = "round " + juce::String (round + 1);
        // A block that turns "Random" off, then one that presses it, the last.
        for (const double random : { 0.0, 1.0 })
        {
            host.automate ({ { "Random", random } });
            host.runBlocks (false, 1);
        }

        // The step runs on the plug-in's thread, with no block to report it.
        ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] {
            return normalisedValuesOfChunk (host.saveState()).at ("Fluid") != loadedValues.at ("Fluid");
        })) << context << ": no randomise step";

        host.loadState (loaded);
        host.startAudio (false);
        ASSERT_TRUE (twoBlocksRunSince (host, 0)) << context;
        const auto shown = shownBy (host);
        host.stopAudio();
        for (const auto* m : macroNames)
            EXPECT_NEAR (shown.at (m), loadedValues.at (m), 1.0e-5) << context << ", " << m;
        expectAStateTakenNowSavesWhatTheHostShows (sideOf (host));
    }
    expectNoCallOffTheUiThreadAndNoEdit (host, "a state loaded between blocks");
}

// A host that sends every lane in every block sends the macros back as it
// shows them, from what the last block reported. When the pad moves, the
// value sent back in the same block is one the macros have just left: the
// macros follow the model, as in a twin that sends nothing back.
TEST (HostedWithOutputChangesShown, macrosTheHostSendsBackEveryBlockFollowThePadAsItMoves)
{
    BareTwins twins;
    ASSERT_TRUE (twins.start());
    twins.rolling.stopAudio();
    bare::Host host (pluginBundle, bare::Host::RunLoop::none, bare::Host::Outputs::shown);
    ASSERT_TRUE (host.error().isEmpty()) << host.error();
    host.loadState (twins.rolling.saveState());
    // The test asks for a move; the next block carries it, then the macros
    // as the host shows them, as a host that sends its lanes in their order.
    std::atomic<int> asked { -1 };
    int carried = -1;
    host.onEachBlock ([&] (int) {
        std::vector<std::pair<juce::String, double>> lanes;
        if (const int move = asked.load(); move != carried)
        {
            for (const auto& [name, value] : hostMoves[move].writes)
                lanes.emplace_back (name, value);
            carried = move;
        }
        for (const auto* m : macroNames)
            lanes.emplace_back (m, host.read (m));
        host.automate (lanes);
    });
    host.startAudio (true);
    ASSERT_TRUE (twoBlocksRunSince (host, 0));

    int macroMoves = 0;
    for (int i = 0; i < (int) std::size (hostMoves); ++i)
    {
        const auto& move = hostMoves[i];
        const auto context = describe (move);
        std::vector<std::pair<juce::String, double>> writes;
        for (const auto& [name, value] : move.writes)
            writes.emplace_back (name, value);
        twins.standing.write (writes);
        const auto expected = normalisedValuesOfChunk (twins.standing.saveState());
        const auto before = shownBy (host);

        asked = i;
        ASSERT_TRUE (twoBlocksRunSince (host, host.blocksRun())) << context;
        ASSERT_TRUE (twoBlocksRunSince (host, host.blocksRun())) << context;
        const auto shown = shownBy (host);
        for (const auto& r : nineParameters)
            EXPECT_NEAR (shown.at (r.name), expected.at (r.name), 1.0e-5) << context << ", " << r.name;
        for (const auto* m : macroNames)
            macroMoves += std::abs (shown.at (m) - before.at (m)) > 1.0e-4 ? 1 : 0;
    }
    EXPECT_GE (macroMoves, 8) << "the pad moves should move the macros";
    host.stopAudio();
    expectNoCallOffTheUiThreadAndNoEdit (host, "macros sent back every block");
}
