#include "core/EmbeddedResources.h"
#include "core/Identifiers.h"
#include "core/SharedSettings.h"

#include <gtest/gtest.h>

namespace
{
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("quavir-settings");
        root.createDirectory();
        setDataFolderRootsForTesting (root.getChildFile ("user"), root.getChildFile ("common"));
        juce::ValueTree (defaultSettings).setProperty (IDs::showCrosshair, true, nullptr);
    }

    void TearDown() override
    {
        setDataFolderRootsForTesting ({}, {});
        root.deleteRecursively();
        juce::ValueTree (defaultSettings).setProperty (IDs::showCrosshair, true, nullptr);
    }

    static juce::String fileText() { return SharedSettings::getFile().loadFileAsString(); }

    juce::File root;
};
} // namespace

TEST_F (Settings, liveInTheUserDataFolder)
{
    EXPECT_EQ (SharedSettings::getFile(), getUserDataFolder().getChildFile ("settings.xml"));
}

TEST_F (Settings, withoutAFileTheStoreSharesTheDefaultTreeAndWritesItWhenItGoes)
{
    {
        juce::SharedResourcePointer<SharedSettings> holder;
        EXPECT_TRUE (holder->settings == defaultSettings);  // the same tree, not a copy
        EXPECT_TRUE (holder->getShowCrosshair());
        EXPECT_FALSE (SharedSettings::getFile().exists());
    }

    EXPECT_EQ (fileText(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SETTINGS showCrosshair=\"1\"/>\r\n");
}

TEST_F (Settings, aChangeIsWrittenAtOnceAndSeenByEveryHolder)
{
    juce::SharedResourcePointer<SharedSettings> renderer;  // held for a whole life, as the visualiser does
    {
        juce::SharedResourcePointer<SharedSettings> window;
        window->setShowCrosshair (false);
        EXPECT_FALSE (renderer->getShowCrosshair());
    }

    EXPECT_TRUE (fileText().contains ("showCrosshair=\"0\""));

    // A later store reads the file back: "0" is false.
    auto xml = juce::parseXML (fileText());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE ((bool) juce::ValueTree::fromXml (*xml).getProperty (IDs::showCrosshair));
}

TEST_F (Settings, anUnchangedStoreLoadedFromItsFileLeavesTheFileAlone)
{
    const auto file = SharedSettings::getFile();
    ASSERT_TRUE (file.replaceWithText ("<OTHER showCrosshair=\"0\" extra=\"kept\"/>"));
    const auto before = file.getLastModificationTime();

    {
        juce::SharedResourcePointer<SharedSettings> holder;
        EXPECT_EQ (holder->settings.getType().toString(), "OTHER");
        EXPECT_FALSE (holder->getShowCrosshair());
    }

    EXPECT_EQ (file.loadFileAsString(), "<OTHER showCrosshair=\"0\" extra=\"kept\"/>");
    EXPECT_EQ (file.getLastModificationTime(), before);
}

TEST_F (Settings, aFileWithoutTheSettingReadsFalseAndKeepsItsContentWhenSaved)
{
    ASSERT_TRUE (SharedSettings::getFile().replaceWithText ("<SETTINGS other=\"x\"/>"));

    juce::SharedResourcePointer<SharedSettings> holder;
    EXPECT_FALSE (holder->getShowCrosshair());
    holder->setShowCrosshair (true);
    EXPECT_TRUE (fileText().contains ("other=\"x\""));
    EXPECT_TRUE (fileText().contains ("showCrosshair=\"1\""));
}

TEST_F (Settings, aFileThatIsNotXmlGivesTheDefaultTreeAndIsReplacedByAValidOne)
{
    const auto file = SharedSettings::getFile();
    ASSERT_TRUE (file.replaceWithText ("not xml at all <"));

    {
        juce::SharedResourcePointer<SharedSettings> holder;
        EXPECT_TRUE (holder->settings == defaultSettings);
        EXPECT_TRUE (holder->getShowCrosshair());
    }

    auto xml = juce::parseXML (file.loadFileAsString());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("SETTINGS"));
}

TEST_F (Settings, aFolderWhereTheFileShouldBeGivesTheDefaultTreeAndWritesNothing)
{
    ASSERT_TRUE (SharedSettings::getFile().createDirectory());

    juce::SharedResourcePointer<SharedSettings> holder;
    EXPECT_TRUE (holder->getShowCrosshair());
    holder->setShowCrosshair (false);  // cannot be written: silently kept in the shared default tree
    EXPECT_TRUE (SharedSettings::getFile().isDirectory());
    EXPECT_FALSE ((bool) defaultSettings.getProperty (IDs::showCrosshair));
}
