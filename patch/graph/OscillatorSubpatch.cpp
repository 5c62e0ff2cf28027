#include "patch/graph/OscillatorSubpatch.h"

#include "patch/graph/SignalOperators.h"

#include <cmath>

namespace ORV
{

namespace
{
const OscillatorSubpatchRow& rowFor (int number)
{
    for (const auto& row : oscillatorSubpatchTable)
        if (row.number == number)
            return row;
    return oscillatorSubpatchTable[numOscillatorSubpatches - 1];
}

// Nearest whole number, halves away from zero.
double roundHalfAway (double x)
{
    if (x >= 0.0)
    {
        const double c = std::ceil (x);
        return c - x > 0.5 ? c - 1.0 : c;
    }
    const double c = std::ceil (-x);
    return c + x > 0.5 ? -(c - 1.0) : -c;
}

constexpr int scratchBuffers = 6;
} // namespace

OscillatorSubpatch::OscillatorSubpatch (int number) : config (&rowFor (number))
{
    for (int k = 0; k < config->numScopes && k < numSubpatchScopeMonitors; ++k)
        scopes[(size_t) k] = ScopeMonitor (subpatchScopeNames[k], 256);
    signals.resize (scratchBuffers);
}

void OscillatorSubpatch::initialize (const double* sinus)
{
    sampleRate = 44100.0;
    samplePeriod = 1.0 / 44100.0;
    evenPartial = 0.0;
    oddPartial = 0.0;
    weight.heldValue = 0.0;
    smoothedWeight = 0.0;
    bindSineTable (sinus);
}

void OscillatorSubpatch::bindSineTable (const double* sinus)
{
    for (auto& osc : oscillators)
    {
        osc.bindTable (sinus);
        osc.tableMask = sineTableMask;
    }
}

void OscillatorSubpatch::resizeBuffers (int64_t newSize)
{
    const size_t size = (size_t) (newSize > 0 ? newSize : 0);
    auto grow = [size] (std::vector<double>& v) {
        if (v.size() < size)
            v.resize (size, 0.0);
    };
    for (auto& s : signals)
        grow (s);
    for (auto& r : phaseReset)
        grow (r);
    weight.resize ((int64_t) size);
    grow (zeroBuffer);
    grow (dummyBuffer);
}

GraphTime OscillatorSubpatch::timeRecord() const
{
    GraphTime t;
    t.sampleRate = sampleRate;
    t.samplePeriod = samplePeriod;
    t.currentTime = currentTime;
    t.sampleCounter = sampleCounter;
    t.sampleOffset = sampleOffset;
    t.blockSize = blockSize;
    return t;
}

void OscillatorSubpatch::runPartialPhasors (int first, const double* f, double* x, double* odd, double* even, int64_t n)
{
    signalScale (f, oddPartial, x, n);
    runPhasor (first, x, odd, n);
    signalScale (f, evenPartial, x, n);
    runPhasor (first + 1, x, even, n);
}

void OscillatorSubpatch::runPartialOscillators (int first, const double* p, double* odd, double* even, int64_t n)
{
    signalAdd (odd, p, odd, n);
    oscillators[first].perform (odd, odd, nullptr, n);
    signalAdd (even, p, even, n);
    oscillators[first + 1].perform (even, even, nullptr, n);
}

void OscillatorSubpatch::prepareToProcess (double newRate, int64_t newMaxBlockSize, bool force, double engineTime, GraphEvents* events)
{
    if (newMaxBlockSize < 0)
        newMaxBlockSize = 0;

    if ((uint64_t) newMaxBlockSize > maxBlockSize || ! buffersAllocated)
    {
        resizeBuffers (newMaxBlockSize);
        buffersAllocated = true;
    }

    const bool rateChanged = ! (newRate == sampleRate);
    const bool sizeChanged = (uint64_t) newMaxBlockSize != maxBlockSize;
    const bool forceSetup = rateChanged || sizeChanged || force;
    if (rateChanged || sizeChanged)
    {
        blockSize = newMaxBlockSize;
        maxBlockSize = (uint64_t) newMaxBlockSize;
        sampleRate = newRate;
        samplePeriod = 1.0 / newRate;
    }

    if (! setupDone || forceSetup)
    {
        const GraphTime t = timeRecord();
        for (int k = 0; k < config->numPhasors; ++k)
            phasors[(size_t) k].prepare (sampleRate);
        for (int k = 0; k < config->numPhasors; ++k)
            oscillators[(size_t) k].prepare (sampleRate);
        if (config->numScopes > 0)
            scopes[0].prepare (t, events);
        weight.prepare();
        for (int k = 1; k < config->numScopes; ++k)
            scopes[(size_t) k].prepare (t, events);
        setupDone = true;
    }
    (void) engineTime;
}

void OscillatorSubpatch::setCurrentTime (double time, double engineTime)
{
    currentTime = time;
    const double s = roundHalfAway ((time - engineTime) * sampleRate * 0.001);
    int64_t offset = 0;
    if (s >= (double) blockSize)
        offset = blockSize - 1;
    else if (s > 0.0)
        offset = (int64_t) s;
    sampleOffset = offset < 0 ? 0 : offset;   // a NaN time lands on sample 0
}

void OscillatorSubpatch::morphListIn (const double* items, size_t count)
{
    if (items == nullptr)
        return;
    if (count > 2)
        weight.setValue (items[2], sampleOffset, blockSize);
    if (count > 1)
        oddPartial = items[1];
    if (count > 0)
        evenPartial = items[0];
}

void OscillatorSubpatch::runPhasor (int index, const double* frequency, double* out, int64_t n)
{
    // These phasors take no reset: their reset blocks are only cleared.
    double* reset = phaseReset[(size_t) index].data();
    Phasor& phasor = phasors[(size_t) index];
    double phase = phasor.phase;
    const double scale = phasor.phaseIncrementScale;
    for (int64_t i = 0; i < n; ++i)
        out[i] = phasorStep (phase, frequency[i] * scale, -1.0);
    for (int64_t i = 0; i < n; ++i)
        reset[i] = -1.0;
    phasor.phase = phase;
}

void OscillatorSubpatch::morphWeight (double* s, int64_t n)
{
    weight.perform (s, n);
    double smoothed = smoothedWeight;
    const double k = weightSmoothing;
    for (int64_t i = 0; i < n; ++i)
    {
        // A weight that is not a number would otherwise stay so for ever.
        smoothed = finiteOrZero (smoothed + (s[i] - smoothed) * k);
        s[i] = smoothed;
    }
    smoothedWeight = smoothed;
}

void OscillatorSubpatch::process (const double* const* inputs, int64_t numIn, double* const* outputs, int64_t numOut,
                                  int64_t n, double engineTime, GraphEvents* events)
{
    blockSize = n;
    setCurrentTime (engineTime, engineTime);

    // Never run past the prepared buffers; anything beyond them is silence.
    const int64_t prepared = buffersAllocated ? (int64_t) dummyBuffer.size() : 0;
    const int64_t m = n < prepared ? n : (n > 0 ? prepared : 0);
    if (m < n)
    {
        for (int64_t k = 0; k < numOut && outputs != nullptr; ++k)
            if (outputs[k] != nullptr)
                for (int64_t i = (m > 0 ? m : 0); i < n; ++i)
                    outputs[k][i] = 0.0;
    }
    if (m <= 0)
    {
        sampleCounter += blockSize;
        return;
    }

    const double* in[3];
    for (int k = 0; k < 3; ++k)
        in[k] = (k < numIn && inputs != nullptr && inputs[k] != nullptr) ? inputs[k] : zeroBuffer.data();
    double* out[2];
    for (int k = 0; k < 2; ++k)
        out[k] = (k < numOut && outputs != nullptr && outputs[k] != nullptr) ? outputs[k] : dummyBuffer.data();

    const double* f = in[0];
    const double* p = in[1];
    const double* g = in[2];
    double* a = signals[0].data();
    double* b = signals[1].data();
    double* c = signals[2].data();
    double* x = signals[3].data();
    double* y = signals[4].data();
    double* s = signals[5].data();

    const int number = config->number;
    const GraphTime t = timeRecord();

    if (number == 12)
    {
        // partials only
        runPartialPhasors (0, f, x, b, c, m);
        runPartialOscillators (0, p, b, c, m);
        morphWeight (s, m);
        signalMix (c, b, s, out[0], m);
    }
    else if (number == 10)
    {
        runPhasor (0, f, a, m);
        runPartialPhasors (1, f, x, b, c, m);
        signalScale (p, config->fundamentalPhaseModulation, y, m);
        signalAdd (a, y, y, m);
        oscillators[0].perform (y, y, nullptr, m);
        runPartialOscillators (1, p, b, c, m);
        morphWeight (s, m);
        // outputs last: an output block may be one of the input blocks
        signalMix (c, b, s, out[0], m);
        signalCopy (y, out[1], m);
    }
    else
    {
        signalScale (f, config->fundamentalFactor, x, m);   // twice the input frequency
        runPhasor (0, x, a, m);
        runPartialPhasors (1, f, x, b, c, m);
        runPartialOscillators (1, p, b, c, m);
        signalScale (p, config->fundamentalPhaseModulation, y, m);
        signalAdd (a, y, y, m);
        oscillators[0].perform (y, a, nullptr, m);   // the fundamental oscillator
        scopes[0].perform (a, zeroBuffer.data(), m, t, events);
        morphWeight (s, m);
        signalMix (c, b, s, x, m);                     // the morphed partials
        signalMix (a, x, g, y, m);
        scopes[1].perform (y, zeroBuffer.data(), m, t, events);
        scopes[2].perform (g, zeroBuffer.data(), m, t, events);
        signalCopy (y, out[0], m);
    }

    sampleCounter += blockSize;
}

} // namespace ORV
