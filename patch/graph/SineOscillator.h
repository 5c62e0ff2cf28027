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

// Entry i = cos(((i * pi) * 2) / n), the way the patch fills its table.
void fillDefaultSinus (double* table, size_t n);

class SineOscillator
{
public:
    // The table is owned by the patch; it must outlive every call that reads it.
    void bindTable (const double* sinus) { table = sinus; }
    const double* boundTable() const { return table; }

    void prepare (double sampleRate);

    // Frequency is 0 in every instance, so the output follows the phase input.
    // A missing table gives silence.
    void perform (const double* phaseIn, double* out, double* phaseOut, int64_t n);

    uint32_t phaseAccumulator = 0;
    double incrementFactor = 0.0;
    uint32_t tableMask = sineTableMask;
    double samplePeriod = 0.0;

    static constexpr double fractionScale = 3.81471181759574e-6;
    static constexpr double phaseScale = 2.3283064365386963e-10;

private:
    const double* table = nullptr;
};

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
