#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace util
{
// Polls where a component sits on the screen and reports each move as a
// whole-pixel delta, so a desktop pop-up can follow a host window that JUCE
// gets no move notification for.
class ComponentMovementWatcher : public juce::Timer
{
public:
    ComponentMovementWatcher (juce::Component& component, std::function<void (juce::Point<int>)> onMove);
    ~ComponentMovementWatcher() override;

    void timerCallback() override;

    // The component's top-left corner in screen coordinates.
    static juce::Point<int> screenPositionOf (const juce::Component&);

    juce::Component& component;
    juce::Point<int> lastPosition;
    bool hasPosition = false;
    std::function<void (juce::Point<int>)> onMove;
};
} // namespace util
