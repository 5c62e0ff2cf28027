#include "patch/graph/Limiter.h"

#include <cmath>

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

    for (int64_t i = 0; i < n; ++i)
    {
        double x = in[i];

        // A sample that is not finite is silenced and leaves the gain and the
        // DC blocker's memory as they were.
        if (! std::isfinite (x))
        {
            out[i] = 0.0;
            continue;
        }

        if (dcBlock != 0.0)
        {
            const double y = (x - dcX1) + dcY1 * 0.9997;
            dcX1 = x;
            dcY1 = y;
            x = y;
        }

        const double s = x * preamp;
        double a = std::fabs (s);
        if (a != a)
            a = 0.0;

        double g = previousGain > 0.01 ? previousGain * releaseCoeff : releaseCoeff;
        g = g + previousGain;
        if (g > 1.0)
            g = 1.0;

        if (g * a > threshold)
            g = threshold / a;

        const double y = (s * postamp) * g;
        out[i] = std::isfinite (y) ? y : 0.0;
        previousGain = g;
    }
}

} // namespace ORV
