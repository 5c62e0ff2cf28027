#include "gui/WindowManager.h"

#include "core/EmbeddedResources.h"
#include "gui/DeferredDelete.h"
#include "gui/PresetFiles.h"

WindowManager::WindowManager()
{
    settingsButton.onClick = [this] { showWindow (settingsWindow); };
    presetSelector.prefix = "";
    presetSelector.updateText();
}

WindowManager::~WindowManager() = default;

void WindowManager::attachEditor (juce::Component* e, Listener* l)
{
    currentWindow.reset();
    editor = e;
    listener = l;
    showWindow (none);
}

void WindowManager::showWindow (WindowId id)
{
    // Requests come from the windows' own buttons: the window that asks goes
    // out of sight now and is deleted after its action has returned.
    if (currentWindow != nullptr)
        currentWindow->windowClosing();
    deleteSoon (currentWindow);
    currentWindowId = id;

    if (id == none)
    {
        if (auto* parent = contrast.getParentComponent())
            parent->removeChildComponent (&contrast);
        return;
    }

    if (editor != nullptr)
    {
        contrast.setVisible (true);
        editor->addChildComponent (contrast);
        contrast.toFront (false);
    }

    switch (id)
    {
        case presetBrowser:   currentWindow = std::make_unique<WindowPresetBrowser> (this); break;
        case presetSave:      currentWindow = std::make_unique<WindowPresetSave> (this, this); break;
        case presetOverwrite: currentWindow = std::make_unique<WindowPresetOverwrite> (this, this); break;
        case settingsWindow:  currentWindow = std::make_unique<WindowSettings> (*this, this); break;
        case credits:         currentWindow = std::make_unique<WindowCredits> (*this, this); break;
        default: return;
    }

    currentWindow->setVisible (true);
    if (editor != nullptr)
        editor->addAndMakeVisible (*currentWindow);  // it then centres itself and moves to the desktop
}

void WindowManager::contrastClicked (const juce::MouseEvent&)
{
    showWindow (none);
}

void WindowManager::browserOpened (PresetSelector* selector, PresetBrowser* browser)
{
    if (selector != &presetSelector)
        return;

    showWindow (presetBrowser);
    if (browser != nullptr && currentWindow != nullptr)
    {
        currentWindow->addAndMakeVisible (*browser);
        browser->setBounds (0, 32, currentWindow->getWidth(), juce::jmax (currentWindow->getHeight() - 32, 0));
    }
    if (listener != nullptr)
        restoreState = listener->getStateToSave();
    restorePath = presetSelector.getCurrentFile();
}

void WindowManager::saveRequested (PresetSelector* selector, juce::File)
{
    if (selector == &presetSelector)
        showWindow (presetSave);
}

bool WindowManager::presetChosen (PresetSelector* selector, juce::File file)
{
    // Another selector's choice is not ours to judge.
    return selector != &presetSelector || loadPreset (file);
}

void WindowManager::browserCancelled (PresetSelector* selector, bool&)
{
    if (selector != &presetSelector)
        return;

    // The snapshot holds the edits made before browsing: it is what cancelling
    // returns to. The selector goes back to its file without loading it, which
    // would replace those edits with the stored preset.
    if (restoreState.has_value() && listener != nullptr)
        listener->applyState (*restoreState);
    presetSelector.setCurrentFile (restorePath, false, false);
    showWindow (none);
}

void WindowManager::browserConfirmed (PresetSelector* selector, bool&)
{
    const auto file = selector->getCurrentFile();
    if (! file.isDirectory() && ! loadPreset (file))
        selector->showUnreadable (file);
    if (selector == &presetSelector)
        showWindow (none);
}

void WindowManager::saveConfirmed (juce::String typed)
{
    auto* window = currentWindow.get();
    auto refuse = [window] (const juce::String& message)
    {
        if (window != nullptr)
            window->showProblem (message);
    };

    const auto name = checkPresetName (typed);
    if (! name.isUsable())
        return refuse (name.problem);

    const auto target = presetFileFor (getUserPresetsFolder(), name.name);
    if (target == juce::File())
        return refuse (checkPresetName ("/").problem);
    if (target.isDirectory())
        return refuse (folderNamedLikePresetMessage);

    if (target.existsAsFile())
    {
        showWindow (presetOverwrite);
        if (auto* overwrite = dynamic_cast<WindowPresetOverwrite*> (currentWindow.get()))
            overwrite->setPresetPath (target);
        return;
    }

    if (writePreset (target))
        showWindow (none);
    else
        refuse (saveFailedMessage);
}

void WindowManager::saveCancelled()
{
    showWindow (none);
}

void WindowManager::overwriteConfirmed (juce::File target)
{
    if (writePreset (target))
        showWindow (none);
    else if (currentWindow != nullptr)
        currentWindow->showProblem (saveFailedMessage);
}

void WindowManager::overwriteCancelled()
{
    showWindow (presetSave);
}

void WindowManager::creditsRequested()
{
    showWindow (credits);
}

void WindowManager::settingsClosed()
{
    showWindow (none);
}

void WindowManager::creditsClosed()
{
    showWindow (settingsWindow);
}

bool WindowManager::loadPreset (const juce::File& file)
{
    auto tree = loadTreeFromFile (file);
    if (! tree.isValid())
        return false;
    if (listener != nullptr)
        listener->applyState (tree);
    return true;
}

bool WindowManager::writePreset (const juce::File& target)
{
    if (listener == nullptr)
        return false;
    return savePresetFile (listener->getStateToSave(), target).wasOk();
}
