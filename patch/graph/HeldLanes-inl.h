// Where a signal stops holding a value, searched in SIMD lanes: included by
// the files that Highway compiles once per width, inside each width's namespace.
// The guard lets each width's pass through such a file include it again.
#if defined(ORV_HELD_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ORV_HELD_LANES_INL_H_
#undef ORV_HELD_LANES_INL_H_
#else
#define ORV_HELD_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The first i from `from` on with v[i] not equal to `held` as the families
// compare their controls (a NaN never equals, -0 equals +0); n when every one
// does. Mostly the value holds through the block: four vectors to a test.
HWY_INLINE int64_t FirstDifferent (const double* v, double held, int64_t from, int64_t n)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto h = hn::Set (d, held);
    int64_t i = from;
    for (; i + 4 * width <= n; i += 4 * width)
    {
        const auto differ = hn::Or (hn::Or (hn::Not (hn::Eq (hn::LoadU (d, v + i), h)),
                                            hn::Not (hn::Eq (hn::LoadU (d, v + i + width), h))),
                                    hn::Or (hn::Not (hn::Eq (hn::LoadU (d, v + i + 2 * width), h)),
                                            hn::Not (hn::Eq (hn::LoadU (d, v + i + 3 * width), h))));
        if (! hn::AllFalse (d, differ))
            break;
    }
    for (; i + width <= n; i += width)
    {
        const intptr_t at = hn::FindFirstTrue (d, hn::Not (hn::Eq (hn::LoadU (d, v + i), h)));
        if (at >= 0)
            return i + (int64_t) at;
    }
    while (i < n && v[i] == held)
        ++i;
    return i;
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#endif
