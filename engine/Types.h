#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace ORV {

// Engine time: milliseconds on the engine clock.
using MillisecondTime = double;

// One sample of audio or one value of a control signal.
using SampleValue = double;

// Counts and indices. Signed, so that one sentinel (-1) can mean "none"
// everywhere: a parameter that does not exist, a data ref with no slot.
using Index = std::int64_t;
using ParameterIndex = Index;
constexpr ParameterIndex INVALID_INDEX = -1;

// Clock identifiers are signed: the patch's own clock ids are negative numbers
// built from object tags.
using ClockId = std::int64_t;

// The 32-bit tag hash of a name (see engine/Tag.h).
using MessageTag = std::uint32_t;

// Converts a double to a whole number by truncation towards zero. Values that
// are not finite, or that lie outside the range of the result, become 0:
// converting them directly would be undefined behaviour.
template <typename Int>
inline Int truncateToInteger (double value) noexcept
{
    static_assert (std::numeric_limits<Int>::is_integer, "integer target expected");
    if (! std::isfinite (value))
        return 0;
    const double truncated = std::trunc (value);
    // The bounds are powers of two (or one less), so comparing against the
    // exact power of two keeps the test free of rounding.
    constexpr double lowest = static_cast<double> (std::numeric_limits<Int>::min());
    constexpr double upperExclusive = static_cast<double> (std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (truncated < lowest || truncated >= upperExclusive)
        return 0;
    return static_cast<Int> (truncated);
}

} // namespace ORV
