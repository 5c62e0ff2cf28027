// Several slides in one loop, one slide per lane: their chains (a subtraction,
// a multiplication and an addition per sample) run side by side, and the
// choice between rise and fall, the test for a finite value and the test for a
// repeat are each one vector operation for all of them. Compiled once per SIMD
// width (Highway's foreach_target) and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/SlideLanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstdint>

#include "patch/graph/HeldInputs.h"

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Four lanes, as one vector or as two or four narrower ones. A stretch of
// `width` samples of each target is transposed so that a row holds one sample
// of the four slides, slid through, and transposed back.
void SlideLanes (const double* const* targets, double* const* outs, double* values, const double* rises,
                 const double* falls, int count, int64_t n)
{
    const hn::CappedTag<double, 4> d;
    using V = hn::Vec<decltype (d)>;
    constexpr int64_t width = (int64_t) hn::MaxLanes (d);
    constexpr int64_t pieces = 4 / width;

    // A lane with no slide of its own repeats the first and is never stored.
    const double* in[4];
    double* dst[4];
    HWY_ALIGN double start[4], rise[4], fall[4];
    for (int k = 0; k < 4; ++k)
    {
        const int slide = k < count ? k : 0;
        in[k] = targets[slide];
        dst[k] = outs[slide];
        start[k] = values[slide];
        rise[k] = rises[slide];
        fall[k] = falls[slide];
    }
    V value[pieces], up[pieces], down[pieces];
    for (int64_t p = 0; p < pieces; ++p)
    {
        value[p] = hn::Load (d, start + p * width);
        up[p] = hn::Load (d, rise + p * width);
        down[p] = hn::Load (d, fall + p * width);
    }
    const auto zero = hn::Zero (d);

    // tile[4 t + k]: slide k's target at sample j + t, then its output there.
    HWY_ALIGN double tile[4 * width];
    auto storeTile = [&] (int64_t j, int64_t length) {
        if (length == width)
        {
            V o0, o1, o2, o3;
            hn::LoadInterleaved4 (d, tile, o0, o1, o2, o3);
            const V o[4] = { o0, o1, o2, o3 };
            for (int k = 0; k < count; ++k)
                hn::StoreU (o[k], d, dst[k] + j);
            return;
        }
        for (int64_t t = 0; t < length; ++t)
            for (int k = 0; k < count; ++k)
                dst[k][j + t] = tile[4 * t + k];
    };

    // No slide is looked at for a fixed point before this sample (see below).
    int64_t inputsChange = 0;
    for (int64_t j = 0; j < n; j += width)
    {
        const int64_t length = n - j < width ? n - j : width;
        if (length == width)
            hn::StoreInterleaved4 (hn::LoadU (d, in[0] + j), hn::LoadU (d, in[1] + j), hn::LoadU (d, in[2] + j),
                                   hn::LoadU (d, in[3] + j), d, tile);
        else
            for (int64_t t = 0; t < length; ++t)
                for (int k = 0; k < 4; ++k)
                    tile[4 * t + k] = in[k][j + t];

        for (int64_t t = 0; t < length; ++t)
        {
            V next[pieces];
            bool allRepeat = true;
            for (int64_t p = 0; p < pieces; ++p)
            {
                const V x = hn::Load (d, tile + 4 * t + p * width);
                const V difference = hn::Sub (x, value[p]);
                // Both ways computed, the compare beside them: only the choice
                // follows the chain.
                V rising = hn::Add (value[p], hn::Mul (up[p], difference));
                const V falling = hn::Add (value[p], hn::Mul (down[p], difference));
#if HWY_TARGET <= HWY_AVX3
                // Taken as it is: folded into the choice, the addition would
                // wait for the other one (a masked addition merges into it),
                // and the chain would grow by an addition.
                __asm__ ("" : "+v"(rising.raw));
#endif
                next[p] = hn::IfThenElse (hn::Gt (x, value[p]), rising, falling);
                // A target that is not a number would otherwise stick for ever.
                const auto finite = hn::IsFinite (next[p]);
                if (HWY_UNLIKELY (! hn::AllTrue (d, finite)))
                    next[p] = hn::IfThenElse (finite, next[p], zero);
                allRepeat = allRepeat && hn::AllTrue (d, hn::Eq (next[p], value[p]));
            }
            const int64_t i = j + t;
            // Every slide repeats its value: a fixed point once each target
            // holds to the end of the block (the times hold). Not looked at
            // again before the last slide's target has changed once more.
            if (HWY_UNLIKELY (allRepeat && i >= inputsChange))
            {
                HWY_ALIGN double before[4], after[4];
                for (int64_t p = 0; p < pieces; ++p)
                {
                    hn::Store (value[p], d, before + p * width);
                    hn::Store (next[p], d, after + p * width);
                }
                bool settled = true;
                int64_t lastChange = i + 1;
                for (int k = 0; k < count; ++k)
                {
                    // (Targets looked at before this sample's outputs are
                    // written: an output may be its own target.)
                    const int64_t held = sameBits (after[k], before[k]) ? heldUntil (in[k], i, n) : i + 1;
                    if (held < n)
                    {
                        settled = false;
                        lastChange = std::max (lastChange, held);
                    }
                }
                if (settled)
                {
                    storeTile (j, t);
                    for (int k = 0; k < count; ++k)
                    {
                        std::fill (dst[k] + i, dst[k] + n, after[k]);
                        values[k] = after[k];
                    }
                    return;
                }
                inputsChange = lastChange;
            }
            for (int64_t p = 0; p < pieces; ++p)
            {
                hn::Store (next[p], d, tile + 4 * t + p * width);
                value[p] = next[p];
            }
        }
        storeTile (j, length);
    }

    HWY_ALIGN double end[4];
    for (int64_t p = 0; p < pieces; ++p)
        hn::Store (value[p], d, end + p * width);
    for (int k = 0; k < count; ++k)
        values[k] = end[k];
}

// Whether every one of `count` blocks holds its first value over n samples,
// compared as the slides compare their times (a NaN never equals, -0 equals
// +0): the compares of each block side by side, one answer at its end.
bool HeldTimesLanes (const double* const* blocks, int count, int64_t n)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    for (int b = 0; b < count; ++b)
    {
        const double* const v = blocks[b];
        const double first = v[0];
        const auto held = hn::Set (d, first);
        auto equal = hn::Eq (held, held);
        int64_t i = 0;
        for (; i + width <= n; i += width)
            equal = hn::And (equal, hn::Eq (hn::LoadU (d, v + i), held));
        if (! hn::AllTrue (d, equal))
            return false;
        for (; i < n; ++i)
            if (! (v[i] == first))
                return false;
    }
    return true;
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
#include "patch/graph/SlideLanes.h"

namespace ORV
{
HWY_EXPORT (SlideLanes);
HWY_EXPORT (HeldTimesLanes);

void slidesInLanes (const double* const* targets, double* const* outs, double* values, const double* rises,
                    const double* falls, int count, int64_t n)
{
    if (n <= 0 || count <= 0)
        return;
    ORV_DISPATCH (SlideLanes) (targets, outs, values, rises, falls, count, n);
}

bool timesHold (const double* const* blocks, int count, int64_t n)
{
    if (n <= 0)
        return true;
    return ORV_DISPATCH (HeldTimesLanes) (blocks, count, n);
}
} // namespace ORV
#endif
