#include "core/PluginProcessor.h"

// The plug-in entry that JUCE's format wrappers call for every new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
