#pragma once

#include "gui/CommonButton.h"
#include "gui/PresetListView.h"

// The full path of the browser's current file, on one line.
class PresetPath : public juce::Component
{
public:
    virtual void setText (juce::String newText);
    void paint (juce::Graphics&) override;

    int justification = juce::Justification::left;
    juce::String text;
};

// Two folder columns (the folder above on the left, the current folder on the
// right, each with the entry on the path marked), a path line with "up", and
// "cancel" and "confirm". It walks up no further than the parent of a root.
class PresetBrowser : public juce::Component
{
public:
    PresetBrowser (juce::File start, const juce::Array<juce::File>* roots, std::vector<juce::String> extensions);
    ~PresetBrowser() override;

    void createColumns();
    void navigateTo (juce::File target);
    void goUp();
    void scrollToFile (const juce::File& file);
    // Takes the mark off a file that could not be read: the browser then
    // stands on the file's folder, which stays listed as it is.
    void unmark (const juce::File& file);

    // A short line in the warning colour between the path and the columns;
    // the next navigation clears it.
    void showProblem (const juce::String& message);
    const juce::String& getProblem() const noexcept { return problem; }

    void resized() override;
    void paint (juce::Graphics&) override;

    std::function<void()> onCancel = [] {};
    std::function<void()> onConfirm = [] {};
    std::function<void (juce::File)> onFileChosen = [] (juce::File) {};
    const juce::Array<juce::File>* roots;
    juce::File currentFile;
    std::vector<juce::String> extensions;
    PresetPath pathLine;
    CommonButton upButton { "up" };
    CommonButton cancelButton { "cancel" };
    CommonButton confirmButton { "confirm" };
    std::vector<std::unique_ptr<PresetFileViewer>> columns;

private:
    juce::String problem;
    bool isRoot (const juce::File&) const;
    void showRootsInLeftColumn();
};
