#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A folder shown as a column of 32-pixel rows with a thin scroll bar that
// appears only when the rows do not fit.

class PresetItem : public juce::Component
{
public:
    explicit PresetItem (const juce::File& f) : file (f) {}

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    bool hovered = false;
    bool selected = false;
    juce::File file;
    std::function<void (PresetItem*)> onClick = [] (PresetItem*) {};
};

class PresetContainer : public juce::Component
{
public:
    void selectItem (PresetItem* item, bool report);
    void layoutItems();

    void childrenChanged() override;
    void parentHierarchyChanged() override { layoutItems(); }
    void parentSizeChanged() override { layoutItems(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    static constexpr int rowHeight = 32;
    // Set while many rows are added at once: they are laid out once at the end.
    bool addingRows = false;
    std::function<void (PresetItem*)> onItemClicked = [] (PresetItem*) {};
};

class PresetScroller : public juce::Component, public juce::ComponentListener
{
public:
    ~PresetScroller() override;

    void setTarget (juce::Component* newTarget);
    void update();
    void dragTo (const juce::MouseEvent&, bool continuing);

    void mouseDown (const juce::MouseEvent& e) override { dragTo (e, true); }
    void mouseDrag (const juce::MouseEvent& e) override { dragTo (e, true); }
    void mouseUp (const juce::MouseEvent& e) override { dragTo (e, false); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void parentHierarchyChanged() override { update(); }
    void parentSizeChanged() override { update(); }
    void componentMovedOrResized (juce::Component&, bool, bool) override { update(); }
    void paint (juce::Graphics&) override;

    static constexpr int barWidth = 10;
    bool dragging = false;
    int thumbLength = 1;
    float thumbPosition = 0.0f;
    float dragAnchor = 0.0f;
    juce::Component* target = nullptr;
    std::function<void (float)> onScroll = [] (float) {};
    std::function<void (int)> scrollTo = [] (int) {};
};

class PresetViewer : public juce::Component
{
public:
    PresetViewer();
    ~PresetViewer() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    // Scrolls so that the row of file is at the top where the list allows, or
    // to the top when no row is that file; only when the rows do not fit.
    void scrollToFile (const juce::File& file);

    PresetContainer container;
    PresetScroller scroller;
    std::vector<std::unique_ptr<PresetItem>> items;
    std::function<void (PresetItem*)> onItemClicked = [] (PresetItem*) {};
};

class PresetFileViewer : public PresetViewer
{
public:
    explicit PresetFileViewer (std::vector<juce::String> extensions);

    // Lists the folder again unless child is already among the entries, then marks child.
    void listFolder (const juce::File& child);
    void rebuildItems();

    std::function<void (juce::File)> onFileClicked = [] (juce::File) {};
    juce::File folder;
    std::vector<juce::String> extensions;
    juce::Array<juce::File> files;
};
