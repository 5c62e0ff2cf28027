#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "RecordingPlatform.h"
#include "engine/ExternalModule.h"
#include "engine/Platform.h"

using namespace ORV;

TEST (Platform, CurrentPlatformIsInstalledBeforeUse)
{
    ASSERT_NE (currentPlatform, nullptr);
    EXPECT_NE (dynamic_cast<PlatformInterfaceStdLib*> (currentPlatform), nullptr);
}

TEST (Platform, ReallocateToZeroFreesAndReturnsNull)
{
    PlatformInterfaceStdLib platform;
    void* memory = platform.allocateMemory (32);
    ASSERT_NE (memory, nullptr);
    EXPECT_EQ (platform.reallocateMemory (memory, 0), nullptr); // a leak here would show under ASan
    EXPECT_EQ (platform.reallocateMemory (nullptr, 0), nullptr);
}

TEST (Platform, CompareTextIsBytewiseUnsigned)
{
    PlatformInterfaceStdLib platform;
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        { "abc", "abd", -1 }, { "abd", "abc", 1 }, { "ab", "abc", -1 }, { "abc", "ab", 1 },
        { "", "", 0 },        { "abc", "abc", 0 }, { "\xE9", "e", 1 },  { "e", "\xE9", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (platform.compareText (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST (Platform, RaiseErrorKindZeroIsOutOfRangeOthersRuntime)
{
    PlatformInterfaceStdLib platform;
    try
    {
        platform.raiseError (0, "first");
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "first");
    }
    for (int kind : { 1, 7 })
    {
        try
        {
            platform.raiseError (kind, "second");
            FAIL();
        }
        catch (const std::out_of_range&)
        {
            FAIL() << "kind " << kind << " must not be an out-of-range error";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "second");
        }
    }
    EXPECT_NO_THROW (platform.requireTrue (true, "never"));
    EXPECT_THROW (platform.requireTrue (false, "_dataRef must be non null"), std::runtime_error);
}

TEST (Platform, FormatNumberReportsTheFullLengthAndTruncates)
{
    PlatformInterfaceStdLib platform;
    char buffer[4];
    EXPECT_EQ (platform.formatNumber (buffer, sizeof (buffer), 123456), 6);
    EXPECT_STREQ (buffer, "123");
    char wide[32];
    EXPECT_EQ (platform.formatNumber (wide, sizeof (wide), 1.5), 8);
    EXPECT_STREQ (wide, "1.500000");
    EXPECT_EQ (platform.formatNumber (wide, sizeof (wide), 18446744073709551615ull), 20);
}

TEST (Platform, ConsoleLogLineHasLabelTabTextAndLineEnd)
{
    fakes::ScopedRecordingPlatform platform;
    console.log (LogLevel::Warning, "abc");
    console.log (LogLevel::Info, "i");
    console.log (LogLevel::Error, "e");
    const auto lines = platform->messages();
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0], "[WARNING]\tabc\n");
    EXPECT_EQ (lines[1], "[INFO]\ti\n");
    EXPECT_EQ (lines[2], "[ERROR]\te\n");
}

TEST (Platform, LoadTimeRegistryHoldsTheLoaderFactoryAndTheConsole)
{
    bool sawFactory = false, sawConsole = false;
    for (std::size_t i = 0; i < getRegistryEntryCount(); ++i)
    {
        const RegistryEntry* entry = getRegistryEntry (i);
        if (std::strcmp (entry->name, "ExternalLoaderFactory") == 0)
            sawFactory = entry->pointer == reinterpret_cast<void*> (&makeExternalLoader);
        if (std::strcmp (entry->name, "console") == 0)
            sawConsole = entry->pointer == static_cast<void*> (&console);
    }
    EXPECT_TRUE (sawFactory);
    EXPECT_TRUE (sawConsole);
    EXPECT_EQ (getRegistryEntry (getRegistryEntryCount()), nullptr);
}

TEST (Platform, RegistryCutsNamesLongerThanItsField)
{
    const std::string longName (300, 'x');
    registerFactory (longName.c_str(), nullptr);
    const RegistryEntry* entry = getRegistryEntry (getRegistryEntryCount() - 1);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (std::string (entry->name), std::string (255, 'x'));

    const std::string exact (255, 'y');
    registerFactory (exact.c_str(), nullptr);
    EXPECT_EQ (std::string (getRegistryEntry (getRegistryEntryCount() - 1)->name), exact);
}
