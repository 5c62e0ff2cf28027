#pragma once
// The ramps' work over stretches of a block in which no sample depends on the
// one before, in SIMD lanes (RampLanes.cpp): the same bits as one sample at a
// time, at every width.
#include <cstdint>

namespace ORV
{

// e[k] = span * ((e[k] - 1) * g) for k < count: a curve segment's terms from
// its exponentials.
void curveTerms (double* e, int64_t count, double span, double g);

// A curve segment that runs through a whole block from its first sample: its
// terms span * ((e - 1) * g), e = exp (r * (ns + j)) for the block's sample j
// as blockExpProgression gives it, are computed where they are summed.
//
// The powers exp (r * j) depend on r alone: `powers` keeps them from block to
// block for the segment's r at the width in use.
struct CurvePowers
{
    double rate = 0.0;
    int64_t width = 0;   // the SIMD width they were computed at; 0 for none
    double values[32] = {};
};

struct CurveProgression
{
    double r, ns, span, g;
    CurvePowers* powers;
};

// The curve ramps' sums a = a + (term + (c0 - a)) over samples [from, to) of
// `count` blocks (at most 16) side by side: out[k][j] holds ramp k's term, or
// progressions[k] (when neither is null) gives it, and out[k][j] receives the
// sum; value[k] is the sum before `from`, and after `to` once done; start[k] is
// the ramp's c0. Progressions may be given only with `from` 0 (their terms
// are computed for samples [0, to) first), where blockExpProgression would take
// its products (a whole count ns, more than curveProgressionStride() samples,
// every exponent within +-700) and the C library's exp is not in use.
void curveSums (double* const* out, double* value, const double* start, int count, int64_t from, int64_t to,
                const CurveProgression* const* progressions = nullptr);

// How many samples share one base exponential in blockExpProgression at the
// SIMD width in use.
int64_t curveProgressionStride();

} // namespace ORV
