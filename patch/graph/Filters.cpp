#include "patch/graph/Filters.h"

#include "patch/graph/BlockMaths.h"

#include <algorithm>
#include <cmath>

#include "patch/graph/GraphTypes.h"
#include "patch/graph/HeldInputs.h"

namespace ORV
{

void OnePoleLowpass::prepare()
{
    needsUpdate = true;
    a = 0.0;
    oneMinusA = 0.0;
    y1 = 0.0;
    recordComplete = false;
}

namespace
{
// The exponential's argument for a cutoff, and the coefficient from the
// exponential's value.
inline double exponentOf (double f, double sampleRate)
{
    return (f * -6.283185307179586) / sampleRate;
}

inline double coefficientOf (double e)
{
    double c = 1.0 - e;
    if (c < 0.00001)
        c = 0.00001;
    if (c > 0.99999)
        c = 0.99999;
    return c;
}
} // namespace

void OnePoleLowpass::updateCoefficients (double f, double sampleRate)
{
    const double c = coefficientOf (std::exp (exponentOf (f, sampleRate)));
    a = c;
    oneMinusA = 1.0 - c;
    lastCutoff = f;
    coefficientRate = sampleRate;
}

double OnePoleLowpass::step (double x)
{
    y1 = a * x + oneMinusA * y1;
    // A memory that is not finite restarts from silence instead of staying so.
    if (! std::isfinite (y1))
        y1 = 0.0;
    needsUpdate = false;
    return y1;
}

void OnePoleLowpass::recordCoefficients (int64_t maxBlockSize)
{
    if (maxBlockSize > (int64_t) coefficientRecord.size())
        coefficientRecord.resize ((size_t) maxBlockSize, 0.0);
    recordComplete = false;
}

// One filter's pass over a block, sample by sample, with the filter's state in
// locals: the output block is written every sample, and as far as the compiler
// knows it could be the state itself, which would otherwise be stored and
// loaded again on every sample. perform() runs one; runPair() runs two in the
// same loop, so that each one's recursion waits on its own previous sample
// while the other's is computed. It works on copies of the two, whose address
// nothing else sees: the state stays in registers.
struct OnePoleLowpass::Run
{
    const double* x;
    const double* cutoff;
    double* out;
    double* record;
    double sampleRate;
    bool vectorised;
    double y, ca, cb, last;
    bool update;
    bool changed = false;
    // A stretch of samples whose exponentials a changing filter computes side
    // by side before it runs them.
    static constexpr int64_t stretch = 64;

    // The record is complete when every sample's coefficient is the one its
    // cutoff gives at this rate: the held coefficients are of this rate, or
    // the first sample computes new ones.
    Run (OnePoleLowpass& f, const double* in, const double* cutoffs, double* output, int64_t n, double rate)
        : x (in), cutoff (cutoffs), out (output),
          record ((int64_t) f.coefficientRecord.size() >= n ? f.coefficientRecord.data() : nullptr), sampleRate (rate),
          vectorised (f.vectorisedExp), y (f.y1), ca (f.a), cb (f.oneMinusA), last (f.lastCutoff),
          update (f.needsUpdate)
    {
        f.recordComplete = record != nullptr && (update || f.coefficientRate == rate || ! (cutoffs[0] == last));
        f.recordCutoff = cutoffs;
        f.recordLength = n;
        f.recordRate = rate;
    }

    // True when no sample of the block changes the coefficients: none is due
    // and every cutoff equals the held one (a NaN never does). The block then
    // runs on the held coefficients without looking at its cutoffs again.
    bool holdsCoefficients (int64_t n) const
    {
        if (update || ! allEqualTo (cutoff, n, last))
            return false;
        if (record != nullptr)
            std::fill (record, record + n, ca);
        return true;
    }

    // The exponents of samples start .. start + m - 1 (m at most a stretch),
    // and their exponentials for a filter that takes them vectorised (a filter
    // on the C library's exp computes those it needs one at a time).
    void fillStretch (double* exps, int64_t start, int64_t m) const
    {
        for (int64_t j = 0; j < m; ++j)
            exps[j] = exponentOf (cutoff[start + j], sampleRate);
        if (vectorised)
            blockExp (exps, exps, m);
    }

    [[gnu::always_inline]] void heldSample (int64_t i)
    {
        // A memory that is not finite restarts from silence instead of staying so.
        y = finiteOrZero (ca * x[i] + cb * y);
        out[i] = y;
    }

    // Sample i, whose exponent (or exponential, vectorised) fillStretch() left
    // in `e`.
    [[gnu::always_inline]] void sample (int64_t i, double e)
    {
        const double f = cutoff[i];
        if (f != last || update)
        {
            ca = coefficientOf (vectorised ? e : std::exp (e));
            cb = 1.0 - ca;
            last = f;
            update = false;
            changed = true;
        }
        if (record != nullptr)
            record[i] = ca;
        // A memory that is not finite restarts from silence instead of staying so.
        y = finiteOrZero (ca * x[i] + cb * y);
        out[i] = y;
    }

