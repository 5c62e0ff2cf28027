// The generic operators that run at most steps of the block, over SIMD lanes
// at the widest width the machine offers. Plain IEEE arithmetic, element by
// element in the same order of operations: the same bits as one sample at a
// time, at every width. Compiled once per width (Highway's foreach_target).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/SignalLanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "patch/graph/SignalOperators.h"

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Whole vectors, then the rest one sample at a time. An input may be the
// output block itself: each vector is loaded before it is stored.
template <typename Lanes, typename One>
inline void elementwise (int64_t n, Lanes lanes, One one)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    int64_t i = 0;
    for (; i + width <= n; i += width)
        lanes (d, i);
    for (; i < n; ++i)
        one (i);
}

void AddLanes (const double* a, const double* b, double* out, int64_t n)
{
    elementwise (
        n, [&] (auto d, int64_t i) { hn::StoreU (hn::Add (hn::LoadU (d, a + i), hn::LoadU (d, b + i)), d, out + i); },
        [&] (int64_t i) { out[i] = a[i] + b[i]; });
}

void MultiplyLanes (const double* a, const double* b, double* out, int64_t n)
{
    elementwise (
        n, [&] (auto d, int64_t i) { hn::StoreU (hn::Mul (hn::LoadU (d, a + i), hn::LoadU (d, b + i)), d, out + i); },
        [&] (int64_t i) { out[i] = a[i] * b[i]; });
}

// a + (b - a) * w
void MixLanes (const double* a, const double* b, const double* w, double* out, int64_t n)
{
    elementwise (
        n,
        [&] (auto d, int64_t i) {
            const auto va = hn::LoadU (d, a + i);
            hn::StoreU (hn::Add (va, hn::Mul (hn::Sub (hn::LoadU (d, b + i), va), hn::LoadU (d, w + i))), d, out + i);
        },
        [&] (int64_t i) { out[i] = a[i] + (b[i] - a[i]) * w[i]; });
}

void ScaleLanes (const double* in, double factor, double* out, int64_t n)
{
    elementwise (
        n, [&] (auto d, int64_t i) { hn::StoreU (hn::Mul (hn::LoadU (d, in + i), hn::Set (d, factor)), d, out + i); },
        [&] (int64_t i) { out[i] = in[i] * factor; });
}

// lo first, then hi; a NaN fails both comparisons and passes through unchanged.
void ClipLanes (const double* in, double lo, double hi, double* out, int64_t n)
{
    elementwise (
        n,
        [&] (auto d, int64_t i) {
            const auto low = hn::Set (d, lo), high = hn::Set (d, hi);
            const auto x = hn::LoadU (d, in + i);
            const auto raised = hn::IfThenElse (hn::Lt (x, low), low, x);
            hn::StoreU (hn::IfThenElse (hn::Gt (raised, high), high, raised), d, out + i);
        },
        [&] (int64_t i) { out[i] = clipSample (in[i], lo, hi); });
}

// triangleShape() of every sample: each lane computes both slopes and keeps
// the one the sample's branch takes (a NaN duty differs from 1, as in the
// scalar test).
void TriangleLanes (const double* phase, const double* duty, double* out, int64_t n)
{
    elementwise (
        n,
        [&] (auto d, int64_t i) {
            const auto zero = hn::Zero (d), one = hn::Set (d, 1.0);
            const auto x = hn::LoadU (d, phase + i);
            auto wrapped = hn::Sub (x, hn::Floor (x));
            wrapped = hn::IfThenElse (hn::Ge (wrapped, one), hn::Sub (wrapped, one), wrapped);
            const auto p = hn::IfThenElse (hn::And (hn::Ge (x, zero), hn::Lt (x, one)), x, wrapped);
            auto w = hn::LoadU (d, duty + i);
            w = hn::IfThenElse (hn::Lt (w, zero), zero, w);
            w = hn::IfThenElse (hn::Gt (w, one), one, w);
            const auto rise = hn::Div (p, w);
            const auto fall = hn::Sub (one, hn::Div (hn::Sub (p, w), hn::Sub (one, w)));
            const auto beyond = hn::IfThenElse (hn::Not (hn::Eq (w, one)), fall, p);
            hn::StoreU (hn::IfThenElse (hn::Lt (p, w), rise, beyond), d, out + i);
        },
        [&] (int64_t i) { out[i] = triangleShape (phase[i], duty[i]); });
}

