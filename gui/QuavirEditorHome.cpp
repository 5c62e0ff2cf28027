#include "gui/QuavirEditorHome.h"

#include "gui/WindowManager.h"

QuavirEditorHome::QuavirEditorHome() = default;
QuavirEditorHome::~QuavirEditorHome() = default;

juce::AudioProcessorEditor* QuavirEditorHome::createEditor (AudioPluginAudioProcessor& p)
{
    getWindowManager();
    // Until QUAVIR's own editor is in place the host shows JUCE's generic one.
    return new juce::GenericAudioProcessorEditor (p);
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