    // A block whose cutoff changes, as sample() runs it, on a filter of its
    // own: the exponents of a stretch of samples computed first in SIMD lanes
    // (those that are not needed too), cheaper than one division at a time in
    // the loop.
    void changing (int64_t n)
    {
        double exps[stretch];
        // Locals again: this loop runs on a copy, whose address the stretch's
        // exponentials (in lanes) never see.
        Run run = *this;
        for (int64_t start = 0; start < n; start += stretch)
        {
            const int64_t m = std::min (stretch, n - start);
            run.fillStretch (exps, start, m);
            for (int64_t i = 0; i < m; ++i)
                run.sample (start + i, exps[i]);
        }
        *this = run;
    }

    // What updateCoefficients() leaves, where a sample changed the coefficients.
    void finish (OnePoleLowpass& filter) const
    {
        if (changed)
        {
            filter.a = ca;
            filter.oneMinusA = cb;
            filter.lastCutoff = last;
            filter.coefficientRate = sampleRate;
        }
        filter.y1 = y;
        filter.needsUpdate = false;
    }
};

void OnePoleLowpass::perform (const double* x, const double* cutoff, double* out, int64_t n, double sampleRate)
{
    if (n <= 0)
        return;
    Run run (*this, x, cutoff, out, n, sampleRate);
    if (run.holdsCoefficients (n))
        for (int64_t i = 0; i < n; ++i)
            run.heldSample (i);
    else
        run.changing (n);
    run.finish (*this);
}

template <bool firstHolds, bool secondHolds>
void OnePoleLowpass::runPair (Run& firstRun, Run& secondRun, int64_t n)
{
    double exps1[Run::stretch], exps2[Run::stretch];
    Run first = firstRun, second = secondRun;
    for (int64_t start = 0; start < n; start += Run::stretch)
    {
        const int64_t m = std::min (Run::stretch, n - start);
        if constexpr (! firstHolds)
            first.fillStretch (exps1, start, m);
        if constexpr (! secondHolds)
            second.fillStretch (exps2, start, m);
        for (int64_t j = 0; j < m; ++j)
        {
            const int64_t i = start + j;
            if constexpr (firstHolds)
                first.heldSample (i);
            else
                first.sample (i, exps1[j]);
            if constexpr (secondHolds)
                second.heldSample (i);
            else
                second.sample (i, exps2[j]);
        }
    }
    firstRun = first;
    secondRun = second;
}

namespace
{
// Whether two filters' signal blocks let them run in one loop: the second may
// filter the first's output block itself (its sample i is computed after the
// first's, and the loop does not load ahead of that store), but no output may
// overlap the other's input in any other way: one after the other it would
// not have been written yet, or would have been read already.
bool blocksAllowOneLoop (const double* x1, const double* out1, const double* x2, const double* out2, int64_t n)
{
    const bool chained = x2 == out1;
    return ! ((chained ? blocksOverlap (out2, out1, n) : blocksOverlap (out1, x2, n)) || blocksOverlap (out2, x1, n));
}
} // namespace

void OnePoleLowpass::runTogether (OnePoleLowpass& firstFilter, Run& first, OnePoleLowpass& secondFilter, Run& second,
                                  int64_t n)
{
    const bool firstHolds = first.holdsCoefficients (n), secondHolds = second.holdsCoefficients (n);
    if (firstHolds && secondHolds)
        runPair<true, true> (first, second, n);
    else if (firstHolds)
        runPair<true, false> (first, second, n);
    else if (secondHolds)
        runPair<false, true> (first, second, n);
    else
        runPair<false, false> (first, second, n);
    first.finish (firstFilter);
    second.finish (secondFilter);
}

namespace
{
// blocksAllowOneLoop, with the cutoff signals as inputs too.
bool canRunTogether (const double* x1, const double* cutoff1, const double* out1, const double* x2,
                     const double* cutoff2, const double* out2, int64_t n)
{
    return blocksAllowOneLoop (x1, out1, x2, out2, n) && ! blocksOverlap (out1, cutoff2, n)
           && ! blocksOverlap (out2, cutoff1, n);
}
} // namespace

void OnePoleLowpass::performPair (OnePoleLowpass& first, const double* x1, const double* cutoff1, double* out1,
                                  OnePoleLowpass& second, const double* x2, const double* cutoff2, double* out2,
                                  int64_t n, double sampleRate)
{
    if (n <= 0)
        return;
    if (&first == &second || ! canRunTogether (x1, cutoff1, out1, x2, cutoff2, out2, n))
    {
        first.perform (x1, cutoff1, out1, n, sampleRate);
        second.perform (x2, cutoff2, out2, n, sampleRate);
        return;
    }
    Run a (first, x1, cutoff1, out1, n, sampleRate);
    Run b (second, x2, cutoff2, out2, n, sampleRate);
    runTogether (first, a, second, b, n);
}

// The coefficient is a function of the cutoff and the rate alone, and a cutoff
// equal to the held one (+0 and -0 included) gives the held coefficient: the
// leader's coefficient at a sample is the one this filter's own computation
// gives there.
void OnePoleLowpass::performAfter (const OnePoleLowpass& leader, const double* x, const double* cutoff, double* out,
                                   int64_t n, double sampleRate)
{
    if (! (leader.recordComplete && leader.recordCutoff == cutoff && leader.recordLength == n
           && leader.recordRate == sampleRate))
    {
        perform (x, cutoff, out, n, sampleRate);
        return;
    }
    if (n <= 0)
        return;
    const double* const coefficients = leader.coefficientRecord.data();
    double y = y1;
    double ca = a, cb = oneMinusA, last = lastCutoff;
    bool update = needsUpdate;
    bool updated = false;
    for (int64_t i = 0; i < n; ++i)
    {
        const double f = cutoff[i];
        if (f != last || update)
        {
            ca = coefficients[i];
            cb = 1.0 - ca;
            last = f;
            update = false;
            updated = true;
        }
        // A memory that is not finite restarts from silence instead of staying so.
        y = finiteOrZero (ca * x[i] + cb * y);
        out[i] = y;
    }
    if (updated)
    {
        a = ca;
        oneMinusA = cb;
        lastCutoff = last;
        coefficientRate = sampleRate;
    }
    y1 = y;
    needsUpdate = false;
    recordComplete = false;
}

namespace
{
// A fixed one-pole's pass over a block on its constant coefficients, with its
// state in locals. An output equal to the one before it, with the input held
// to the end of the block, is the fixed point (HeldInputs.h): it fills the
// rest of the block and is settled.
struct FixedRun
{
    const double* const x;
    double* const out;
    const int64_t n;
    const double ca, cb;
    double y;
    int64_t inputChanges = 0;
    bool settled = false;

