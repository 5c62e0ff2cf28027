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
    if (x > (double) maxDelay)
        return (double) maxDelay;
    const double minimum = writeIndex != lastWritten ? 1.0 : 0.0;
    return x > minimum ? x : minimum;
}

double DelayLine::readAt (double d) const
{
    if (ring == nullptr)
        return 0.0;
    const double pos = (double) ((int64_t) ringFrames + writeIndex) - d;
    const int64_t idx = (int64_t) (int32_t) std::floor (pos);
    const double frac = pos - (double) idx;
    const double s1 = ring[idx & mask];
    const double s2 = ring[(idx + 1) & mask];
    return (s2 - s1) * frac + s1;
}

void DelayLine::perform (const double* delay, const double* in, double* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
    {
        // A delay time that is not a number reads like a delay of 0 (the
        // shortest the line allows) instead of reaching an integer conversion.
        double x = delay[i];
        if (x != x)
            x = 0.0;

        if (lastDelay == -1.0)
            lastDelay = x;

        if (fadeRemaining > 0.0)
        {
            const double w = fadeRemaining / (double) crossfadeSamples;
            out[i] = readAt (clampDelay (lastDelay)) * (1.0 - w) + readAt (clampDelay (previousDelay)) * w;
            fadeRemaining = fadeRemaining - 1.0;
        }
        else if (x == lastDelay)
        {
            out[i] = readAt (clampDelay (x));
        }
        else
        {
            previousDelay = lastDelay;
            lastDelay = x;
            fadeRemaining = (double) crossfadeSamples - 1.0;
            out[i] = readAt (clampDelay (previousDelay));
        }

        // Nothing is written before the line has its ring.
        if (ring != nullptr)
        {
            lastWritten = writeIndex;
            ring[writeIndex] = in[i];
            ++writeIndex;
            if (writeIndex >= (int64_t) ringFrames)
                writeIndex = 0;
        }
    }
}

} // namespace ORV
