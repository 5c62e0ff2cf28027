#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "RecordingPlatform.h"
#include "engine/List.h"
#include "engine/String.h"
#include "engine/Tag.h"

using namespace ORV;

TEST (List, CapacityIsTheNextMultipleOfEightAboveTheWantedSize)
{
    EXPECT_EQ (list::capacityFor (0), 8u);
    EXPECT_EQ (list::capacityFor (7), 8u);
    EXPECT_EQ (list::capacityFor (8), 16u);
    EXPECT_EQ (list::capacityFor (186), 192u);
}

TEST (List, AppendGrowsInStepsOfEightAndKeepsValues)
{
    list values;
    EXPECT_EQ (values.capacity, 0u);
    EXPECT_EQ (values.items, nullptr);
    for (int i = 0; i < 8; ++i)
    {
        values.append (i);
        EXPECT_EQ (values.capacity, 8u);
    }
    values.append (8);
    EXPECT_EQ (values.capacity, 16u);
    ASSERT_EQ (values.length, 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (values.items[i], i);
}

TEST (List, CopyIsDeepAndSizedByTheRule)
{
    list eight;
    for (int i = 0; i < 8; ++i)
        eight.append (i + 0.5);
    list copy (eight);
    EXPECT_EQ (copy.capacity, 16u);
    EXPECT_NE (copy.items, eight.items);
    copy[0] = 99.0;
    EXPECT_EQ (eight.items[0], 0.5);

    const list empty;
    const list emptyCopy (empty);
    EXPECT_EQ (emptyCopy.items, nullptr);
    EXPECT_EQ (emptyCopy.capacity, 0u);
}

TEST (List, AssignmentAndMovesNeverShareOrDoubleFree)
{
    list a { 1.0, 2.0, 3.0 };
    list b { 9.0 };
    b = a;
    EXPECT_NE (a.items, b.items);
    ASSERT_EQ (b.length, 3u);
    EXPECT_EQ (b.items[2], 3.0);

    list& sameList = b;
    b = sameList; // self-assignment keeps the values
    EXPECT_EQ (b.length, 3u);
    EXPECT_EQ (b.items[1], 2.0);

    list moved (std::move (a));
    EXPECT_EQ (a.items, nullptr);
    EXPECT_EQ (a.length, 0u);
    EXPECT_EQ (moved.length, 3u);

    list target { 5.0, 6.0 };
    target = std::move (moved); // the storage target held is freed, not leaked
    EXPECT_EQ (target.length, 3u);
    EXPECT_EQ (moved.items, nullptr);
    a.append (4.0); // a moved-from list is usable again
    EXPECT_EQ (a.valueAt (0), 4.0);
}

TEST (List, ReserveGrowsOnlyWhenNeeded)
{
    list values;
    for (int i = 0; i < 5; ++i)
        values.append (i);
    double* before = values.items;
    values.reserveValues (8, true);
    EXPECT_EQ (values.items, before);
    EXPECT_EQ (values.capacity, 8u);

    values.reserveValues (9, true);
    EXPECT_EQ (values.capacity, 16u);
    EXPECT_EQ (values.length, 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (values.items[i], i);
    // The storage beyond the values reads as zero, never as stale memory.
    for (std::size_t i = 5; i < values.capacity; ++i)
        EXPECT_EQ (values.items[i], 0.0);

    list fresh;
    fresh.reserveValues (20, false);
    EXPECT_EQ (fresh.capacity, 24u);
    for (std::size_t i = 0; i < fresh.capacity; ++i)
        EXPECT_EQ (fresh.items[i], 0.0);
}

TEST (List, OutOfRangeReadsZeroWritesNothingAndReportsOnce)
{
    fakes::ScopedRecordingPlatform platform;
    list values { 1.0, 2.0, 3.0, 4.0, 5.0 };

    EXPECT_EQ (values.valueAt (5), 0.0);
    EXPECT_EQ (values.valueAt (static_cast<std::size_t> (-1)), 0.0);
    values[7] = 42.0;
    EXPECT_EQ (values.length, 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (values.items[i], i + 1.0);
    EXPECT_EQ (values[9], 0.0); // the spare element is cleared before it is handed out

    list other;
    EXPECT_EQ (other.valueAt (0), 0.0);

    const auto errors = platform->errorMessages();
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_EQ (errors[0], "list index out of range");
    EXPECT_TRUE (platform->hasReportedListIndex());
}

TEST (List, IntegerListsUseTheSameRules)
{
    listbase<std::int64_t> keys;
    for (std::int64_t i = 0; i < 9; ++i)
        keys.append (i * 3);
    EXPECT_EQ (keys.capacity, 16u);
    EXPECT_EQ (keys.valueAt (8), 24);
}

TEST (String, CapacityStartsAtSixteenAndDoubles)
{
    String fifteen ("abcdefghijklmno");
    EXPECT_EQ (fifteen.getLength(), 15u);
    EXPECT_EQ (fifteen.getCapacity(), 16u);

    String sixteen ("abcdefghijklmnop");
    EXPECT_EQ (sixteen.getCapacity(), 32u);

    String grown;
    EXPECT_EQ (grown.getData(), nullptr);
    EXPECT_STREQ (grown.c_str(), "");
    grown.append ("abc").append ("def");
    EXPECT_STREQ (grown.c_str(), "abcdef");
    EXPECT_GT (grown.getCapacity(), grown.getLength());
}

TEST (String, CopiesAreDeepAndSelfAppendIsSafe)
{
    String a ("hello");
    String b (a);
    b.append (" world");
    EXPECT_STREQ (a.c_str(), "hello");
    EXPECT_STREQ (b.c_str(), "hello world");

    a = b;
    EXPECT_STREQ (a.c_str(), "hello world");
    EXPECT_NE (a.getData(), b.getData());

    String c (std::move (a));
    EXPECT_EQ (a.getData(), nullptr);
    EXPECT_STREQ (c.c_str(), "hello world");

    // Appending a string to itself across a reallocation.
    String self ("0123456789");
    self.append (self.getData());
    EXPECT_STREQ (self.c_str(), "01234567890123456789");
    EXPECT_TRUE (String ("x") == String ("x"));
    EXPECT_FALSE (String ("x") == String ("X"));
}

TEST (Tag, HashesOfTheNamesThePatchUses)
{
    struct Case
    {
        const char* name;
        MessageTag tag;
    };
    const Case cases[] = {
        { "allParams", 3036474535u }, { "note", 889882610u },       { "velocity", 2845405629u },
        { "modWheel", 582378233u },   { "hfRms", 1250678554u },     { "lfRms", 1513968414u },
        { "feedbackA", 1832876668u }, { "feedbackB", 1832876669u }, { "", 0u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tagHash (c.name), c.tag) << c.name;

    EXPECT_EQ (tagHash ("allParams"), 0xB4FCECA7u);
    EXPECT_EQ (tagHash ("hfRms"), 0x4a8bd71au);
    EXPECT_EQ (tagHash ("modWheel"), 0x22b662f9u);
    static_assert (TAG ("allParams") == 0xB4FCECA7u, "the tag is usable at compile time");
}

TEST (Tag, BytesAboveSevenBitsCountAsNegativeAndInitialContinues)
{
    // "\xE9" is -23 as a signed byte: h = -23 mod 2^32.
    EXPECT_EQ (tagHash ("\xE9"), static_cast<MessageTag> (-23));
    EXPECT_EQ (tagHash ("a\xFF"), static_cast<MessageTag> (-1 + 97 * 65599));
    EXPECT_EQ (tagHash ("fRms", tagHash ("h")), tagHash ("hfRms"));
    EXPECT_NE (tagHash ("Note"), tagHash ("note"));
}
