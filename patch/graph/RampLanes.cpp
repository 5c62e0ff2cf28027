// The ramps' work over whole stretches of a block that does not depend on the
// sample before: filling a block with the value a ramp rests at, and a curve
// segment's terms. In SIMD lanes at the widest width the machine offers, each
// lane doing the arithmetic of its own sample in the same order as one sample
// at a time, so every width gives the same bits. Compiled once per width
// (Highway's foreach_target).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/RampLanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include <cstdint>
#include <iterator>

#include "patch/graph/HeldInputs.h"
#include "patch/graph/RampLanes.h"

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// span * ((e - 1) * g), in place.
void CurveTermLanes (double* e, int64_t count, double span, double g)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto vs = hn::Set (d, span), vg = hn::Set (d, g), one = hn::Set (d, 1.0);
    int64_t k = 0;
    for (; k + width <= count; k += width)
        hn::StoreU (hn::Mul (vs, hn::Mul (hn::Sub (hn::LoadU (d, e + k), one), vg)), d, e + k);
    for (; k < count; ++k)
        e[k] = span * ((e[k] - 1.0) * g);
}

// The stride of the bases of a curve segment's exponentials at this width:
// blockExpProgression's, exp (r * (ns + k)) = exp (r * B) * exp (r * j) with
// B = ns + stride * (k / stride), j = k % stride.
int64_t ProgressionStrideLanes()
{
    const hn::ScalableTag<double> d;
    const int64_t lanes = (int64_t) hn::Lanes (d);
    return lanes > 8 ? lanes : 8;
}

// The terms of the progressions among `count` ramps into their blocks over
// samples [0, to): their exponentials are blockExpProgression's (the same
// powers and bases, the same products, at this width) and their terms
// curveTerms'. The exponentials of all the ramps are independent: taken one
// ramp after the other they overlap, where one ramp's alone would wait on its
// own polynomial's chain.
void ProgressionTerms (double* const* out, const CurveProgression* const* progression, int count, int64_t to)
{
    const hn::ScalableTag<double> d;
    constexpr int64_t maxLanes = HWY_MAX_BYTES / sizeof (double);
    constexpr int64_t maxStride = maxLanes > 8 ? maxLanes : 8;
    constexpr int maxRamps = 16;
    const int64_t lanes = (int64_t) hn::Lanes (d);
    const int64_t stride = lanes > 8 ? lanes : 8;
    const auto counts = hn::Iota (d, 0.0);
    const auto baseSteps = hn::Mul (counts, hn::Set (d, (double) stride));
    const auto one = hn::Set (d, 1.0);
    // Exponents beyond the polynomial's range, which no sample uses, at 0.
    const auto bound = hn::Set (d, 700.0);
    auto expWithin = [&] (auto x) { return hn::Exp (d, hn::IfThenElseZero (hn::Le (hn::Abs (x), bound), x)); };

    static_assert (maxStride <= (int64_t) std::size (CurvePowers {}.values), "room for the powers of every width");
    const double* powers[maxRamps];
    for (int k = 0; k < count; ++k)
        if (progression[k] != nullptr)
        {
            CurvePowers& kept = *progression[k]->powers;
            powers[k] = kept.values;
            if (kept.width == (int64_t) HWY_TARGET && sameBits (kept.rate, progression[k]->r))
                continue;
            const auto rate = hn::Set (d, progression[k]->r);
            for (int64_t j = 0; j < stride; j += lanes)
                hn::StoreU (expWithin (hn::Mul (rate, hn::Add (hn::Set (d, (double) j), counts))), d, kept.values + j);
            kept.rate = progression[k]->r;
            kept.width = (int64_t) HWY_TARGET;
        }

    HWY_ALIGN double bases[maxRamps][maxLanes];
    for (int64_t i = 0; i < to; i += stride * lanes)
    {
        for (int k = 0; k < count; ++k)
            if (progression[k] != nullptr)
            {
                const CurveProgression& p = *progression[k];
                hn::Store (expWithin (hn::Mul (hn::Set (d, p.r), hn::Add (hn::Set (d, p.ns + (double) i), baseSteps))), d,
                           bases[k]);
            }
        for (int k = 0; k < count; ++k)
            if (progression[k] != nullptr)
            {
                const CurveProgression& p = *progression[k];
                const auto span = hn::Set (d, p.span), g = hn::Set (d, p.g);
                double* const o = out[k];
                int64_t j = i;
                for (int64_t b = 0; b < lanes && j < to; ++b)
                {
                    const auto base = hn::Set (d, bases[k][b]);
                    for (int64_t h = 0; h < stride && j < to; h += lanes, j += lanes)
                    {
                        const auto e = hn::Mul (base, hn::LoadU (d, powers[k] + h));
                        const auto term = hn::Mul (span, hn::Mul (hn::Sub (e, one), g));
                        if (j + lanes <= to)
                        {
                            hn::StoreU (term, d, o + j);
                            continue;
                        }
                        HWY_ALIGN double rest[maxLanes];
                        hn::Store (term, d, rest);
                        for (int64_t t = 0; j + t < to; ++t)
                            o[j + t] = rest[t];
                    }
                }
            }
    }
}

