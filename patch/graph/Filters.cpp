#include "patch/graph/Filters.h"

#include <cmath>

namespace ORV
{

void OnePoleLowpass::prepare()
{
    needsUpdate = true;
    a = 0.0;
    oneMinusA = 0.0;
    y1 = 0.0;
}

void OnePoleLowpass::updateCoefficients (double f, double sampleRate)
{
    const double e = std::exp ((f * -6.283185307179586) / sampleRate);
    double c = 1.0 - e;
    if (c < 0.00001)
        c = 0.00001;
    if (c > 0.99999)
        c = 0.99999;
    a = c;
    oneMinusA = 1.0 - c;
    lastCutoff = f;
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

void OnePoleLowpass::perform (const double* x, const double* cutoff, double* out, int64_t n, double sampleRate)
{
    for (int64_t i = 0; i < n; ++i)
    {
        const double f = cutoff[i];
        if (f != lastCutoff || needsUpdate)
            updateCoefficients (f, sampleRate);
        out[i] = step (x[i]);
    }
}

void FixedOnePoleLowpass::perform (const double* x, double* out, int64_t n, double sampleRate)
{
    for (int64_t i = 0; i < n; ++i)
    {
        if (cutoff != lastCutoff || needsUpdate)
            updateCoefficients (cutoff, sampleRate);
        out[i] = step (x[i]);
    }
}

void Resonator::prepare()
{
    x1 = x2 = y1 = y2 = 0.0;
    lastFrequency = 0.0;
    lastQ = 0.0;
}

void Resonator::recompute (double fa, double q, double sampleRate)
{
    double Q = q;
    if (Q < 0.0)
        Q = 0.01;
    const double w = 6.283185307179586 / sampleRate;
    r = std::exp (-(((1.0 / Q) * fa) * w));
    b1 = std::cos (w * fa) * (r + r);
    b2 = -(r * r);
    gain = 1.0 - r;
}

void Resonator::perform (const double* x, const double* frequency, const double* q, double* out, int64_t n, double sampleRate)
{
    for (int64_t i = 0; i < n; ++i)
    {
        const double fa = std::fabs (frequency[i]);
        const double df = fa - lastFrequency;
        lastFrequency = fa;
        if (df != 0.0)   // a NaN difference counts as a change
        {
            recompute (fa, q[i], sampleRate);
        }
        else
        {
            const double dq = q[i] - lastQ;
            lastQ = q[i];
            if (dq != 0.0)
                recompute (fa, q[i], sampleRate);
        }

        const double in = x[i];
        const double y = ((in - r * x2) * gain + b1 * y1) + b2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = in;

        if (std::isfinite (y))
        {
            out[i] = y;
        }
        else
        {
            // Restart from silence rather than carrying the fault for ever.
            x1 = x2 = y1 = y2 = 0.0;
            out[i] = 0.0;
        }
    }
}

} // namespace ORV
