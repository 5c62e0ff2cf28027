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

#include <cmath>
#include <cstdint>

#include "patch/graph/DelayLine.h"
#include "patch/graph/HeldLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The ring and the write positions as the runs carry them.
struct DelayRun
{
    double* ring;
    int64_t frames;
    int64_t mask;
    int64_t write;
    int64_t written;
};

// Where one tap reads for a vector of samples starting at the write position.
struct TapPlan
{
    const double* first = nullptr;  // the first sample's lower read
    bool nextIsOld = false;         // the upper read of each sample is its own slot, still unwritten
};

// False when the vector must go one sample at a time. in holds the vector's
// inputs, after the `done` samples the run has written so far: slots written
// by those are read from there (the same values, without waiting for the
// ring's stores).
template <class D>
HWY_INLINE bool planTap (D d, const DelayRun& line, double delay, const double* in, int64_t done, hn::Vec<D>& frac,
                         TapPlan& plan)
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

    const int64_t first = idx & line.mask;
    if (first + width >= line.frames)
        return false;
    const int64_t ahead = first - line.write;
    if (ahead >= 0 && ahead < width)
        return false;
    plan.first = ahead < 0 && -ahead <= done ? in + ahead : line.ring + first;
    plan.nextIsOld = ahead == -1;
    return true;
}