// Exponent fields 0x7FE and 0x7FF (magnitudes from 2^1023, infinities, NaNs) become +0.
void ZeroNonFiniteLanes (const double* in, double* out, int64_t n)
{
    constexpr uint64_t topExponents = 0x7FE0000000000000ull;
    elementwise (
        n,
        [&] (auto d, int64_t i) {
            const hn::RebindToUnsigned<decltype (d)> du;
            const auto x = hn::LoadU (d, in + i);
            const auto top = hn::Set (du, topExponents);
            const auto huge = hn::RebindMask (d, hn::Eq (hn::And (hn::BitCast (du, x), top), top));
            hn::StoreU (hn::IfThenZeroElse (huge, x), d, out + i);
        },
        [&] (int64_t i) {
            uint64_t bits;
            std::memcpy (&bits, &in[i], sizeof bits);
            out[i] = (bits & topExponents) == topExponents ? 0.0 : in[i];
        });
}

// The largest magnitude of the block, NaNs left out; -infinity when there is none.
double PeakMagnitudeLanes (const double* in, int64_t n)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto none = hn::Set (d, -HUGE_VAL);
    auto largest = none;
    int64_t i = 0;
    for (; i + width <= n; i += width)
    {
        const auto x = hn::LoadU (d, in + i);
        largest = hn::Max (largest, hn::IfThenElse (hn::IsNaN (x), none, hn::Abs (x)));
    }
    double result = hn::GetLane (hn::MaxOfLanes (d, largest));
    for (; i < n; ++i)
    {
        const double m = std::fabs (in[i]);
        if (m > result)
            result = m;
    }
    return result;
}

void OffsetLanes (const double* in, double offset, double* out, int64_t n)
{
    elementwise (
        n, [&] (auto d, int64_t i) { hn::StoreU (hn::Add (hn::LoadU (d, in + i), hn::Set (d, offset)), d, out + i); },
        [&] (int64_t i) { out[i] = in[i] + offset; });
}

// (x * sampleRate) * 0.001
void MsToSamplesLanes (const double* in, double sampleRate, double* out, int64_t n)
{
    elementwise (
        n,
        [&] (auto d, int64_t i) {
            hn::StoreU (hn::Mul (hn::Mul (hn::LoadU (d, in + i), hn::Set (d, sampleRate)), hn::Set (d, 0.001)), d, out + i);
        },
        [&] (int64_t i) { out[i] = in[i] * sampleRate * 0.001; });
}

// 1 / x, and +0 where x is 0 (either sign).
void ReciprocalLanes (const double* in, double* out, int64_t n)
{
    elementwise (
        n,
        [&] (auto d, int64_t i) {
            const auto x = hn::LoadU (d, in + i);
            hn::StoreU (hn::IfThenZeroElse (hn::Eq (x, hn::Zero (d)), hn::Div (hn::Set (d, 1.0), x)), d, out + i);
        },
        [&] (int64_t i) { out[i] = in[i] == 0.0 ? 0.0 : 1.0 / in[i]; });
}

void DivideFromLanes (double numerator, const double* in, double* out, int64_t n)
{
    elementwise (
        n, [&] (auto d, int64_t i) { hn::StoreU (hn::Div (hn::Set (d, numerator), hn::LoadU (d, in + i)), d, out + i); },
        [&] (int64_t i) { out[i] = numerator / in[i]; });
}

// Infinities and NaNs become +0; every finite value passes.
void FiniteOnlyLanes (const double* in, double* out, int64_t n)
{
    elementwise (
        n,
        [&] (auto d, int64_t i) {
            const auto x = hn::LoadU (d, in + i);
            hn::StoreU (hn::IfThenElseZero (hn::IsFinite (x), x), d, out + i);
        },
        [&] (int64_t i) { out[i] = std::isfinite (in[i]) ? in[i] : 0.0; });
}

