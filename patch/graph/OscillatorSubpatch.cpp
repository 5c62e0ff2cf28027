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

template <OscillatorSubpatch::Fundamental fundamental>
void OscillatorSubpatch::runRecursions (const double* f, double* a, double* odd, double* even, double* s, int64_t n)
{
    // The weight's values first; the loop smooths them in place.
    weight.perform (s, n);
    if (n <= 0)
        return;

    // The partials' phasors follow the fundamental's, if there is one.
    const size_t first = fundamental == Fundamental::none ? 0 : 1;
    Phasor& fundamentalPhasor = phasors[0];
    Phasor& oddPhasor = phasors[first];
    Phasor& evenPhasor = phasors[first + 1];
    const double fundamentalScale = fundamentalPhasor.phaseIncrementScale;
    const double oddScale = oddPhasor.phaseIncrementScale;
    const double evenScale = evenPhasor.phaseIncrementScale;
    const double factor = config->fundamentalFactor;
    const double oddFactor = oddPartial, evenFactor = evenPartial;
    const double k = weightSmoothing;

    double fundamentalPhase = finiteOrZero (fundamentalPhasor.phase);
    double oddPhase = finiteOrZero (oddPhasor.phase);
    double evenPhase = finiteOrZero (evenPhasor.phase);
    double smoothed = smoothedWeight;
    // One sample of every chain per step: they depend on nothing of each
    // other, so the processor runs them side by side. The frequencies are
    // scaled as the separate passes scaled them (the input times the factor,
    // then times the increment scale).
    for (int64_t i = 0; i < n; ++i)
    {
        const double frequency = f[i];
        if constexpr (fundamental == Fundamental::input)
            a[i] = phasorAdvance (fundamentalPhase, frequency * fundamentalScale);
        if constexpr (fundamental == Fundamental::scaled)
            a[i] = phasorAdvance (fundamentalPhase, (frequency * factor) * fundamentalScale);
        odd[i] = phasorAdvance (oddPhase, (frequency * oddFactor) * oddScale);
        even[i] = phasorAdvance (evenPhase, (frequency * evenFactor) * evenScale);
        // A weight that is not a number would otherwise stay so for ever.
        smoothed = finiteOrZero (smoothed + (s[i] - smoothed) * k);
        s[i] = smoothed;
    }
    if constexpr (fundamental != Fundamental::none)
        fundamentalPhasor.phase = fundamentalPhase;
    oddPhasor.phase = oddPhase;
    evenPhasor.phase = evenPhase;
    smoothedWeight = smoothed;
}

void OscillatorSubpatch::runPartialOscillators (int first, const double* p, double* odd, double* even, int64_t n)
{
    oscillators[(size_t) first].performModulated (odd, p, odd, n);
    oscillators[(size_t) first + 1].performModulated (even, p, even, n);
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
        runRecursions<Fundamental::none> (f, nullptr, b, c, s, m);
        runPartialOscillators (0, p, b, c, m);
        signalMix (c, b, s, out[0], m);
    }
    else if (number == 10)
    {
        runRecursions<Fundamental::input> (f, a, b, c, s, m);
        signalScale (p, config->fundamentalPhaseModulation, y, m);
        oscillators[0].performModulated (a, y, y, m);
        runPartialOscillators (1, p, b, c, m);
        // outputs last: an output block may be one of the input blocks
        signalMix (c, b, s, out[0], m);
        signalCopy (y, out[1], m);
    }
    else
    {
        runRecursions<Fundamental::scaled> (f, a, b, c, s, m);   // the fundamental at twice the input frequency
        runPartialOscillators (1, p, b, c, m);
        signalScale (p, config->fundamentalPhaseModulation, y, m);
        oscillators[0].performModulated (a, y, a, m);   // the fundamental oscillator
        scopes[0].perform (a, zeroBuffer.data(), m, t, events);
        signalMix (c, b, s, x, m);                     // the morphed partials
        signalMix (a, x, g, y, m);
        scopes[1].perform (y, zeroBuffer.data(), m, t, events);
        scopes[2].perform (g, zeroBuffer.data(), m, t, events);
        signalCopy (y, out[0], m);
    }

    sampleCounter += blockSize;
}

} // namespace ORV
