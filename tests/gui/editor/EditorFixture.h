#pragma once

#include "core/EmbeddedResources.h"
#include "core/PluginProcessor.h"
#include "gui/PluginEditor.h"
#include "gui/QuavirEditorHome.h"
#include "support/GuiTestSupport.h"

#include <functional>
#include <memory>

namespace editortest
{
// Every user folder of a test inside one temporary folder.
struct TemporaryFolders
{
    TemporaryFolders()
    {
        root = juce::File::createTempFile ("quavir-editor");
        root.createDirectory();
        setDataFolderRootsForTesting (root.getChildFile ("user"), root.getChildFile ("common"));
        setDocumentsFolderRootForTesting (root.getChildFile ("documents"));
    }
    ~TemporaryFolders()
    {
        setDataFolderRootsForTesting ({}, {});
        setDocumentsFolderRootForTesting ({});
        root.deleteRecursively();
    }
    juce::File root;
};

inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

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