void FillLanes (double value, double* out, int64_t n)
{
    elementwise (
        n, [&] (auto d, int64_t i) { hn::StoreU (hn::Set (d, value), d, out + i); }, [&] (int64_t i) { out[i] = value; });
}

// The first sample whose magnitude is `magnitude`; n where there is none.
int64_t FindMagnitudeLanes (const double* in, double magnitude, int64_t n)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto wanted = hn::Set (d, magnitude);
    int64_t i = 0;
    for (; i + width <= n; i += width)
    {
        const intptr_t at = hn::FindFirstTrue (d, hn::Eq (hn::Abs (hn::LoadU (d, in + i)), wanted));
        if (at >= 0)
            return i + (int64_t) at;
    }
    while (i < n && std::fabs (in[i]) != magnitude)
        ++i;
    return i;
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
#include "patch/graph/SignalOperators.h"

namespace ORV
{
HWY_EXPORT (AddLanes);
HWY_EXPORT (MultiplyLanes);
HWY_EXPORT (MixLanes);
HWY_EXPORT (ScaleLanes);
HWY_EXPORT (ClipLanes);
HWY_EXPORT (TriangleLanes);
HWY_EXPORT (ZeroNonFiniteLanes);
HWY_EXPORT (PeakMagnitudeLanes);
HWY_EXPORT (FillLanes);
HWY_EXPORT (OffsetLanes);
HWY_EXPORT (MsToSamplesLanes);
HWY_EXPORT (ReciprocalLanes);
HWY_EXPORT (DivideFromLanes);
HWY_EXPORT (FiniteOnlyLanes);
HWY_EXPORT (FindMagnitudeLanes);

void signalAdd (const double* a, const double* b, double* out, int64_t n)
{
    ORV_DISPATCH (AddLanes) (a, b, out, n);
}

void signalMultiply (const double* a, const double* b, double* out, int64_t n)
{
    ORV_DISPATCH (MultiplyLanes) (a, b, out, n);
}

void signalMix (const double* a, const double* b, const double* w, double* out, int64_t n)
{
    ORV_DISPATCH (MixLanes) (a, b, w, out, n);
}

void signalScale (const double* in, double factor, double* out, int64_t n)
{
    ORV_DISPATCH (ScaleLanes) (in, factor, out, n);
}

void signalClip (const double* in, double lo, double hi, double* out, int64_t n)
{
    ORV_DISPATCH (ClipLanes) (in, lo, hi, out, n);
}

void signalTriangle (const double* phase, const double* duty, double* out, int64_t n)
{
    ORV_DISPATCH (TriangleLanes) (phase, duty, out, n);
}

void signalZeroNonFinite (const double* in, double* out, int64_t n)
{
    ORV_DISPATCH (ZeroNonFiniteLanes) (in, out, n);
}

double signalPeakMagnitude (const double* in, int64_t n)
{
    return ORV_DISPATCH (PeakMagnitudeLanes) (in, n);
}

void signalOffset (const double* in, double offset, double* out, int64_t n)
{
    ORV_DISPATCH (OffsetLanes) (in, offset, out, n);
}

void signalMsToSamples (const double* in, double sampleRate, double* out, int64_t n)
{
    ORV_DISPATCH (MsToSamplesLanes) (in, sampleRate, out, n);
}

void signalReciprocal (const double* in, double* out, int64_t n)
{
    ORV_DISPATCH (ReciprocalLanes) (in, out, n);
}

void signalDivideFrom (double numerator, const double* in, double* out, int64_t n)
{
    ORV_DISPATCH (DivideFromLanes) (numerator, in, out, n);
}

void signalFiniteOnly (const double* in, double* out, int64_t n)
{
    ORV_DISPATCH (FiniteOnlyLanes) (in, out, n);
}

void signalFill (double value, double* out, int64_t n)
{
    ORV_DISPATCH (FillLanes) (value, out, n);
}

int64_t signalFindMagnitude (const double* in, double magnitude, int64_t n)
{
    return ORV_DISPATCH (FindMagnitudeLanes) (in, magnitude, n);
}
} // namespace ORV
#endif
