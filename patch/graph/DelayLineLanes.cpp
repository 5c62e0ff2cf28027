// The delay line's runs of a held delay and of a running crossfade, over SIMD
// lanes at the widest width the machine offers (Highway's foreach_target).
//
// In such a run the read position moves on by exactly one sample per sample,
// so a vector of consecutive samples reads consecutive ring slots: two plain
// loads per tap instead of one interpolated read per sample. Each lane still
// computes its own position, fraction and mix expression for expression as
// readRingAhead() does, so the bits are those of one sample at a time.
//
// The one thing lanes change is the order of the ring's reads and writes: one
// sample at a time, sample k sees the slots written by samples 0 .. k-1 of the
// vector and the old contents of the rest. A vector writes its slots first,
// then reads: a slot of its own that a sample reads lies behind that sample's
// write, so it was written before it, except for a delay of exactly one
// sample, whose upper read is the sample's own slot, taken from the contents
// saved before writing. A read that reaches ahead into the vector's slots (a
// delay of almost the whole ring), and every vector whose slots wrap around
// the ring, goes one sample at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/DelayLineLanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstdint>

#include "patch/graph/DelayLine.h"

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Where one tap reads for a vector of samples starting at the write position.
struct TapPlan
{
    int64_t first = 0;       // the ring slot of the first sample's lower read
    bool nextIsOld = false;  // the upper read of each sample is its own slot, still unwritten
};

// False when the vector must go one sample at a time.
template <class D>
HWY_INLINE bool planTap (D d, const DelayRun& line, double delay, hn::Vec<D>& frac, TapPlan& plan)
{
    const int64_t width = (int64_t) hn::Lanes (d);
    const double firstWrite = (double) (line.frames + line.write);
    const auto pos = hn::Sub (hn::Add (hn::Set (d, firstWrite), hn::Iota (d, 0.0)), hn::Set (d, delay));
    const int64_t idx = (int64_t) (int32_t) (firstWrite - delay);
    // Positions on both sides of a power of two round differently: each lane
    // must truncate to the slot after its neighbour's.
    const auto whole = hn::Add (hn::Set (d, (double) idx), hn::Iota (d, 0.0));
    if (! hn::AllTrue (d, hn::Eq (hn::Trunc (pos), whole)))
        return false;
    frac = hn::Sub (pos, whole);

    plan.first = idx & line.mask;
    if (plan.first + width >= line.frames)
        return false;
    const int64_t ahead = plan.first - line.write;
    if (ahead >= 0 && ahead < width)
        return false;
    plan.nextIsOld = ahead == -1;
    return true;
}

template <class D>
HWY_INLINE hn::Vec<D> readTap (D d, const double* ring, const TapPlan& plan, hn::Vec<D> frac, hn::Vec<D> oldSlots)
{
    const auto s1 = hn::LoadU (d, ring + plan.first);
    const auto s2 = plan.nextIsOld ? oldSlots : hn::LoadU (d, ring + plan.first + 1);
    return hn::Add (hn::Mul (hn::Sub (s2, s1), frac), s1);
}

// The vector's inputs go into the ring, the write position moves on.
template <class D>
HWY_INLINE void writeVector (D d, DelayRun& line, const double* in)
{
    const int64_t width = (int64_t) hn::Lanes (d);
    hn::StoreU (hn::LoadU (d, in), d, line.ring + line.write);
    line.write += width;
    line.written = line.write - 1;
    if (line.write >= line.frames)
        line.write = 0;
}

HWY_INLINE void writeSample (DelayRun& line, double sample)
{
    line.written = line.write;
    line.ring[line.write] = sample;
    if (++line.write >= line.frames)
        line.write = 0;
}

// One vector of a held delay at the write position; false, with nothing
// done, where it must go one sample at a time.
template <class D>
HWY_INLINE bool heldVector (D d, DelayRun& line, double delay, const double* in, double* out)
{
    auto frac = hn::Zero (d);
    TapPlan tap;
    if (line.write + (int64_t) hn::Lanes (d) > line.frames || ! planTap (d, line, delay, frac, tap))
        return false;
    const auto oldSlots = hn::LoadU (d, line.ring + line.write);
    writeVector (d, line, in);
    hn::StoreU (readTap (d, line.ring, tap, frac, oldSlots), d, out);
    return true;
}

