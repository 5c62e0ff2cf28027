// Compiled once per SIMD width (Highway's foreach_target re-includes this
// file); the width is chosen at run time when the functions are first called.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/OnePoleLanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "patch/graph/HeldLanes-inl.h"

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

constexpr double minusTwoPi = -6.283185307179586;
constexpr double lowest = 0.00001, highest = 0.99999;

void OnePoleExponentsLanes (const double* cutoff, double sampleRate, double* out, int64_t n)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto scale = hn::Set (d, minusTwoPi), rate = hn::Set (d, sampleRate);
    int64_t i = 0;
    for (; i + width <= n; i += width)
        hn::StoreU (hn::Div (hn::Mul (hn::LoadU (d, cutoff + i), scale), rate), d, out + i);
    for (; i < n; ++i)
        out[i] = (cutoff[i] * minusTwoPi) / sampleRate;
}

void OnePoleCoefficientsLanes (const double* exponentials, double* a, double* oneMinusA, int64_t n)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto one = hn::Set (d, 1.0), low = hn::Set (d, lowest), high = hn::Set (d, highest);
    int64_t i = 0;
    for (; i + width <= n; i += width)
    {
        const auto c = hn::Sub (one, hn::LoadU (d, exponentials + i));
        const auto raised = hn::IfThenElse (hn::Lt (c, low), low, c);
        const auto clipped = hn::IfThenElse (hn::Gt (raised, high), high, raised);
        hn::StoreU (clipped, d, a + i);
        hn::StoreU (hn::Sub (one, clipped), d, oneMinusA + i);
    }
    for (; i < n; ++i)
    {
        double c = 1.0 - exponentials[i];
        if (c < lowest)
            c = lowest;
        if (c > highest)
            c = highest;
        a[i] = c;
        oneMinusA[i] = 1.0 - c;
    }
}

int64_t OnePoleFirstChangeLanes (const double* cutoff, double held, int64_t n)
{
    return FirstDifferent (cutoff, held, 0, n);
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
#include "patch/graph/OnePoleLanes.h"

namespace ORV
{
HWY_EXPORT (OnePoleExponentsLanes);
HWY_EXPORT (OnePoleCoefficientsLanes);
HWY_EXPORT (OnePoleFirstChangeLanes);

void onePoleExponents (const double* cutoff, double sampleRate, double* out, int64_t n)
{
    ORV_DISPATCH (OnePoleExponentsLanes) (cutoff, sampleRate, out, n);
}

void onePoleCoefficients (const double* exponentials, double* a, double* oneMinusA, int64_t n)
{
    ORV_DISPATCH (OnePoleCoefficientsLanes) (exponentials, a, oneMinusA, n);
}

int64_t onePoleFirstChangeInLanes (const double* cutoff, double held, int64_t n)
{
    return ORV_DISPATCH (OnePoleFirstChangeLanes) (cutoff, held, n);
}

} // namespace ORV
#endif