template <class D>
HWY_INLINE hn::Vec<D> readTap (D d, const TapPlan& plan, hn::Vec<D> frac, hn::Vec<D> oldSlots)
{
    const auto s1 = hn::LoadU (d, plan.first);
    const auto s2 = plan.nextIsOld ? oldSlots : hn::LoadU (d, plan.first + 1);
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
HWY_INLINE bool heldVector (D d, DelayRun& line, double delay, const double* in, int64_t done, double* out)
{
    auto frac = hn::Zero (d);
    TapPlan tap;
    if (line.write + (int64_t) hn::Lanes (d) > line.frames || ! planTap (d, line, delay, in, done, frac, tap))
        return false;
    // The slots about to be written were written a whole ring ago and have
    // long left the caches: read them only for a delay of one sample, which
    // needs them, rather than stall every vector on them.
    const auto oldSlots = tap.nextIsOld ? hn::LoadU (d, line.ring + line.write) : hn::Zero (d);
    writeVector (d, line, in);
    hn::StoreU (readTap (d, tap, frac, oldSlots), d, out);
    return true;
}

// One vector of a running crossfade, the new delay weighted by 1 - fade / fadeLength.
template <class D>
HWY_INLINE bool crossfadeVector (D d, DelayRun& line, double newDelay, double oldDelay, double fade,
                                 double fadeLength, const double* in, int64_t done, double* out)
{
    auto fracNew = hn::Zero (d), fracOld = hn::Zero (d);
    TapPlan tapNew, tapOld;
    if (line.write + (int64_t) hn::Lanes (d) > line.frames || ! planTap (d, line, newDelay, in, done, fracNew, tapNew)
        || ! planTap (d, line, oldDelay, in, done, fracOld, tapOld))
        return false;
    // The fade counts down by whole samples: fade - k is exact.
    const auto w = hn::Div (hn::Sub (hn::Set (d, fade), hn::Iota (d, 0.0)), hn::Set (d, fadeLength));
    const auto oldSlots = tapNew.nextIsOld || tapOld.nextIsOld ? hn::LoadU (d, line.ring + line.write) : hn::Zero (d);
    writeVector (d, line, in);
    const auto a = readTap (d, tapNew, fracNew, oldSlots);
    const auto b = readTap (d, tapOld, fracOld, oldSlots);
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

HWY_INLINE void heldRun (DelayRun& line, double delay, const double* in, double* out, int64_t count)
{
    overRun (
        count, [&] (auto d, int64_t i) { return heldVector (d, line, delay, in + i, i, out + i); },
        [&] (int64_t i) {
            out[i] = readRingAhead (line.ring, (uint64_t) line.frames, line.mask, line.write, delay);
            writeSample (line, in[i]);
        });
}

// fade must be a whole number of at least count.
HWY_INLINE void crossfadeRun (DelayRun& line, double newDelay, double oldDelay, double fade, double fadeLength,
                              const double* in, double* out, int64_t count)
{
    // The fade of sample i is fade - i, exact for a whole number.
    overRun (
        count,
        [&] (auto d, int64_t i) {
            return crossfadeVector (d, line, newDelay, oldDelay, fade - (double) i, fadeLength, in + i, i, out + i);
        },
        [&] (int64_t i) {
            const double w = (fade - (double) i) / fadeLength;
            out[i] = readRingAhead (line.ring, (uint64_t) line.frames, line.mask, line.write, newDelay) * (1.0 - w)
                     + readRingAhead (line.ring, (uint64_t) line.frames, line.mask, line.write, oldDelay) * w;
            writeSample (line, in[i]);
        });
}

// How many of the n samples from delay[0] hold its value (at least one).
HWY_INLINE int64_t heldFor (const double* delay, int64_t n)
{
    return FirstDifferent (delay, delay[0], 1, n);
}

void BlockLanes (DelayLineState& state, const double* delay, const double* in, double* out, int64_t n)
{
    // The positions and the crossfade live in locals for the loop: the output
    // and the ring are written every sample, and could be the members as far
    // as the compiler knows. Reads still come before the sample's write.
    const uint64_t frames = state.frames;
    DelayRun line { state.ring, (int64_t) frames, state.mask, state.write, state.written };
    double* const data = line.ring;
    const double longest = state.longest, fadeLength = state.fadeLength;
    double last = state.last, previous = state.previous, fade = state.fade;

    // Once the line has written a sample, the shortest delay it reads is one
    // sample for the rest of the block (the write position then always differs
    // from the last written one): a delay that holds reads at a position that
    // is clamped once, and the runs below skip the per-sample decisions. They
    // compute what the sample-by-sample step computes, expression for
    // expression; with a ring that holds the longest delay they read ahead of
    // a position that is never negative (readRingAhead()).
    const bool writes = data != nullptr && frames >= 2 && frames < (uint64_t) 1 << 30 && longest <= (double) frames;
    // The runs read a vector's inputs and a run's delay times before writing
    // its outputs: an output over either keeps to one sample at a time.
    auto apart = [n] (const double* a, const double* b) { return a + n <= b || b + n <= a; };
    const bool runs = writes && n > 0 && apart (out, in) && apart (out, delay);
    int64_t i = 0;
    while (i < n)
    {
        if (runs && line.write != line.written)
        {
            // A running crossfade does not look at the delay input until it
            // ends (unless its new delay is the unset marker, which the input
            // replaces): both read positions hold. It counts down by whole
            // samples from a whole number (anything else goes sample by sample).
            if (fade > 0.0 && last != -1.0 && fade == std::floor (fade) && fade < 2147483648.0)
            {
                const double dNew = clampDelayTime (last, longest, line.write, line.written);
                const double dOld = clampDelayTime (previous, longest, line.write, line.written);
                const int64_t count = n - i < (int64_t) fade ? n - i : (int64_t) fade;
                crossfadeRun (line, dNew, dOld, fade, fadeLength, in + i, out + i, count);
                fade = fade - (double) count;
                i += count;
                continue;
            }
            if (fade <= 0.0 && delay[i] == last)
            {
                const double d = clampDelayTime (last, longest, line.write, line.written);
                const int64_t count = heldFor (delay + i, n - i);
                heldRun (line, d, in + i, out + i, count);
                i += count;
                continue;
            }
            // A new delay (a number, with the old one set): the crossfade
            // starts, and this sample still reads the old delay.
            if (fade <= 0.0 && delay[i] == delay[i] && last != -1.0)
            {
                previous = last;
                last = delay[i];
                fade = fadeLength - 1.0;
                out[i] = readRingAhead (data, frames, line.mask, line.write,
                                        clampDelayTime (previous, longest, line.write, line.written));
                writeSample (line, in[i]);
                ++i;
                continue;
            }
        }

        // A delay time that is not a number reads like a delay of 0 (the
        // shortest the line allows) instead of reaching an integer conversion.
        double x = delay[i];
        if (x != x)
            x = 0.0;

        if (last == -1.0)
            last = x;

        const int64_t write = line.write, written = line.written;
        if (fade > 0.0)
        {
            const double w = fade / fadeLength;
            out[i] = readRing (data, frames, line.mask, write, clampDelayTime (last, longest, write, written)) * (1.0 - w)
                     + readRing (data, frames, line.mask, write, clampDelayTime (previous, longest, write, written)) * w;
            fade = fade - 1.0;
        }
        else if (x == last)
        {
            out[i] = readRing (data, frames, line.mask, write, clampDelayTime (x, longest, write, written));
        }
        else
        {
            previous = last;
            last = x;
            fade = fadeLength - 1.0;
            out[i] = readRing (data, frames, line.mask, write, clampDelayTime (previous, longest, write, written));
        }

        // Nothing is written before the line has its ring.
        if (data != nullptr)
            writeSample (line, in[i]);
        ++i;
    }

    state.last = last;
    state.previous = previous;
    state.fade = fade;
    state.write = line.write;
    state.written = line.written;
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
namespace ORV
{
HWY_EXPORT (BlockLanes);

void delayLineBlock (DelayLineState& line, const double* delay, const double* in, double* out, int64_t n)
{
    ORV_DISPATCH (BlockLanes) (line, delay, in, out, n);
}
} // namespace ORV
#endif
