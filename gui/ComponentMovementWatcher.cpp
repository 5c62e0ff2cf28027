#include "gui/ComponentMovementWatcher.h"

namespace util
{
ComponentMovementWatcher::ComponentMovementWatcher (juce::Component& c, std::function<void (juce::Point<int>)> move)
    : component (c), onMove (std::move (move))
{
    startTimer (10);
}

ComponentMovementWatcher::~ComponentMovementWatcher()
{
    stopTimer();
}

juce::Point<int> ComponentMovementWatcher::screenPositionOf (const juce::Component& c)
{
    juce::Point<float> p;
    for (auto* comp = &c; comp != nullptr; comp = comp->getParentComponent())
    {
        p += comp->getPosition().toFloat();
        if (comp->isTransformed())
            p = p.transformedBy (comp->getTransform());

        if (comp->getParentComponent() == nullptr)
        {
            // The top level sits on the desktop or in a host's window: its peer
            // knows where that is on the screen.
            if (auto* peer = comp->getPeer())
                p = peer->localToGlobal (p - comp->getPosition().toFloat());
        }
    }
    return p.roundToInt();
}

void ComponentMovementWatcher::timerCallback()
{
    const auto position = screenPositionOf (component);
    if (! hasPosition)
    {
        hasPosition = true;
        lastPosition = position;
        return;
    }
    if (position != lastPosition)
    {
        const auto delta = position - lastPosition;
        lastPosition = position;
        if (onMove)
            onMove (delta);
    }
}
} // namespace util
