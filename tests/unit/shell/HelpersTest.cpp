// The list helpers, rounding, bounded conversions and block helpers the whole
// patch shares.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ORV;
using shelltest::makeList;

TEST (Helpers, RoundHalfAwayRoundsHalvesAwayFromZero)
{
    struct Case { double in, out; };
    for (const Case c : { Case { 0.5, 1 }, { -0.5, -1 }, { 1.49, 1 }, { 2.5, 3 }, { -2.5, -3 }, { 2.4, 2 },
                          { -2.4, -2 }, { 0.0, 0 }, { 7.0, 7 } })
        EXPECT_EQ (roundHalfAway (c.in), c.out) << c.in;
    EXPECT_TRUE (std::isnan (roundHalfAway (std::nan (""))));
}

TEST (Helpers, BoundedConversionsNeverLeaveTheIntegerRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ (boundedToInt64 (std::nan ("")), 0);
    EXPECT_EQ (boundedToInt64 (std::nan (""), 6), 6);
    EXPECT_EQ (boundedToInt64 (inf), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ (boundedToInt64 (-inf), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ (boundedToInt64 (1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ (boundedToInt64 (-2.75), -2);
    EXPECT_EQ (boundedTruncate (2.75), 2.0);
    EXPECT_EQ (boundedTruncate (-2.75), -2.0);
    EXPECT_EQ (boundedTruncate (std::nan ("")), 0.0);
}

TEST (Helpers, CheckedAtPastTheEndGivesTheSpareElementAndLeavesTheListAlone)
{
    list l = makeList ({ 1, 2, 3 });
    double* spare = checkedAt (l, 3);
    EXPECT_EQ (*spare, 0.0);
    *spare = 99.0;
    EXPECT_EQ (l.length, 3u);
    EXPECT_EQ (l.valueAt (0), 1.0);
    EXPECT_EQ (l.valueAt (2), 3.0);
    EXPECT_EQ (*checkedAt (l, 1), 2.0);
    EXPECT_EQ (l.valueAt (3), 0.0);
}

TEST (Helpers, RemoveFrontTakesAtMostTheLength)
{
    list two = makeList ({ 4, 5 });
    list taken = removeFront (two, 3);
    ASSERT_EQ (taken.length, 2u);
    EXPECT_EQ (taken.valueAt (0), 4.0);
    EXPECT_EQ (taken.valueAt (1), 5.0);
    EXPECT_EQ (two.length, 0u);

    list empty;
    EXPECT_EQ (removeFront (empty, 3).length, 0u);

    list five = makeList ({ 1, 2, 3, 4, 5 });
    list front = removeFront (five, 2);
    ASSERT_EQ (front.length, 2u);
    ASSERT_EQ (five.length, 3u);
    EXPECT_EQ (five.valueAt (0), 3.0);
    EXPECT_EQ (five.valueAt (2), 5.0);
}

TEST (Helpers, AssignFromCopiesAndIgnoresItself)
{
    list a = makeList ({ 1, 2, 3 });
    assignFrom (a, a);
    ASSERT_EQ (a.length, 3u);
    EXPECT_EQ (a.valueAt (2), 3.0);

    list b;
    assignFrom (b, a);
    ASSERT_EQ (b.length, 3u);
    EXPECT_NE (b.items, a.items);
    EXPECT_EQ (b.valueAt (1), 2.0);
}

TEST (Helpers, ListsGrowInStepsOfEight)
{
    list l;
    for (int i = 0; i < 8; ++i)
        l.append (i);
    EXPECT_EQ (l.capacity, 8u);
    l.append (8);
    EXPECT_EQ (l.capacity, 16u);
}

TEST (Helpers, QuicksortPairAppliesEverySwapToTheCompanion)
{
    listbase<std::int64_t> keys { 3, 1, 2 };
    listbase<std::int64_t> companion { 10, 20, 30 }; // a, b, c
    quicksortPair (keys, companion, 0, 2);
    EXPECT_EQ (keys.valueAt (0), 1);
    EXPECT_EQ (keys.valueAt (1), 2);
    EXPECT_EQ (keys.valueAt (2), 3);
    EXPECT_EQ (companion.valueAt (0), 20);
    EXPECT_EQ (companion.valueAt (1), 30);
    EXPECT_EQ (companion.valueAt (2), 10);

    // Equal keys keep their companions in order.
    listbase<std::int64_t> zeros { 0, 0, 0, 0, 0 };
    listbase<std::int64_t> indices { 0, 1, 2, 3, 4 };
    quicksortPair (zeros, indices, 0, 4);
    for (std::int64_t i = 0; i < 5; ++i)
        EXPECT_EQ (indices.valueAt (static_cast<std::size_t> (i)), i);
}

TEST (Helpers, FixedListMakers)
{
    const list scope = makeScopeSetupList (48000.0, 1.0);
    const double expected[] = { 1, 1, 48000, 0, 1, 0, 0, 128, 1 };
    ASSERT_EQ (scope.length, 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ (scope.valueAt (i), expected[i]);
    EXPECT_EQ (scope.capacity, 16u);

    const list six = makeIntList6 (1, 2, 3, 4, 5);
    ASSERT_EQ (six.length, 6u);
    EXPECT_EQ (six.valueAt (2), 0.0);
    EXPECT_EQ (six.valueAt (5), 5.0);
    EXPECT_EQ (makeMinusOneList().valueAt (0), -1.0);
    EXPECT_EQ (makeZeroList9().length, 9u);
}

TEST (Helpers, NextPowerOfTwo)
{
    struct Case { std::int64_t in, out; };
    for (const Case c : { Case { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 8 }, { 44100, 65536 }, { 65536, 65536 } })
        EXPECT_EQ (nextPowerOfTwo (c.in), c.out) << c.in;
}

TEST (Helpers, FillAndResizeSignalBuffers)
{
    double block[4] = { 1, 2, 3, 4 };
    fillSignal (block, 4, 9.0, 4);
    EXPECT_EQ (block[3], 4.0);
    fillSignal (block, 4, 9.0, 2);
    EXPECT_EQ (block[1], 2.0);
    EXPECT_EQ (block[2], 9.0);
    // A start before the block fills from its first sample, never before it.
    double guarded[6] = { -7.0, 1.0, 2.0, 3.0, 4.0, -7.0 };
    fillSignal (guarded + 1, 4, 5.0, -3);
    EXPECT_EQ (std::vector<double> (guarded, guarded + 6), (std::vector<double> { -7, 5, 5, 5, 5, -7 }));
    fillSignal (nullptr, 4, 5.0, 0);

    double* buffer = resizeSignalBuffer (nullptr, 0, 64);
    for (int i = 0; i < 64; ++i)
        buffer[i] = i + 1.0;
    buffer = resizeSignalBuffer (buffer, 64, 128);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer[i], i + 1.0);
    for (int i = 64; i < 128; ++i)
        EXPECT_EQ (buffer[i], 0.0);
    currentPlatform->freeMemory (buffer);
}

TEST (Helpers, ScaleSegmentTimesScalesEveryTimeOnly)
{
    const list scaled = scaleSegmentTimes (makeList ({ 1, 1, 0, 0, 22, 0 }), 1.1);
    const double expected[] = { 1, 1.1, 0, 0, 22 * 1.1, 0 };
    ASSERT_EQ (scaled.length, 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ (scaled.valueAt (i), expected[i]);

    // A short last triplet reads its missing items as 0.
    const list shortList = scaleSegmentTimes (makeList ({ 5, 10, 1, 7 }), 2.0);
    const double expectedShort[] = { 5, 20, 1, 7, 0, 0 };
    ASSERT_EQ (shortList.length, 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ (shortList.valueAt (i), expectedShort[i]);
}
