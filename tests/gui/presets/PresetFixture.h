#pragma once

// A window manager attached to a stand-in editor on the screen, with a real
// processor behind it, and both preset folders in a temporary folder.

#include "core/EmbeddedResources.h"
#include "core/PluginProcessor.h"
#include "gui/PresetFiles.h"
#include "gui/WindowManager.h"
#include "support/GuiTestSupport.h"

namespace guitest
{
// Both data folders point into a fresh temporary folder for the fixture's life.
struct TemporaryDataFolders
{
    TemporaryDataFolders()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("quavir-presets-test", "", false);
        root.createDirectory();
        setDataFolderRootsForTesting (root.getChildFile ("user"), root.getChildFile ("common"));
        user = getUserPresetsFolder();
        factory = getFactoryPresetsFolder();
    }
    ~TemporaryDataFolders()
    {
        setDataFolderRootsForTesting ({}, {});
        root.deleteRecursively();
    }
    juce::File root, user, factory;
};

// The editor's side of the window manager, as the real editor does it: the
// processor builds and applies the state.
struct ProcessorSide : WindowManager::Listener
{
    explicit ProcessorSide (AudioPluginAudioProcessor& p) : processor (p) {}
    juce::AudioProcessorValueTreeState& getValueTreeState() override { return processor.apvts; }
    void applyState (juce::ValueTree tree) override
    {
        ++applied;
        processor.loadStateTree (tree);
    }
    juce::ValueTree getStateToSave() override { return processor.buildStateTree(); }

    AudioPluginAudioProcessor& processor;
    int applied = 0;
};

struct StandInEditor : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

struct PresetFixture : ::testing::Test
{
    PresetFixture()
    {
        editor.setBounds (100, 80, 768, 624);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.addAndMakeVisible (manager->presetSelector);
        manager->presetSelector.setBounds (272, 16, 224, 16);
        editor.addAndMakeVisible (manager->settingsButton);
        manager->settingsButton.setBounds (0, 0, 48, 48);
        manager->attachEditor (&editor, &side);
    }

    ~PresetFixture() override
    {
        manager->showWindow (WindowManager::none);
        editor.removeAllChildren();
        editor.removeFromDesktop();
        manager.reset();
        pump();
    }

    juce::String stateText() { return presetText (processor.buildStateTree()); }

    float param (const char* id) { return processor.apvts.getParameter (id)->getValue(); }
    void setParam (const char* id, float normalised) { processor.apvts.getParameter (id)->setValueNotifyingHost (normalised); }

    // Types a name into the open save window and clicks "Confirm".
    void typeNameAndConfirm (const juce::String& name)
    {
        auto* save = dynamic_cast<WindowPresetSave*> (manager->currentWindow.get());
        ASSERT_NE (save, nullptr);
        click (save->nameField);
        auto* field = save->nameField.getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        field->setText (name, true);
        click (save->confirmButton);
    }

    // Saves the current state under name through the selector's save area.
    void saveThroughWindows (const juce::String& name)
    {
        click (manager->presetSelector.saveButton);
        ASSERT_EQ (manager->currentWindowId, WindowManager::presetSave);
        typeNameAndConfirm (name);
        pump();
    }

    // Opens the browser with the selector's "Browse" button; null (and a
    // failure) when it did not open.
    PresetBrowser* openBrowser()
    {
        click (manager->presetSelector.browseButton);
        auto* browser = manager->presetSelector.getBrowser();
        EXPECT_NE (browser, nullptr) << "the browser opens";
        return browser;
    }

    TemporaryDataFolders folders;
    AudioPluginAudioProcessor processor;
    ProcessorSide side { processor };
    std::unique_ptr<WindowManager> manager = std::make_unique<WindowManager>();
    StandInEditor editor;
};
} // namespace guitest
