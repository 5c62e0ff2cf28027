#include "patch/graph/SineOscillator.h"

#include <cmath>

namespace ORV
{

void fillDefaultSinus (double* table, size_t n)
{
    const double pi = 3.141592653589793;
    for (size_t i = 0; i < n; ++i)
        table[i] = std::cos ((((double) i * pi) * 2.0) / (double) n);
}

void SineOscillator::prepare (double sampleRate)
{
    phaseAccumulator = 0;
    incrementFactor = 4294967296.0 / sampleRate;
    // The table always has its full size, whatever length the buffer records.
    tableMask = sineTableMask;
    samplePeriod = 1.0 / sampleRate;
}

namespace
{
inline uint32_t phaseOffset (double x)
{
    if (x == 0.0)
        return 0;
    const double product = x * 4294967296.0;
    // NaN and anything outside a signed 64-bit integer read as offset 0.
    if (! (product >= -9223372036854775808.0 && product < 9223372036854775808.0))
        return 0;
    return (uint32_t) (uint64_t) (int64_t) product;
}
} // namespace

void SineOscillator::perform (const double* phaseIn, double* out, double* phaseOut, int64_t n)
{
    // Members read once: the blocks written below could be them, as far as
    // the compiler knows. The frequency is 0 in every instance: the
    // accumulator does not move.
    const double* const sinus = table;
    const uint32_t accumulator = phaseAccumulator;
    if (sinus == nullptr)
    {
        for (int64_t i = 0; i < n; ++i)
        {
            const uint32_t p = accumulator + phaseOffset (phaseIn[i]);
            out[i] = 0.0;
            if (phaseOut != nullptr)
                phaseOut[i] = (double) p * phaseScale;
        }
        return;
    }
    for (int64_t i = 0; i < n; ++i)
    {
        const uint32_t p = accumulator + phaseOffset (phaseIn[i]);
        const uint32_t idx = p >> 18;
        const double frac = (double) (p & 0x3FFFFu) * fractionScale;
        const double y0 = sinus[idx & sineTableMask];
        const double y1 = sinus[(idx + 1) & sineTableMask];
        out[i] = (y1 - y0) * frac + y0;
        if (phaseOut != nullptr)
            phaseOut[i] = (double) p * phaseScale;
    }
}

void Mtof::perform (const double* noteIn, double* out, int64_t n)
{
    const double b = base;
    for (int64_t i = 0; i < n; ++i)
    {
        const double note = noteIn[i];
        if (note != lastNote || b != lastBase)
        {
            lastNote = note;
            lastBase = b;
            lastResult = std::exp ((note - 69.0) * semitone) * b;
        }
        out[i] = lastResult;
    }
}

} // namespace ORV
