// The limiter's gain is a recursion on its previous sample; everything else
// about a sample (the input's level, the scaled output before the gain, the
// finite test of the result) is computed for a stretch of samples at a time
// in SIMD lanes (compiled once per width by Highway's foreach_target), outside
// the serial loop.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/Limiter.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cmath>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// For each input x, with s = x * pre: level = |s| (0 where that is NaN), or
// -1 where x is not finite (such a sample is skipped); scaled = s * post.
void LimiterInputLanes (const double* in, double pre, double post, double* level, double* scaled, int64_t n)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto vpre = hn::Set (d, pre), vpost = hn::Set (d, post), zero = hn::Zero (d), skip = hn::Set (d, -1.0);
    int64_t i = 0;
    for (; i + width <= n; i += width)
    {
        const auto x = hn::LoadU (d, in + i);
        const auto s = hn::Mul (x, vpre);
        const auto a = hn::Abs (s);
        hn::StoreU (hn::IfThenElse (hn::IsFinite (x), hn::IfThenElse (hn::IsNaN (a), zero, a), skip), d, level + i);
        hn::StoreU (hn::Mul (s, vpost), d, scaled + i);
    }
    for (; i < n; ++i)
    {
        const double s = in[i] * pre;
        double a = std::fabs (s);
        if (a != a)
            a = 0.0;
        level[i] = std::isfinite (in[i]) ? a : -1.0;
        scaled[i] = s * post;
    }
}
} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
#include "patch/graph/GraphTypes.h"
#include "patch/graph/Limiter.h"
#include "patch/graph/SignalOperators.h"

namespace ORV
{
HWY_EXPORT (LimiterInputLanes);

void Limiter::prepare (double sampleRate)
{
    releaseCoeff = (1000.0 / (release * sampleRate)) * 0.707;
    dcX1 = 0.0;
    dcY1 = 0.0;
}

namespace
{
// The lanes prepare this many samples at a time (on the stack).
constexpr int64_t stretch = 64;
} // namespace

// One limiter's state in locals over a block, written back at the end.
struct Limiter::Run
{
    explicit Run (const Limiter& l)
        : x1 (l.dcX1), y1 (l.dcY1), gain (l.previousGain), pre (l.preamp), post (l.postamp), limit (l.threshold),
          releaseStep (l.releaseCoeff)
    {
    }

    // A whole sample, with the DC blocker, which is itself a recursion.
    inline double blockingSample (double x)
    {
        // A sample that is not finite is silenced and leaves the gain and the
        // DC blocker's memory as they were.
        if (isNonFinite (x))
            return 0.0;

        const double blocked = (x - x1) + y1 * 0.9997;
        x1 = x;
        y1 = blocked;

        const double s = blocked * pre;
        double a = std::fabs (s);
        if (a != a)
            a = 0.0;
        const double y = (s * post) * gainFor (a);
        return std::isfinite (y) ? y : 0.0;
    }

    // The gain for a sample of the given level: the recovery from the last
    // sample's gain, clamped at 1, then at once down to the threshold.
    inline double gainFor (double a)
    {
        double g = gain > 0.01 ? gain * releaseStep : releaseStep;
        g = g + gain;
        if (g > 1.0)
            g = 1.0;

        if (g * a > limit)
            g = limit / a;
        gain = g;
        return g;
    }

    // Sample j of a stretch prepared by LimiterInputLanes, before the finite
    // test of the result (a skipped sample gives 0, which passes it).
    inline double preparedSample (const double* level, const double* scaled, int64_t j)
    {
        const double a = level[j];
        if (__builtin_expect (a < 0.0, 0))
            return 0.0;
        return scaled[j] * gainFor (a);
    }

    void finish (Limiter& l) const
    {
        l.dcX1 = x1;
        l.dcY1 = y1;
        l.previousGain = gain;
    }

    double x1, y1, gain;
    const double pre, post, limit, releaseStep;
};

// A stretch of one limiter's inputs prepared in lanes for its serial loop.
// Kept apart from the loop's state, whose address is never taken, so that the
// compiler keeps the gain in a register across the output's stores.
struct Limiter::Prepared
{
    void prepare (const Limiter& l, const double* in, int64_t m)
    {
        ORV_DISPATCH (LimiterInputLanes) (in, l.preamp, l.postamp, level, scaled, m);
    }

    double level[stretch], scaled[stretch];
};

void Limiter::perform (const double* in, double* out, int64_t n)
{
    if (bypass != 0.0)
    {
        signalCopy (in, out, n);
        return;
    }
    Run run (*this);
    if (dcBlock != 0.0)
    {
        for (int64_t i = 0; i < n; ++i)
            out[i] = run.blockingSample (in[i]);
    }
    else
    {
        Prepared p;
        for (int64_t start = 0; start < n; start += stretch)
        {
            const int64_t m = n - start < stretch ? n - start : stretch;
            p.prepare (*this, in + start, m);
            double* const o = out + start;
            for (int64_t j = 0; j < m; ++j)
                o[j] = run.preparedSample (p.level, p.scaled, j);
            signalFiniteOnly (o, o, m);
        }
    }
    run.finish (*this);
}

void Limiter::performPair (Limiter& first, const double* in1, double* out1, Limiter& second, const double* in2,
                           double* out2, int64_t n)
{
    // Each stretch's inputs are read before its outputs are written, so no
    // output may overlap the other limiter's input (or output) at all.
    const bool oneLoop = ! blocksOverlap (out1, out2, n) && ! blocksOverlap (out1, in2, n)
                         && ! blocksOverlap (out2, in1, n) && &first != &second;
    const bool plain = first.bypass == 0.0 && second.bypass == 0.0 && first.dcBlock == 0.0 && second.dcBlock == 0.0;
    if (! oneLoop || ! plain)
    {
        first.perform (in1, out1, n);
        second.perform (in2, out2, n);
        return;
    }
    Run a (first), b (second);
    Prepared p1, p2;
    for (int64_t start = 0; start < n; start += stretch)
    {
        const int64_t m = n - start < stretch ? n - start : stretch;
        p1.prepare (first, in1 + start, m);
        p2.prepare (second, in2 + start, m);
        double* const o1 = out1 + start;
        double* const o2 = out2 + start;
        for (int64_t j = 0; j < m; ++j)
        {
            o1[j] = a.preparedSample (p1.level, p1.scaled, j);
            o2[j] = b.preparedSample (p2.level, p2.scaled, j);
        }
        signalFiniteOnly (o1, o1, m);
        signalFiniteOnly (o2, o2, m);
    }
    a.finish (first);
    b.finish (second);
}

} // namespace ORV
#endif
