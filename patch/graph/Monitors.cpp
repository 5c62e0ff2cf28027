#include "patch/graph/Monitors.h"

#include "patch/graph/SignalOperators.h"

#include <cmath>

namespace ORV
{

void Snapshot::perform (const double* in, int64_t n, const GraphTime& time, GraphEvents* events)
{
    if (! (interval > 0.0))
        return;

    const double step = (interval * time.sampleRate) * 0.001;
    // A sample is taken where the sample count reaches nextSample: while both
    // are whole numbers a double holds exactly, the next one to take is found
    // without testing every sample (a count reaches x from ceil (x) on).
    constexpr double exact = 4503599627370496.0;   // 2^52
    int64_t i = 0;
    while (i < n && nextSample > -exact && nextSample < exact && sampleCount > -(int64_t) exact
           && sampleCount < (int64_t) exact - n)
    {
        const int64_t due = (int64_t) std::ceil (nextSample) - sampleCount;
        if (due >= n)
        {
            i = n;
            break;
        }
        if (due > i)
            i = due;
        if (events != nullptr)
            events->scheduleClockEventWithValue (clockId, time.endOfBlockTime(), in[i]);
        nextSample += step;
        ++i;
    }
    for (; i < n; ++i)
    {
        if ((double) (sampleCount + i) >= nextSample)
        {
            if (events != nullptr)
                events->scheduleClockEventWithValue (clockId, time.endOfBlockTime(), in[i]);
            nextSample += step;
        }
    }
    sampleCount += time.blockSize;
}

NumberMonitor::NumberMonitor (const char* monitorName, int32_t clock)
    : name (monitorName), objectId (graphTagHash (monitorName)), clockId (clock)
{
}

void NumberMonitor::prepare (double sampleRate)
{
    const double interval = sampleRate * 100.0 * 0.001;
    monitorInterval = std::isfinite (interval) ? (int64_t) interval : 0;
    monitorCountdown = monitorInterval;
    rampSamples = sampleRate * rampTime * 0.001;
    rampTarget = 0.0;
}

void NumberMonitor::perform (const double* in, double* out, int64_t n, const GraphTime& time, GraphEvents* events)
{
    // A block without samples has no value of its own to report.
    if (n <= 0)
        return;

    const double v = in[0];

    if (mode != 0)
    {
        signalCopy (in, out, n);
    }
    else
    {
        for (int64_t i = 0; i < n; ++i)
        {
            if (! (sigValue - rampTarget == 0.0) && (sigValue > glideValue || sigValue < glideValue))
            {
                const double length = rampSamples >= 1.0 ? rampSamples : 1.0;
                rampIncrement = (sigValue - glideValue) / length;
                rampStepsLeft = length;
            }
            rampTarget = sigValue;

            if (rampStepsLeft > 0.0)
            {
                glideValue += rampIncrement;
                rampStepsLeft -= 1.0;
            }
            else
            {
                glideValue = sigValue;
            }
            out[i] = glideValue;
        }
    }

    monitorCountdown -= n;
    if (! (v == lastMonitored) && monitorCountdown <= 0)
    {
        if (events != nullptr)
        {
            events->scheduleClockEventWithValue (clockId, time.endOfBlockTime(), v);
            events->sendListMessage (monitorTag, objectId, &v, 1, time.currentTime);
        }
        monitorCountdown = monitorInterval;
        lastMonitored = v;
    }
}

ScopeMonitor::ScopeMonitor (const char* scopeName, int spacing)
    : name (scopeName), objectId (graphTagHash (scopeName)), pointSpacing (spacing)
{
    points.reserve (pointsPerList);
}

ScopeMonitor::ScopeMonitor (const ScopeMonitor& other)
    : name (other.name), objectId (other.objectId), pointSpacing (other.pointSpacing), mode (other.mode),
      countdown (other.countdown), peak (other.peak), peakSign (other.peakSign)
{
    points.reserve (other.points.size() > (size_t) pointsPerList ? other.points.size() : (size_t) pointsPerList);
    points.assign (other.points.begin(), other.points.end());
}

void ScopeMonitor::prepare (const GraphTime& time, GraphEvents* events)
{
    if (points.capacity() < (size_t) pointsPerList)
        points.reserve (pointsPerList);

    mode = 1;
    countdown = (double) pointSpacing;
    if (events != nullptr)
    {
        const double setup[9] = { 1.0, 1.0, time.sampleRate, 0.0, 1.0, 0.0, 0.0, 128.0, (double) mode };
        events->sendListMessage (setupTag, objectId, setup, 9, time.currentTime);
    }
}

void ScopeMonitor::perform (const double* in, const double*, int64_t n, const GraphTime& time, GraphEvents* events)
{
    // The running peak and the countdown stay in locals for the loop; the
    // members are brought up to date before anything leaves the object.
    double pk = peak, sign = peakSign, left = countdown;
    const bool peakMode = mode == 1;
    const double spacing = (double) pointSpacing;
    int64_t i = 0;
    while (i < n)
    {
        // A whole countdown of c samples (always so once running) gives c - 1
        // samples that only feed the peak, then the sample of the point:
        // counted down in one step, which subtracting 1.0 c - 1 times gives
        // exactly for whole numbers.
        if (left >= 2.0 && left <= 4503599627370496.0 && left == std::floor (left))
        {
            const int64_t wanted = (int64_t) left - 1;
            const int64_t plain = wanted < n - i ? wanted : n - i;
            if (peakMode)
            {
                // Sample by sample, the peak would end at the largest magnitude
                // when it beats the running one, its sign that of the first
                // sample reaching it: found so, with the search in SIMD lanes.
                const double largest = signalPeakMagnitude (in + i, plain);
                if (largest > pk)
                {
                    const int64_t k = i + signalFindMagnitude (in + i, largest, plain);
                    pk = largest;
                    sign = in[k] < 0.0 ? -1.0 : 1.0;
                }
            }
            else if (plain > 0)
            {
                pk = in[i + plain - 1];
                sign = 1.0;
            }
            i += plain;
            left -= (double) plain;
            if (i >= n)
                break;
        }

        const double x = in[i];
        if (peakMode)
        {
            const double magnitude = std::fabs (x);
            if (magnitude > pk)
            {
                pk = magnitude;
                sign = x < 0.0 ? -1.0 : 1.0;
            }
        }
        else
        {
            pk = x;
            sign = 1.0;
        }

        left -= 1.0;
        if (left <= 0.0)
        {
            left = spacing;
            points.push_back (pk * sign);
            if (peakMode)
                pk = 0.0;
            if (points.size() > (size_t) (pointsPerList - 1))
            {
                peak = pk;
                peakSign = sign;
                countdown = left;
                if (events != nullptr)
                    events->sendListMessage (monitorTag, objectId, points.data(), points.size(), time.currentTime);
                points.clear();
            }
        }
        ++i;
    }
    peak = pk;
    peakSign = sign;
    countdown = left;
}

} // namespace ORV
