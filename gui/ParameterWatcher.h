#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// Follows one parameter for a widget. A change made on the message thread is
// passed on at once; one made on any other thread (the host's automation, the
// processor on the audio thread) only stores the value, which a timer on the
// message thread passes on within a tick. So the audio thread never posts a
// message, locks or allocates on the widget's behalf.
class ParameterWatcher : private juce::AudioProcessorParameter::Listener,
                         private juce::Timer
{
public:
    // onChange receives the normalised value (0..1), on the message thread.
    ParameterWatcher (juce::AudioProcessorParameter& parameter, std::function<void (float)> onChange);
    ~ParameterWatcher() override;

    juce::AudioProcessorParameter& parameter;

private:
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    std::function<void (float)> onChange;
    std::atomic<float> pendingValue { 0.0f };
    std::atomic<bool> pending { false };
};
