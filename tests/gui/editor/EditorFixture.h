#pragma once

#include "core/EmbeddedResources.h"
#include "core/PluginProcessor.h"
#include "gui/PluginEditor.h"
#include "gui/QuavirEditorHome.h"
#include "support/GuiTestSupport.h"
#include "visualiser/VisualiserFixture.h"  // the tests/gui one: temporary folders, pumping

#include <functional>
#include <memory>

namespace editortest
{
using vistest::pumpUntil;
using vistest::TemporaryFolders;

// A processor with the plug-in's editor home, and its editor open on the desktop as a host shows it.
struct EditorFixture : ::testing::Test
{
    EditorFixture() { installQuavirEditorHome (processor); }

    AudioPluginAudioProcessorEditor& open()
    {
        editor.reset (dynamic_cast<AudioPluginAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        EXPECT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        guitest::pump (30);
        return *editor;
    }

    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
        guitest::pump (20);
    }

    ~EditorFixture() override { close(); }

    juce::RangedAudioParameter& param (const juce::Identifier& id) { return *processor.getParameterById (id); }

    TemporaryFolders folders;
    AudioPluginAudioProcessor processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
};
} // namespace editortest