// One vector of a running crossfade, the new delay weighted by 1 - fade / fadeLength.
template <class D>
HWY_INLINE bool crossfadeVector (D d, DelayRun& line, double newDelay, double oldDelay, double fade,
                                 double fadeLength, const double* in, double* out)
{
    auto fracNew = hn::Zero (d), fracOld = hn::Zero (d);
    TapPlan tapNew, tapOld;
    if (line.write + (int64_t) hn::Lanes (d) > line.frames || ! planTap (d, line, newDelay, fracNew, tapNew)
        || ! planTap (d, line, oldDelay, fracOld, tapOld))
        return false;
    // The fade counts down by whole samples: fade - k is exact.
    const auto w = hn::Div (hn::Sub (hn::Set (d, fade), hn::Iota (d, 0.0)), hn::Set (d, fadeLength));
    const auto oldSlots = hn::LoadU (d, line.ring + line.write);
    writeVector (d, line, in);
    const auto a = readTap (d, line.ring, tapNew, fracNew, oldSlots);
    const auto b = readTap (d, line.ring, tapOld, fracOld, oldSlots);
    hn::StoreU (hn::Add (hn::Mul (a, hn::Sub (hn::Set (d, 1.0), w)), hn::Mul (b, w)), d, out);
    return true;
}

// Runs `count` samples: vectors of the widest width while they fit, then of
// four and two lanes for what is left, a sample at a time where none can go.
// vector (tag, i) returns whether it did the samples from i; one (i) does one.
template <class Vector, class One>
HWY_INLINE void overRun (int64_t count, Vector vector, One one)
{
    const hn::ScalableTag<double> d;
    const hn::CappedTag<double, 4> d4;
    const hn::CappedTag<double, 2> d2;
    const int64_t width = (int64_t) hn::Lanes (d), width4 = (int64_t) hn::Lanes (d4), width2 = (int64_t) hn::Lanes (d2);
    int64_t i = 0;
    while (i < count)
    {
        const int64_t left = count - i;
        if (left >= width && vector (d, i))
            i += width;
        else if (width4 < width && left >= width4 && vector (d4, i))
            i += width4;
        else if (width2 < width4 && left >= width2 && vector (d2, i))
            i += width2;
        else
        {
            one (i);
            ++i;
        }
    }
}

void HeldRunLanes (DelayRun& line, double delay, const double* in, double* out, int64_t count)
{
    overRun (
        count, [&] (auto d, int64_t i) { return heldVector (d, line, delay, in + i, out + i); },
        [&] (int64_t i) {
            out[i] = readRingAhead (line.ring, (uint64_t) line.frames, line.mask, line.write, delay);
            writeSample (line, in[i]);
        });
}

void CrossfadeRunLanes (DelayRun& line, double newDelay, double oldDelay, double fade, double fadeLength,
                        const double* in, double* out, int64_t count)
{
    // The fade of sample i is fade - i, exact for a whole number.
    overRun (
        count,
        [&] (auto d, int64_t i) {
            return crossfadeVector (d, line, newDelay, oldDelay, fade - (double) i, fadeLength, in + i, out + i);
        },
        [&] (int64_t i) {
            const double w = (fade - (double) i) / fadeLength;
            out[i] = readRingAhead (line.ring, (uint64_t) line.frames, line.mask, line.write, newDelay) * (1.0 - w)
                     + readRingAhead (line.ring, (uint64_t) line.frames, line.mask, line.write, oldDelay) * w;
            writeSample (line, in[i]);
        });
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ORV
{
HWY_EXPORT (HeldRunLanes);
HWY_EXPORT (CrossfadeRunLanes);

void delayHeldRun (DelayRun& line, double delay, const double* in, double* out, int64_t count)
{
    HWY_DYNAMIC_DISPATCH (HeldRunLanes) (line, delay, in, out, count);
}

void delayCrossfadeRun (DelayRun& line, double newDelay, double oldDelay, double fade, double fadeLength,
                        const double* in, double* out, int64_t count)
{
    HWY_DYNAMIC_DISPATCH (CrossfadeRunLanes) (line, newDelay, oldDelay, fade, fadeLength, in, out, count);
}
} // namespace ORV
#endif
