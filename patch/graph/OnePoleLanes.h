#pragma once
// The one-pole low-pass's per-sample coefficient work, over a stretch of
// samples in SIMD lanes at the widest width the machine offers, so that the
// filter's serial loop keeps only its recursion. Plain IEEE arithmetic,
// element by element in the order the one-pole computes one sample: the same
// bits as one sample at a time, at every width.
#include <cstdint>

namespace ORV
{

// out[i] = (cutoff[i] * -2 pi) / sampleRate: the exponential's argument.
void onePoleExponents (const double* cutoff, double sampleRate, double* out, int64_t n);

// From each exponential e: a = 1 - e, raised to 0.00001 then lowered to
// 0.99999 (a NaN passes both), and 1 - a.
void onePoleCoefficients (const double* exponentials, double* a, double* oneMinusA, int64_t n);

// The first sample that does not equal `held` as the filter compares its
// cutoff (a NaN never does, -0 equals +0); n when every one does.
int64_t onePoleFirstChangeInLanes (const double* cutoff, double held, int64_t n);

// The same, looking at the first sample before any lanes: a moving cutoff
// has moved there.
inline int64_t onePoleFirstChange (const double* cutoff, double held, int64_t n)
{
    return n > 0 && ! (cutoff[0] == held) ? 0 : onePoleFirstChangeInLanes (cutoff, held, n);
}

} // namespace ORV
