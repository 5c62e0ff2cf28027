#include "gui/QuavirEditorHome.h"

#include "gui/PluginEditor.h"
#include "gui/WindowManager.h"

QuavirEditorHome::QuavirEditorHome() = default;
QuavirEditorHome::~QuavirEditorHome() = default;

juce::AudioProcessorEditor* QuavirEditorHome::createEditor (AudioPluginAudioProcessor& p)
{
    return new AudioPluginAudioProcessorEditor (p, getWindowManager());
}

WindowManager& QuavirEditorHome::getWindowManager()
{
    if (windowManager == nullptr)
        windowManager = std::make_unique<WindowManager>();
    return *windowManager;
}

void installQuavirEditorHome (AudioPluginAudioProcessor& p)
{
    p.setEditorHome (std::make_unique<QuavirEditorHome>());
}

QuavirEditorHome* findQuavirEditorHome (AudioPluginAudioProcessor& p)
{
    return dynamic_cast<QuavirEditorHome*> (p.getEditorHome());
}
