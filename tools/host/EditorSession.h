#pragma once

#include "MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>

// The plug-in's editor shown as a host shows it, while audio runs on a thread
// of its own: for the editor picture and the tests that open, close and
// reopen the editor during playback.
namespace quavirhost
{
// Plays a sequence (times in seconds) through the instance over and over, one
// block at a time at the pace of real time, on its own thread. The instance is
// prepared here; nothing else may process it meanwhile.
class LivePlayer
{
public:
    LivePlayer (juce::AudioPluginInstance& instance, juce::MidiMessageSequence sequence, double sampleRate,
                int blockSize);
    ~LivePlayer();

    juce::int64 blocksPlayed() const noexcept { return blocks.load(); }
    float lastPeak() const noexcept { return peak.load(); }

private:
    void run();

    juce::AudioPluginInstance& instance;
    const juce::MidiMessageSequence sequence;
    const double sampleRate;
    const int blockSize;
    std::atomic<bool> stopping { false };
    std::atomic<juce::int64> blocks { 0 };
    std::atomic<float> peak { 0.0f };
    std::thread thread;
};

// The instance's editor in a window of its own on the display, at the size the
// editor asks for. Message thread.
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance& instance);
    ~EditorWindow();

    bool isOpen() const noexcept { return editor != nullptr; }
    juce::Rectangle<int> getEditorBounds() const;
    // Where the window stands on the screen, for tests that click into it.
    juce::Rectangle<int> getScreenBounds() const;

    // What the display shows of the window (wait for what it should show
    // first). An invalid image when the display cannot be read.
    juce::Image capture() const;

    // Runs the message loop until the display shows the window drawn: more
    // than one colour on it, where a window not yet painted shows one. False
    // when the display cannot be read or nothing was drawn by the deadline.
    bool waitUntilDrawn (int timeoutMs = waitDeadlineMs) const;

private:
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Opens the editor, plays the sequence for `seconds` (and on until the window
// has drawn, at most waitDeadlineMs more) and writes what the window shows to
// a PNG file. False, with the reason in error, on failure.
bool writeEditorShot (juce::AudioPluginInstance& instance, const juce::MidiMessageSequence& sequence,
                      double sampleRate, int blockSize, double seconds, const juce::File& pngFile,
                      juce::String& error);
} // namespace quavirhost
