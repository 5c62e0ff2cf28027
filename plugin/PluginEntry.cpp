#include "GuardedMidiMapping.h"
#include "core/PluginProcessor.h"
#include "gui/QuavirEditorHome.h"

namespace
{
// The processor as the format wrappers get it: the VST3 wrapper asks it for
// extra edit-controller interfaces, and it answers the host's MIDI-mapping
// query itself so that a query outside the wrapper's table is refused rather
// than read out of bounds. The wrapper asserts in debug builds when a plug-in
// supplies an interface it also has; ours is meant to take precedence, and does.
class QuavirPluginProcessor final : public AudioPluginAudioProcessor,
                                    public juce::VST3ClientExtensions
{
public:
    std::int32_t queryIEditController (const Steinberg::TUID iid, void** obj) override
    {
        return quavirvst3::queryEditControllerInterface (iid, obj);
    }
};
} // namespace

// The plug-in entry that JUCE's format wrappers call for every new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new QuavirPluginProcessor();
    installQuavirEditorHome (*processor);
    return processor;
}
