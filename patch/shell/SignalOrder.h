#pragma once
// Helpers of the block's signal order (orvpatch_signalorder.cpp) and of its
// preparation (orvpatch_prepare.cpp): the per-sample steps that the block
// processing does itself rather than through an object, the guards that keep
// non-finite values out of the block stores and out of the host's buffers, and
// the one-block buffers that only the preparation sizes.
#include "engine/Platform.h"
#include "patch/graph/DelayLine.h"
#include "patch/graph/Filters.h"
#include "patch/graph/SignalOperators.h"
#include "patch/shell/PatchHelpers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ORV
{

// The pool of block buffers the signal order writes its signals into. Which
// signal lives in which buffer is fixed by the order itself: a buffer is
// reused once the last step that reads its signal has run.
inline constexpr int numSignalPoolBuffers = 127;

// Every block buffer the preparation sizes: the pool, four phase-reset blocks,
// seven block stores, 33 message-to-signal blocks, the two transport signals,
// the zero block, the dummy block and the 14 curve ramps' blocks.
inline constexpr int numPreparedBlockBuffers = 189;

// A rate or block size the graph cannot run at: preparing with it changes nothing.
inline bool isUsablePreparation (double sampleRate, std::int64_t maxBlockSize) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && maxBlockSize > 0;
}

// --- object set-ups ----------------------------------------------------------------------
// The objects whose set-up depends on the sample rate or the block size, in
// the order in which they first appear in the signal order; the preparation
// runs their set-ups in this order, then fills the two transport signals.
enum class SetupKind : std::uint8_t
{
    phasorTick,
    phasor,
    messageToSignal,
    numberMonitor,
    scopeMonitor,
    onePoleLowpass,
    fixedOnePoleLowpass,
    resonator,
    sineOscillator,
    delayLine,
    limiter,
    transportSignals,
};

struct SetupRow
{
    SetupKind kind;
    int instance; // 1-based, as the objects are numbered
};

inline constexpr int numSignalGraphSetups = 116;

