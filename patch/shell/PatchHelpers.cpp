#include "patch/shell/PatchHelpers.h"

#include "engine/Platform.h"

#include <limits>
#include <utility>

namespace ORV
{

double roundHalfAway (double x) noexcept
{
    if (x >= 0.0)
    {
        const double c = std::ceil (x);
        return c - x > 0.5 ? c - 1.0 : c;
    }
    if (x < 0.0)
    {
        const double c = std::ceil (-x);
        return c + x > 0.5 ? -(c - 1.0) : -c;
    }
    return x; // NaN
}

std::int64_t boundedToInt64 (double x, std::int64_t nanValue) noexcept
{
    if (x != x)
        return nanValue;
    // 2^63 is exact in double; anything at or above it does not fit.
    constexpr double upper = 9223372036854775808.0;
    if (x >= upper)
        return std::numeric_limits<std::int64_t>::max();
    if (x <= -upper)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t> (x);
}

double boundedTruncate (double x, double nanValue) noexcept
{
    if (x != x)
        return nanValue;
    return static_cast<double> (boundedToInt64 (x));
}

std::int64_t sampleOffsetFor (double time, double engineTime, double sampleRate, std::int64_t blockSize) noexcept
{
    double s = roundHalfAway ((time - engineTime) * sampleRate * 0.001);
    if (s >= static_cast<double> (blockSize))
        s = static_cast<double> (blockSize - 1);
    if (! (s >= 0.0))
        s = 0.0;
    return boundedToInt64 (s);
}

void assignFrom (list& destination, const list& source)
{
    if (&destination == &source)
        return;
    destination = source;
}

double* checkedAt (list& l, std::size_t index)
{
    return &l[index];
}

list removeFront (list& l, std::size_t n)
{
    list result;
    const std::size_t count = n < l.length ? n : l.length;
    if (count == 0)
        return result;
    result.reserveValues (count, false);
    for (std::size_t i = 0; i < count; ++i)
        result.append (l.items[i]);
    for (std::size_t i = count; i < l.length; ++i)
        l.items[i - count] = l.items[i];
    l.length -= count;
    return result;
}

namespace
{
    std::int64_t partition (listbase<std::int64_t>& keys, listbase<std::int64_t>& companion, std::int64_t low,
                            std::int64_t high)
    {
        const std::int64_t pivot = keys[static_cast<std::size_t> (high)];
        std::int64_t i = low - 1;
        for (std::int64_t j = low; j < high; ++j)
        {
            if (pivot >= keys[static_cast<std::size_t> (j)])
            {
                ++i;
                std::swap (keys[static_cast<std::size_t> (i)], keys[static_cast<std::size_t> (j)]);
                std::swap (companion[static_cast<std::size_t> (i)], companion[static_cast<std::size_t> (j)]);
            }
        }
        std::swap (keys[static_cast<std::size_t> (i + 1)], keys[static_cast<std::size_t> (high)]);
        std::swap (companion[static_cast<std::size_t> (i + 1)], companion[static_cast<std::size_t> (high)]);
        return i + 1;
    }
} // namespace

void quicksortPair (listbase<std::int64_t>& keys, listbase<std::int64_t>& companion, std::int64_t low,
                    std::int64_t high)
{
    while (low < high)
    {
        const std::int64_t p = partition (keys, companion, low, high);
        quicksortPair (keys, companion, low, p - 1);
        low = p + 1;
    }
}

list makeMinusOneList() { return list { -1.0 }; }
list makeZeroList2() { return list { 0.0, 0.0 }; }
list makeList2 (double a, double b) { return list { a, b }; }
list makeList3 (double a, double b, double c) { return list { a, b, c }; }

list makeIntList3 (std::int64_t a, std::int64_t b, std::int64_t c)
{
    return list { static_cast<double> (a), static_cast<double> (b), static_cast<double> (c) };
}

list makeIntList4 (std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    return list { static_cast<double> (a), static_cast<double> (b), static_cast<double> (c), static_cast<double> (d) };
}

list makeZeroList5() { return list { 0.0, 0.0, 0.0, 0.0, 0.0 }; }

list makeIntList6 (std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t e)
{
    return list { static_cast<double> (a), static_cast<double> (b), 0.0, static_cast<double> (c),
                  static_cast<double> (d), static_cast<double> (e) };
}

list makeZeroList8() { return list { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 }; }
list makeZeroList9() { return list { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 }; }

list makeScopeSetupList (double x, double n)
{
    list l;
    l.reserveValues (9, false);
    for (double v : { 1.0, 1.0, x, 0.0, 1.0, 0.0, 0.0, 128.0, n })
        l.append (v);
    return l;
}

DelaySize makeDelaySize (double frames, std::int64_t capacity)
{
    return DelaySize { boundedToInt64 (frames), capacity, 0 };
}

std::int64_t nextPowerOfTwo (std::int64_t n) noexcept
{
    // On the unsigned pattern, so that n = 0 wraps to all ones and back to 0.
    auto v = static_cast<std::uint64_t> (n) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v |= v >> 32;
    return static_cast<std::int64_t> (v + 1u);
}

void fillSignal (double* buffer, std::int64_t length, double value, std::int64_t start) noexcept
{
    if (buffer == nullptr)
        return;
    if (start < 0)
        start = 0; // never before the block
    for (std::int64_t i = start; i < length; ++i)
        buffer[i] = value;
}

double* resizeSignalBuffer (double* buffer, std::int64_t oldLength, std::int64_t newLength)
{
    if (newLength < 0)
        newLength = 0;
    if (oldLength < 0)
        oldLength = 0;
    auto bytes = static_cast<std::size_t> (newLength) * sizeof (double);
    // A zero-length block still gets a valid pointer, so callers never see null.
    auto* resized = static_cast<double*> (currentPlatform->reallocateMemory (buffer, bytes == 0 ? sizeof (double) : bytes));
    if (buffer == nullptr)
        oldLength = 0;
    fillSignal (resized, newLength, 0.0, oldLength);
    return resized;
}

DataRef makeBufferDataRef (const char* name)
{
    return DataRef (name);
}

} // namespace ORV
