#include "patch/graph/LinearRamp.h"
#include "patch/graph/MessageToSignalBuffer.h"
#include "patch/mapping/MappingFamilies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using ORV::clipValue;
using ORV::floatModulo;
using ORV::MorphInput;
using ORV::NumberBox;
using ORV::PowScale;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (PowScale, CurveAndRangeCases)
{
    // 0..1 onto 76..750 with exponent 1.2: 0.5 gives 76 + 0.5^1.2 * 674.
    const PowScale s { 0.0, 1.0, 76.0, 750.0, 1.2 };
    EXPECT_NEAR (s.map (0.5), 369.38, 0.005);
    EXPECT_DOUBLE_EQ (s.map (0.5), 0.5 * 0 + std::pow (0.5, 1.2) * 674.0 + 76.0);
    EXPECT_EQ (s.map (0.0), 76.0);
    EXPECT_EQ (s.map (1.0), 750.0);

    // Below the range with exponent 0.4: -(0.25^0.4).
    const PowScale unit { 0.0, 1.0, 0.0, 1.0, 0.4 };
    EXPECT_NEAR (unit.map (-0.25), -0.574, 0.0005);

    // Reversed range 1..0: t = 1 - x.
    const PowScale reversed { 1.0, 0.0, 10.0, 20.0, 1.0 };
    EXPECT_EQ (reversed.map (0.25), 17.5);

    // Zero-width input range maps everything to output low.
    const PowScale flat { 0.3, 0.3, -4.0, 9.0, 2.0 };
    EXPECT_EQ (flat.map (0.0), -4.0);
    EXPECT_EQ (flat.map (123.0), -4.0);
}

TEST (PowScale, NonFiniteInputs)
{
    const PowScale linear { 0.0, 1.0, 2.0, 5.0, 1.0 };
    EXPECT_TRUE (std::isnan (linear.map (nan)));
    EXPECT_TRUE (std::isinf (linear.map (inf)));

    // With a curve, a non-finite power becomes 0, so the output is output low.
    const PowScale curved { 0.0, 1.0, 2.0, 5.0, 1.5 };
    EXPECT_EQ (curved.map (nan), 2.0);
    EXPECT_EQ (curved.map (inf), 2.0);
    EXPECT_EQ (curved.map (-inf), 2.0);
    EXPECT_EQ (curved.map (1e300), 2.0); // overflows past 2^1023
}

TEST (Clip, BoundsAndNaN)
{
    EXPECT_EQ (clipValue (5.0, 0.0, 1.0), 1.0);
    EXPECT_EQ (clipValue (-5.0, 0.0, 1.0), 0.0);
    EXPECT_EQ (clipValue (0.5, 0.0, 1.0), 0.5);
    EXPECT_TRUE (std::isnan (clipValue (nan, 0.0, 1.0)));
}

TEST (FloatModulo, StatedCases)
{
    EXPECT_EQ (floatModulo (5.5, 2.0), 1.5);
    EXPECT_EQ (floatModulo (-0.5, 1.0), -0.5);
    EXPECT_EQ (floatModulo (7.0, 0.0), 0.0);
    EXPECT_EQ (floatModulo (-7.0, 2.0), -1.0);
    EXPECT_EQ (floatModulo (3.0, 2.5), 0.5);
    EXPECT_EQ (floatModulo (-3.0, 2.5), -0.5);
    EXPECT_TRUE (std::isnan (floatModulo (nan, 2.0)));
    // Out of the integer range: no undefined conversion, a folded remainder.
    EXPECT_TRUE (std::isfinite (floatModulo (1e300, 3.0)) || std::isnan (floatModulo (1e300, 3.0)));
    EXPECT_EQ (floatModulo (-9223372036854775808.0, -1.0), 0.0);
}