inline constexpr SetupRow signalGraphSetupOrder[numSignalGraphSetups] = {
    { SetupKind::phasorTick, 1 }, // phasorTick_01
    { SetupKind::phasorTick, 2 }, // phasorTick_02
    { SetupKind::messageToSignal, 1 }, // messageToSignal_01
    { SetupKind::messageToSignal, 2 }, // messageToSignal_02
    { SetupKind::messageToSignal, 3 }, // messageToSignal_03
    { SetupKind::messageToSignal, 4 }, // messageToSignal_04
    { SetupKind::messageToSignal, 5 }, // messageToSignal_05
    { SetupKind::phasorTick, 3 }, // phasorTick_03
    { SetupKind::messageToSignal, 6 }, // messageToSignal_06
    { SetupKind::messageToSignal, 7 }, // messageToSignal_07
    { SetupKind::numberMonitor, 1 }, // numberMonitor_01
    { SetupKind::messageToSignal, 8 }, // messageToSignal_08
    { SetupKind::messageToSignal, 9 }, // messageToSignal_09
    { SetupKind::messageToSignal, 10 }, // messageToSignal_10
    { SetupKind::messageToSignal, 11 }, // messageToSignal_11
    { SetupKind::numberMonitor, 2 }, // numberMonitor_02
    { SetupKind::messageToSignal, 12 }, // messageToSignal_12
    { SetupKind::messageToSignal, 13 }, // messageToSignal_13
    { SetupKind::messageToSignal, 14 }, // messageToSignal_14
    { SetupKind::messageToSignal, 15 }, // messageToSignal_15
    { SetupKind::scopeMonitor, 1 }, // scopeMonitor_01
    { SetupKind::messageToSignal, 16 }, // messageToSignal_16
    { SetupKind::messageToSignal, 17 }, // messageToSignal_17
    { SetupKind::messageToSignal, 18 }, // messageToSignal_18
    { SetupKind::messageToSignal, 19 }, // messageToSignal_19
    { SetupKind::phasor, 1 }, // phasor_01
    { SetupKind::numberMonitor, 3 }, // numberMonitor_03
    { SetupKind::messageToSignal, 20 }, // messageToSignal_20
    { SetupKind::messageToSignal, 21 }, // messageToSignal_21
    { SetupKind::messageToSignal, 22 }, // messageToSignal_22
    { SetupKind::messageToSignal, 23 }, // messageToSignal_23
    { SetupKind::messageToSignal, 24 }, // messageToSignal_24
    { SetupKind::messageToSignal, 25 }, // messageToSignal_25
    { SetupKind::messageToSignal, 26 }, // messageToSignal_26
    { SetupKind::messageToSignal, 27 }, // messageToSignal_27
    { SetupKind::messageToSignal, 28 }, // messageToSignal_28
    { SetupKind::messageToSignal, 29 }, // messageToSignal_29
    { SetupKind::messageToSignal, 30 }, // messageToSignal_30
    { SetupKind::delayLine, 4 }, // delaytilde_04
    { SetupKind::fixedOnePoleLowpass, 1 }, // fixedOnePoleLowpass_01
    { SetupKind::scopeMonitor, 2 }, // scopeMonitor_02
    { SetupKind::messageToSignal, 31 }, // messageToSignal_31
    { SetupKind::scopeMonitor, 3 }, // scopeMonitor_03
    { SetupKind::fixedOnePoleLowpass, 2 }, // fixedOnePoleLowpass_02
    { SetupKind::scopeMonitor, 4 }, // scopeMonitor_04
    { SetupKind::numberMonitor, 4 }, // numberMonitor_04
    { SetupKind::scopeMonitor, 5 }, // scopeMonitor_05
    { SetupKind::messageToSignal, 32 }, // messageToSignal_32
    { SetupKind::messageToSignal, 33 }, // messageToSignal_33
    { SetupKind::fixedOnePoleLowpass, 3 }, // fixedOnePoleLowpass_03
    { SetupKind::scopeMonitor, 6 }, // scopeMonitor_06
    { SetupKind::scopeMonitor, 7 }, // scopeMonitor_07
    { SetupKind::fixedOnePoleLowpass, 4 }, // fixedOnePoleLowpass_04
    { SetupKind::fixedOnePoleLowpass, 5 }, // fixedOnePoleLowpass_05
    { SetupKind::numberMonitor, 5 }, // numberMonitor_05
    { SetupKind::fixedOnePoleLowpass, 6 }, // fixedOnePoleLowpass_06
    { SetupKind::scopeMonitor, 8 }, // scopeMonitor_08
    { SetupKind::numberMonitor, 6 }, // numberMonitor_06
    { SetupKind::scopeMonitor, 9 }, // scopeMonitor_09
    { SetupKind::numberMonitor, 7 }, // numberMonitor_07
    { SetupKind::numberMonitor, 8 }, // numberMonitor_08
    { SetupKind::scopeMonitor, 10 }, // scopeMonitor_10
    { SetupKind::numberMonitor, 9 }, // numberMonitor_09
    { SetupKind::scopeMonitor, 11 }, // scopeMonitor_11
    { SetupKind::fixedOnePoleLowpass, 7 }, // fixedOnePoleLowpass_07
    { SetupKind::scopeMonitor, 12 }, // scopeMonitor_12
    { SetupKind::scopeMonitor, 13 }, // scopeMonitor_13
    { SetupKind::scopeMonitor, 14 }, // scopeMonitor_14
    { SetupKind::scopeMonitor, 15 }, // scopeMonitor_15
    { SetupKind::delayLine, 7 }, // delaytilde_07
    { SetupKind::fixedOnePoleLowpass, 8 }, // fixedOnePoleLowpass_08
    { SetupKind::scopeMonitor, 16 }, // scopeMonitor_16
    { SetupKind::scopeMonitor, 17 }, // scopeMonitor_17
    { SetupKind::sineOscillator, 1 }, // sineOscillator_01
    { SetupKind::sineOscillator, 2 }, // sineOscillator_02
    { SetupKind::resonator, 1 }, // resonator_01
    { SetupKind::onePoleLowpass, 1 }, // onePoleLowpass_01
    { SetupKind::onePoleLowpass, 2 }, // onePoleLowpass_02
    { SetupKind::resonator, 2 }, // resonator_02
    { SetupKind::onePoleLowpass, 3 }, // onePoleLowpass_03
    { SetupKind::onePoleLowpass, 4 }, // onePoleLowpass_04
    { SetupKind::onePoleLowpass, 5 }, // onePoleLowpass_05
    { SetupKind::onePoleLowpass, 6 }, // onePoleLowpass_06
    { SetupKind::onePoleLowpass, 7 }, // onePoleLowpass_07
    { SetupKind::onePoleLowpass, 8 }, // onePoleLowpass_08
    { SetupKind::onePoleLowpass, 9 }, // onePoleLowpass_09
    { SetupKind::onePoleLowpass, 10 }, // onePoleLowpass_10
    { SetupKind::onePoleLowpass, 11 }, // onePoleLowpass_11
    { SetupKind::onePoleLowpass, 12 }, // onePoleLowpass_12
    { SetupKind::onePoleLowpass, 13 }, // onePoleLowpass_13
    { SetupKind::onePoleLowpass, 14 }, // onePoleLowpass_14
    { SetupKind::scopeMonitor, 18 }, // scopeMonitor_18
    { SetupKind::onePoleLowpass, 15 }, // onePoleLowpass_15
    { SetupKind::delayLine, 1 }, // delaytilde_01
    { SetupKind::delayLine, 3 }, // delaytilde_03
    { SetupKind::delayLine, 2 }, // delaytilde_02
    { SetupKind::onePoleLowpass, 16 }, // onePoleLowpass_16
    { SetupKind::delayLine, 6 }, // delaytilde_06
    { SetupKind::delayLine, 5 }, // delaytilde_05
    { SetupKind::delayLine, 8 }, // delaytilde_08
    { SetupKind::onePoleLowpass, 17 }, // onePoleLowpass_17
    { SetupKind::limiter, 1 }, // limiter_01
    { SetupKind::onePoleLowpass, 18 }, // onePoleLowpass_18
    { SetupKind::limiter, 2 }, // limiter_02
    { SetupKind::onePoleLowpass, 19 }, // onePoleLowpass_19
    { SetupKind::onePoleLowpass, 20 }, // onePoleLowpass_20
    { SetupKind::onePoleLowpass, 21 }, // onePoleLowpass_21
    { SetupKind::scopeMonitor, 19 }, // scopeMonitor_19
    { SetupKind::fixedOnePoleLowpass, 9 }, // fixedOnePoleLowpass_09
    { SetupKind::fixedOnePoleLowpass, 10 }, // fixedOnePoleLowpass_10
    { SetupKind::scopeMonitor, 20 }, // scopeMonitor_20
    { SetupKind::scopeMonitor, 21 }, // scopeMonitor_21
    { SetupKind::scopeMonitor, 22 }, // scopeMonitor_22
    { SetupKind::onePoleLowpass, 22 }, // onePoleLowpass_22
    { SetupKind::onePoleLowpass, 23 }, // onePoleLowpass_23
    { SetupKind::transportSignals, 1 },
};

