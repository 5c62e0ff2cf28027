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
    DelayLineState line { ring,         ringFrames,    mask,          (double) maxDelay, (double) crossfadeSamples,
                          lastDelay,    previousDelay, fadeRemaining, writeIndex,        lastWritten };
    delayLineBlock (line, delay, in, out, n);
    // The slots the next block writes were last written a whole ring ago and
    // have long left the caches: ask for them now, a block ahead, rather than
    // have the next block's stores wait on each. A hint only: the ring is the
    // same either way.
    if (ring != nullptr && n > 0)
        for (int64_t k = 0; k <= (n + 7) / 8; ++k)
            __builtin_prefetch (ring + ((line.write + 8 * k) & mask), 1);
    lastDelay = line.last;
    previousDelay = line.previous;
    fadeRemaining = line.fade;
    writeIndex = line.write;
    lastWritten = line.written;
}

} // namespace ORV
