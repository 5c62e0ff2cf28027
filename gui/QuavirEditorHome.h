#pragma once

#include "core/PluginProcessor.h"

class WindowManager;

// The editor side of one processor: the window manager, which outlives every
// editor, and the editor factory. The processor owns it without looking into it.
class QuavirEditorHome final : public EditorHome
{
public:
    QuavirEditorHome();
    ~QuavirEditorHome() override;

    juce::AudioProcessorEditor* createEditor (AudioPluginAudioProcessor&) override;

    // Built on first use, on the message thread: a processor that never shows
    // an editor (rendering, scanning) makes no components and no folders.
    WindowManager& getWindowManager();

private:
    std::unique_ptr<WindowManager> windowManager;
};

// Gives a new processor its editor home. The plug-in's entry point calls it.
void installQuavirEditorHome (AudioPluginAudioProcessor&);

// The home installed in a processor, or null.
QuavirEditorHome* findQuavirEditorHome (AudioPluginAudioProcessor&);
