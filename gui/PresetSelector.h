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

// A short line in the warning colour under the selector, telling the user that
// a preset could not be read. It takes no clicks, and draws nothing while
// there is nothing to tell.
class PresetProblemLine : public juce::Component
{
public:
    PresetProblemLine();
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void paint (juce::Graphics&) override;

private:
    juce::String text;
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
        // Returns false when the file could not be read and nothing was loaded.
        virtual bool presetChosen (PresetSelector*, juce::File file) = 0;
        virtual void browserCancelled (PresetSelector*, bool& keepBrowser) = 0;
        virtual void browserConfirmed (PresetSelector*, bool& keepBrowser) = 0;
    };

    PresetSelector (Listener* listener, std::vector<juce::String> extensions);
    ~PresetSelector() override;

    // Makes file current and, unless it is a folder or reportChoice is false,
    // reports it as chosen (so the listener loads it). A file the listener
    // could not read does not become current: the selector keeps naming what
    // is loaded and says that the file could not be read.
    void setCurrentFile (juce::File file, bool dontNavigateBrowser = false, bool reportChoice = true);
    juce::File getCurrentFile() const { return currentFile; }

    // Tells the user that file could not be read, under the selector and in
    // an open browser. The next choice clears it.
    void showUnreadable (const juce::File& file);
    static juce::String unreadableMessage (const juce::File& file);
    const juce::String& getProblem() const noexcept { return problemLine.getText(); }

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
    juce::File rootOf (const juce::File&) const;
    void navigateBrowserQuietly (const juce::File& target);
    // A folder, or a root that could not be created and so reads as an empty folder.
    bool isFolder (const juce::File&) const;
    void closeBrowser (bool confirmed);
    void discardBrowser();

    juce::File currentFile;
    // Where the last step or choice went, loaded or not: stepping goes on from
    // there, so a file that cannot be read never holds the steps back.
    juce::File stepPosition;
    std::unique_ptr<PresetBrowser> browser;
    bool navigatingBrowser = false;
    Listener* listener;

public:
    ButtonBrowse browseButton { "select preset" };
    CommonButtonTransparent saveButton;
    CommonButtonTransparent previousButton;
    CommonButtonTransparent nextButton;
    // Not a child of the selector: the editor places it under the selector.
    PresetProblemLine problemLine;
};