    // A filter whose input is still being written (sample by sample, by the
    // filter before it in the same loop) does not look ahead at it: it runs
    // the recursion on, which gives the same samples as the fill.
    template <bool lookAhead = true>
    [[gnu::always_inline]] void sample (int64_t i)
    {
        const double next = finiteOrZero (ca * x[i] + cb * y);
        // (The input looked at before this sample's output is written: it may be the input.)
        if (lookAhead && repeats (next, y) && i >= inputChanges)
        {
            inputChanges = heldUntil (x, i, n);
            if (inputChanges == n)
            {
                std::fill (out + i, out + n, next);
                settled = true;
                return;
            }
        }
        out[i] = next;
        y = next;
    }
};
} // namespace

void FixedOnePoleLowpass::perform (const double* x, double* out, int64_t n, double sampleRate)
{
    if (n <= 0)
        return;
    // The cutoff is a constant: the coefficients change at most at the first sample.
    if (cutoff != lastCutoff || needsUpdate)
        updateCoefficients (cutoff, sampleRate);
    // A cutoff that is not a number differs from itself: recomputed every sample.
    if (cutoff != cutoff)
    {
        double y = y1;
        for (int64_t i = 0; i < n; ++i)
        {
            if (i > 0)
                updateCoefficients (cutoff, sampleRate);
            y = finiteOrZero (a * x[i] + oneMinusA * y);
            out[i] = y;
        }
        y1 = y;
    }
    else
    {
        FixedRun run { x, out, n, a, oneMinusA, y1 };
        for (int64_t i = 0; i < n && ! run.settled; ++i)
            run.sample (i);
        y1 = run.y;
    }
    needsUpdate = false;
}

void FixedOnePoleLowpass::performPair (FixedOnePoleLowpass& first, const double* x1, double* out1,
                                       FixedOnePoleLowpass& second, const double* x2, double* out2, int64_t n,
                                       double sampleRate)
{
    if (n <= 0)
        return;
    // One after the other where their blocks do not allow one loop, where both
    // are one filter, or where a cutoff is not a number.
    const bool chained = x2 == out1;
    if (&first == &second || ! blocksAllowOneLoop (x1, out1, x2, out2, n) || first.cutoff != first.cutoff
        || second.cutoff != second.cutoff)
    {
        first.perform (x1, out1, n, sampleRate);
        second.perform (x2, out2, n, sampleRate);
        return;
    }
    for (FixedOnePoleLowpass* f : { &first, &second })
        if (f->cutoff != f->lastCutoff || f->needsUpdate)
            f->updateCoefficients (f->cutoff, sampleRate);
    FixedRun a { x1, out1, n, first.a, first.oneMinusA, first.y1 };
    FixedRun b { x2, out2, n, second.a, second.oneMinusA, second.y1 };
    // Both while neither has settled, then the other one on its own. The
    // second of a chain settles only once the first has filled its block.
    int64_t i = 0;
    if (chained)
        for (; i < n && ! a.settled; ++i)
        {
            a.sample (i);
            b.sample<false> (i);
        }
    for (; i < n && ! a.settled && ! b.settled; ++i)
    {
        a.sample (i);
        b.sample (i);
    }
    for (; i < n && ! a.settled; ++i)
        a.sample (i);
    for (; i < n && ! b.settled; ++i)
        b.sample (i);
    first.y1 = a.y;
    second.y1 = b.y;
    first.needsUpdate = false;
    second.needsUpdate = false;
}

} // namespace ORV
