// The renderer's hand-overs under load: its render thread draws while the
// message thread switches models, applies scenes, ticks and takes the mouse,
// an audio thread plays notes (which recompute the list), and a host thread
// moves the pad. Run under ThreadSanitizer in CI.
#include "VisualiserFixture.h"

#include <thread>

using namespace vistest;

TEST (RendererThreads, drawWhileTheMessageThreadSwitchesModelsAndTheAudioThreadRecomputesTheList)
{
    TemporaryFolders folders;
    RendererOnWindow view (128, 128);
    auto& renderer = *view.renderer;
    auto& processor = view.processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    int handedOver = 0;
    renderer.onXYChanged = [&] (double x, double y) {
        // The editor's handler reaches the processor from here: no renderer lock may be held.
        processor.getParameterById (IDs::MatterX)->setValueNotifyingHost ((float) x);
        processor.getParameterById (IDs::MatterY)->setValueNotifyingHost ((float) y);
        ++handedOver;
    };

    std::atomic<bool> running { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int block = 0; running.load(); ++block)
        {
            juce::MidiBuffer midi;
            if (block % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    std::thread host ([&] {
        for (int i = 0; running.load(); ++i)
        {
            processor.getParameterById (IDs::MatterX)->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    int frames = 0;
    for (int round = 0; round < 12; ++round)
    {
        renderer.applyModelVisual (loadModelVisual (round % 16));
        renderer.timerCallback();
        const juce::Point<float> p ((float) (round * 10 % 128), (float) (round * 7 % 128));
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &renderer, &renderer,
                                  juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
        renderer.mouseDown (e);
        renderer.mouseDrag (e);
        renderer.setRandomEffect (0.5f);
        renderer.extraParamChanged (round % 16, 0.5f);
        if (round % 3 == 0)
            renderer.textureSelected (1 + round % 4, juce::Image (juce::Image::RGB, 16, 16, true));
        if (view.nextFrame().isValid())
            ++frames;
    }

    running = false;
    audio.join();
    host.join();

    EXPECT_EQ (frames, 12);
    EXPECT_EQ (handedOver, 24);
}
