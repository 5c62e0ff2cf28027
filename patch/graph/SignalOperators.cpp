#include "patch/graph/SignalOperators.h"

#include "patch/graph/BlockMaths.h"

#include <cmath>
#include <cstring>

namespace ORV
{

namespace
{
template <typename F>
inline void unary (const double* in, double* out, int64_t n, F f)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = f (in[i]);
}
} // namespace

void signalCopy (const double* in, double* out, int64_t n)
{
    if (n > 0 && in != out)
        std::memmove (out, in, (size_t) n * sizeof (double));
}

void signalClipUnit (const double* in, double* out, int64_t n)
{
    signalClip (in, 0.0, 1.0, out, n);
}

double triangleShape (double phase, double duty)
{
    double p = phase;
    if (! (p >= 0.0 && p < 1.0))
    {
        p = p - std::floor (p);
        if (p >= 1.0)
            p = p - 1.0;
    }
    const double d = clipSample (duty, 0.0, 1.0);
    if (p < d)
        return p / d;
    if (d != 1.0)
        return 1.0 - (p - d) / (1.0 - d);
    return p;
}

void signalOperator_01 (const double* phase, const double* duty, double* out, int64_t n)
{
    signalTriangle (phase, duty, out, n);
}

void signalOperator_02 (const double* in, double sampleRate, double* out, int64_t n)
{
    signalMsToSamples (in, sampleRate, out, n);
}

void signalOperator_03 (const double* in, double* out, int64_t n)
{
    unary (in, out, n, [] (double x) { return ((x - 0.0) * 0.005) * 0.30000000000000004 + 0.7; });
}

void signalOperator_04 (const double* in, double* out, int64_t n)
{
    unary (in, out, n, [] (double x) { return ((x - 0.0) * 0.005) * 1.3699999999999999 + 0.33; });
}

void signalAtan (const double* in, double* out, int64_t n)
{
    if (n <= 0)
        return;
    // A control signal holds one value for the whole block: one atan then.
    int64_t same = 1;
    while (same < n && std::memcmp (&in[same], &in[0], sizeof (double)) == 0)
        ++same;
    if (same < n)
    {
        blockAtan (in, out, n);
        return;
    }
    blockAtan (in, out, 1);
    for (int64_t i = 1; i < n; ++i)
        out[i] = out[0];
}

void signalOperator_05 (const double* in, double* out, int64_t n)
{
    signalAtan (in, out, n);
}

void signalOperator_06 (const double* in, double* out, int64_t n)
{
    signalReciprocal (in, out, n);
}

void signalOperator_07 (const double* in, double* out, int64_t n)
{
    unary (in, out, n, [] (double x) { return ((x - 0.0) * 0.005) * 1.4500000000000002 + 0.35; });
}

void signalOperator_08 (const double* in, double* out, int64_t n) { signalScale (in, 0.01, out, n); }

void signalOperator_09 (const double* in, double* out, int64_t n)
{
    signalClip (in, 0.0, 1.13, out, n);
}

void signalOperator_10 (const double* in, double* out, int64_t n)
{
    signalClip (in, 1.0, 20000.0, out, n);
}

void signalOperator_11 (const double* in, double lo, double hi, double* out, int64_t n)
{
    unary (in, out, n, [lo, hi] (double x) { return (hi - lo) * x + lo; });
}

void signalOperator_12 (const double* in, double* out, int64_t n)
{
    signalOffset (in, 0.7, out, n);
}

void signalOperator_13 (double timeMs, double sampleRate, double* out, int64_t n)
{
    signalFill ((timeMs * sampleRate) * 0.001, out, n);
}

void signalOperator_14 (const double* in, double sampleRate, double* out, int64_t n)
{
    signalDivideFrom (sampleRate, in, out, n);
}

void signalOperator_15 (const double* in, double* out, int64_t n) { signalScale (in, 0.5, out, n); }

void signalOperator_16 (const double* b, const double* w, double m, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = (b[i] - m) * w[i] + m;
}

void signalOperator_17 (const double* in, double* out, int64_t n)
{
    signalClip (in, 0.01, 19.0, out, n);
}

