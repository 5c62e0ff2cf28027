#pragma once
// Slides side by side in SIMD lanes (SlideLanes.cpp): the same bits as one
// sample at a time, at every width.
#include <cstdint>

namespace ORV
{

// Up to four slides over the same n samples, each on its own constant rise
// and fall coefficients, one per lane: the slide of targets[k] into outs[k],
// from values[k], which receives the value after the block. An output may be
// its own slide's target, but no other block of the group. Once every slide
// repeats its value bit for bit with its target held to the end of the block,
// the rest of each block is filled with it.
void slidesInLanes (const double* const* targets, double* const* outs, double* values, const double* rises,
                    const double* falls, int count, int64_t n);

// Whether each of `count` blocks holds its first value over its n samples,
// compared with == (a NaN never holds, -0 holds +0): times that give one
// coefficient for the whole block.
bool timesHold (const double* const* blocks, int count, int64_t n);

} // namespace ORV
