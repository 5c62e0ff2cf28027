// The table read runs in SIMD lanes, compiled once per width (Highway's
// foreach_target re-includes this file) and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "patch/graph/SineOscillator.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "patch/graph/BlockMaths.h"
#include "patch/graph/SineOscillator.h"

HWY_BEFORE_NAMESPACE();
namespace ORV
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// sineTableRead() of phase[i] (+ modulation[i]) for every sample, the same
// interpolation in the same order. The lanes get the integers the scalar
// conversions give: where the width converts doubles to and from 64-bit
// integers (AVX-512) in integer lanes; elsewhere the 32-bit phase is kept as a
// whole number in a double, where the truncation, the wrap modulo 2^32, the
// split into index and fraction are all exact too.
void SineReadLanes (const double* sinus, uint32_t accumulator, const double* phase, const double* modulation,
                    double* out, double* phaseOut, int64_t n)
{
    const hn::ScalableTag<double> d;
    const hn::RebindToSigned<decltype (d)> di;
    const int64_t width = (int64_t) hn::Lanes (d);

    const auto two32 = hn::Set (d, 4294967296.0);
    const auto lowest = hn::Set (d, -9223372036854775808.0);
    const auto beyond = hn::Set (d, 9223372036854775808.0);
    const auto fractionScale = hn::Set (d, SineOscillator::fractionScale);
    const auto phaseScale = hn::Set (d, SineOscillator::phaseScale);
#if HWY_TARGET <= HWY_AVX3
    const auto start = hn::Set (di, (int64_t) accumulator);
    const auto low32 = hn::Set (di, (int64_t) 0xFFFFFFFF);
    const auto low18 = hn::Set (di, (int64_t) 0x3FFFF);
#else
    const auto inverseTwo32 = hn::Set (d, 1.0 / 4294967296.0);
    const auto start = hn::Set (d, (double) accumulator);
    const auto two18 = hn::Set (d, 262144.0);
    const auto inverseTwo18 = hn::Set (d, 1.0 / 262144.0);
    // Adding 2^52 puts a whole number below 2^52 into the low mantissa bits.
    const auto two52 = hn::Set (d, 4503599627370496.0);
    const auto two52Bits = hn::BitCast (di, two52);
#endif

    // A chunk at a time: its entries and fractions first, in lanes, then the
    // table reads one sample at a time. Gathers were slower than that, and so
    // were reads straight after each vector's store (the loads wait for it).
    constexpr int64_t chunk = 64;
    HWY_ALIGN int64_t entries[chunk];
    HWY_ALIGN double fractions[chunk];
    for (int64_t begin = 0; begin < n; begin += chunk)
    {
        const int64_t length = n - begin < chunk ? n - begin : chunk;
        int64_t k = 0;
        for (; k + width <= length; k += width)
        {
            const int64_t i = begin + k;
            auto x = hn::LoadU (d, phase + i);
            if (modulation != nullptr)
                x = hn::Add (x, hn::LoadU (d, modulation + i));
            const auto product = hn::Mul (x, two32);
            // NaN and anything outside a signed 64-bit integer read as offset 0.
            const auto inRange = hn::And (hn::Ge (product, lowest), hn::Lt (product, beyond));
#if HWY_TARGET <= HWY_AVX3
            // The truncated product's low 32 bits, plus the accumulator modulo 2^32.
            const auto offset = hn::IfThenElseZero (hn::RebindMask (di, inRange), hn::ConvertTo (di, product));
            const auto p = hn::And (hn::Add (offset, start), low32);
            hn::Store (hn::ShiftRight<18> (p), di, entries + k);
            hn::Store (hn::Mul (hn::ConvertTo (d, hn::And (p, low18)), fractionScale), d, fractions + k);
            if (phaseOut != nullptr)
                hn::StoreU (hn::Mul (hn::ConvertTo (d, p), phaseScale), d, phaseOut + i);
#else
            const auto whole = hn::Trunc (product);
            // The low 32 bits of the two's complement integer: whole - floor (whole / 2^32) * 2^32.
            const auto wrapped = hn::Sub (whole, hn::Mul (hn::Floor (hn::Mul (whole, inverseTwo32)), two32));
            auto p = hn::Add (hn::IfThenElseZero (inRange, wrapped), start);
            p = hn::IfThenElse (hn::Ge (p, two32), hn::Sub (p, two32), p);

            const auto index = hn::Floor (hn::Mul (p, inverseTwo18));   // p >> 18
            hn::Store (hn::Sub (hn::BitCast (di, hn::Add (index, two52)), two52Bits), di, entries + k);
            hn::Store (hn::Mul (hn::Sub (p, hn::Mul (index, two18)), fractionScale), d, fractions + k);   // (p & 0x3FFFF) * scale
            if (phaseOut != nullptr)
                hn::StoreU (hn::Mul (p, phaseScale), d, phaseOut + i);
#endif
        }
        for (; k < length; ++k)
        {
            const int64_t i = begin + k;
            const double x = modulation != nullptr ? phase[i] + modulation[i] : phase[i];
            const uint32_t p = accumulator + sinePhaseOffset (x);
            entries[k] = (int64_t) (p >> 18);
            fractions[k] = (double) (p & 0x3FFFFu) * SineOscillator::fractionScale;
            if (phaseOut != nullptr)
                phaseOut[i] = (double) p * SineOscillator::phaseScale;
        }
        double* const o = out + begin;
        for (k = 0; k < length; ++k)
        {
            const double y0 = sinus[entries[k]];
            const double y1 = sinus[(entries[k] + 1) & sineTableMask];
            o[k] = (y1 - y0) * fractions[k] + y0;
        }
    }
}