void signalOperator_18 (const double* in, double* out, int64_t n)
{
    signalClip (in, 0.1, 1.0, out, n);
}

void signalOperator_19 (const double* in, double* out, int64_t n)
{
    signalClip (in, 0.2, 3500.0, out, n);
}

void signalOperator_20 (const double* in, double* out, int64_t n)
{
    signalClip (in, 0.001, 20000.0, out, n);
}

void signalOperator_21 (const double* in, double* out, int64_t n)
{
    unary (in, out, n, [] (double x) { return (x - 0.0) * 0.6000000000000001 + 0.3; });
}

void signalOperator_22 (const double* in, double* out, int64_t n)
{
    signalClip (in, 20.0, 20000.0, out, n);
}

void signalOperator_23 (const double* in, double* out, int64_t n)
{
    signalClip (in, 0.0, 0.99, out, n);
}

void signalOperator_24 (const double* in, double* out, int64_t n)
{
    unary (in, out, n, [] (double x) { return 1.0 - x; });
}

void signalOperator_25 (const double* a, const double* b, const double* c, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = (a[i] + b[i]) + c[i];
}

void signalOperator_26 (const double* in, double* out, int64_t n) { signalScale (in, 0.35, out, n); }

void signalOperator_27 (const double* in, double* out, int64_t n)
{
    signalClip (in, 20.0, 13000.0, out, n);
}

void signalOperator_28 (const double* in, double* out, int64_t n) { signalScale (in, 0.9, out, n); }
void signalOperator_29 (const double* in, double* out, int64_t n) { signalScale (in, 1.08, out, n); }
void signalOperator_30 (const double* in, double* out, int64_t n) { signalScale (in, -1.0, out, n); }

void signalOperator_31 (const double* in, double* out, int64_t n)
{
    signalClip (in, 0.0, 2.0, out, n);
}

void signalOperator_32 (const double* a, const double* b, const double* w, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = (b[i] - a[i]) * (w[i] - 0.0) + a[i];
}

void signalOperator_33 (const double* a, const double* b, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
}

void signalOperator_34 (const double* in, double* out, int64_t n)
{
    unary (in, out, n, [] (double x) { return std::fabs (x); });
}

void signalOperator_35 (const double* in, double* out, int64_t n) { signalScale (in, 0.75, out, n); }
void signalOperator_36 (const double* in, double* out, int64_t n) { signalScale (in, 1.03, out, n); }

void signalOperator_37 (const double* a, const double* b, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = b[i] > a[i] ? b[i] : a[i];
}

void signalOperator_38 (const double* in, double* out, int64_t n) { signalScale (in, 3.5, out, n); }
void signalOperator_39 (const double* in, double* out, int64_t n) { signalScale (in, 4.0, out, n); }

void SignalStore::prepare (int64_t maxBlockSize)
{
    if (maxBlockSize > (int64_t) samples.size())
        samples.resize ((size_t) maxBlockSize, 0.0);
}

void SignalStore::prepare (int64_t keptSamples, int64_t maxBlockSize)
{
    prepare (maxBlockSize);
    const int64_t end = maxBlockSize < (int64_t) samples.size() ? maxBlockSize : (int64_t) samples.size();
    for (int64_t i = keptSamples > 0 ? keptSamples : 0; i < end; ++i)
        samples[(size_t) i] = 0.0;
}

void SignalStore::write (const double* in, int64_t n)
{
    if (n > (int64_t) samples.size())
        n = (int64_t) samples.size();
    signalCopy (in, samples.data(), n);
}

void SignalStore::writeFiniteOnly (const double* in, int64_t n)
{
    if (n > (int64_t) samples.size())
        n = (int64_t) samples.size();
    signalFiniteOnly (in, samples.data(), n);
}

void SignalStore::read (double* out, int64_t n) const
{
    const int64_t stored = n < (int64_t) samples.size() ? n : (int64_t) samples.size();
    signalCopy (samples.data(), out, stored);
    for (int64_t i = stored; i < n; ++i)
        out[i] = 0.0;
}

} // namespace ORV