// Each lane is one ramp: four ramps per group, up to four groups, the groups'
// chains independent of one another. A stretch of each ramp's block is
// transposed so that a vector holds one sample of four ramps, summed through,
// and transposed back.
void CurveSumLanes (double* const* out, double* value, const double* start, int count, int64_t from, int64_t to,
                    const CurveProgression* const* progressions)
{
    if (progressions != nullptr)
        ProgressionTerms (out, progressions, count, to);

    const hn::CappedTag<double, 4> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    constexpr int maxGroups = 4;
    const int groups = (count + 3) / 4;

    // A lane with no ramp of its own repeats its group's first ramp and is
    // never stored.
    double* blocks[4 * maxGroups];
    HWY_ALIGN double a[4 * maxGroups];
    HWY_ALIGN double c0[4 * maxGroups];
    for (int k = 0; k < 4 * groups; ++k)
    {
        const int ramp = k < count ? k : (k & ~3);
        blocks[k] = out[ramp];
        a[k] = value[ramp];
        c0[k] = start[ramp];
    }

    HWY_ALIGN double tiles[maxGroups][4 * 4];
    int64_t j = from;
    for (; j + width <= to; j += width)
        for (int g = 0; g < groups; ++g)
        {
            double* const* b = blocks + 4 * g;
            double* const tile = tiles[g];
            // tile[4 t + r] = ramp r's term at sample j + t
            hn::StoreInterleaved4 (hn::LoadU (d, b[0] + j), hn::LoadU (d, b[1] + j), hn::LoadU (d, b[2] + j),
                                   hn::LoadU (d, b[3] + j), d, tile);
            for (int64_t h = 0; h < 4; h += width)
            {
                auto sum = hn::Load (d, a + 4 * g + h);
                const auto held = hn::Load (d, c0 + 4 * g + h);
                for (int64_t t = 0; t < width; ++t)
                {
                    sum = hn::Add (sum, hn::Add (hn::Load (d, tile + 4 * t + h), hn::Sub (held, sum)));
                    hn::Store (sum, d, tile + 4 * t + h);
                }
                hn::Store (sum, d, a + 4 * g + h);
            }
            hn::Vec<decltype (d)> v0, v1, v2, v3;
            hn::LoadInterleaved4 (d, tile, v0, v1, v2, v3);
            const int real = count - 4 * g;
            hn::StoreU (v0, d, b[0] + j);
            if (real > 1)
                hn::StoreU (v1, d, b[1] + j);
            if (real > 2)
                hn::StoreU (v2, d, b[2] + j);
            if (real > 3)
                hn::StoreU (v3, d, b[3] + j);
        }

    // The samples after the last whole vector, one at a time.
    for (; j < to; ++j)
        for (int k = 0; k < count; ++k)
        {
            a[k] = a[k] + (blocks[k][j] + (c0[k] - a[k]));
            blocks[k][j] = a[k];
        }

    for (int k = 0; k < count; ++k)
        value[k] = a[k];
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
#include "patch/graph/RampLanes.h"

namespace ORV
{
HWY_EXPORT (CurveTermLanes);
HWY_EXPORT (CurveSumLanes);
HWY_EXPORT (ProgressionStrideLanes);

void curveTerms (double* e, int64_t count, double span, double g)
{
    ORV_DISPATCH (CurveTermLanes) (e, count, span, g);
}

void curveSums (double* const* out, double* value, const double* start, int count, int64_t from, int64_t to,
                const CurveProgression* const* progressions)
{
    ORV_DISPATCH (CurveSumLanes) (out, value, start, count, from, to, progressions);
}

int64_t curveProgressionStride()
{
    return ORV_DISPATCH (ProgressionStrideLanes)();
}
} // namespace ORV
#endif
