#include "patch/graph/CurveRamp.h"

#include "patch/graph/BlockMaths.h"
#include "patch/graph/RampLanes.h"
#include "patch/graph/SignalOperators.h"
#include "patch/graph/RampSegments.h"

#include <cmath>

namespace ORV
{

namespace
{
// 1 / (exp(K) - 1), computed once when the library loads: a function-local
// static would be initialised behind a guard on the audio thread's first list.
const double curveScaleE = 1.0 / (std::exp (CurveRamp::shapeK) - 1.0);

inline double curveScale() { return curveScaleE; }

// How many samples of the block a segment still plays, starting at a sample
// where `remaining` samples of it are left (the sample counting down by one
// per sample played, until it is no longer above 0), and at most `limit`.
inline int64_t samplesToPlay (double remaining, int64_t limit)
{
    if (! (remaining > 0.0))
        return 0;
    if (remaining >= (double) limit)
        return limit;
    auto whole = (int64_t) remaining;
    if ((double) whole < remaining)
        ++whole;
    return whole;
}

// A sample number the segment's count has reached by adding 1 at a time
// from 0: every count from it on is exact, so ns + k is what k more
// additions give.
inline bool isWholeCount (double ns)
{
    return ns >= 0.0 && ns < 0x1p52 && (double) (int64_t) ns == ns && ! std::signbit (ns);
}

// exp (r * ns) for `count` samples, ns going up by 1 per sample; returns the
// count after them. When the segment ends with them, its last sample, the one
// it lands on, takes the exponential of its own exponent rather than a product
// of two, whose error grows with the exponent and so is largest there: the
// ramp lands as close to its target as one exponential allows.
inline double segmentExponentials (double* e, int64_t count, double r, double ns, bool ends)
{
    if (isWholeCount (ns))
    {
        blockExpProgression (e, count, r, ns);
        if (ends && count > 0)
        {
            const double x = r * (ns + (double) (count - 1));
            blockExp (&x, e + count - 1, 1);
        }
        return ns + (double) count;
    }
    for (int64_t k = 0; k < count; ++k)
    {
        e[k] = r * ns;
        ns = ns + 1.0;
    }
    blockExp (e, e, count);
    return ns;
}

} // namespace

CurveRamp::CurveRamp (int32_t clockId) : completionClockId (clockId)
{
    segments.reserve (reservedValues);
}

CurveRamp::CurveRamp (const CurveRamp& other)
    : defaultTime (other.defaultTime), defaultCurve (other.defaultCurve), currentValue (other.currentValue),
      segmentSample (other.segmentSample), segmentStart (other.segmentStart), completionClockId (other.completionClockId),
      powers (other.powers), completionDue (other.completionDue)
{
    copySegments (segments, other.segments, reservedValues);
}

void CurveRamp::prepare()
{
    reserveSegments (segments, reservedValues);
}

void CurveRamp::segmentShape (double c, double samples, double& gain, double& rate)
{
    const double s = c >= 0.0 ? 1.0 : -1.0;
    const double m = ((std::exp ((1.0 - std::fabs (c)) * shapeK) - 1.0) * (s * 5.0)) * curveScale();
    gain = 1.0 / (std::exp (1.0 / m) - 1.0);
    rate = 1.0 / (m * samples);
}

void CurveRamp::setSegments (const double* v, size_t length, const GraphTime& time)
{
    if (length == 0 || v == nullptr)
        return;

    if (length == 1 && defaultTime == 0.0)
    {
        segments.clear();
        currentValue = v[0];
        return;
    }

    const double now = (double) (time.sampleCounter + time.sampleOffset);

    // Freeze the output at the value it had at the end of the previous block
    // until the message's sample.
    segmentStart = currentValue;
    segmentSample = 0.0;
    double lastEnd = (double) time.sampleCounter;
    for (size_t k = 0; k < segments.size(); k += 4)
    {
        const double end = segments[k + 1];
        if (end > now)
        {
            // Another message at this same sample already left the list holding
            // currentValue at now: the cut would add an empty segment to the same
            // value, and one more for every such message (many notes at once).
            if (k > 0 && lastEnd == now && segments[k - 4] == currentValue)
            {
                segments.resize (k);
                break;
            }
            segments[k] = currentValue;
            segments[k + 1] = now;
            segments.resize (k + 4);
            lastEnd = now;
            break;
        }
        lastEnd = end;
    }

    if (now > lastEnd)
    {
        segments.push_back (currentValue);
        segments.push_back (now);
        segments.push_back (0.0);
        segments.push_back (0.0);
    }

    double end = now;
    for (size_t k = 0; k < length; k += 3)
    {
        const double target = v[k];
        const double ms = k + 1 < length ? v[k + 1] : defaultTime;
        const double c = k + 2 < length ? v[k + 2] : defaultCurve;
        double samples = ms * time.sampleRate * 0.001;
        // A time that is not a number would give an end the perform step can
        // never reach; it is one sample like a zero time.
        if (! (samples > 0.0))
            samples = 1.0;
        double gain, rate;
        segmentShape (c, samples, gain, rate);
        end = end + samples;
        segments.push_back (target);
        segments.push_back (end);
        segments.push_back (gain);
        segments.push_back (rate);
    }
}

void CurveRamp::perform (double* out, int64_t n, const GraphTime& time, GraphEvents* events)
{
    performSideBySide (this, &out, 1, n, time);
    reportCompletion (time, events);
}

int64_t CurveRamp::performUpToOpenSegment (double* out, int64_t n, const GraphTime& time, int64_t progressionStride,
                                           CurveProgression& progression, bool& deferred)
{
    double a = currentValue;
    double ns = segmentSample;
    double c0 = segmentStart;
    int64_t i = 0;
    int64_t openFrom = n;

    while (! segments.empty() && i < n)
    {
        const double d = segments[0];
        const double end = segments[1];
        const double g = segments[2];
        const double r = segments[3];
        const double remaining = end - (double) time.sampleCounter - (double) i;
        const int64_t count = samplesToPlay (remaining, n - i);

        // The terms (d - c0) * ((e - 1) * g), which do not depend on the sum.
        const bool ends = ! (remaining > (double) count);
        double* const term = out + i;
        if (! ends && i == 0 && progressionStride > 0 && isWholeCount (ns)
            && count > progressionStride && std::fabs (r * (ns + (double) (count - 1))) <= 700.0)
        {
            // Running through the whole block on blockExpProgression's
            // products: the sums compute its terms where they use them.
            progression = { r, ns, d - c0, g, &powers };
            deferred = true;
            ns = ns + (double) count;
            openFrom = 0;
            i = n;
            break;
        }
        ns = segmentExponentials (term, count, r, ns, ends);
        curveTerms (term, count, d - c0, g);

        if (! ends)
        {
            // Still running at the end of the block (then count = n - i).
            openFrom = i;
            i = n;
            break;
        }

        for (int64_t k = 0; k < count; ++k)
        {
            a = a + (term[k] + (c0 - a));
            term[k] = a;
        }
        i += count;
        ns = 0.0;
        a = d;
        c0 = d;
        finishFirstSegment (segments, 4, completionClockId, time, nullptr);
        if (segments.empty())
            completionDue = true;
    }

    signalFill (a, out + i, n - i);

    currentValue = a;
    segmentSample = ns;
    segmentStart = c0;
    return openFrom;
}

void CurveRamp::performSideBySide (CurveRamp* ramps, double* const* outs, int count, int64_t n, const GraphTime& time)
{
    // Segments that run on blockExpProgression's products take their terms
    // in the sums (not where the C library's exp is in use: it has no
    // products).
    const int64_t progressionStride = usesLibraryMaths() ? 0 : curveProgressionStride();
    constexpr int batch = 16;
    for (int first = 0; first < count; first += batch)
    {
        const int last = count - first < batch ? count : first + batch;

        // The segments still running at the end of the block, in the order of
        // the samples they start at (one that a message started mid-block
        // starts late): each span between two such samples sums through the
        // ones started so far.
        CurveRamp* open[batch];
        double* blocks[batch];
        double value[batch];
        double start[batch];
        int64_t from[batch];
        CurveProgression progressions[batch];
        const CurveProgression* progression[batch];
        int numOpen = 0;
        for (int k = first; k < last; ++k)
        {
            CurveRamp& ramp = ramps[k];
            bool deferred = false;
            const int64_t openFrom =
                ramp.performUpToOpenSegment (outs[k], n, time, progressionStride, progressions[k - first], deferred);
            if (openFrom >= n)
                continue;
            int q = numOpen++;
            for (; q > 0 && from[q - 1] > openFrom; --q)
            {
                open[q] = open[q - 1];
                blocks[q] = blocks[q - 1];
                value[q] = value[q - 1];
                start[q] = start[q - 1];
                from[q] = from[q - 1];
                progression[q] = progression[q - 1];
            }
            open[q] = &ramp;
            blocks[q] = outs[k];
            value[q] = ramp.currentValue;
            start[q] = ramp.segmentStart;
            from[q] = openFrom;
            progression[q] = deferred ? &progressions[k - first] : nullptr;
        }

        // A segment that starts mid-block splits the block into spans: the
        // terms computed in the sums count from the block's first sample, so
        // there they go to the blocks first, as they always did.
        const bool oneSpan = numOpen > 0 && from[numOpen - 1] == 0;
        if (! oneSpan)
            for (int q = 0; q < numOpen; ++q)
                if (const CurveProgression* p = progression[q])
                {
                    blockExpProgression (blocks[q], n, p->r, p->ns);
                    curveTerms (blocks[q], n, p->span, p->g);
                }

        for (int active = 0; active < numOpen;)
        {
            const int64_t spanStart = from[active];
            while (active < numOpen && from[active] == spanStart)
                ++active;
            curveSums (blocks, value, start, active, spanStart, active < numOpen ? from[active] : n,
                       oneSpan ? progression : nullptr);
        }

        for (int q = 0; q < numOpen; ++q)
            open[q]->currentValue = value[q];
    }
}

void CurveRamp::reportCompletion (const GraphTime& time, GraphEvents* events)
{
    if (! completionDue)
        return;
    completionDue = false;
    if (events != nullptr)
        events->scheduleClockEventWithValue (completionClockId, time.endOfBlockTime(), 0.0);
}

} // namespace ORV
