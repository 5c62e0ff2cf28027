#include "patch/graph/SlideAndPhasor.h"

#include <cmath>

namespace ORV
{

namespace
{
inline double slideCoefficient (double t)
{
    const double m = std::fabs (t);
    // a time that is not a number counts as 1 sample
    return 1.0 / (m > 1.0 ? m : 1.0);
}
} // namespace

double Slide::step (double x, double up, double down)
{
    const double rise = slideCoefficient (up);
    const double fall = slideCoefficient (down);
    const double coefficient = x > slideValue ? rise : fall;
    slideValue = slideValue + coefficient * (x - slideValue);
    // A target that is not a number would otherwise stick for ever.
    if (! std::isfinite (slideValue))
        slideValue = 0.0;
    return slideValue;
}

void Slide::perform (const double* target, const double* up, const double* down, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = step (target[i], up[i], down[i]);
}

void Slide::perform (double target, const double* up, const double* down, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = step (target, up[i], down[i]);
}

void Phasor::prepare (double sampleRate)
{
    phaseIncrementScale = 1.0 / sampleRate;
    initialised = true;
}

double Phasor::tick (double frequency, double reset)
{
    if (reset >= 0.0)
        phase = reset;
    if (! std::isfinite (phase))
        phase = 0.0;

    double out = phase;
    if (out < 0.0)
        out = out + 1.0;
    if (out > 1.0)
        out = out - 1.0;

    phase = out + frequency * phaseIncrementScale;
    // A frequency that is not a finite number restarts the phase from 0.
    if (! std::isfinite (phase))
        phase = 0.0;
    return out;
}

void Phasor::perform (const double* frequency, double* reset, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
    {
        const double r = reset != nullptr ? reset[i] : -1.0;
        out[i] = tick (frequency[i], r);
        if (reset != nullptr)
            reset[i] = -1.0;
    }
}

} // namespace ORV
