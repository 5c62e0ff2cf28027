#pragma once

// The small message-rate objects that stand between a group list of the
// "allParams" distributor and the inputs of the signal objects. Each family is
// one type; the patch holds its instances as members, and the group tables give
// each instance its constants. Nothing here knows the engine: the patch does the
// sending, the list copying and the buffer catch-up around these operations.

#include <array>
#include <cmath>
#include <cstdint>

namespace ORV
{

// clip(v, lo, hi): hi when v > hi, else the larger of lo and v. Written so that
// a NaN passes through unchanged (both comparisons are false for it).
constexpr double clipValue (double v, double lo, double hi) noexcept
{
    return v > hi ? hi : (v < lo ? lo : v);
}

// Decibels to a linear gain, as the output stage's limiters take it.
inline double decibelsToGain (double dB) noexcept
{
    return std::pow (10.0, dB * 0.05);
}

// The patch's safe remainder of doubles: 0 for a zero divisor, the integer
// remainder (sign of a) for two whole numbers, otherwise a folded remainder.
inline double floatModulo (double a, double b) noexcept
{
    if (b == 0.0)
        return 0.0;

    // Whole-number test without ever converting an out-of-range double to an
    // integer (which would be undefined): both must lie inside int64's range.
    constexpr double int64Limit = 9223372036854775808.0; // 2^63
    auto isWhole = [] (double v) {
        return v > -int64Limit && v < int64Limit && v == static_cast<double> (static_cast<std::int64_t> (v));
    };

    if (isWhole (a) && isWhole (b))
    {
        const auto ia = static_cast<std::int64_t> (a);
        const auto ib = static_cast<std::int64_t> (b);
        if (ib == -1)
            return 0.0; // also keeps INT64_MIN % -1 from trapping
        return static_cast<double> (ia % ib);
    }

    b = std::fabs (b);
    if (a >= b)
    {
        if (a < 2.0 * b)
            return a - b;
        return (a / b - std::trunc (a / b)) * b;
    }
    if (a > -b)
        return a; // also a NaN a
    if (a > -2.0 * b)
        return a + b;
    return (a / b - std::trunc (a / b)) * b;
}

// Scale object: maps a value from an input range to an output range through a
// power curve. Instances differ only in these five constants.
struct PowScale
{
    double inputLow = 0.0;
    double inputHigh = 1.0;
    double outputLow = 0.0;
    double outputHigh = 1.0;
    double exponent = 1.0;

    double map (double x) const noexcept
    {
        const double range = inputHigh - inputLow;
        const double scale = range == 0.0 ? 0.0 : 1.0 / range;
        double t = (x - inputLow) * scale;

        if (exponent != 1.0)
        {
            // A power that overflows past 2^1023 or is not a number becomes 0
            // before the sign goes back on, so extreme inputs land on output low.
            auto guardedPow = [] (double base, double e) {
                const double p = std::pow (base, e);
                return (p != p || std::fabs (p) >= 0x1p1023) ? 0.0 : p;
            };
            t = t > 0.0 ? guardedPow (t, exponent) : -guardedPow (-t, exponent);
        }

        return t * (outputHigh - outputLow) + outputLow;
    }
};

// Multiply-and-clip: a value times one or two stored factors, clipped. The
// products are kept, so a change of either side recomputes from the other's
// stored value.
struct ScaleAndClip
{
    double input = 0.0;
    double factor1 = 0.0;
    double factor2 = 1.0;
    bool hasSecondFactor = false;
    double product1 = 0.0;
    double product2 = 0.0;
    double clipLow = 0.0;
    double clipHigh = 0.0;
    double output = 0.0;

    double run (double x) noexcept
    {
        input = x;
        return recompute();
    }

    // The same product and clip with the stored input, for a change of a factor.
    double recompute() noexcept
    {
        product1 = input * factor1;
        double p = product1;
        if (hasSecondFactor)
        {
            product2 = product1 * factor2;
            p = product2;
        }
        output = clipValue (p, clipLow, clipHigh);
        return output;
    }
};

// Multiply into list: the product goes on as a one-element list.
struct MultiplyIntoList
{
    double input = 0.0;
    double factor = 0.0;
    double product = 0.0;

    double run (double x) noexcept
    {
        input = x;
        product = x * factor;
        return product;
    }

    double rerun() noexcept { return run (input); }
};

// The operator in front of a message-to-signal buffer.
struct MessageToSignalInput
{
    enum class Operation : std::uint8_t { none, multiply, add, clip };

    Operation operation = Operation::none;
    double operand1 = 0.0; // factor, addend or low bound
    double operand2 = 0.0; // high bound of a clip
    double input = 0.0;
    double output = 0.0;

    double run (double x) noexcept
    {
        input = x;
        switch (operation)
        {
            case Operation::multiply: output = x * operand1; break;
            case Operation::add:      output = x + operand1; break;
            case Operation::clip:     output = clipValue (x, operand1, operand2); break;
            case Operation::none:     output = x; break;
        }
        return output;
    }
};

// Number box: stores what arrives (truncated toward zero unless the format is
// 6) and reports it; the patch does the reporting.
struct NumberBox
{
    double value = 0.0;
    std::int64_t format = 6;

    double set (double x) noexcept
    {
        // std::trunc keeps NaN and infinities as they are, without an integer cast.
        value = format == 6 ? x : std::trunc (x);
        return value;
    }

    // A "format" message: the number clamped to 0..6 and truncated. A NaN
    // leaves the format as it was.
    void setFormat (double f) noexcept
    {
        if (f != f)
            return;
        format = static_cast<std::int64_t> (std::trunc (clipValue (f, 0.0, 6.0)));
    }
};

// Morph input of an oscillator subpatch: a position turned into the list
// [even neighbour, odd neighbour, weight of the odd one].
struct MorphInput
{
    enum class Operation : std::uint8_t { clip, multiply };

    Operation operation = Operation::multiply;
    double operand1 = 0.0; // factor, or low bound of the clip
    double operand2 = 0.0; // high bound of the clip
    double input = 0.0;
    double position = 0.0;

    double run (double x) noexcept
    {
        input = x;
        position = operation == Operation::clip ? clipValue (x, operand1, operand2) : x * operand1;
        return position;
    }

    static std::array<double, 3> morphList (double m) noexcept
    {
        if (m >= 100.0)
            return { 100.0, 99.0, 0.0 };
        const double i = std::trunc (m);
        const double f = floatModulo (m, 1.0);
        if (floatModulo (i, 2.0) == 0.0)
            return { i, i + 1.0, f };
        return { i + 1.0, i, 1.0 - f };
    }
};

} // namespace ORV
