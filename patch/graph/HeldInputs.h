#pragma once
// What the recursive families look at to skip work while their inputs hold.
//
// A recursion reaches a fixed point at a sample whose output equals the one
// before it, bit for bit, when its inputs keep that sample's values, bit for
// bit, to the end of the block: every later sample computes the same thing
// from the same values. The families then fill the rest of the block instead
// of running the recursion on. They look at the inputs only once an output
// repeats, and not again before the first input that differs.
#include <cstdint>
#include <cstring>

namespace ORV
{

inline bool sameBits (double a, double b) noexcept
{
    std::uint64_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}

// An output equal to the one before it, bit for bit. The comparison of the
// values comes first, as a branch that rarely goes the other way: it is what
// the loops pay at every sample.
inline bool repeats (double next, double previous) noexcept
{
    return __builtin_expect (next == previous, 0) && sameBits (next, previous);
}

// The first sample after `at` whose value differs from v[at], bit for bit,
// or n when there is none.
inline std::int64_t heldUntil (const double* v, std::int64_t at, std::int64_t n) noexcept
{
    std::int64_t i = at + 1;
    while (i < n && sameBits (v[i], v[at]))
        ++i;
    return i;
}

} // namespace ORV
