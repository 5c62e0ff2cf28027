// The three subpatchers' phasors in one loop run in SIMD lanes, compiled once
// per width (Highway's foreach_target re-includes this file) and chosen at
// run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/OscillatorSubpatch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cmath>
#include <cstdint>

#include "patch/graph/OscillatorSubpatch.h"
#include "patch/graph/SlideAndPhasor.h"

#ifndef ORV_OSCILLATOR_SUBPATCH_RECURSIONS
#define ORV_OSCILLATOR_SUBPATCH_RECURSIONS
namespace ORV
{
// The recursions of the three subpatchers together: eight phasors (10's
// three, 11's three, 12's two) and three morph weights.
struct SubpatchRecursions
{
    static constexpr int numPhasors = 8;
    static constexpr int numWeights = 3;   // also the number of subpatchers

    // The subpatcher whose frequency block each phasor reads.
    static constexpr int source[numPhasors] = { 0, 0, 0, 1, 1, 1, 2, 2 };

    // Per subpatcher its frequency block; per phasor the factor on the
    // frequency, the increment scale, its (finite) phase and where its phases go.
    const double* frequency[numWeights] {};
    double factor[numPhasors] {};
    double scale[numPhasors] {};
    double phase[numPhasors] {};
    double* out[numPhasors] {};
    // Per weight: its values, smoothed in place, and the smoothed value.
    double* weight[numWeights] {};
    double smoothed[numWeights] {};
};
} // namespace ORV
#endif

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The phasors run in two groups of four lanes, the weights as three scalar
// chains in the same loop: every chain waits on its own previous sample only,
// so they overlap. A phasor's step is its frequency times its factor, then
// times its increment scale, as the separate passes scaled it. The phases
// leave the loop interleaved, four phasors a sample, and are then put back
// into one block per phasor.
//
// A phasor's phase (finite before the block, and after every advance) is
// folded once into [0, 1] and advanced, and made 0 when the advance is not
// finite. Where every step of the block is below phasorStepBound in magnitude
// no advance can leave the finite numbers. The lanes skip that test there; any
// other block runs one sample at a time with it. The steps are bounded from the largest frequency of each
// block: rounding is monotonic, so no step is larger than that frequency's.
// For a finite phase x the fold "x < 0: x + 1, else x > 1: x - 1, else x" is
// the two tests one after the other: x + 1 is never above 1 when x < 0.
void SubpatchRecursionLanes (SubpatchRecursions& r, double k, int64_t n)
{
    constexpr int numPhasors = SubpatchRecursions::numPhasors;
    const double limit = phasorStepBound;

    // The largest frequency of each block, unless one is not a number.
    bool bounded = true;
    double largest[SubpatchRecursions::numWeights];
    {
        const hn::ScalableTag<double> d;
        const int64_t width = (int64_t) hn::Lanes (d);
        for (int j = 0; j < SubpatchRecursions::numWeights; ++j)
        {
            const double* const f = r.frequency[j];
            auto most = hn::Zero (d);
            auto numbers = hn::FirstN (d, (size_t) width);
            int64_t i = 0;
            for (; i + width <= n; i += width)
            {
                const auto x = hn::LoadU (d, f + i);
                most = hn::Max (most, hn::Abs (x));
                numbers = hn::And (numbers, hn::Eq (x, x));
            }
            double m = hn::GetLane (hn::MaxOfLanes (d, most));
            bool allNumbers = hn::AllTrue (d, numbers);
            for (; i < n; ++i)
            {
                allNumbers = allNumbers && f[i] == f[i];
                m = std::fabs (f[i]) > m ? std::fabs (f[i]) : m;
            }
            largest[j] = m;
            bounded = bounded && allNumbers;
        }
    }
    for (int p = 0; p < numPhasors; ++p)
    {
        const double most = (largest[SubpatchRecursions::source[p]] * std::fabs (r.factor[p])) * std::fabs (r.scale[p]);
        bounded = bounded && most < limit;
    }

    double* const w0 = r.weight[0];
    double* const w1 = r.weight[1];
    double* const w2 = r.weight[2];
    double s0 = r.smoothed[0], s1 = r.smoothed[1], s2 = r.smoothed[2];

    if (! bounded)
    {
        for (int p = 0; p < numPhasors; ++p)
        {
            const double* const f = r.frequency[SubpatchRecursions::source[p]];
            const double factor = r.factor[p], scale = r.scale[p];
            double phase = r.phase[p];
            for (int64_t i = 0; i < n; ++i)
                r.out[p][i] = phasorAdvance (phase, (f[i] * factor) * scale);
            r.phase[p] = phase;
        }
        for (int64_t i = 0; i < n; ++i)
        {
            // A weight that is not a number would otherwise stay so for ever.
            s0 = finiteOrZero (s0 + (w0[i] - s0) * k);
            w0[i] = s0;
            s1 = finiteOrZero (s1 + (w1[i] - s1) * k);
            w1[i] = s1;
            s2 = finiteOrZero (s2 + (w2[i] - s2) * k);
            w2[i] = s2;
        }
        r.smoothed[0] = s0;
        r.smoothed[1] = s1;
        r.smoothed[2] = s2;
        return;
    }

    const hn::CappedTag<double, 4> d;
    using V = hn::Vec<decltype (d)>;
    using M = hn::Mask<decltype (d)>;
    constexpr int width = (int) hn::MaxLanes (d);
    constexpr int parts = 4 / width;
    constexpr int groups = numPhasors / 4;
    const V zero = hn::Zero (d);
    const V one = hn::Set (d, 1.0);

    // Each part of a group takes its lanes' frequencies from at most two
    // blocks, the leading lanes from the first (the phasors are in the order
    // of their subpatchers).
    V phase[groups][parts], factor[groups][parts], scale[groups][parts];
    M leading[groups][parts];
    const double* first[groups][parts];
    const double* second[groups][parts];
    for (int g = 0; g < groups; ++g)
        for (int q = 0; q < parts; ++q)
        {
            const int p = 4 * g + q * width;
            phase[g][q] = hn::LoadU (d, r.phase + p);
            factor[g][q] = hn::LoadU (d, r.factor + p);
            scale[g][q] = hn::LoadU (d, r.scale + p);
            const int a = SubpatchRecursions::source[p];
            int count = 0;
            while (count < width && SubpatchRecursions::source[p + count] == a)
                ++count;
            leading[g][q] = hn::FirstN (d, (size_t) count);
            first[g][q] = r.frequency[a];
            second[g][q] = r.frequency[SubpatchRecursions::source[p + width - 1]];
        }

    constexpr int64_t chunk = 64;
    HWY_ALIGN double interleaved[groups][chunk * 4];
    for (int64_t begin = 0; begin < n; begin += chunk)
    {
        const int64_t length = n - begin < chunk ? n - begin : chunk;
        for (int64_t i = 0; i < length; ++i)
        {
            for (int g = 0; g < groups; ++g)
                for (int q = 0; q < parts; ++q)
                {
                    const V f = hn::IfThenElse (leading[g][q], hn::Set (d, first[g][q][begin + i]),
                                                hn::Set (d, second[g][q][begin + i]));
                    const V step = hn::Mul (hn::Mul (f, factor[g][q]), scale[g][q]);
                    const V x = phase[g][q];
                    const V folded = hn::IfThenElse (hn::Lt (x, zero), hn::Add (x, one),
                                                     hn::IfThenElse (hn::Gt (x, one), hn::Sub (x, one), x));
                    hn::StoreU (folded, d, interleaved[g] + 4 * i + q * width);
                    phase[g][q] = hn::Add (folded, step);
                }
            s0 = finiteOrZero (s0 + (w0[begin + i] - s0) * k);
            w0[begin + i] = s0;
            s1 = finiteOrZero (s1 + (w1[begin + i] - s1) * k);
            w1[begin + i] = s1;
            s2 = finiteOrZero (s2 + (w2[begin + i] - s2) * k);
            w2[begin + i] = s2;
        }

        int64_t i = 0;
        for (; i + width <= length; i += width)
            for (int g = 0; g < groups; ++g)
            {
                V phases[4];
                hn::LoadInterleaved4 (d, interleaved[g] + 4 * i, phases[0], phases[1], phases[2], phases[3]);
                for (int q = 0; q < 4; ++q)
                    hn::StoreU (phases[q], d, r.out[4 * g + q] + begin + i);
            }
        for (; i < length; ++i)
            for (int p = 0; p < numPhasors; ++p)
                r.out[p][begin + i] = interleaved[p / 4][4 * i + p % 4];
    }
    for (int g = 0; g < groups; ++g)
        for (int q = 0; q < parts; ++q)
            hn::StoreU (phase[g][q], d, r.phase + 4 * g + q * width);
    r.smoothed[0] = s0;
    r.smoothed[1] = s1;
    r.smoothed[2] = s2;
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
#include "patch/graph/SignalOperators.h"

namespace ORV
{
HWY_EXPORT (SubpatchRecursionLanes);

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

int64_t OscillatorSubpatch::preparedLength (int64_t n) const
{
    const int64_t prepared = buffersAllocated ? (int64_t) dummyBuffer.size() : 0;
    return n < prepared ? n : (n > 0 ? prepared : 0);
}

void OscillatorSubpatch::runRecursionsTogether (OscillatorSubpatch* tenth, const double* tenthFrequency,
                                                OscillatorSubpatch* eleventh, const double* eleventhFrequency,
                                                OscillatorSubpatch* twelfth, const double* twelfthFrequency, int64_t n)
{
    OscillatorSubpatch* const subpatches[] = { tenth, eleventh, twelfth };
    const double* const frequencies[] = { tenthFrequency, eleventhFrequency, twelfthFrequency };
    for (int j = 0; j < 3; ++j)
    {
        const OscillatorSubpatch* sub = subpatches[j];
        if (sub == nullptr || sub->config->number != 10 + j || frequencies[j] == nullptr || n <= 0
            || sub->preparedLength (n) != n)
            return;
    }

    // The same phasors, factors and buffers as each runRecursions takes: the
    // fundamental (10's at the input frequency, its factor being 1, which is
    // exact), then the odd and the even partial.
    SubpatchRecursions r;
    int p = 0;
    for (int j = 0; j < 3; ++j)
    {
        OscillatorSubpatch& sub = *subpatches[j];
        const double* const f = frequencies[j];
        const bool hasFundamental = sub.config->number != 12;
        const double factors[] = { sub.config->fundamentalFactor, sub.oddPartial, sub.evenPartial };
        double* const blocks[] = { sub.signals[0].data(), sub.signals[1].data(), sub.signals[2].data() };
        for (int k = hasFundamental ? 0 : 1, phasor = 0; k < 3; ++k, ++phasor, ++p)
        {
            r.factor[p] = factors[k];
            r.scale[p] = sub.phasors[(size_t) phasor].phaseIncrementScale;
            r.phase[p] = finiteOrZero (sub.phasors[(size_t) phasor].phase);
            r.out[p] = blocks[k];
        }
        r.frequency[j] = f;
        r.weight[j] = sub.signals[5].data();
        sub.weight.perform (r.weight[j], n);
        r.smoothed[j] = sub.smoothedWeight;
    }

    ORV_DISPATCH (SubpatchRecursionLanes) (r, weightSmoothing, n);

    p = 0;
    for (int j = 0; j < 3; ++j)
    {
        OscillatorSubpatch& sub = *subpatches[j];
        for (int phasor = 0; phasor < sub.config->numPhasors; ++phasor, ++p)
            sub.phasors[(size_t) phasor].phase = r.phase[p];
        sub.smoothedWeight = r.smoothed[j];
        sub.recursionsDoneFor = frequencies[j];
        sub.recursionsDoneLength = n;
    }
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

    // A mark of runRecursionsTogether counts for this call only.
    const double* const doneFor = recursionsDoneFor;
    const int64_t doneLength = recursionsDoneLength;
    recursionsDoneFor = nullptr;
    recursionsDoneLength = 0;

    // Never run past the prepared buffers; anything beyond them is silence.
    const int64_t m = preparedLength (n);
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
    // The phases and weights of this block may be in the buffers already.
    const bool recursionsDone = doneFor == f && doneLength == m;

    if (number == 12)
    {
        // partials only
        if (! recursionsDone)
            runRecursions<Fundamental::none> (f, nullptr, b, c, s, m);
        runPartialOscillators (0, p, b, c, m);
        signalMix (c, b, s, out[0], m);
    }
    else if (number == 10)
    {
        if (! recursionsDone)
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
        if (! recursionsDone)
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
#endif
