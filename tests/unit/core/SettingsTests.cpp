#include "core/EmbeddedResources.h"
#include "core/Identifiers.h"
#include "core/SharedSettings.h"
#include "core/UntrustedInput.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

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

TEST_F (Settings, aHostileFileGivesTheDefaultsAndStaysAsItIs)
{
    // Each of these hung, crashed or bloated the program when a window or the
    // visualiser first took the store.
    juce::String nested;
    for (int i = 0; i < 30000; ++i)
        nested << "<A>";

    struct Case { const char* name; juce::String text; };
    std::vector<Case> cases = {
        { "30,000 nested elements", nested },
        { "a processing instruction inside an element", "<A><?x version=\"1.0\"?>\n" },
        { "a base64 attribute", "<SETTINGS base64:x=\"-1.\" showCrosshair=\"0\"/>" },
        { "a broken character reference", "<SETTINGS showCrosshair=\"0\">&#x" },
        { "a reference that is an element", "<a>&<b>&#x41;</a>" },
        { "an attribute twice", "<SETTINGS showCrosshair=\"0\" showCrosshair=\"0\"/>" },
        { "nine deep", "<SETTINGS showCrosshair=\"0\"><a><a><a><a><a><a><a><a/></a></a></a></a></a></a></a></SETTINGS>" },
    };
    for (const auto& d : hostilexml::nestings (SharedSettings::maxFileBytes))
        cases.push_back ({ d.name, juce::String::fromUTF8 (d.text.data(), (int) d.text.size()) });

    const auto file = SharedSettings::getFile();
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8())) << c.name;
        {
            juce::SharedResourcePointer<SharedSettings> holder;
            EXPECT_TRUE (holder->settings == defaultSettings) << c.name;
            EXPECT_TRUE (holder->getShowCrosshair()) << c.name;
        }
        EXPECT_EQ (file.loadFileAsString(), c.text) << c.name;
    }

    // Far larger than a settings file: refused by its size, unread (the file is sparse).
    ASSERT_TRUE (file.deleteFile());
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (600 * 1024 * 1024));
        out.writeByte ('>');
    }
    {
        juce::SharedResourcePointer<SharedSettings> holder;
        EXPECT_TRUE (holder->settings == defaultSettings);
    }
    EXPECT_EQ (file.getSize(), 600 * 1024 * 1024 + 1);
}

TEST_F (Settings, aPipeInPlaceOfTheFileNeitherBlocksNorIsReplaced)
{
    // Opening a pipe for reading waits for a writer: the store would hang the
    // program at start-up, and a host opening the editor.
    const auto file = SharedSettings::getFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);

    {
        juce::SharedResourcePointer<SharedSettings> holder;
        EXPECT_TRUE (holder->settings == defaultSettings);
    }

    struct stat st {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISFIFO (st.st_mode));
}

// Whatever a load takes is written as a file a load takes again, which reads
// back the same setting and is written again byte for byte the same. What a
// file carried beside the settings is kept while the file fits within the
// limits, and dropped when the writer would take it past one.
TEST_F (Settings, whatALoadTakesIsWrittenAsAFileALoadTakesThatIsWrittenAgainUnchanged)
{
    const auto attributes = [] (int count) {
        juce::String s;
        for (int i = 0; i < count; ++i)
            s << " x" << i << "=\"" << i << "\"";
        return s;
    };
    const auto nested = juce::String::repeatedString ("<a>", SharedSettings::maxFileDepth - 1)
                        + juce::String::repeatedString ("</a>", SharedSettings::maxFileDepth - 1);

    struct Case { const char* name; juce::String text; const char* extra; bool kept; };
    const Case cases[] = {
        { "quotes in an attribute, up to the limit",
          "<SETTINGS showCrosshair=\"0\" x0='" + juce::String::repeatedString ("\"", (int) SharedSettings::maxFileBytes - 64) + "'/>",
          "x0", false },
        { "as many attributes as the reader takes, the setting not among them",
          "<SETTINGS" + attributes (untrusted::maxAttributes) + "/>", "x0", false },
        { "as many attributes as the reader takes, the setting among them",
          "<SETTINGS showCrosshair=\"0\"" + attributes (untrusted::maxAttributes - 1) + "/>", "x0", true },
        { "nested as deep as a file may be", "<SETTINGS showCrosshair=\"0\" x0=\"0\">" + nested + "</SETTINGS>", "x0", true },
    };

    const auto file = SharedSettings::getFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_LE (c.text.getNumBytesAsUTF8(), SharedSettings::maxFileBytes);
        ASSERT_TRUE (file.replaceWithData (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()));
        {
            juce::SharedResourcePointer<SharedSettings> holder;
            ASSERT_TRUE (holder->settings.hasProperty (c.extra)) << "the file was taken";
            holder->setShowCrosshair (true);
        }
        juce::MemoryBlock first;
        ASSERT_TRUE (file.loadFileAsData (first));
        EXPECT_LE (first.getSize(), SharedSettings::maxFileBytes);

        {
            juce::SharedResourcePointer<SharedSettings> holder;
            EXPECT_TRUE (holder->getShowCrosshair());
            EXPECT_EQ (holder->settings.hasProperty (c.extra), c.kept);
            EXPECT_FALSE (holder->settings == defaultSettings) << "the file was taken";
            holder->save();
        }
        juce::MemoryBlock second;
        ASSERT_TRUE (file.loadFileAsData (second));
        EXPECT_TRUE (second == first);
    }
}
