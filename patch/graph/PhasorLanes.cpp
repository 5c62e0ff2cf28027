// Four top-level phasors in one loop, their phases in SIMD lanes, compiled
// once per width (Highway's foreach_target re-includes this file) and chosen
// at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/PhasorLanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cmath>
#include <cstdint>

#include "patch/graph/SlideAndPhasor.h"

#ifndef ORV_PHASOR_LANES_BLOCK
#define ORV_PHASOR_LANES_BLOCK
namespace ORV
{
// The four phasors' blocks as the lanes take them: per phasor its frequency,
// its increment scale, its (finite) phase and where its phases go.
struct PhasorLanesBlock
{
    const double* frequency[4] {};
    double scale[4] {};
    double phase[4] {};
    double* out[4] {};
    const double* reset[4] {};   // may be null
};
} // namespace ORV
#endif

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Per chunk, a pass multiplies the steps out and interleaves them, four
// phasors a sample, and checks that the chunk holds no reset (every reset
// sample exactly -1, so consuming it would store what is already there) and
// that every step is a number below 2^500 in magnitude; the loop then only
// folds and advances the four phases, and its phases are put back into one
// block per phasor after it. A chunk that fails the check ends the lanes:
// the phases are handed back with the number of samples done.
//
// For a finite phase x the fold "x < 0: x + 1, else x > 1: x - 1, else x" is
// phasorAdvance's two tests one after the other: x + 1 is never above 1 when
// x < 0. Most samples need no fold, so the loop tests for one in any lane and
// branches: the advance then waits on the previous advance alone.
int64_t PhasorLanes (PhasorLanesBlock& b, int64_t n)
{
    const hn::CappedTag<double, 4> d;
    using V = hn::Vec<decltype (d)>;
    constexpr int width = (int) hn::MaxLanes (d);
    constexpr int parts = 4 / width;
    const V zero = hn::Zero (d);
    const V one = hn::Set (d, 1.0);
    const V limit = hn::Set (d, 3.273390607896142e150);   // 2^500
    const V consumed = hn::Set (d, -1.0);
    const double scalarLimit = 3.273390607896142e150;

    V phase[parts];
    for (int q = 0; q < parts; ++q)
        phase[q] = hn::LoadU (d, b.phase + q * width);
    V scale[4];
    for (int p = 0; p < 4; ++p)
        scale[p] = hn::Set (d, b.scale[p]);

    constexpr int64_t chunk = 64;
    HWY_ALIGN double steps[chunk * 4];
    HWY_ALIGN double phases[chunk * 4];
    int64_t begin = 0;
    for (; begin < n; begin += chunk)
    {
        const int64_t length = n - begin < chunk ? n - begin : chunk;

        auto fits = hn::FirstN (d, (size_t) width);
        int64_t i = 0;
        for (; i + width <= length; i += width)
        {
            V s[4];
            for (int p = 0; p < 4; ++p)
            {
                s[p] = hn::Mul (hn::LoadU (d, b.frequency[p] + begin + i), scale[p]);
                fits = hn::And (fits, hn::Lt (hn::Abs (s[p]), limit));
                if (b.reset[p] != nullptr)
                    fits = hn::And (fits, hn::Eq (hn::LoadU (d, b.reset[p] + begin + i), consumed));
            }
            hn::StoreInterleaved4 (s[0], s[1], s[2], s[3], d, steps + 4 * i);
        }
        bool fit = hn::AllTrue (d, fits);
        for (; i < length; ++i)
            for (int p = 0; p < 4; ++p)
            {
                const double s = b.frequency[p][begin + i] * b.scale[p];
                steps[4 * i + p] = s;
                fit = fit && std::fabs (s) < scalarLimit && (b.reset[p] == nullptr || b.reset[p][begin + i] == -1.0);
            }
        if (! fit)
            break;

        for (i = 0; i < length; ++i)
            for (int q = 0; q < parts; ++q)
            {
                V x = phase[q];
                const auto below = hn::Lt (x, zero);
                const auto above = hn::Gt (x, one);
                if (HWY_UNLIKELY (! hn::AllFalse (d, hn::Or (below, above))))
                    x = hn::IfThenElse (below, hn::Add (x, one), hn::IfThenElse (above, hn::Sub (x, one), x));
                hn::Store (x, d, phases + 4 * i + q * width);
                phase[q] = hn::Add (x, hn::Load (d, steps + 4 * i + q * width));
            }

        for (i = 0; i + width <= length; i += width)
        {
            V p0, p1, p2, p3;
            hn::LoadInterleaved4 (d, phases + 4 * i, p0, p1, p2, p3);
            hn::StoreU (p0, d, b.out[0] + begin + i);
            hn::StoreU (p1, d, b.out[1] + begin + i);
            hn::StoreU (p2, d, b.out[2] + begin + i);
            hn::StoreU (p3, d, b.out[3] + begin + i);
        }
        for (; i < length; ++i)
            for (int p = 0; p < 4; ++p)
                b.out[p][begin + i] = phases[4 * i + p];
    }
    for (int q = 0; q < parts; ++q)
        hn::StoreU (phase[q], d, b.phase + q * width);
    return begin;
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"

namespace ORV
{
HWY_EXPORT (PhasorLanes);

// The four run in lanes while no reset comes and every step is bounded: with
// no reset the phase is finite before the block (made so once) and after
// every advance, since a step below 2^500 cannot take a finite phase beyond
// the largest double by the 2^970 at which the sum would round to infinity.
// Neither the reset test nor the finite test can then change a sample, and
// the reset blocks, all -1 already, need no stores. From a chunk with a reset
// or a larger step on, each phasor runs on its own, one sample at a time with
// every test.
void Phasor::performTogether (const Block& a, const Block& b, const Block& c, const Block& d, int64_t n)
{
    if (n <= 0)
        return;
    const Block* const blocks[4] = { &a, &b, &c, &d };
    bool together = true;
    for (const Block* x : blocks)
        for (const Block* y : blocks)   // one after the other, a phasor would read what an earlier one wrote
            together = together
                       && (y == x
                           || (! blocksOverlap (x->out, y->frequency, n) && ! blocksOverlap (x->out, y->out, n)
                               && (y->reset == nullptr || ! blocksOverlap (x->out, y->reset, n))));
    int64_t done = 0;
    if (together)
    {
        PhasorLanesBlock lanes;
        for (int p = 0; p < 4; ++p)
        {
            const Block& x = *blocks[p];
            lanes.frequency[p] = x.frequency;
            lanes.reset[p] = x.reset;
            lanes.scale[p] = x.phasor.phaseIncrementScale;
            lanes.phase[p] = finiteOrZero (x.phasor.phase);
            lanes.out[p] = x.out;
        }
        done = ORV_DISPATCH (PhasorLanes) (lanes, n);
        for (int p = 0; p < 4; ++p)
            blocks[p]->phasor.phase = lanes.phase[p];
    }
    if (done < n)
        for (const Block* x : blocks)
            x->phasor.perform (x->frequency + done, x->reset != nullptr ? x->reset + done : nullptr, x->out + done,
                               n - done);
}

} // namespace ORV
#endif
