// The resonator's output is a recursion on its two previous outputs. Its
// coefficients come from the frequency and Q of each sample; they are
// computed for a stretch of samples at a time, in SIMD lanes (compiled once
// per width by Highway's foreach_target) outside the serial loop, and only
// where the controls move at all.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/Resonator.cpp"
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

// How the controls of a stretch move, by the differences the serial loop takes
// (|f| from the last sample's |f|, Q from the last Q; a NaN difference counts
// as a change): 0 when neither changes at any sample, 1 when the frequency
// changes at every sample, 2 otherwise.
int ResonatorControlsLanes (const double* frequency, const double* q, int64_t m, double lastFrequency, double lastQ)
{
    if (m <= 0)
        return 0;
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const double df0 = std::fabs (frequency[0]) - lastFrequency, dq0 = q[0] - lastQ;
    bool frequencyHolds = df0 == 0.0, frequencyMoves = ! (df0 == 0.0), qMoves = ! (dq0 == 0.0);
    const auto zero = hn::Zero (d);
    const auto none = hn::FirstN (d, 0);
    auto anyFrequencyHolds = none, anyFrequencyMoves = none, anyQMoves = none;
    const auto differences = [&] (int64_t at) {
        const auto df = hn::Sub (hn::Abs (hn::LoadU (d, frequency + at)), hn::Abs (hn::LoadU (d, frequency + at - 1)));
        const auto dq = hn::Sub (hn::LoadU (d, q + at), hn::LoadU (d, q + at - 1));
        const auto frequencySame = hn::Eq (df, zero);
        anyFrequencyHolds = hn::Or (anyFrequencyHolds, frequencySame);
        anyFrequencyMoves = hn::Or (anyFrequencyMoves, hn::Not (frequencySame));
        anyQMoves = hn::Or (anyQMoves, hn::Not (hn::Eq (dq, zero)));
    };
    int64_t j = 1;
    if (m > width)
    {
        for (; j + width <= m; j += width)
            differences (j);
        // The last whole vector overlaps the one before it: a sample looked
        // at twice gives the same answer.
        if (j < m)
            differences (m - width);
        j = m;
    }
    frequencyHolds = frequencyHolds || ! hn::AllFalse (d, anyFrequencyHolds);
    frequencyMoves = frequencyMoves || ! hn::AllFalse (d, anyFrequencyMoves);
    qMoves = qMoves || ! hn::AllFalse (d, anyQMoves);
    for (; j < m; ++j)
    {
        const double df = std::fabs (frequency[j]) - std::fabs (frequency[j - 1]), dq = q[j] - q[j - 1];
        frequencyHolds = frequencyHolds || df == 0.0;
        frequencyMoves = frequencyMoves || ! (df == 0.0);
        qMoves = qMoves || ! (dq == 0.0);
    }
    if (! frequencyMoves && ! qMoves)
        return 0;
    return frequencyHolds ? 2 : 1;
}

// The arguments of the exponential and the cosine of each sample's
// coefficients: -((1 / Q) |f|) w and w |f|, a negative Q read as 0.01.
void ResonatorArgumentsLanes (const double* frequency, const double* q, int64_t m, double w, double* radius,
                              double* cosine)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto vw = hn::Set (d, w), one = hn::Set (d, 1.0), low = hn::Set (d, 0.01), zero = hn::Zero (d);
    int64_t j = 0;
    for (; j + width <= m; j += width)
    {
        const auto fa = hn::Abs (hn::LoadU (d, frequency + j));
        const auto qj = hn::LoadU (d, q + j);
        const auto Q = hn::IfThenElse (hn::Lt (qj, zero), low, qj);
        hn::StoreU (hn::Neg (hn::Mul (hn::Mul (hn::Div (one, Q), fa), vw)), d, radius + j);
        hn::StoreU (hn::Mul (vw, fa), d, cosine + j);
    }
    for (; j < m; ++j)
    {
        const double fa = std::fabs (frequency[j]);
        const double Q = q[j] < 0.0 ? 0.01 : q[j];
        radius[j] = -(((1.0 / Q) * fa) * w);
        cosine[j] = w * fa;
    }
}

