#pragma once
// Small helpers the whole patch shares: rounding, bounded conversions, the
// list operations the patch's objects use, fixed-shape list makers, the sort
// used at start-up, and the block-buffer and data-reference helpers.
#include "engine/DataRef.h"
#include "engine/List.h"
#include "engine/Types.h"

#include <cmath>
#include <cstdint>

namespace ORV
{

// Nearest whole number, halves away from zero; a NaN stays NaN.
double roundHalfAway (double x) noexcept;

// A double to a 64-bit integer, bounded: values beyond the integer range
// become its nearest end and a NaN becomes `nanValue`. Never undefined.
std::int64_t boundedToInt64 (double x, std::int64_t nanValue = 0) noexcept;

// Truncation towards zero to a whole number kept as a double, bounded the
// same way (a NaN gives `nanValue`).
double boundedTruncate (double x, double nanValue = 0.0) noexcept;

// The sample inside the current block that `time` falls on:
// roundHalfAway((time - engineTime) x sampleRate x 0.001), then the block's
// last sample when past it, then 0 when negative (or not a number). Bounded
// before any conversion to an integer.
std::int64_t sampleOffsetFor (double time, double engineTime, double sampleRate, std::int64_t blockSize) noexcept;

// clip(v, lo, hi): hi when v > hi, else the larger of lo and v; a NaN passes.
constexpr double clip (double v, double lo, double hi) noexcept
{
    return v > hi ? hi : (v < lo ? lo : v);
}

// clamp(v, lo, hi): lo when v < lo, otherwise the smaller of hi and v.
constexpr double clamp (double v, double lo, double hi) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}

// --- list operations ---------------------------------------------------------

// Makes `destination` a copy of `source` (capacity grown by the list rule when
// needed); nothing happens when both are the same list.
void assignFrom (list& destination, const list& source);

// The address of item `index` when it exists; otherwise the one-time "list
// index out of range" report, the spare element set to 0 and its address.
double* checkedAt (list& l, std::size_t index);

// Removes the first min(n, length) items and returns them as a new list; the
// remaining items move to the front.
list removeFront (list& l, std::size_t n);

// Item `index` through the guarded read: 0 (with the one-time report) when the
// list is too short.
inline double itemAt (const list& l, std::size_t index) { return l.valueAt (index); }

// Sorts keys[low..high] ascending and applies every swap to companion too.
void quicksortPair (listbase<std::int64_t>& keys, listbase<std::int64_t>& companion, std::int64_t low,
                    std::int64_t high);

list makeMinusOneList();
list makeZeroList2();
list makeList2 (double a, double b);
list makeList3 (double a, double b, double c);
list makeIntList3 (std::int64_t a, std::int64_t b, std::int64_t c);
list makeIntList4 (std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d);
list makeZeroList5();
list makeIntList6 (std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t e);
list makeZeroList8();
list makeZeroList9();
// The "setup" list of a scope~ monitor: [1, 1, x, 0, 1, 0, 0, 128, n].
list makeScopeSetupList (double x, double n);

// The three-field size record of a delay line.
struct DelaySize
{
    std::int64_t frames = 0;
    std::int64_t capacity = 0;
    std::int64_t third = 0;
};
DelaySize makeDelaySize (double frames, std::int64_t capacity);

// --- blocks and data references -------------------------------------------------

// The smallest power of two that is at least n (0 for 0).
std::int64_t nextPowerOfTwo (std::int64_t n) noexcept;

// Writes value into buffer[start .. length - 1].
void fillSignal (double* buffer, std::int64_t length, double value, std::int64_t start) noexcept;

// Reallocates a block of doubles through the platform; samples beyond the old
// length read 0. Returns the (possibly moved) block.
double* resizeSignalBuffer (double* buffer, std::int64_t oldLength, std::int64_t newLength);

// A patch data reference of type "buffer~" with the given name, internal.
DataRef makeBufferDataRef (const char* name);

} // namespace ORV
