#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// A timer whose tick is a function object; the owner sets the rate and starts
// it at 1000 / rate ms.
class Animator : public juce::Timer
{
public:
    void timerCallback() override
    {
        if (onTick)
            onTick();
    }

    int rate = 30;
    std::function<void()> onTick = [] {};
};
