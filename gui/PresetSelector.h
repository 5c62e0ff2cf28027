#pragma once

#include "gui/CommonButton.h"
#include "gui/PresetBrowser.h"

// The selector's caption: only its text, centred at the top.
class ButtonBrowse : public CommonButton
{
public:
    using CommonButton::CommonButton;
    void paint (juce::Graphics&) override;
};

// The editor's one-line preset control: the current preset's name (or "select
// preset"), a save area on its left, previous and next areas on its right. It
// loads and saves nothing itself; it tells its listener.
class PresetSelector : public juce::Component
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void browserOpened (PresetSelector*, PresetBrowser*) = 0;
        virtual void saveRequested (PresetSelector*, juce::File folder) = 0;
        virtual void presetChosen (PresetSelector*, juce::File file) = 0;
        virtual void browserCancelled (PresetSelector*, bool& keepBrowser) = 0;
        virtual void browserConfirmed (PresetSelector*, bool& keepBrowser) = 0;
    };

    PresetSelector (Listener* listener, std::vector<juce::String> extensions);
    ~PresetSelector() override;

    // Makes file current and, unless it is a folder or reportChoice is false,
    // reports it as chosen (so the listener loads it).
    void setCurrentFile (juce::File file, bool dontNavigateBrowser = false, bool reportChoice = true);
    juce::File getCurrentFile() const { return currentFile; }

    void updateText();
    juce::File getRootFolder() const;
    void selectNextPreset();
    void selectPreviousPreset();
    void openBrowser();
    void requestSave();

    PresetBrowser* getBrowser() const noexcept { return browser.get(); }

    void resized() override;

    juce::String prefix { "prefix : " };
    std::vector<juce::String> extensions;
    juce::Array<juce::File> roots;

private:
    void step (int direction);
    // A folder, or a root that could not be created and so reads as an empty folder.
    bool isFolder (const juce::File&) const;
    void closeBrowser (bool confirmed);
    void discardBrowser();

    juce::File currentFile;
    std::unique_ptr<PresetBrowser> browser;
    bool navigatingBrowser = false;
    Listener* listener;

public:
    ButtonBrowse browseButton { "select preset" };
    CommonButtonTransparent saveButton;
    CommonButtonTransparent previousButton;
    CommonButtonTransparent nextButton;
};
