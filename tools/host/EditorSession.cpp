#include "EditorSession.h"

#include "ScreenCapture.h"

#include <chrono>
#include <cmath>

namespace quavirhost
{
//==============================================================================
LivePlayer::LivePlayer (juce::AudioPluginInstance& i, juce::MidiMessageSequence s, double rate, int block)
    : instance (i), sequence (std::move (s)), sampleRate (rate), blockSize (juce::jmax (1, block))
{
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
    thread = std::thread ([this] { run(); });
}

LivePlayer::~LivePlayer()
{
    stopping.store (true);
    thread.join();
    instance.releaseResources();
}

void LivePlayer::run()
{
    const int channels = juce::jmax (1, instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    // The phrase, then half a second of rest, over and over.
    const double loopSeconds = (sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0) + 0.5;
    const auto blockDuration = std::chrono::duration<double> ((double) blockSize / sampleRate);
    auto deadline = std::chrono::steady_clock::now();
    juce::int64 frame = 0;

    while (! stopping.load())
    {
        midi.clear();
        const double start = (double) frame / sampleRate;
        const double end = start + (double) blockSize / sampleRate;
        for (const auto* e : sequence)
        {
            // The event's next repetition at or after the block's start.
            const double t = e->message.getTimeStamp();
            const double due = t + std::ceil ((start - t) / loopSeconds) * loopSeconds;
            if (due >= start && due < end)
                midi.addEvent (e->message, juce::jlimit (0, blockSize - 1, (int) ((due - start) * sampleRate)));
        }

        buffer.clear();
        instance.processBlock (buffer, midi);
        peak.store (buffer.getMagnitude (0, blockSize));
        blocks.fetch_add (1);
        frame += blockSize;

        deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
        std::this_thread::sleep_until (deadline);
    }
}

//==============================================================================
EditorWindow::EditorWindow (juce::AudioPluginInstance& instance)
{
    installForgivingXErrorHandler();
    editor.reset (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    window = std::make_unique<juce::Component>();
    window->setOpaque (true);
    window->addAndMakeVisible (editor.get());
    window->setBounds (editor->getLocalBounds());
    window->addToDesktop (0);
    window->setVisible (true);
}

EditorWindow::~EditorWindow()
{
    if (window != nullptr)
        window->removeAllChildren();
    // The editor goes before its window, as a host closes a plug-in's view.
    editor.reset();
    window.reset();
}

juce::Rectangle<int> EditorWindow::getEditorBounds() const
{
    return editor != nullptr ? editor->getBounds() : juce::Rectangle<int>();
}

juce::Rectangle<int> EditorWindow::getScreenBounds() const
{
    return window != nullptr ? window->getScreenBounds() : juce::Rectangle<int>();
}

juce::Image EditorWindow::capture() const
{
    if (window == nullptr)
        return {};

    const auto area = window->getScreenBounds();
    std::vector<std::uint32_t> pixels;
    if (! captureScreenArea (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels))
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));
    return image;
}

bool EditorWindow::waitUntilDrawn (int timeoutMs) const
{
    return runMessageLoopUntil ([this] {
        const auto image = capture();
        if (! image.isValid())
            return false;
        const auto first = image.getPixelAt (0, 0);
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                if (image.getPixelAt (x, y) != first)
                    return true;
        return false;
    }, timeoutMs);
}

bool writeEditorShot (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& sequence,
                      double sampleRate, int blockSize, double seconds, const juce::File& pngFile,
                      juce::String& error)
{
    LivePlayer player (instance, sequence, sampleRate, blockSize);
    EditorWindow window (instance);
    if (! window.isOpen())
    {
        error = "the plug-in has no editor";
        return false;
    }

    runMessageLoop (juce::roundToInt (seconds * 1000.0));
    if (! window.capture().isValid())
    {
        error = "cannot read the display (is DISPLAY set?)";
        return false;
    }
    if (! window.waitUntilDrawn())
    {
        error = "the editor's window showed nothing drawn within " + juce::String (waitDeadlineMs / 1000) + " s";
        return false;
    }
    const auto image = window.capture();

    pngFile.deleteFile();
    juce::FileOutputStream out (pngFile);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        error = "cannot write " + pngFile.getFullPathName();
        return false;
    }
    return true;
}
} // namespace quavirhost