// Instances whose constants come from their tables.
inline std::array<FixedOnePoleLowpass, numFixedOnePoleLowpasses> makeFixedOnePoleLowpasses()
{
    std::array<FixedOnePoleLowpass, numFixedOnePoleLowpasses> filters;
    for (int i = 0; i < numFixedOnePoleLowpasses; ++i)
        filters[static_cast<std::size_t> (i)] = FixedOnePoleLowpass (fixedOnePoleTable[i].cutoffHz);
    return filters;
}

// --- inline steps -------------------------------------------------------------------
// The generic operators over SIMD lanes (the same bits as plain loops); each
// output may be the block of one of its inputs.

inline void inlineMultiply (const double* a, const double* b, double* out, std::int64_t n) noexcept
{
    signalMultiply (a, b, out, n);
}

inline void inlineAdd (const double* a, const double* b, double* out, std::int64_t n) noexcept
{
    signalAdd (a, b, out, n);
}

inline void inlineGain (const double* in, double k, double* out, std::int64_t n) noexcept
{
    signalScale (in, k, out, n);
}

inline void inlineOffset (const double* in, double k, double* out, std::int64_t n) noexcept
{
    signalOffset (in, k, out, n);
}

// Lower bound first, then the upper one; a NaN passes through.
inline void inlineClip (const double* in, double lo, double hi, double* out, std::int64_t n) noexcept
{
    signalClip (in, lo, hi, out, n);
}

