// The ramps' work over whole stretches of a block that does not depend on the
// sample before: filling a block with the value a ramp rests at, and a curve
// segment's terms. In SIMD lanes at the widest width the machine offers, each
// lane doing the arithmetic of its own sample in the same order as one sample
// at a time, so every width gives the same bits. Compiled once per width
// (Highway's foreach_target).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/RampLanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstdint>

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

// Each lane is one ramp: four ramps per group, up to four groups, the groups'
// chains independent of one another. A stretch of each ramp's block is
// transposed so that a vector holds one sample of four ramps, summed through,
// and transposed back.
void CurveSumLanes (double* const* out, double* value, const double* start, int count, int64_t from, int64_t to)
{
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

void curveTerms (double* e, int64_t count, double span, double g)
{
    ORV_DISPATCH (CurveTermLanes) (e, count, span, g);
}

void curveSums (double* const* out, double* value, const double* start, int count, int64_t from, int64_t to)
{
    ORV_DISPATCH (CurveSumLanes) (out, value, start, count, from, to);
}
} // namespace ORV
#endif
