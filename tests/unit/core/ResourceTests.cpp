#include "core/ControlList.h"
#include "core/EmbeddedResources.h"
#include "core/Identifiers.h"

#include "QuavirBinaryData.h"

#include <gtest/gtest.h>

#include <set>

TEST (Identifiers, compareByTextAndAreCaseSensitive)
{
    EXPECT_EQ (juce::Identifier ("MatterX"), IDs::MatterX);
    EXPECT_NE (juce::Identifier ("matterx"), IDs::MatterX);
    EXPECT_EQ (IDs::VELDO_QUAVIR.toString(), "VELDO_QUAVIR");
    EXPECT_TRUE (defaultSettings.hasType (IDs::SETTINGS));
    EXPECT_TRUE ((bool) defaultSettings[IDs::showCrosshair]);
    EXPECT_EQ (shadeColour.getARGB(), 0x20282727u);
    EXPECT_EQ (transparentColour.getARGB(), 0u);
}

TEST (ControlListSizes, groupsAddUpToTheSoundValuesAndUnknownNamesAreZero)
{
    const juce::Identifier groups[] = {
        IDs::OnePoles, IDs::GainOsc, IDs::EnvFeedback, IDs::FlangerSet, IDs::NoiseGenerator,
        IDs::EnvOneSegmentFlangeA, IDs::EnvOneSegmentFlangeB, IDs::EnvOneSegmentFlangeMix, IDs::FmSynth_OSCC_Amp,
        IDs::FmSynth_OSCA_Amp, IDs::FmSynth_FmAmountA, IDs::FmSynth_OSCB_Amp, IDs::FmSynth_Params,
        IDs::FmSynth_FmAmountB, IDs::EnvOneSegmentOscABMix, IDs::FmSynth_PitchEnv, IDs::EnvOneSegmentMultiPurpose,
        IDs::VariousMaster, IDs::EnvOneSegmentMultiPurposeB
    };
    const int sizes[] = { 8, 8, 8, 28, 16, 5, 5, 6, 8, 8, 9, 8, 9, 9, 6, 9, 6, 20, 6 };

    int sum = 0;
    for (size_t i = 0; i < std::size (groups); ++i)
    {
        EXPECT_EQ (ControlList::getListSize (groups[i]), sizes[i]) << groups[i].toString();
        sum += ControlList::getListSize (groups[i]);
    }

    EXPECT_EQ (sum, 182);
    EXPECT_EQ (ControlList::getListSize (IDs::allParams), 186);
    EXPECT_EQ (ControlList::getListSize (juce::Identifier ("allparams")), 0);
    EXPECT_EQ (ControlList::getListSize (IDs::MatterX), 0);
}

TEST (EmbeddedResources, hashMatchesTheStatedExamples)
{
    EXPECT_EQ ((juce::int32) embeddedResourceHash ("description_json"), 506871627);
    EXPECT_EQ ((juce::int32) embeddedResourceHash ("mapping10_json"), 929144442);
    // Bytes above 0x7f count as negative.
    EXPECT_EQ (embeddedResourceHash ("\xff"), 0xffffffffu);
    EXPECT_EQ (embeddedResourceHash (nullptr), 0u);
}

TEST (EmbeddedResources, findsEveryDataFileByNameWithATrailingZero)
{
    std::vector<std::string> names { "description_json" };
    for (int n = 1; n <= 16; ++n)
        names.push_back ("mapping" + std::to_string (n) + "_json");

    std::set<juce::uint32> hashes;
    for (const auto& name : names)
    {
        int size = -1;
        const char* data = findEmbeddedResource (name.c_str(), size);
        ASSERT_NE (data, nullptr) << name;
        EXPECT_GT (size, 100) << name;
        EXPECT_EQ (data[size], 0) << name;
        EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (data, size)).isObject()) << name;
        hashes.insert (embeddedResourceHash (name.c_str()));
    }
    EXPECT_EQ (hashes.size(), names.size());

    // The network of model 7 ("Quixilium") is the eighth file.
    int size = 0;
    const char* data = findEmbeddedResource ("mapping8_json", size);
    const auto onDisk = juce::File (QUAVIR_RESOURCES_DIR).getChildFile ("mapping8.json");
    juce::MemoryBlock expected;
    ASSERT_TRUE (onDisk.loadFileAsData (expected));
    EXPECT_EQ ((size_t) size, expected.getSize());
    EXPECT_EQ (std::memcmp (data, expected.getData(), (size_t) size), 0);
}

