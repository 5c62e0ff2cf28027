#include "patch/graph/LinearRamp.h"
#include "patch/graph/RampSegments.h"
#include "patch/graph/SignalOperators.h"

namespace ORV
{

LinearRamp::LinearRamp (double initialValue, int32_t clockId)
    : currentValue (initialValue), completionClockId (clockId)
{
    segments.reserve (reservedValues);
}

LinearRamp::LinearRamp (const LinearRamp& other)
    : defaultTime (other.defaultTime), currentValue (other.currentValue), completionClockId (other.completionClockId)
{
    copySegments (segments, other.segments, reservedValues);
}

void LinearRamp::prepare()
{
    reserveSegments (segments, reservedValues);
}

void LinearRamp::setSegments (const double* v, size_t length, const GraphTime& time)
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

    // Cut the running segment at now; segments already ended stay for the
    // next perform step to consume.
    double lastValue = currentValue;
    double lastEnd = (double) time.sampleCounter;
    for (size_t i = 0; i < segments.size(); i += 3)
    {
        const double end = segments[i + 2];
        if (end > now)
        {
            const double reached = segments[i] - segments[i + 1] * (end - now);
            // Another message at this same sample already left the list at this
            // value at now: the cut would add an empty segment to the same value,
            // and one more for every such message (many notes at once).
            if (i > 0 && lastEnd == now && segments[i - 3] == reached)
            {
                segments.resize (i);
                break;
            }
            segments[i] = reached;
            segments[i + 2] = now;
            lastValue = reached;
            lastEnd = now;
            segments.resize (i + 3);
            break;
        }
        lastValue = segments[i];
        lastEnd = end;
    }

    // Hold until the message's sample so that the new segments start exactly at now.
    if (now > lastEnd)
    {
        segments.push_back (lastValue);
        segments.push_back (0.0);
        segments.push_back (now);
    }

    double end = now;
    for (size_t j = 0; j < length; j += 2)
    {
        const double target = v[j];
        const double ms = j + 1 < length ? v[j + 1] : defaultTime;
        double samples = ms * time.sampleRate * 0.001;
        // Zero, negative and not-a-number times all become one sample, so that
        // every segment end is a number the perform step can reach.
        if (! (samples > 0.0))
            samples = 1.0;
        const double increment = (target - lastValue) / samples;
        end = end + samples;
        segments.push_back (target);
        segments.push_back (increment);
        segments.push_back (end);
        lastValue = target;
    }
}

void LinearRamp::perform (double* out, int64_t n, const GraphTime& time, GraphEvents* events)
{
    double val = currentValue;
    int64_t i = 0;

    while (! segments.empty() && i < n)
    {
        const double target = segments[0];
        const double increment = segments[1];
        const double end = segments[2];
        double remaining = end - (double) time.sampleCounter - (double) i;

        while (remaining > 0.0 && i < n)
        {
            out[i] = val;
            val = val + increment;
            ++i;
            remaining = remaining - 1.0;
        }

        if (! (remaining > 0.0))
        {
            val = target;
            finishFirstSegment (segments, 3, completionClockId, time, events);
        }
        else
        {
            break;
        }
    }

    // At rest, most of the time: a fill.
    signalFill (val, out + i, n - i);

    currentValue = val;
}

} // namespace ORV
