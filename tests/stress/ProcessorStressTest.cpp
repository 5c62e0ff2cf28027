// The real processor hammered from every side at once: one audio thread plays
// notes, two host threads automate every parameter (pressing "Random" among
// them), one thread switches models, one saves and restores the state, and the
// message thread randomises, undoes and drains the outgoing messages. Nothing
// may tear, crash, race or leave the plug-in non-finite, and the state it ends
// with must survive a save and a load unchanged.
#include "MessageLoop.h"
#include "core/PluginProcessor.h"
#include "engine/Events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr float outputLimit = 1.57079637f;  // the output stage keeps every sample within ±π/2

// Seconds of hammering; the environment may shorten or lengthen it.
double runSeconds()
{
    if (const char* s = std::getenv ("QUAVIR_STRESS_SECONDS"))
        if (const double v = std::atof (s); v > 0.0)
            return v;
    return 3.0;
}

struct CountingListener : AudioPluginAudioProcessor::MessageListener
{
    std::atomic<int> messages { 0 };
    bool onMessageThread = true;
    void handleMessage (const ORV::MessageEvent&) override
    {
        ++messages;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
};

juce::MemoryBlock save (AudioPluginAudioProcessor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    return chunk;
}

void load (AudioPluginAudioProcessor& p, const juce::MemoryBlock& chunk)
{
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

juce::ValueTree treeOf (const juce::MemoryBlock& chunk)
{
    return AudioPluginAudioProcessor::parseStateText (static_cast<const char*> (chunk.getData()), chunk.getSize());
}

double paramValue (const juce::ValueTree& t, const char* id)
{
    for (const auto& child : t)
        if (child.hasType ("PARAM") && child["id"].toString() == id)
            return (double) child["value"];
    return -1.0;
}
} // namespace

TEST (Stress, everyThreadAtOnceLeavesTheProcessorSoundAndItsStateWhole)
{
    AudioPluginAudioProcessor p;
    CountingListener listener;
    p.addMessageListener (&listener);

    constexpr int maxBlock = 256;
    p.prepareToPlay (48000.0, maxBlock);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, notes { 0 }, automations { 0 }, modelSwitches { 0 }, saves { 0 }, restores { 0 };
    std::atomic<long> badSamples { 0 };
    long randomiseSteps = 0, undos = 0, drains = 0;

    std::thread audio ([&] {
        std::mt19937 rng (1);
        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        while (! stop)
        {
            const int n = 1 + (int) (rng() % maxBlock);
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            switch (rng() % 6)
            {
                case 0:
                    midi.addEvent (juce::MidiMessage::noteOn (1, 24 + (int) (rng() % 80), (juce::uint8) (1 + rng() % 127)), (int) (rng() % (unsigned) n));
                    ++notes;
                    break;
                case 1: midi.addEvent (juce::MidiMessage::noteOff (1, 24 + (int) (rng() % 80)), 0); break;
                case 2: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (rng() % 128)), 0); break;
                case 3: midi.addEvent (juce::MidiMessage::pitchWheel (1, (int) (rng() % 16384)), 0); break;
                case 4: midi.addEvent (juce::MidiMessage::allNotesOff (1), 0); break;
                default: break;
            }
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (const float x = buffer.getSample (ch, i); ! (std::abs (x) <= outputLimit))
                        ++badSamples;
            ++blocks;
        }
    });

    // Host automation, from two threads at once, of every parameter the host sees.
    std::vector<std::thread> hosts;
    for (int h = 0; h < 2; ++h)
        hosts.emplace_back ([&, h] {
            std::mt19937 rng ((unsigned) (100 + h));
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            const auto& params = p.getParameters();
            while (! stop)
            {
                for (auto* param : params)
                {
                    const bool isRandom = param == p.getParameterById (IDs::Random);
                    // "Random" is a press: mostly released, now and then pressed.
                    param->beginChangeGesture();
                    param->setValueNotifyingHost (isRandom ? (rng() % 8 == 0 ? 1.0f : 0.0f) : unit (rng));
                    param->endChangeGesture();
                    ++automations;
                }
                std::this_thread::yield();
            }
        });

    std::thread modelSwitcher ([&] {
        std::mt19937 rng (7);
        while (! stop)
        {
            p.setModel ((int) (rng() % 18) - 1);  // a few out of range: ignored
            ++modelSwitches;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // The host saving and restoring on a thread of its own, as some do.
    std::thread stateThread ([&] {
        std::vector<juce::MemoryBlock> kept;
        std::mt19937 rng (11);
        while (! stop)
        {
            kept.push_back (save (p));
            ++saves;
            if (kept.size() > 4)
                kept.erase (kept.begin());
            load (p, kept[rng() % kept.size()]);
            ++restores;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    // The message thread: what an editor does, and the delivery of the patch's messages.
    const auto seconds = runSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::duration<double> (seconds); ++i)
    {
        p.randomAmount = (double) (i % 10) / 10.0;
        p.randomize();
        ++randomiseSteps;
        if (i % 3 == 0)
            undos += p.undo() ? 1 : 0;
        if (i % 5 == 0)
            p.redo();
        p.setMacroSlot (182 + i % 4, (float) (i % 11) / 10.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        ++drains;
    }

    stop = true;
    audio.join();
    for (auto& h : hosts)
        h.join();
    modelSwitcher.join();
    stateThread.join();
    EXPECT_TRUE (quavirhost::runMessageLoopUntil ([&] { return listener.messages.load() > 0; }))
        << "the patch's outgoing messages on the message thread";
    EXPECT_TRUE (quavirhost::settleMessageThread (50)) << "the message thread catching up";

    std::printf ("stress: 6 threads for %.1f s: %ld blocks, %ld note-ons, %ld parameter changes, %ld model "
                 "switches, %ld saves, %ld restores, %ld randomise steps, %ld undos, %ld message-thread drains, "
                 "%d outgoing messages\n",
                 seconds, blocks.load(), notes.load(), automations.load(), modelSwitches.load(), saves.load(),
                 restores.load(), randomiseSteps, undos, drains, listener.messages.load());

    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (listener.messages.load(), 0);
    EXPECT_TRUE (listener.onMessageThread);
    for (float b : p.getRandomBiases())
        ASSERT_LE (std::abs (b), 0.5f);
    float list[ControlList::size];
    p.finalParams.copyTo (list, ControlList::size);
    for (float v : list)
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f);

    // What it ends with survives a save and a load, here and in a fresh instance.
    p.getParameterById (IDs::Random)->setValueNotifyingHost (0.0f);
    const auto finalChunk = save (p);
    load (p, finalChunk);
    EXPECT_EQ (save (p), finalChunk);

    AudioPluginAudioProcessor fresh;
    load (fresh, finalChunk);
    const auto before = treeOf (finalChunk), after = treeOf (save (fresh));
    ASSERT_TRUE (before.isValid() && after.isValid());
    for (const char* flag : { "BleedOverride", "SpikeOverride", "StressOverride" })
        EXPECT_EQ ((bool) before[flag], (bool) after[flag]) << flag;
    for (const char* id : { "MatterX", "MatterY", "Instability", "Bend", "Random" })
        EXPECT_EQ (paramValue (before, id), paramValue (after, id)) << id;
    EXPECT_EQ ((int) before.getChildWithName ("modelIndex")["value"], (int) after.getChildWithName ("modelIndex")["value"]);
    EXPECT_TRUE (before.getChildWithName ("RANDOM_BIASES").isEquivalentTo (after.getChildWithName ("RANDOM_BIASES")));

    const auto freshChunk = save (fresh);
    AudioPluginAudioProcessor third;
    load (third, freshChunk);
    EXPECT_EQ (save (third), freshChunk);

    p.removeMessageListener (&listener);
}
