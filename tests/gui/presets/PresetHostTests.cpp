// Presets across the plug-in boundary: a preset file that the window manager
// writes is restored by the built .vst3 through the host's state path, and a
// state chunk that the .vst3 gives its host loads as a preset through the
// selector and the browser. The plug-in's components live in its own copy of
// JUCE, so what crosses is what a user's files and a host carry: the text.

#include "presets/HostedState.h"
#include "presets/PresetFixture.h"

using namespace guitest;

namespace
{
struct HostedPresets : PresetFixture
{
    HostedPresets()
    {
        juce::String error;
        plugin = quavirhost::loadVst3 (juce::File (QUAVIR_VST3_BUNDLE), 48000.0, 512, error);
        EXPECT_NE (plugin.instance, nullptr) << error;
    }
    ~HostedPresets() override { plugin.instance.reset(); }

    juce::AudioPluginInstance& hosted() { return *plugin.instance; }
    quavirhost::LoadedPlugin plugin;
};
} // namespace

TEST_F (HostedPresets, APresetSavedThroughTheWindowsIsTheHostsStateAndLoadsBackEverywhere)
{
    ASSERT_NE (plugin.instance, nullptr);
    quavirhost::setParameterByName (hosted(), "MatterX", "0.3");
    quavirhost::setParameterByName (hosted(), "Instability", "20");
    quavirhost::setParameterByName (hosted(), "Bend", "4");
    const auto chunk = pluginText (hosted());
    ASSERT_TRUE (chunk.contains ("<VELDO_QUAVIR"));

    // The same sound in the editor's processor, saved through the save window.
    processor.loadStateTree (AudioPluginAudioProcessor::parseStateText (chunk.toRawUTF8(), chunk.getNumBytesAsUTF8()));
    saveThroughWindows ("From host");
    const auto file = folders.user.getChildFile ("From host.preset");
    ASSERT_TRUE (file.existsAsFile());
    const auto saved = file.loadFileAsString();
    EXPECT_EQ (saved, presetText (processor.buildStateTree()));

    // Edits, then back through next/previous stepping.
    setParam ("MatterX", 0.95f);
    setParam ("Instability", 0.9f);
    EXPECT_NE (stateText(), saved);
    manager->presetSelector.setCurrentFile (folders.user);
    click (manager->presetSelector.nextButton);
    EXPECT_EQ (manager->presetSelector.getCurrentFile(), file);
    EXPECT_EQ (stateText(), saved);

    setParam ("MatterX", 0.05f);
    click (manager->presetSelector.previousButton);
    EXPECT_EQ (stateText(), saved);

    // And through the browser.
    setParam ("MatterX", 0.6f);
    click (manager->presetSelector.browseButton);
    auto* browser = manager->presetSelector.getBrowser();
    ASSERT_NE (browser, nullptr);
    PresetItem* row = nullptr;
    for (auto& item : browser->columns[1]->items)
        if (item->file == file)
            row = item.get();
    ASSERT_NE (row, nullptr);
    click (*row);
    click (browser->confirmButton);
    pump();
    EXPECT_EQ (stateText(), saved);

    // The preset file restores the hosted plug-in through its state chunk, and
    // the chunk it gives its host afterwards is that text again.
    quavirhost::setParameterByName (hosted(), "MatterX", "0.8");
    restorePluginText (hosted(), saved);
    EXPECT_EQ (pluginText (hosted()), saved);
    EXPECT_EQ (quavirhost::findParameter (hosted(), "MatterX")->getCurrentValueAsText().getFloatValue(), 0.3f);
}

TEST_F (HostedPresets, AHostChunkWrittenAsAPresetLoadsThroughTheSelector)
{
    ASSERT_NE (plugin.instance, nullptr);
    quavirhost::setParameterByName (hosted(), "MatterY", "0.7");
    quavirhost::setParameterByName (hosted(), "Bend", "9");
    const auto chunk = pluginText (hosted());

    const auto file = folders.factory.getChildFile ("Hosted.preset");
    ASSERT_TRUE (file.replaceWithText (chunk));
    click (manager->presetSelector.nextButton);
    EXPECT_EQ (manager->presetSelector.getCurrentFile(), file);
    EXPECT_EQ (manager->presetSelector.browseButton.text, "Hosted");
    EXPECT_EQ (stateText(), chunk);
}
