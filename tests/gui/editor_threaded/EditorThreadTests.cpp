#include "EditorFixture.h"

#include <atomic>
#include <thread>

using namespace editortest;

using EditorThreads = EditorFixture;

// The audio thread calls the editor for every note-on while the editor comes
// and goes; removing it from the note-on listeners returns only once no call
// can still run, and the calls themselves only store atomics. The host's
// thread meanwhile automates "Random" and restores states, which reach the
// editor on the message thread only.
TEST_F (EditorThreads, OpeningAndClosingWhileNotesPlayAndTheHostAutomates)
{
    processor.prepareToPlay (48000.0, 128);
    param (IDs::Instability).setValueNotifyingHost (1.0f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (int i = 0; running.load(); ++i)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i % 24, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + i % 24), 64);
            processor.processBlock (buffer, midi);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    std::thread host ([&] {
        auto* random = processor.getParameterById (IDs::Random);
        for (int i = 0; running.load(); ++i)
        {
            random->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
            if (i % 8 == 0)
                processor.setStateInformation (state.getData(), (int) state.getSize());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int round = 0; round < 6; ++round)
    {
        auto& e = open();
        // Paces the rounds only: a round may see no note-on's wobble.
        pumpUntil ([&] { return e.randomizeButton.animator.isTimerRunning(); }, 300);
        guitest::pump (40);
        close();
    }
    EXPECT_TRUE (pumpUntil ([&] { return blocks.load() > 10; })) << "the audio thread playing its blocks";

    running.store (false);
    audio.join();
    host.join();
    guitest::pump (20);
    EXPECT_GT (blocks.load(), 10);
}
