#pragma once

#include "gui/CommonButton.h"
#include "gui/PresetSelector.h"
#include "gui/Window.h"
#include "gui/WindowPresetSave.h"
#include "gui/WindowSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Owns the editor's pop-up windows and the preset selector, and carries out what
// they ask for: opening and closing windows, saving the state as a preset,
// loading presets, and the state snapshot taken while the browser is open. It
// lives as long as the processor, across editors. Message thread only.
class WindowManager : public WindowContrast::Listener,
                      public PresetSelector::Listener,
                      public WindowPresetSave::Listener,
                      public WindowPresetOverwrite::Listener,
                      public WindowSettings::Listener,
                      public WindowCredits::Listener
{
public:
    using WindowId = int;
    enum : WindowId { none = 0, presetBrowser = 1, presetSave = 2, presetOverwrite = 3, settingsWindow = 4, credits = 5 };

    // The editor's side: the parameter state, and the processor's state tree
    // built and applied.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual juce::AudioProcessorValueTreeState& getValueTreeState() = 0;
        virtual void applyState (juce::ValueTree tree) = 0;
        virtual juce::ValueTree getStateToSave() = 0;
    };

    WindowManager();
    ~WindowManager() override;

    // The editor calls this from its constructor, after making the selector and
    // the settings button its children; its destructor calls showWindow (0).
    void attachEditor (juce::Component* editor, Listener* listener);
    void showWindow (WindowId id);

    // What a user is told when a save goes wrong; the window stays open.
    static constexpr const char* saveFailedMessage = "Saving failed; nothing changed.";
    static constexpr const char* folderNamedLikePresetMessage = "A folder has that name.";

    WindowId currentWindowId = none;
    Listener* listener = nullptr;
    WindowContrast contrast { this };
    std::unique_ptr<Window> currentWindow;
    PresetSelector presetSelector { this, { ".preset" } };
    CommonButtonTransparent settingsButton;
    juce::Component* editor = nullptr;
    std::optional<juce::ValueTree> restoreState;
    juce::File restorePath;

    // WindowContrast::Listener
    void contrastClicked (const juce::MouseEvent&) override;
    // PresetSelector::Listener
    void browserOpened (PresetSelector*, PresetBrowser*) override;
    void saveRequested (PresetSelector*, juce::File folder) override;
    bool presetChosen (PresetSelector*, juce::File file) override;
    void browserCancelled (PresetSelector*, bool& keepBrowser) override;
    void browserConfirmed (PresetSelector*, bool& keepBrowser) override;
    // WindowPresetSave::Listener
    void saveConfirmed (juce::String name) override;
    void saveCancelled() override;
    // WindowPresetOverwrite::Listener
    void overwriteConfirmed (juce::File target) override;
    void overwriteCancelled() override;
    // WindowSettings::Listener
    void creditsRequested() override;
    void settingsClosed() override;
    // WindowCredits::Listener
    void creditsClosed() override;

private:
    // Applies a preset file when it holds a state the processor accepts;
    // anything else leaves the state (and its undo history) alone and gives
    // false, whether or not an editor is attached.
    bool loadPreset (const juce::File& file);
    // Writes the current state over target; false (and nothing changed) on failure.
    bool writePreset (const juce::File& target);
};