// The lookup matches on the name's hash alone, so every data file added later
// must still find its own block and no other.
TEST (EmbeddedResources, everyEmbeddedNameFindsItsOwnBlock)
{
    ASSERT_GE (QuavirBinaryData::namedResourceListSize, 17);
    std::set<juce::uint32> hashes;

    for (int i = 0; i < QuavirBinaryData::namedResourceListSize; ++i)
    {
        const auto* name = QuavirBinaryData::namedResourceList[i];
        EXPECT_TRUE (hashes.insert (embeddedResourceHash (name)).second) << name << " shares its hash";
        int expectedSize = 0, size = -1;
        const auto* expected = QuavirBinaryData::getNamedResource (name, expectedSize);
        EXPECT_EQ (findEmbeddedResource (name, size), expected) << name;
        EXPECT_EQ (size, expectedSize) << name;
    }
}

TEST (EmbeddedResources, unknownEmptyAndNullNamesGiveNothing)
{
    for (const char* name : { "mapping8.json", "", "mapping17_json", "vertex_17_frag", "Description_json" })
    {
        int size = 123;
        EXPECT_EQ (findEmbeddedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = 123;
    EXPECT_EQ (findEmbeddedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

//==============================================================================
class Folders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("quavir-folders");
        root.createDirectory();
        user = root.getChildFile ("user");
        common = root.getChildFile ("common");
        setDataFolderRootsForTesting (user, common);
    }

    void TearDown() override
    {
        setDataFolderRootsForTesting ({}, {});
        root.deleteRecursively();
    }

    juce::File root, user, common;
};

TEST_F (Folders, areCreatedWithTheirParentsUnderTheRoots)
{
    const auto userData = getUserDataFolder();
    EXPECT_EQ (userData, user.getChildFile ("Orvelstrand/QUAVIR"));
    EXPECT_TRUE (userData.isDirectory());

    EXPECT_EQ (getUserPresetsFolder(), userData.getChildFile ("User Presets"));
    EXPECT_TRUE (getUserPresetsFolder().isDirectory());

    EXPECT_EQ (getCommonDataFolder(), common.getChildFile ("Orvelstrand/QUAVIR"));
    EXPECT_EQ (getFactoryPresetsFolder(), common.getChildFile ("Orvelstrand/QUAVIR/Factory Presets"));
    EXPECT_TRUE (getFactoryPresetsFolder().isDirectory());
}

TEST_F (Folders, somethingAlreadyThereIsReturnedAsItIs)
{
    const auto presets = user.getChildFile ("Orvelstrand/QUAVIR/User Presets");
    presets.getParentDirectory().createDirectory();
    ASSERT_TRUE (presets.replaceWithText ("not a folder"));

    EXPECT_EQ (getUserPresetsFolder(), presets);
    EXPECT_TRUE (presets.existsAsFile());
    EXPECT_EQ (presets.loadFileAsString(), "not a folder");
}

TEST_F (Folders, aFolderThatCannotBeCreatedIsStillReturned)
{
    // A file where the common root's parent folder should be: nothing can be created below it.
    const auto blocker = root.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    setDataFolderRootsForTesting (user, blocker.getChildFile ("common"));

    const auto factory = getFactoryPresetsFolder();
    EXPECT_EQ (factory, blocker.getChildFile ("common/Orvelstrand/QUAVIR/Factory Presets"));
    EXPECT_FALSE (factory.exists());
}
