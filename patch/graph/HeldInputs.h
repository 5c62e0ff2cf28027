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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// True when every value equals `held` as the families compare their controls
// (a NaN never does, -0 equals +0). Stops at the first that differs.
inline bool allEqualTo (const double* v, std::int64_t n, double held) noexcept
{
    std::int64_t i = 0;
#if defined(__SSE2__)
    const __m128d h = _mm_set1_pd (held);
    for (; i + 4 <= n; i += 4)
    {
        const __m128d differ = _mm_or_pd (_mm_cmpneq_pd (_mm_loadu_pd (v + i), h),
                                          _mm_cmpneq_pd (_mm_loadu_pd (v + i + 2), h));
        if (_mm_movemask_pd (differ) != 0)
            return false;
    }
#endif
    for (; i < n; ++i)
        if (! (v[i] == held))
            return false;
    return true;
}

} // namespace ORV
