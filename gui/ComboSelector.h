#pragma once

#include "gui/CommonButton.h"
#include "gui/ComponentMovementWatcher.h"

#include <functional>
#include <vector>

// The drop-down of the model selector: a temporary always-on-top desktop
// window under the selector, closed by the next mouse-down anywhere.
class ComboSelectorOptions : public juce::Component
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void optionChosen (int index) = 0;
    };

    ComboSelectorOptions (juce::Component& anchor, Listener& listener);
    ~ComboSelectorOptions() override;

    // Opens under the anchor, in its parent, with a copy of the texts.
    void open (const std::vector<juce::String>& texts, int selected);
    // Stops listening to the desktop's clicks and hides at once; leaves the
    // desktop right away, or on the next message when the click that closed
    // the list is still being delivered to it.
    void close (bool leaveDesktopNow = true);
    bool isOpen() const noexcept { return opened; }

    void mouseDown (const juce::MouseEvent&) override;
    // The highlighted row follows the mouse.
    void mouseMove (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr int rowHeight = 32;

    int selectedIndex = 0;
    int highlightIndex = 0;
    std::vector<juce::String> items;
    Listener* listener;
    juce::Component* anchor;
    util::ComponentMovementWatcher watcher;

private:
    // The row under a point of this list, or -1 outside it.
    int rowAt (juce::Point<int>) const;

    bool opened = false;
};

// "Matter : " and the current model's name, two arrow areas that step through
// the list and a drop-down of all names. Knows nothing of models: it reports
// the chosen index through onChange.
class ComboSelector : public juce::Component, private ComboSelectorOptions::Listener
{
public:
    ComboSelector();
    ~ComboSelector() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void optionChosen (int index) override;
    void stepBack();
    void stepForward();

    int selectedIndex = 0;
    ComboSelectorOptions list;
    std::vector<juce::String> items;
    CommonButtonTransparent previousButton, nextButton;
    std::function<void (int)> onChange = [] (int) {};
};
