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

// The four phases advance a vector of samples at a time: the steps of those
// samples are multiplied out and interleaved, four phasors a sample, the
// phases folded and advanced sample by sample, and put back into one block
// per phasor, all in one loop, so that the work beside the advances overlaps
// them. The same loop checks that the block holds no reset (every reset
// sample exactly -1, so consuming it would store what is already there) and
// that every step is a number below phasorStepBound in magnitude. A block that fails
// the check leaves the phases as they were and returns false; its outputs
// are then written again (the caller sees to it that they share no block
// with an input).
//
// For a finite phase x the fold "x < 0: x + 1, else x > 1: x - 1, else x" is
// phasorAdvance's two tests one after the other: x + 1 is never above 1 when
// x < 0. Most samples need no fold, so the loop tests for one in any lane and
// branches: the advance then waits on the previous advance alone.
bool PhasorLanes (PhasorLanesBlock& b, int64_t n)
{
    const hn::CappedTag<double, 4> d;
    using V = hn::Vec<decltype (d)>;
    constexpr int width = (int) hn::MaxLanes (d);
    constexpr int parts = 4 / width;
    const V zero = hn::Zero (d);
    const V one = hn::Set (d, 1.0);
    const V limit = hn::Set (d, phasorStepBound);
    const V consumed = hn::Set (d, -1.0);

    V phase[parts];
    for (int q = 0; q < parts; ++q)
        phase[q] = hn::LoadU (d, b.phase + q * width);
    V scale[4];
    for (int p = 0; p < 4; ++p)
        scale[p] = hn::Set (d, b.scale[p]);
    const double* const f0 = b.frequency[0];
    const double* const f1 = b.frequency[1];
    const double* const f2 = b.frequency[2];
    const double* const f3 = b.frequency[3];

    HWY_ALIGN double steps[4 * width];
    HWY_ALIGN double phases[4 * width];
    const auto advance = [&] (int64_t count) {
        for (int64_t k = 0; k < count; ++k)
            for (int q = 0; q < parts; ++q)
            {
                V x = phase[q];
                const auto below = hn::Lt (x, zero);
                const auto above = hn::Gt (x, one);
                if (HWY_UNLIKELY (! hn::AllFalse (d, hn::Or (below, above))))
                    x = hn::IfThenElse (below, hn::Add (x, one), hn::IfThenElse (above, hn::Sub (x, one), x));
                hn::Store (x, d, phases + 4 * k + q * width);
                phase[q] = hn::Add (x, hn::Load (d, steps + 4 * k + q * width));
            }
    };

    auto fits = hn::FirstN (d, (size_t) width);
    int64_t i = 0;
    for (; i + width <= n; i += width)
    {
        V s[4];
        s[0] = hn::Mul (hn::LoadU (d, f0 + i), scale[0]);
        s[1] = hn::Mul (hn::LoadU (d, f1 + i), scale[1]);
        s[2] = hn::Mul (hn::LoadU (d, f2 + i), scale[2]);
        s[3] = hn::Mul (hn::LoadU (d, f3 + i), scale[3]);
        for (int p = 0; p < 4; ++p)
        {
            fits = hn::And (fits, hn::Lt (hn::Abs (s[p]), limit));
            if (b.reset[p] != nullptr)
                fits = hn::And (fits, hn::Eq (hn::LoadU (d, b.reset[p] + i), consumed));
        }
        hn::StoreInterleaved4 (s[0], s[1], s[2], s[3], d, steps);
        advance (width);
        V p0, p1, p2, p3;
        hn::LoadInterleaved4 (d, phases, p0, p1, p2, p3);
        hn::StoreU (p0, d, b.out[0] + i);
        hn::StoreU (p1, d, b.out[1] + i);
        hn::StoreU (p2, d, b.out[2] + i);
        hn::StoreU (p3, d, b.out[3] + i);
    }
    bool fit = hn::AllTrue (d, fits);
    if (i < n)
    {
        const int64_t count = n - i;
        for (int64_t k = 0; k < count; ++k)
            for (int p = 0; p < 4; ++p)
            {
                const double step = b.frequency[p][i + k] * b.scale[p];
                steps[4 * k + p] = step;
                fit = fit && std::fabs (step) < phasorStepBound
                      && (b.reset[p] == nullptr || b.reset[p][i + k] == -1.0);
            }
        advance (count);
        for (int64_t k = 0; k < count; ++k)
            for (int p = 0; p < 4; ++p)
                b.out[p][i + k] = phases[4 * k + p];
    }
    if (! fit)
        return false;
    for (int q = 0; q < parts; ++q)
        hn::StoreU (phase[q], d, b.phase + q * width);
    return true;
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"

namespace ORV
{
HWY_EXPORT (PhasorLanes);

// The four run in lanes where the block holds no reset and every step is
// bounded: with no reset the phase is finite before the block (made so once)
// and after every advance, since a step below phasorStepBound cannot take a
// finite phase out of the finite numbers. Neither the reset test nor the finite test can then change a
// sample, and the reset blocks, all -1 already, need no stores. Any other
// block runs each phasor on its own, one sample at a time with every test,
// as does a set whose blocks overlap: one after the other, a phasor would read
// what an earlier one wrote, and the lanes write the outputs before they know
// whether the block is theirs.
void Phasor::performTogether (const Block& a, const Block& b, const Block& c, const Block& d, int64_t n)
{
    if (n <= 0)
        return;
    const Block* const blocks[4] = { &a, &b, &c, &d };
    bool together = true;
    for (const Block* x : blocks)
        for (const Block* y : blocks)
            together = together && ! blocksOverlap (x->out, y->frequency, n)
                       && (y == x || ! blocksOverlap (x->out, y->out, n))
                       && (y->reset == nullptr || ! blocksOverlap (x->out, y->reset, n));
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
        if (ORV_DISPATCH (PhasorLanes) (lanes, n))
        {
            for (int p = 0; p < 4; ++p)
                blocks[p]->phasor.phase = lanes.phase[p];
            return;
        }
    }
    for (const Block* x : blocks)
        x->phasor.perform (x->frequency, x->reset, x->out, n);
}

} // namespace ORV
#endif
