#include "gui/ParameterWatcher.h"

ParameterWatcher::ParameterWatcher (juce::AudioProcessorParameter& p, std::function<void (float)> callback)
    : parameter (p), onChange (std::move (callback))
{
    parameter.addListener (this);
    startTimer (15);
}

ParameterWatcher::~ParameterWatcher()
{
    // Returns only once no call from another thread is running: the parameter
    // holds its listener lock while it calls us.
    parameter.removeListener (this);
    stopTimer();
}

void ParameterWatcher::parameterValueChanged (int, float newValue)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        pending.store (false);
        onChange (newValue);
        return;
    }

    pendingValue.store (newValue);
    pending.store (true);
}

void ParameterWatcher::timerCallback()
{
    if (pending.exchange (false))
        onChange (pendingValue.load());
}
