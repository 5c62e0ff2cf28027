#include "patch/graph/DelayLine.h"

#include <cmath>
#include <cstring>

namespace ORV
{

DelayLineSize DelayLine::sizeFor (double sampleRate)
{
    DelayLineSize size;
    // A rate that is not a usable number still gives the smallest ring.
    size.frames = sampleRate >= 2.0 && std::isfinite (sampleRate) ? (uint64_t) std::floor (sampleRate) : 2u;
    uint64_t v = size.frames - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v |= v >> 32;
    size.capacity = v + 1;
    size.reserved = 0;
    return size;
}

DelayLineSize DelayLine::setup (double sampleRate)
{
    const DelayLineSize size = sizeFor (sampleRate);
    maxDelay = size.frames;
    mask = (int64_t) size.capacity - 1;
    return size;
}

DelayLineSize DelayLine::prepare (double sampleRate)
{
    const double fade = sampleRate * crossfadeMs * 0.001;
    crossfadeSamples = std::isfinite (fade) && fade > 0.0 && fade < 2147483647.0 ? (int32_t) fade : 0;
    lastDelay = -1.0;
    initialised = true;

    // A crossfade that was running keeps going, but never beyond the length
    // at the new rate: its weight stays inside 0 .. 1.
    const double longest = crossfadeSamples > 0 ? (double) (crossfadeSamples - 1) : 0.0;
    if (fadeRemaining > longest)
        fadeRemaining = longest;

    const DelayLineSize size = sizeFor (sampleRate);
    maxDelay = size.frames;
    return size;
}

void DelayLine::rebindRing (double* data, uint64_t frames)
{
    ring = frames > 0 ? data : nullptr;
    ringFrames = ring != nullptr ? frames : 0;
    if (ringFrames > 0)
        mask = (int64_t) ringFrames - 1;
    if (writeIndex >= (int64_t) ringFrames || lastWritten >= (int64_t) ringFrames)
        writeIndex = lastWritten = 0;
}

void DelayLine::attachRing (double* data, uint64_t frames)
{
    rebindRing (data, frames);
    if (ring != nullptr)
        std::memset (ring, 0, (size_t) ringFrames * sizeof (double));
    if (writeIndex >= (int64_t) maxDelay || lastWritten >= (int64_t) maxDelay)
        writeIndex = lastWritten = 0;
}

double DelayLine::clampDelay (double x) const
{
    return clampDelayTime (x, (double) maxDelay, writeIndex, lastWritten);
}

double DelayLine::readAt (double d) const
{
    return readRing (ring, ringFrames, mask, writeIndex, d);
}

void DelayLine::perform (const double* delay, const double* in, double* out, int64_t n)
{
    // The positions and the crossfade live in locals for the loop: the output
    // and the ring are written every sample, and could be the members as far
    // as the compiler knows. Reads still come before the sample's write.
    double* const data = ring;
    const uint64_t frames = ringFrames;
    const int64_t ringMask = mask;
    const double longest = (double) maxDelay;
    const double fadeLength = (double) crossfadeSamples;
    double last = lastDelay, previous = previousDelay, fade = fadeRemaining;
    int64_t write = writeIndex, written = lastWritten;

    // Once the line has written a sample, the shortest delay it reads is one
    // sample for the rest of the block (the write position then always differs
    // from the last written one): a delay that holds reads at a position that
    // is clamped once, and the runs below skip the per-sample decisions. They
    // compute what the sample-by-sample step computes, expression for
    // expression; with a ring that holds the longest delay they read ahead of
    // a position that is never negative (readRingAhead()).
    // The sample goes in after the reads, and the write position moves on.
    auto writeSample = [&] (double sample) {
        written = write;
        data[write] = sample;
        ++write;
        if (write >= (int64_t) frames)
            write = 0;
    };
    const bool writes = data != nullptr && frames >= 2 && frames < (uint64_t) 1 << 30 && longest <= (double) frames;
    // The runs in lanes read a vector's inputs and a run's delay times before
    // writing its outputs: an output over either keeps to one sample at a time.
    auto apart = [n] (const double* a, const double* b) { return a + n <= b || b + n <= a; };
    const bool lanes = writes && n > 0 && apart (out, in) && apart (out, delay);
    int64_t i = 0;
    while (i < n)
    {
        if (writes && write != written)
        {
            // A running crossfade does not look at the delay input until it
            // ends (unless its new delay is the unset marker, which the input
            // replaces): both read positions hold.
            if (fade > 0.0 && last != -1.0)
            {
                const double dNew = clampDelayTime (last, longest, write, written);
                const double dOld = clampDelayTime (previous, longest, write, written);
                if (lanes && fade == std::floor (fade) && fade < 2147483648.0)
                {
                    const int64_t count = n - i < (int64_t) fade ? n - i : (int64_t) fade;
                    DelayRun run { data, (int64_t) frames, ringMask, write, written };
                    delayCrossfadeRun (run, dNew, dOld, fade, fadeLength, in + i, out + i, count);
                    write = run.write;
                    written = run.written;
                    fade = fade - (double) count;
                    i += count;
                    continue;
                }
                do
                {
                    const double w = fade / fadeLength;
                    out[i] = readRingAhead (data, frames, ringMask, write, dNew) * (1.0 - w)
                             + readRingAhead (data, frames, ringMask, write, dOld) * w;
                    fade = fade - 1.0;
                    writeSample (in[i]);
                    ++i;
                } while (i < n && fade > 0.0);
                continue;
            }
            if (fade <= 0.0 && delay[i] == last)
            {
                const double d = clampDelayTime (last, longest, write, written);
                if (lanes)
                {
                    int64_t count = 1;
                    while (i + count < n && delay[i + count] == last)
                        ++count;
                    DelayRun run { data, (int64_t) frames, ringMask, write, written };
                    delayHeldRun (run, d, in + i, out + i, count);
                    write = run.write;
                    written = run.written;
                    i += count;
                    continue;
                }
                do
                {
                    out[i] = readRingAhead (data, frames, ringMask, write, d);
                    writeSample (in[i]);
                    ++i;
                } while (i < n && delay[i] == last);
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

        if (fade > 0.0)
        {
            const double w = fade / fadeLength;
            out[i] = readRing (data, frames, ringMask, write, clampDelayTime (last, longest, write, written)) * (1.0 - w)
                     + readRing (data, frames, ringMask, write, clampDelayTime (previous, longest, write, written)) * w;
            fade = fade - 1.0;
        }
        else if (x == last)
        {
            out[i] = readRing (data, frames, ringMask, write, clampDelayTime (x, longest, write, written));
        }
        else
        {
            previous = last;
            last = x;
            fade = fadeLength - 1.0;
            out[i] = readRing (data, frames, ringMask, write, clampDelayTime (previous, longest, write, written));
        }

        // Nothing is written before the line has its ring.
        if (data != nullptr)
            writeSample (in[i]);
        ++i;
    }

    lastDelay = last;
    previousDelay = previous;
    fadeRemaining = fade;
    writeIndex = write;
    lastWritten = written;
}

} // namespace ORV
