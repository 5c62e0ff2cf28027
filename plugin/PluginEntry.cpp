#include "core/PluginProcessor.h"
#include "gui/QuavirEditorHome.h"

// The plug-in entry that JUCE's format wrappers call for every new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new AudioPluginAudioProcessor();
    installQuavirEditorHome (*processor);
    return processor;
}
