#include "patch/graph/Limiter.h"

#include <cmath>

#include "patch/graph/GraphTypes.h"

namespace ORV
{

void Limiter::prepare (double sampleRate)
{
    releaseCoeff = (1000.0 / (release * sampleRate)) * 0.707;
    dcX1 = 0.0;
    dcY1 = 0.0;
}

void Limiter::perform (const double* in, double* out, int64_t n)
{
    if (bypass != 0.0)
    {
        if (out != in)
            for (int64_t i = 0; i < n; ++i)
                out[i] = in[i];
        return;
    }

    // State in locals for the loop, written back at the end.
    double x1 = dcX1, y1 = dcY1, gain = previousGain;
    const bool blocking = dcBlock != 0.0;
    const double pre = preamp, post = postamp, limit = threshold, releaseStep = releaseCoeff;
    for (int64_t i = 0; i < n; ++i)
    {
        double x = in[i];

        // A sample that is not finite is silenced and leaves the gain and the
        // DC blocker's memory as they were.
        if (isNonFinite (x))
        {
            out[i] = 0.0;
            continue;
        }

        if (blocking)
        {
            const double y = (x - x1) + y1 * 0.9997;
            x1 = x;
            y1 = y;
            x = y;
        }

        const double s = x * pre;
        double a = std::fabs (s);
        if (a != a)
            a = 0.0;

        double g = gain > 0.01 ? gain * releaseStep : releaseStep;
        g = g + gain;
        if (g > 1.0)
            g = 1.0;

        if (g * a > limit)
            g = limit / a;

        const double y = (s * post) * g;
        out[i] = std::isfinite (y) ? y : 0.0;
        gain = g;
    }
    dcX1 = x1;
    dcY1 = y1;
    previousGain = gain;
}

} // namespace ORV
