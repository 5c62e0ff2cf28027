#pragma once
// The sine-table oscillator (a phase signal in, an interpolated read of the
// shared cosine table out) and the note-to-frequency converter.
#include <cstddef>
#include <cstdint>

namespace ORV
{

// The shared cosine table "ORVDefaultSinus": always this many entries.
inline constexpr size_t sineTableSize = 16384;
inline constexpr uint32_t sineTableMask = 16383;
// One step of the 18-bit fraction, as a part of a table interval.
inline constexpr double sineFractionScale = 3.81471181759574e-6;

// Entry i = cos(((i * pi) * 2) / n), the way the patch fills its table.
void fillDefaultSinus (double* table, size_t n);

// The 32-bit phase offset of a phase in cycles: the product with 2^32
// truncated to a signed 64-bit integer, of which the low 32 bits count.
inline uint32_t sinePhaseOffset (double x)
{
    if (x == 0.0)
        return 0;
    const double product = x * 4294967296.0;
    // NaN and anything outside a signed 64-bit integer read as offset 0.
    if (! (product >= -9223372036854775808.0 && product < 9223372036854775808.0))
        return 0;
    return (uint32_t) (uint64_t) (int64_t) product;
}

// The table at a 32-bit phase: the top 14 bits pick the entry, the low 18
// bits interpolate toward the next one (the last toward entry 0).
inline double sineTableRead (const double* sinus, uint32_t p)
{
    const uint32_t idx = p >> 18;
    const double frac = (double) (p & 0x3FFFFu) * sineFractionScale;
    const double y0 = sinus[idx & sineTableMask];
    const double y1 = sinus[(idx + 1) & sineTableMask];
    return (y1 - y0) * frac + y0;
}

class SineOscillator
{
public:
    // The table is owned by the patch; it must outlive every call that reads it.
    void bindTable (const double* sinus) { table = sinus; }
    const double* boundTable() const { return table; }

    void prepare (double sampleRate);

    // Frequency is 0 in every instance, so the output follows the phase input.
    // A missing table gives silence. Runs in SIMD lanes, the same bits as
    // sineTableRead (accumulator + sinePhaseOffset (phase)) sample by sample.
    // out and phaseOut may be the input block.
    void perform (const double* phaseIn, double* out, double* phaseOut, int64_t n);
    // The phase phaseIn[i] + modulation[i], added on the way in.
    void performModulated (const double* phaseIn, const double* modulation, double* out, int64_t n);

    uint32_t phaseAccumulator = 0;
    double incrementFactor = 0.0;
    uint32_t tableMask = sineTableMask;
    double samplePeriod = 0.0;

    static constexpr double fractionScale = sineFractionScale;
    static constexpr double phaseScale = 2.3283064365386963e-10;

private:
    void read (const double* phaseIn, const double* modulation, double* out, double* phaseOut, int64_t n);

    const double* table = nullptr;
};

// Mtof::perform works through its block in stretches of this many samples.
inline constexpr int64_t mtofStretch = 64;

class Mtof
{
public:
    void perform (const double* noteIn, double* out, int64_t n);

    double base = 440.0;
    double lastNote = 0.0;
    double lastBase = 0.0;
    double lastResult = 0.0;

    static constexpr double semitone = 0.057762265;
};

inline constexpr int numTopLevelSineOscillators = 2;
inline constexpr int numSineOscillators = 10;   // 2 at the top level, 3 + 3 + 2 in the subpatchers
inline constexpr int numMtofs = 3;

} // namespace ORV