// The coefficients from r = exp (...) and cos (...): b1 = 2 r cos (in place
// of the cosine), b2 = -r^2, gain = 1 - r.
void ResonatorCoefficientsLanes (const double* radius, double* b1, double* b2, double* gain, int64_t m)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    const auto one = hn::Set (d, 1.0);
    int64_t j = 0;
    for (; j + width <= m; j += width)
    {
        const auto r = hn::LoadU (d, radius + j);
        hn::StoreU (hn::Mul (hn::LoadU (d, b1 + j), hn::Add (r, r)), d, b1 + j);
        hn::StoreU (hn::Neg (hn::Mul (r, r)), d, b2 + j);
        hn::StoreU (hn::Sub (one, r), d, gain + j);
    }
    for (; j < m; ++j)
    {
        const double r = radius[j];
        b1[j] = b1[j] * (r + r);
        b2[j] = -(r * r);
        gain[j] = 1.0 - r;
    }
}
} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/BlockMaths.h"
#include "patch/graph/Dispatch.h"
#include "patch/graph/GraphTypes.h"
#include "patch/graph/Resonator.h"

namespace ORV
{
HWY_EXPORT (ResonatorControlsLanes);
HWY_EXPORT (ResonatorArgumentsLanes);
HWY_EXPORT (ResonatorCoefficientsLanes);

void Resonator::prepare()
{
    x1 = x2 = y1 = y2 = 0.0;
    lastFrequency = 0.0;
    lastQ = 0.0;
}

namespace
{
// The coefficients are prepared this many samples at a time (on the stack).
constexpr int64_t stretch = 64;
} // namespace

// The coefficients of a stretch of samples, prepared before the serial loop
// runs over it: either held from before for the whole stretch, or those in
// force at each sample. Kept apart from the loop's state, whose address is
// never taken, so that the compiler keeps that state in registers.
struct Resonator::Stretch
{
    // Where the controls change (their differences from the last sample's
    // taken as the serial loop would), the coefficients computed from that
    // sample's controls; elsewhere those of the sample before.
    void prepare (const double* frequency, const double* q, int64_t m, double w, double lastF, double lastQ, double r,
                  double b1, double b2, double g)
    {
        const int how = ORV_DISPATCH (ResonatorControlsLanes) (frequency, q, m, lastF, lastQ);
        holds = how == 0;
        lastFrequency = m > 0 ? std::fabs (frequency[m - 1]) : lastF;
        lastQControl = lastQ;
        if (holds)
        {
            if (m > 0)
                lastQControl = q[m - 1];
            return;
        }
        ORV_DISPATCH (ResonatorArgumentsLanes) (frequency, q, m, w, radius, b1s);
        blockExp (radius, radius, m);
        blockCos (b1s, b1s, m);
        ORV_DISPATCH (ResonatorCoefficientsLanes) (radius, b1s, b2s, gains, m);
        if (how == 1)
            return;

        // Some samples change and some do not: the serial loop's own tests,
        // which also say which Q the next difference is taken from.
        double lf = lastF, lq = lastQ;
        for (int64_t j = 0; j < m; ++j)
        {
            const double fa = std::fabs (frequency[j]);
            const double df = fa - lf;
            lf = fa;
            bool changed = df != 0.0;
            if (! changed)
            {
                const double dq = q[j] - lq;
                lq = q[j];
                changed = dq != 0.0;
            }
            if (changed)
            {
                r = radius[j];
                b1 = b1s[j];
                b2 = b2s[j];
                g = gains[j];
            }
            else
            {
                radius[j] = r;
                b1s[j] = b1;
                b2s[j] = b2;
                gains[j] = g;
            }
        }
        lastQControl = lq;
    }

    bool holds = true;
    double lastFrequency = 0.0, lastQControl = 0.0;
    double radius[stretch], b1s[stretch], b2s[stretch], gains[stretch];
};

// One resonator's state in locals over a block, written back at the end.
struct Resonator::Run
{
    explicit Run (const Resonator& res)
        : sx1 (res.x1), sx2 (res.x2), sy1 (res.y1), sy2 (res.y2), cr (res.r), cb1 (res.b1), cb2 (res.b2),
          cg (res.gain), lf (res.lastFrequency), lq (res.lastQ)
    {
    }

    void prepare (Stretch& s, const double* frequency, const double* q, int64_t m, double w) const
    {
        s.prepare (frequency, q, m, w, lf, lq, cr, cb1, cb2, cg);
    }

    // After a stretch: the coefficients of its last sample, and the controls
    // the next differences are taken from.
    void take (const Stretch& s, int64_t m)
    {
        lf = s.lastFrequency;
        lq = s.lastQControl;
        if (! s.holds && m > 0)
        {
            cr = s.radius[m - 1];
            cb1 = s.b1s[m - 1];
            cb2 = s.b2s[m - 1];
            cg = s.gains[m - 1];
        }
    }

