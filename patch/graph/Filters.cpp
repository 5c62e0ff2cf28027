#include "patch/graph/Filters.h"

#include "patch/graph/BlockMaths.h"

#include <algorithm>
#include <cmath>

#include "patch/graph/GraphTypes.h"
#include "patch/graph/HeldInputs.h"
#include "patch/graph/OnePoleLanes.h"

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
//
// Where the cutoff moves, the coefficients of a stretch of samples are
// computed first, side by side in SIMD lanes, and the serial loop only runs
// the recursion on them. Sample by sample the filter keeps its coefficients
// until a cutoff differs from the one they were computed for, and then
// computes that sample's. Up to the first such sample of the block (the first
// when an update is due) the held ones are used; from there on, every sample's
// cutoff equals (as the filter compares) the one of the last change, and a
// coefficient is a function of the cutoff's value at the block's rate, +0 and
// -0 giving the same exponential: each sample's own coefficient is the one
// the filter holds there, bit for bit.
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
    // The first sample whose cutoff changes the coefficients (n for none).
    int64_t firstChange = 0;
    // For a filter on the C library's exp, which calls it only for the samples
    // that change the coefficients: the exponential of the last change, and
    // the cutoff of the sample before as it was read (the output may be the
    // cutoff block, written over by then).
    double exponential = 0.0, previousCutoff = 0.0;
    // A stretch of samples whose coefficients a changing filter computes side
    // by side before it runs them.
    static constexpr int64_t stretch = 64;
    // A filter on the C library's exp computes shorter stretches: its calls
    // then overlap the recursion of the stretch before.
    static constexpr int64_t libraryStretch = 16;
    int64_t stretchLength() const { return vectorised ? stretch : libraryStretch; }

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
    // Otherwise the cutoff the filter holds at the end of the block is taken
    // now, before any output (which may be the cutoff block) is written: the
    // one of the last sample that differs from the sample before it.
    bool holdsCoefficients (int64_t n)
    {
        firstChange = update ? 0 : onePoleFirstChange (cutoff, last, n);
        if (firstChange == n)
        {
            if (record != nullptr)
                std::fill (record, record + n, ca);
            return true;
        }
        int64_t lastChange = n - 1;
        while (lastChange > firstChange && cutoff[lastChange] == cutoff[lastChange - 1])
            --lastChange;
        last = cutoff[lastChange];
        changed = true;
        update = false;
        return false;
    }

    // The coefficients of samples start .. start + m - 1 (m at most a
    // stretch) into a and b: the held ones before the first change, then each
    // sample's own (see above), the exponentials in lanes or, for a filter on
    // the C library's exp, one call for each sample that changes them. Leaves
    // the last sample's as the held ones.
    void coefficients (int64_t start, int64_t m, double* a, double* b)
    {
        const int64_t from = std::clamp (firstChange - start, (int64_t) 0, m);
        std::fill (a, a + from, ca);
        std::fill (b, b + from, cb);
        if (from < m)
        {
            // The exponents and exponentials go through b.
            double* const e = b + from;
            const int64_t count = m - from;
            onePoleExponents (cutoff + start + from, sampleRate, e, count);
            if (vectorised)
                blockExp (e, e, count);
            else
                for (int64_t j = 0; j < count; ++j)
                {
                    const int64_t i = start + from + j;
                    const double f = cutoff[i];
                    if (i == firstChange || ! (f == previousCutoff))
                        exponential = std::exp (e[j]);
                    e[j] = exponential;
                    previousCutoff = f;
                }
            onePoleCoefficients (e, a + from, e, count);
        }
        ca = a[m - 1];
        cb = b[m - 1];
    }

    // The same for a filter that follows a leader over the same cutoff block
    // (see performAfter()): from its first change on, each sample's
    // coefficient is the leader's of that sample (leaderA, the stretch's).
    void coefficientsAfter (int64_t start, int64_t m, const double* leaderA, double* a, double* b)
    {
        const int64_t from = std::clamp (firstChange - start, (int64_t) 0, m);
        std::fill (a, a + from, ca);
        std::fill (b, b + from, cb);
        for (int64_t j = from; j < m; ++j)
        {
            a[j] = leaderA[j];
            b[j] = 1.0 - leaderA[j];
        }
        ca = a[m - 1];
        cb = b[m - 1];
    }

    [[gnu::always_inline]] void sample (int64_t i, double a, double b)
    {
        // A memory that is not finite restarts from silence instead of staying so.
        y = finiteOrZero (a * x[i] + b * y);
        out[i] = y;
    }

    [[gnu::always_inline]] void heldSample (int64_t i) { sample (i, ca, cb); }

    // A block whose cutoff changes, on a filter of its own. Its coefficients
    // go to the record where it keeps one.
    void changing (int64_t n)
    {
        double as[stretch], bs[stretch];
        // Locals again: this loop runs on a copy, whose address the stretch's
        // lanes never see.
        Run run = *this;
        const int64_t length = stretchLength();
        for (int64_t start = 0; start < n; start += length)
        {
            const int64_t m = std::min (length, n - start);
            double* const a = record != nullptr ? record + start : as;
            run.coefficients (start, m, a, bs);
            for (int64_t j = 0; j < m; ++j)
                run.sample (start + j, a[j], bs[j]);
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

// Where the second follows the first, it takes the first's coefficients of
// each stretch (the first's record, which a follower's leader keeps).
template <bool firstHolds, bool secondHolds, bool secondFollows>
void OnePoleLowpass::runPair (Run& firstRun, Run& secondRun, int64_t n)
{
    double as1[Run::stretch], bs1[Run::stretch], as2[Run::stretch], bs2[Run::stretch];
    Run first = firstRun, second = secondRun;
    const int64_t length = std::min (firstHolds ? Run::stretch : first.stretchLength(),
                                     secondHolds || secondFollows ? Run::stretch : second.stretchLength());
    for (int64_t start = 0; start < n; start += length)
    {
        const int64_t m = std::min (length, n - start);
        double* const a1 = first.record != nullptr ? first.record + start : as1;
        double* const a2 = second.record != nullptr ? second.record + start : as2;
        if constexpr (! firstHolds)
            first.coefficients (start, m, a1, bs1);
        if constexpr (! secondHolds && secondFollows)
            second.coefficientsAfter (start, m, a1, a2, bs2);
        else if constexpr (! secondHolds)
            second.coefficients (start, m, a2, bs2);
        for (int64_t j = 0; j < m; ++j)
        {
            const int64_t i = start + j;
            if constexpr (firstHolds)
                first.heldSample (i);
            else
                first.sample (i, a1[j], bs1[j]);
            if constexpr (secondHolds)
                second.heldSample (i);
            else
                second.sample (i, a2[j], bs2[j]);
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

template <bool secondFollows>
void OnePoleLowpass::runTogether (OnePoleLowpass& firstFilter, Run& first, OnePoleLowpass& secondFilter, Run& second,
                                  int64_t n)
{
    const bool firstHolds = first.holdsCoefficients (n), secondHolds = second.holdsCoefficients (n);
    if (firstHolds && secondHolds)
        runPair<true, true, secondFollows> (first, second, n);
    else if (firstHolds)
        runPair<true, false, secondFollows> (first, second, n);
    else if (secondHolds)
        runPair<false, true, secondFollows> (first, second, n);
    else
        runPair<false, false, secondFollows> (first, second, n);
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
    runTogether<false> (first, a, second, b, n);
}

void OnePoleLowpass::performWithFollower (OnePoleLowpass& leader, const double* x1, const double* cutoff,
                                          double* out1, OnePoleLowpass& follower, const double* x2, double* out2,
                                          int64_t n, double sampleRate)
{
    if (n <= 0)
        return;
    // The record Run (leader, ...) starts is complete (see Run).
    const bool recordComplete = (int64_t) leader.coefficientRecord.size() >= n
                                && (leader.needsUpdate || leader.coefficientRate == sampleRate
                                    || ! (cutoff[0] == leader.lastCutoff));
    if (&leader == &follower || ! recordComplete || ! canRunTogether (x1, cutoff, out1, x2, cutoff, out2, n))
    {
        leader.perform (x1, cutoff, out1, n, sampleRate);
        follower.performAfter (leader, x2, cutoff, out2, n, sampleRate);
        return;
    }
    Run a (leader, x1, cutoff, out1, n, sampleRate);
    Run b (follower, x2, cutoff, out2, n, sampleRate);
    // A follower records nothing of its own.
    b.record = nullptr;
    runTogether<true> (leader, a, follower, b, n);
    follower.recordComplete = false;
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
    // Up to this filter's first change its held coefficients; from there on,
    // as for a filter on its own (see Run), each sample's own, the leader's.
    const double* const coefficients = leader.coefficientRecord.data();
    const int64_t firstChange = needsUpdate ? 0 : onePoleFirstChange (cutoff, lastCutoff, n);
    if (firstChange < n)
    {
        // Taken before the output (which may be the cutoff block) is written.
        int64_t lastChange = n - 1;
        while (lastChange > firstChange && cutoff[lastChange] == cutoff[lastChange - 1])
            --lastChange;
        lastCutoff = cutoff[lastChange];
    }
    double y = y1;
    const double heldA = a, heldB = oneMinusA;
    for (int64_t i = 0; i < firstChange; ++i)
    {
        // A memory that is not finite restarts from silence instead of staying so.
        y = finiteOrZero (heldA * x[i] + heldB * y);
        out[i] = y;
    }
    for (int64_t i = firstChange; i < n; ++i)
    {
        const double ca = coefficients[i];
        y = finiteOrZero (ca * x[i] + (1.0 - ca) * y);
        out[i] = y;
    }
    if (firstChange < n)
    {
        a = coefficients[n - 1];
        oneMinusA = 1.0 - a;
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
