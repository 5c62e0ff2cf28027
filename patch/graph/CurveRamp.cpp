#include "patch/graph/CurveRamp.h"

#include "patch/graph/BlockMaths.h"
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
} // namespace

CurveRamp::CurveRamp (int32_t clockId) : completionClockId (clockId)
{
    segments.reserve (reservedValues);
}

CurveRamp::CurveRamp (const CurveRamp& other)
    : defaultTime (other.defaultTime), defaultCurve (other.defaultCurve), currentValue (other.currentValue),
      segmentSample (other.segmentSample), segmentStart (other.segmentStart), completionClockId (other.completionClockId)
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
    double a = currentValue;
    double ns = segmentSample;
    double c0 = segmentStart;
    int64_t i = 0;

    while (! segments.empty() && i < n)
    {
        const double d = segments[0];
        const double end = segments[1];
        const double g = segments[2];
        const double r = segments[3];
        double remaining = end - (double) time.sampleCounter - (double) i;

        // The segment's exps for a stretch of samples, side by side, then the
        // sum through them in order.
        while (remaining > 0.0 && i < n)
        {
            constexpr int64_t stretch = 64;
            double e[stretch];
            int64_t m = 0;
            for (; m < stretch && remaining > 0.0 && i + m < n; ++m)
            {
                e[m] = r * ns;
                ns = ns + 1.0;
                remaining = remaining - 1.0;
            }
            blockExp (e, e, m);
            for (int64_t j = 0; j < m; ++j)
            {
                a = a + ((d - c0) * ((e[j] - 1.0) * g) + (c0 - a));
                out[i + j] = a;
            }
            i += m;
        }

        if (! (remaining > 0.0))
        {
            ns = 0.0;
            a = d;
            c0 = d;
            finishFirstSegment (segments, 4, completionClockId, time, events);
        }
        else
        {
            break;
        }
    }

    for (; i < n; ++i)
        out[i] = a;

    currentValue = a;
    segmentSample = ns;
    segmentStart = c0;
}

} // namespace ORV