    template <bool holds>
    inline double sample (double in, const Stretch& s, int64_t j)
    {
        double r = cr, b1 = cb1, b2 = cb2, g = cg;
        if (! holds)
        {
            r = s.radius[j];
            b1 = s.b1s[j];
            b2 = s.b2s[j];
            g = s.gains[j];
        }
        const double y = ((in - r * sx2) * g + b1 * sy1) + b2 * sy2;
        sy2 = sy1;
        sy1 = y;
        sx2 = sx1;
        sx1 = in;
        if (isNonFinite (y))
        {
            // Restart from silence rather than carrying the fault for ever.
            sx1 = sx2 = sy1 = sy2 = 0.0;
            return 0.0;
        }
        return y;
    }

    void finish (Resonator& res) const
    {
        res.x1 = sx1;
        res.x2 = sx2;
        res.y1 = sy1;
        res.y2 = sy2;
        res.r = cr;
        res.b1 = cb1;
        res.b2 = cb2;
        res.gain = cg;
        res.lastFrequency = lf;
        res.lastQ = lq;
    }

    double sx1, sx2, sy1, sy2;
    double cr, cb1, cb2, cg;
    double lf, lq;
};

namespace
{
template <bool holds, typename Run, typename Stretch>
void runAlone (Run& run, const Stretch& s, const double* x, double* out, int64_t m)
{
    for (int64_t j = 0; j < m; ++j)
        out[j] = run.template sample<holds> (x[j], s, j);
}

template <bool firstHolds, bool secondHolds, typename Run, typename Stretch>
void runPair (Run& a, const Stretch& sa, const double* x1, double* out1, Run& b, const Stretch& sb, const double* x2,
              double* out2, int64_t m)
{
    for (int64_t j = 0; j < m; ++j)
    {
        // Both inputs before either output: the two may share an input block.
        const double in1 = x1[j], in2 = x2[j];
        out1[j] = a.template sample<firstHolds> (in1, sa, j);
        out2[j] = b.template sample<secondHolds> (in2, sb, j);
    }
}
} // namespace

void Resonator::perform (const double* x, const double* frequency, const double* q, double* out, int64_t n,
                         double sampleRate)
{
    Run run (*this);
    Stretch s;
    const double w = 6.283185307179586 / sampleRate;
    for (int64_t start = 0; start < n; start += stretch)
    {
        const int64_t m = n - start < stretch ? n - start : stretch;
        run.prepare (s, frequency + start, q + start, m, w);
        if (s.holds)
            runAlone<true> (run, s, x + start, out + start, m);
        else
            runAlone<false> (run, s, x + start, out + start, m);
        run.take (s, m);
    }
    run.finish (*this);
}

void Resonator::performPair (Resonator& first, const double* x1, const double* frequency1, const double* q1,
                             double* out1, Resonator& second, const double* x2, const double* frequency2,
                             const double* q2, double* out2, int64_t n, double sampleRate)
{
    // A stretch's controls are read before its outputs are written, and the
    // second's input before the first's output: no output may overlap any
    // block of the other, nor its own controls.
    const bool oneLoop = &first != &second && ! blocksOverlap (out1, out2, n) && ! blocksOverlap (out1, x2, n)
                         && ! blocksOverlap (out1, frequency2, n) && ! blocksOverlap (out1, q2, n)
                         && ! blocksOverlap (out2, x1, n) && ! blocksOverlap (out2, frequency1, n)
                         && ! blocksOverlap (out2, q1, n) && ! blocksOverlap (out1, frequency1, n)
                         && ! blocksOverlap (out1, q1, n) && ! blocksOverlap (out2, frequency2, n)
                         && ! blocksOverlap (out2, q2, n);
    if (! oneLoop)
    {
        first.perform (x1, frequency1, q1, out1, n, sampleRate);
        second.perform (x2, frequency2, q2, out2, n, sampleRate);
        return;
    }
    Run a (first), b (second);
    Stretch sa, sb;
    const double w = 6.283185307179586 / sampleRate;
    for (int64_t start = 0; start < n; start += stretch)
    {
        const int64_t m = n - start < stretch ? n - start : stretch;
        a.prepare (sa, frequency1 + start, q1 + start, m, w);
        b.prepare (sb, frequency2 + start, q2 + start, m, w);
        const double* const in1 = x1 + start;
        const double* const in2 = x2 + start;
        double* const o1 = out1 + start;
        double* const o2 = out2 + start;
        if (sa.holds && sb.holds)
            runPair<true, true> (a, sa, in1, o1, b, sb, in2, o2, m);
        else if (sa.holds)
            runPair<true, false> (a, sa, in1, o1, b, sb, in2, o2, m);
        else if (sb.holds)
            runPair<false, true> (a, sa, in1, o1, b, sb, in2, o2, m);
        else
            runPair<false, false> (a, sa, in1, o1, b, sb, in2, o2, m);
        a.take (sa, m);
        b.take (sb, m);
    }
    a.finish (first);
    b.finish (second);
}

} // namespace ORV
#endif
