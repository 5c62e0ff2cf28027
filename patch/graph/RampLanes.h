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

// The curve ramps' sums a = a + (term + (c0 - a)) over samples [from, to) of
// `count` blocks (at most 16) side by side: out[k][j] holds ramp k's term and
// receives its sum; value[k] is the sum before `from`, and after `to` once
// done; start[k] is the ramp's c0.
void curveSums (double* const* out, double* value, const double* start, int count, int64_t from, int64_t to);

} // namespace ORV
