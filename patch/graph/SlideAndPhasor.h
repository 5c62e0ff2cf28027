#pragma once
// Slew limiters with separate rise and fall times in samples, and phasors with
// a sample-exact phase reset.
#include <cstddef>
#include <cmath>
#include <cstdint>

#include "patch/graph/GraphTypes.h"

namespace ORV
{

class Slide
{
public:
    // Target as a signal.
    void perform (const double* target, const double* up, const double* down, double* out, int64_t n);
    // Target as one number for the whole block (the Spike value).
    void perform (double target, const double* up, const double* down, double* out, int64_t n);

    // One slide's inputs and output over a block.
    struct Block
    {
        Slide& slide;
        const double* target;
        const double* up;
        const double* down;
        double* out;
    };
    // The slides' perform (target, ...) one after the other, in one loop where
    // their times hold over the block and none writes what another reads.
    static void performTogether (const Block& a, const Block& b, int64_t n);
    static void performTogether (const Block& a, const Block& b, const Block& c, int64_t n);

    double slideValue = 0.0;

private:
    double step (double x, double up, double down);
};

class Phasor
{
public:
    // Rate set-up; the phase is kept.
    void prepare (double sampleRate);

    // One sample: reset r >= 0 jumps to r; returns the phase before the advance.
    double tick (double frequency, double reset);
    // n samples; each reset sample is consumed (set to -1). `reset` may be null.
    void perform (const double* frequency, double* reset, double* out, int64_t n);

    // One phasor's inputs and output over a block.
    struct Block
    {
        Phasor& phasor;
        const double* frequency;
        double* reset;   // may be null
        double* out;
    };
    // The phasors' perform one after the other, in one loop where no block
    // holds a reset and every step is bounded (PhasorLanes.cpp).
    static void performTogether (const Block& a, const Block& b, const Block& c, const Block& d, int64_t n);

    double phase = 0.0;
    double phaseIncrementScale = 0.0;
    bool initialised = false;
};

// A step below this (2^500) in magnitude cannot take a finite phase, folded
// into [0, 1] or not, out of the finite numbers: the exact sum is then at most
// 2^500 beyond the largest double, far short of the 2^970 at which it would
// round to infinity. Phasors run in lanes drop the finite test of the advance
// for blocks whose steps are all below it.
inline constexpr double phasorStepBound = 3.273390607896142e150;

// One phasor sample without a reset, on a finite phase held by the caller (a
// local in a loop): returns the phase, folded once into [0, 1], and advances
// it by `step` (the frequency times the increment scale). The phase it leaves
// is finite again, so a loop makes it finite once, before its first sample.
inline double phasorAdvance (double& phase, double step)
{
    double out = phase;
    if (out < 0.0)
        out = out + 1.0;
    if (out > 1.0)
        out = out - 1.0;

    // A frequency that is not a finite number restarts the phase from 0.
    phase = finiteOrZero (out + step);
    return out;
}

// One phasor sample on any phase: a reset r >= 0 jumps to r; returns the
// phase before the advance by `step`.
inline double phasorStep (double& phase, double step, double reset)
{
    if (reset >= 0.0)
        phase = reset;
    phase = finiteOrZero (phase);
    return phasorAdvance (phase, step);
}

struct SlideRow
{
    const char* instance;
    bool scalarTarget;      // the Spike value instead of a signal
    bool sharedTimes;       // one time signal for rise and fall
};

inline constexpr int numSlides = 8;

inline constexpr SlideRow slideTable[numSlides] = {
    { "slide_01", true, true },
    { "slide_02", false, false },
    { "slide_03", false, false },
    { "slide_04", false, false },
    { "slide_05", false, true },
    { "slide_06", false, false },
    { "slide_07", false, false },
    { "slide_08", false, false },
};

struct PhasorRow
{
    const char* instance;
    bool steppedInline;          // stepped by the block processing sample by sample
    const char* resetInput;
    int resetPhaseElement;       // the "allParams" element whose value is the reset phase
};

inline constexpr int numPhasors = 4;

inline constexpr PhasorRow phasorTable[numPhasors] = {
    { "phasorTick_01", true, "phaseResetA", 52 },
    { "phasorTick_02", true, "phaseResetB", 53 },
    { "phasorTick_03", true, "phaseResetC", 25 },
    { "phasor_01", false, "phaseResetD", 24 },
};

} // namespace ORV
