#include "FakeSoundEngine.h"

#include <chrono>
#include <thread>

TEST (Threads, readersOfThePublishedListAlwaysSeeOneWholeList)
{
    PublishedList published;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, reads { 0 };

    std::thread writer ([&] {
        while (reads.load() < 2)
            std::this_thread::yield();
        std::vector<float> values (PublishedList::size);
        for (int k = 1; k < 50000; ++k)
        {
            std::fill (values.begin(), values.end(), (float) k);
            published.publish (values.data(), (int) values.size());
            if (k % 7 == 0)
                published.publishSlot (k % PublishedList::size, (float) k);  // same value: still whole
        }
        stop = true;
    });

    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back ([&] {
            float copy[PublishedList::size];
            while (! stop)
            {
                published.copyTo (copy, PublishedList::size);
                for (float v : copy)
                    if (v != copy[0])
                    {
                        ++torn;
                        break;
                    }
                ++reads;
            }
        });

    writer.join();
    for (auto& r : readers)
        r.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (reads.load(), 2);
}

TEST (Threads, aRemovedNoteOnListenerIsNeverCalledAgain)
{
    struct Listener : AudioPluginAudioProcessor::NoteOnListener
    {
        std::atomic<bool> alive { true };
        std::atomic<int> lateCalls { 0 };
        void handleNoteOn (const juce::MidiMessage&) override
        {
            if (! alive)
                ++lateCalls;
        }
    };

    RealtimeListenerList<AudioPluginAudioProcessor::NoteOnListener> list;
    std::atomic<bool> stop { false };
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    std::thread audio ([&] {
        while (! stop)
            list.call ([&] (AudioPluginAudioProcessor::NoteOnListener& l) { l.handleNoteOn (note); });
    });

    int late = 0;
    for (int i = 0; i < 2000; ++i)
    {
        auto l = std::make_unique<Listener>();
        list.add (l.get());
        std::this_thread::yield();
        list.remove (l.get());
        l->alive = false;
        std::this_thread::yield();
        late += l->lateCalls;
    }

    stop = true;
    audio.join();
    EXPECT_EQ (late, 0);
}

TEST (Threads, theProcessorStaysConsistentUnderConcurrentUse)
{
    ProcessorWithFake p;
    p->prepareToPlay (48000.0, 64);
    std::atomic<bool> stop { false };
    std::atomic<int> badValues { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int block = 0; ! stop; ++block)
        {
            midi.clear();
            if (block % 2 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 40, (juce::uint8) 100), 0);
            p->processBlock (buffer, midi);
        }
    });

    std::thread host ([&] {
        for (int i = 0; ! stop; ++i)
        {
            p.param ("MatterX").setValueNotifyingHost ((float) (i % 100) / 100.0f);
            p.param ("Instability").setValueNotifyingHost ((float) (i % 3) / 2.0f);
            if (i % 50 == 0)
                p.param ("Random").setValueNotifyingHost ((float) ((i / 50) % 2));
        }
    });

    std::thread render ([&] {
        float copy[ControlList::size];
        while (! stop)
        {
            p->finalParams.copyTo (copy, ControlList::size);
            for (float v : copy)
                if (! (v >= 0.0f && v <= 1.0f))
                    ++badValues;
        }
    });

    // The message thread: models, macro slots, undo, state.
    const auto start = juce::Time::getMillisecondCounter();
    for (int i = 0; juce::Time::getMillisecondCounter() - start < 1500; ++i)
    {
        p->setModel (i % 16);
        p->setMacroSlot (183, 0.5f);
        p->randomize();
        if (i % 3 == 0)
            p->undo();
        if (i % 10 == 0)
        {
            juce::MemoryBlock chunk;
            p->getStateInformation (chunk);
            p->setStateInformation (chunk.getData(), (int) chunk.getSize());
        }
        pumpMessages (1);
    }

    stop = true;
    audio.join();
    host.join();
    render.join();
    deliverMessages();

    EXPECT_EQ (badValues.load(), 0);
    for (float b : p->getRandomBiases())
        EXPECT_LE (std::abs (b), 0.5f);
}

TEST (Threads, theRealEngineRunsWhileTheHostAndTheEditorChangeThings)
{
    AudioPluginAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    std::atomic<bool> stop { false };
    std::atomic<int> nonFinite { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (int block = 0; ! stop; ++block)
        {
            midi.clear();
            if (block % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + block % 60, (juce::uint8) 90), 5);
            if (block % 4 == 2)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++nonFinite;
        }
    });

    std::thread host ([&] {
        for (int i = 0; ! stop; ++i)
        {
            p.getParameterById (IDs::MatterY)->setValueNotifyingHost ((float) (i % 50) / 50.0f);
            p.getParameterById (IDs::Fluid)->setValueNotifyingHost ((float) (i % 7) / 7.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const auto start = juce::Time::getMillisecondCounter();
    for (int i = 0; juce::Time::getMillisecondCounter() - start < 1000; ++i)
    {
        p.setModel ((i * 5) % 16);
        p.randomize();
        if (i % 5 == 0)
        {
            juce::MemoryBlock chunk;
            p.getStateInformation (chunk);
            p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        }
        pumpMessages (2);
    }

    stop = true;
    audio.join();
    host.join();
    deliverMessages();
    EXPECT_EQ (nonFinite.load(), 0);
}

// A note-on while another thread is inside the list computation (a pad move, a
// randomise step, a state load) never waits for it: the audio thread hands the
// note-on's computation to the holder, which runs it, with a fresh jitter,
// before letting go of the lock.
TEST (Threads, aNoteOnWhileTheListIsBeingComputedIsHandedOverNotWaitedFor)
{
    ProcessorWithFake p;
    p.param ("Instability").setValueNotifyingHost (1.0f);
    p->prepareToPlay (48000.0, 256);
    const size_t listsBefore = p.engine->numLists();

    std::atomic<bool> holderInside { false }, blockDone { false }, blockFinishedWhileHeld { false };
    std::thread audio;
    p.engine->whileListPosted = [&] {
        if (holderInside.exchange (true))
            return; // the owed computation's own list
        audio = std::thread ([&] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            p->processBlock (buffer, midi);
            blockDone = true;
        });
        // Hold the lock until the block is done, or long enough to show that it waits.
        for (int i = 0; i < 2000 && ! blockDone; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        blockFinishedWhileHeld = blockDone.load();
    };

    p->updateAllParams(); // the message thread takes the lock and posts
    audio.join();
    p.engine->whileListPosted = nullptr;

    EXPECT_TRUE (blockFinishedWhileHeld) << "the audio thread waited for the lock";
    EXPECT_EQ (p->getRealtimeCounters().noteOnsHandedOver, 1u);
    ASSERT_EQ (p.engine->numLists(), listsBefore + 2) << "the holder's list, then the note-on's";
    std::lock_guard<std::mutex> lock (p.engine->mutex);
    const auto& lists = p.engine->lists;
    EXPECT_NE (lists[lists.size() - 1], lists[lists.size() - 2]) << "the note-on draws a new jitter";
}