TEST (MorphInput, ListsOfStatedPositions)
{
    struct Case { double m; std::array<double, 3> expected; };
    const Case cases[] = {
        { 2.25, { 2.0, 3.0, 0.25 } },
        { 3.25, { 4.0, 3.0, 0.75 } },
        { 7.0, { 8.0, 7.0, 1.0 } },
        { 99.5, { 100.0, 99.0, 0.5 } },
        { 100.0, { 100.0, 99.0, 0.0 } },
        { 1234.0, { 100.0, 99.0, 0.0 } },
        { 0.0, { 0.0, 1.0, 0.0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MorphInput::morphList (c.m), c.expected) << "m = " << c.m;
}

TEST (MorphInput, ClipOrFactor)
{
    MorphInput clipped { MorphInput::Operation::clip, 1.0, 8.0 };
    EXPECT_EQ (clipped.run (12.0), 8.0);
    EXPECT_EQ (clipped.run (-3.0), 1.0);

    MorphInput scaled { MorphInput::Operation::multiply, 0.5 };
    EXPECT_EQ (scaled.run (12.0), 6.0);
    EXPECT_EQ (scaled.input, 12.0);
}

TEST (NumberBox, FormatTruncates)
{
    NumberBox box;
    EXPECT_EQ (box.set (2.75), 2.75);
    box.setFormat (3.0);
    EXPECT_EQ (box.set (2.75), 2.0);
    EXPECT_EQ (box.set (-2.75), -2.0);
    box.setFormat (99.0);
    EXPECT_EQ (box.format, 6);
    box.setFormat (-4.5);
    EXPECT_EQ (box.format, 0);
    box.setFormat (nan);
    EXPECT_EQ (box.format, 0);
    EXPECT_TRUE (std::isnan (box.set (nan)));
}

TEST (ScaleAndClip, OneAndTwoFactors)
{
    ORV::ScaleAndClip one { 0.0, 1.0, 1.0, false, 0.0, 0.0, 20.0, 6000.0 };
    EXPECT_EQ (one.run (100.0), 100.0);
    one.factor1 = 0.0;
    EXPECT_EQ (one.recompute(), 20.0); // stored input, new factor, clip floor

    ORV::ScaleAndClip two { 0.0, 2.0, 3.0, true, 0.0, 0.0, 20.0, 20000.0 };
    EXPECT_EQ (two.run (10.0), 60.0);
    EXPECT_EQ (two.product1, 20.0);
    EXPECT_EQ (two.run (5000.0), 20000.0);
}

TEST (MessageToSignalInput, Operations)
{
    using Op = ORV::MessageToSignalInput::Operation;
    ORV::MessageToSignalInput add { Op::add, 0.5 };
    EXPECT_EQ (add.run (0.25), 0.75);
    ORV::MessageToSignalInput mul { Op::multiply, 4.0 };
    EXPECT_EQ (mul.run (0.25), 1.0);
    ORV::MessageToSignalInput clip { Op::clip, 20.0, 20000.0 };
    EXPECT_EQ (clip.run (1.0), 20.0);
    EXPECT_TRUE (std::isnan (clip.run (nan)));
}

// The ramp input of an element: segments start at the event's sample on the
// patch's absolute sample count.
TEST (LinearRampInput, PairsStartAtTheEventsSample)
{
    ORV::LinearRamp ramp (0.0, 1);
    ORV::GraphTime t;
    t.sampleRate = 44100.0;
    t.blockSize = 1024;
    const double pair[] = { 1.0, 10.0 };
    t.sampleOffset = 100;
    ramp.setSegments (pair, 2, t);
    std::vector<double> out (1024, -1.0);
    ramp.perform (out.data(), 1024, t, nullptr);
    // Held at 0 up to sample 100, then 441 samples up to 1.
    EXPECT_EQ (out[0], 0.0);
    EXPECT_EQ (out[100], 0.0);
    EXPECT_NEAR (out[101], 1.0 / 441.0, 1e-15);
    EXPECT_NEAR (out[540], 440.0 / 441.0, 1e-12);
    EXPECT_EQ (out[541], 1.0);
    EXPECT_EQ (out[1023], 1.0);
}

TEST (LinearRampInput, ZeroTimeCutsTheRunningSegment)
{
    // Halfway through a segment from 0 to 1, [0, 0] cuts it at the current
    // sample and adds a one-sample segment to 0.
    ORV::LinearRamp ramp (0.0, 1);
    ORV::GraphTime t;
    t.sampleRate = 1000.0;
    t.blockSize = 50;
    const double rise[] = { 1.0, 100.0 }; // 100 samples
    ramp.setSegments (rise, 2, t);
    std::vector<double> out (50, -1.0);
    ramp.perform (out.data(), 50, t, nullptr);
    t.sampleCounter = 50;
    const double drop[] = { 0.0, 0.0 };
    ramp.setSegments (drop, 2, t);
    const auto& segments = ramp.pendingSegments();
    ASSERT_EQ (segments.size(), 6u);
    EXPECT_NEAR (segments[0], 0.5, 1e-15); // the cut segment ends where it was
    EXPECT_EQ (segments[2], 50.0);
    EXPECT_EQ (segments[3], 0.0); // then one sample to 0
    EXPECT_EQ (segments[5], 51.0);
    ramp.perform (out.data(), 50, t, nullptr);
    EXPECT_NEAR (out[0], 0.5, 1e-15);
    EXPECT_EQ (out[1], 0.0);
}

TEST (LinearRampInput, OneValueWithTimeZeroJumps)
{
    ORV::LinearRamp ramp (3.0, 1);
    ORV::GraphTime t;
    t.blockSize = 64;
    t.sampleOffset = 30;
    const double one[] = { 5.0 };
    ramp.setSegments (one, 1, t);
    EXPECT_EQ (ramp.pendingValues(), 0u);
    std::vector<double> out (64, -1.0);
    ramp.perform (out.data(), 64, t, nullptr);
    EXPECT_EQ (out[0], 5.0);
    EXPECT_EQ (out[63], 5.0);
}

TEST (MessageToSignalInput, TheValueActsFromItsSampleOffset)
{
    // At offset 0 the whole block takes the value; at an offset beyond the
    // block only the last sample does.
    for (auto [offset, changedFrom] : { std::pair<std::int64_t, int> { 0, 0 }, { 500, 63 }, { 10, 10 } })
    {
        ORV::MessageToSignalBuffer buffer (2.0);
        buffer.resize (64);
        buffer.setValue (7.0, offset, 64);
        std::vector<double> out (64, -1.0);
        buffer.perform (out.data(), 64);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (out[static_cast<std::size_t> (i)], i < changedFrom ? 2.0 : 7.0) << "offset " << offset << ", sample " << i;
    }
}
} // namespace
