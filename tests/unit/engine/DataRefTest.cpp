#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "engine/DataRef.h"
#include "engine/Platform.h"

using namespace ORV;

namespace {
void fillBytes (DataRef& ref, std::uint8_t value) { std::memset (ref.data, value, ref.size); }
} // namespace

TEST (DataRef, NamedReferenceOfThePatch)
{
    DataRef ref ("ORVDefaultSinus");
    EXPECT_STREQ (ref.name, "ORVDefaultSinus");
    EXPECT_STREQ (ref.type, "buffer~");
    EXPECT_EQ (ref.file, nullptr);
    EXPECT_TRUE (ref.internal);
    EXPECT_EQ (ref.index, -1);
    EXPECT_EQ (ref.dataType.type, DataType::UNTYPED);
}

TEST (DataRef, AllocationGrowsCarriesOverAndShrinksInPlace)
{
    DataRef ref ("delay");
    ref.allocateIfNeeded(); // nothing requested: nothing happens
    EXPECT_EQ (ref.data, nullptr);
    EXPECT_FALSE (ref.wantsFill);

    ref.requestedSize = 64;
    ref.allocateIfNeeded();
    ASSERT_NE (ref.data, nullptr);
    EXPECT_TRUE (ref.allocated);
    EXPECT_TRUE (ref.wantsFill); // first allocation: the owner must fill it
    fillBytes (ref, 0xAB);

    ref.requestedSize = 128;
    ref.allocateIfNeeded();
    EXPECT_EQ (ref.size, 128u);
    EXPECT_FALSE (ref.wantsFill);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (static_cast<std::uint8_t> (ref.data[i]), 0xAB);
    for (int i = 64; i < 128; ++i)
        EXPECT_EQ (ref.data[i], 0);

    char* block = ref.data;
    ref.requestedSize = 64;
    ref.allocateIfNeeded();
    EXPECT_EQ (ref.data, block);
    EXPECT_EQ (ref.size, 64u);
}

TEST (DataRef, MovesHandTheMemoryOverAndFreeWhatTheyReplace)
{
    DataRef source ("a");
    source.requestedSize = 32;
    source.allocateIfNeeded();
    source.index = 3;
    char* memory = source.data;

    DataRef moved (std::move (source));
    EXPECT_EQ (moved.data, memory);
    EXPECT_EQ (moved.index, 3);
    EXPECT_FALSE (moved.wantsFill); // a new reference starts without it
    EXPECT_EQ (source.data, nullptr);
    EXPECT_EQ (source.name, nullptr);
    EXPECT_EQ (source.index, -1);
    EXPECT_FALSE (source.allocated);

    DataRef target ("b");
    target.requestedSize = 16;
    target.allocateIfNeeded();
    target = std::move (moved); // target's own block and texts are freed (ASan would see a leak)
    EXPECT_EQ (target.data, memory);
    EXPECT_STREQ (target.name, "a");
    EXPECT_TRUE (target.wantsFill); // an assigned reference keeps its own

    DataRef& sameRef = target;
    target = std::move (sameRef);
    EXPECT_EQ (target.data, memory);
}

TEST (Float64Buffer, UntypedReferenceBecomesABufferWithoutChannels)
{
    DataRef ref ("buf");
    Float64Buffer buffer (&ref);
    EXPECT_EQ (ref.dataType.type, DataType::FLOAT64_BUFFER);
    EXPECT_EQ (ref.dataType.sampleRate, 44100.0);
    EXPECT_EQ (buffer.channels, 0u);
    EXPECT_EQ (buffer.size, 0u);

    buffer.requestSize (100); // zero channels: zero bytes, nothing allocated
    EXPECT_EQ (ref.data, nullptr);

    buffer.requestedChannels = 1;
    buffer.allocateIfNeeded();
    EXPECT_EQ (buffer.channels, 1u);
    buffer.requestSize (100);
    EXPECT_EQ (buffer.size, 100u);
    EXPECT_EQ (ref.size, 800u);
    for (std::uint64_t i = 0; i < 100; ++i)
        buffer.data[i] = 1.0;

    buffer.setChannelCount (2);
    EXPECT_EQ (buffer.channels, 2u);
    EXPECT_EQ (buffer.size, 100u);
    EXPECT_EQ (ref.size, 1600u);
    for (std::uint64_t i = 0; i < 200; ++i)
        ASSERT_EQ (buffer.data[i], 0.0);
}

TEST (Float64Buffer, ViewRefDeletesTheBufferWithItsLastHolder)
{
    DataRef ref ("held");
    auto* raw = new Float64Buffer (&ref);
    {
        DataViewRef<double, Float64Buffer> first (raw);
        EXPECT_EQ (raw->refcount, 1);
        {
            DataViewRef<double, Float64Buffer> second (first);
            EXPECT_EQ (raw->refcount, 2);
            DataViewRef<double, Float64Buffer> third;
            third = second;
            EXPECT_EQ (raw->refcount, 3);
        }
        EXPECT_EQ (raw->refcount, 1);
    }
    // raw is deleted here; ASan reports a leak or a double delete otherwise.
}
