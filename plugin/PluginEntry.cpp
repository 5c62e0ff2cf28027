#include "core/PluginProcessor.h"

namespace
{
// The editor side of one processor. Until QUAVIR's own editor is in place the
// host shows JUCE's generic one.
struct QuavirEditorHome final : EditorHome
{
    juce::AudioProcessorEditor* createEditor (AudioPluginAudioProcessor& p) override
    {
        return new juce::GenericAudioProcessorEditor (p);
    }
};
} // namespace

// The plug-in entry that JUCE's format wrappers call for every new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new AudioPluginAudioProcessor();
    processor->setEditorHome (std::make_unique<QuavirEditorHome>());
    return processor;
}