// Milliseconds to samples, multiplied in this order: (x * rate) * 0.001.
inline void inlineMsToSamples (const double* in, double sampleRate, double* out, std::int64_t n) noexcept
{
    signalMsToSamples (in, sampleRate, out, n);
}

inline void inlineAtan (const double* in, double* out, std::int64_t n) noexcept
{
    signalAtan (in, out, n); // once per run of equal samples, the same results
}

// 1 / x, and 0 where x is 0, so a soft clip with a drive of 0 stays silent.
inline void inlineReciprocal (const double* in, double* out, std::int64_t n) noexcept
{
    signalReciprocal (in, out, n);
}

// --- guards -------------------------------------------------------------------------------

// Infinities and NaNs become 0; every finite value passes unchanged (unlike
// signalZeroNonFinite, which also clears the largest finite magnitudes).
inline void copyFiniteOnly (const double* in, double* out, std::int64_t n) noexcept
{
    signalFiniteOnly (in, out, n);
}

inline void zeroNonFiniteInPlace (double* block, std::int64_t n) noexcept
{
    copyFiniteOnly (block, block, n);
}

inline void clearBlock (double* block, std::int64_t n) noexcept
{
    if (block != nullptr && n > 0)
        std::memset (block, 0, static_cast<std::size_t> (n) * sizeof (double));
}

inline void fillBlock (double* block, double value, std::int64_t n) noexcept
{
    for (std::int64_t i = 0; i < n; ++i)
        block[i] = value;
}

// --- one-block buffers -------------------------------------------------------------------

// A block of doubles in a SignalBlockSet.
class SignalBlock
{
public:
    double* data() const noexcept { return samples; }

private:
    friend class SignalBlockSet;
    double* samples = nullptr;
};

// The blocks of the signal order, laid out in one allocation through the
// platform and released with their owner. Resizing keeps the samples up to the
// old length and zeroes the rest, as resizeSignalBuffer does for a block alone.
//
// Each block starts one cache line further on than a whole number of lines
// after the one before. A host prepares for its largest block and may then run
// much smaller ones: blocks a whole 4 KiB apart would put the first samples of
// every block, all that a small block touches, on the same few sets of the
// first-level cache, where they would keep evicting one another.
class SignalBlockSet
{
public:
    SignalBlockSet (SignalBlock* blocks, std::size_t count) noexcept : blocks (blocks), count (count) {}
    ~SignalBlockSet() { release(); }
    SignalBlockSet (const SignalBlockSet&) = delete;
    SignalBlockSet& operator= (const SignalBlockSet&) = delete;

    void resize (std::int64_t oldLength, std::int64_t newLength);
    void release() noexcept;

private:
    SignalBlock* blocks;
    std::size_t count;
    void* memory = nullptr;
};

} // namespace ORV