// One stretch of Mtof::perform, at most mtofStretch samples. A sample's result
// changes where its note differs from the one before (a NaN never equals; the
// previous note is notes[0]) or where the base differs from the one the last
// result was computed with. Compares and exponents run in lanes for every
// sample; the exponentials (blockExp, which gives each exponent the same bits
// wherever it stands in the block) of every sample where all changed, as
// while the note glides, else of the changed ones gathered. Returns the index
// of the last sample that changed, -1 when none did.
int64_t MtofStretchLanes (const double* notes, int64_t m, double b, bool firstBaseDiffers, double previousResult,
                          double* out)
{
    const hn::ScalableTag<double> d;
    const int64_t width = (int64_t) hn::Lanes (d);
    HWY_ALIGN double exponents[mtofStretch];
    HWY_ALIGN double changed[mtofStretch];
    if (m <= 0)
        return -1;

    const auto noteOfBase = hn::Set (d, 69.0);
    const auto semitone = hn::Set (d, Mtof::semitone);
    const auto one = hn::Set (d, 1.0);
    // A base that is not a number changes every sample.
    const bool everySample = ! (b == b);
    const auto everyLane = hn::Not (hn::Eq (hn::Set (d, b), hn::Set (d, b)));
    int64_t changes = 0;
    int64_t j = 0;
    for (; j + width <= m; j += width)
    {
        const auto note = hn::LoadU (d, notes + 1 + j);
        const auto differs = hn::Or (hn::Not (hn::Eq (note, hn::LoadU (d, notes + j))), everyLane);
        changes += (int64_t) hn::CountTrue (d, differs);
        hn::Store (hn::IfThenElseZero (differs, one), d, changed + j);
        hn::Store (hn::Mul (hn::Sub (note, noteOfBase), semitone), d, exponents + j);
    }
    for (; j < m; ++j)
    {
        const double note = notes[1 + j];
        const bool differs = everySample || note != notes[j];
        changes += differs ? 1 : 0;
        changed[j] = differs ? 1.0 : 0.0;
        exponents[j] = (note - 69.0) * Mtof::semitone;
    }
    if (firstBaseDiffers && changed[0] == 0.0)
    {
        changed[0] = 1.0;
        ++changes;
    }

    if (changes == 0)
    {
        const auto held = hn::Set (d, previousResult);
        for (j = 0; j + width <= m; j += width)
            hn::StoreU (held, d, out + j);
        for (; j < m; ++j)
            out[j] = previousResult;
        return -1;
    }

    const auto base = hn::Set (d, b);
    if (changes == m)
    {
        // The note glides: every sample takes its own exponential.
        blockExp (exponents, exponents, m);
        for (j = 0; j + width <= m; j += width)
            hn::StoreU (hn::Mul (hn::Load (d, exponents + j), base), d, out + j);
        for (; j < m; ++j)
            out[j] = exponents[j] * b;
        return m - 1;
    }

    // Some samples repeat the one before: only the changed ones' exponentials,
    // gathered side by side.
    int64_t gathered = 0;
    int64_t last = -1;
    for (j = 0; j < m; ++j)
        if (changed[j] != 0.0)
        {
            exponents[gathered++] = exponents[j];
            last = j;
        }
    blockExp (exponents, exponents, gathered);
    double result = previousResult;
    int64_t next = 0;
    for (j = 0; j < m; ++j)
    {
        if (changed[j] != 0.0)
            result = exponents[next++] * b;
        out[j] = result;
    }
    return last;
}

} // namespace HWY_NAMESPACE
} // namespace ORV
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "patch/graph/Dispatch.h"
#include "patch/graph/BlockMaths.h"

namespace ORV
{
HWY_EXPORT (SineReadLanes);
HWY_EXPORT (MtofStretchLanes);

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

void SineOscillator::read (const double* phaseIn, const double* modulation, double* out, double* phaseOut, int64_t n)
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
            const double x = modulation != nullptr ? phaseIn[i] + modulation[i] : phaseIn[i];
            const uint32_t p = accumulator + sinePhaseOffset (x);
            out[i] = 0.0;
            if (phaseOut != nullptr)
                phaseOut[i] = (double) p * phaseScale;
        }
        return;
    }
    ORV_DISPATCH (SineReadLanes) (sinus, accumulator, phaseIn, modulation, out, phaseOut, n);
}

void SineOscillator::perform (const double* phaseIn, double* out, double* phaseOut, int64_t n)
{
    read (phaseIn, nullptr, out, phaseOut, n);
}

void SineOscillator::performModulated (const double* phaseIn, const double* modulation, double* out, int64_t n)
{
    read (phaseIn, modulation, out, nullptr, n);
}

// The note moves every sample while it glides: a stretch at a time, the
// compares and exponentials run side by side in lanes (MtofStretchLanes); a
// sample whose note and base equal the previous ones repeats its result, as
// it always did.
void Mtof::perform (const double* noteIn, double* out, int64_t n)
{
    const double b = base;
    double notes[mtofStretch + 1];
    for (int64_t start = 0; start < n; start += mtofStretch)
    {
        const int64_t m = n - start < mtofStretch ? n - start : mtofStretch;
        // The note the last result was computed for stands before the
        // stretch: a note differs from it exactly when it differs from the
        // sample before (which equals it, or is it). The notes are copied
        // before any output is written: the output may be the note block.
        notes[0] = lastNote;
        std::copy (noteIn + start, noteIn + start + m, notes + 1);
        const int64_t last = ORV_DISPATCH (MtofStretchLanes) (notes, m, b, ! (b == lastBase), lastResult, out + start);
        if (last >= 0)
        {
            lastNote = notes[1 + last];
            lastBase = b;
        }
        lastResult = out[start + m - 1];
    }
}

} // namespace ORV
#endif
