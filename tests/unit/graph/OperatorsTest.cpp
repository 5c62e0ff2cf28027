// The fixed operators, the generic ones and the block stores.
#include "patch/graph/SignalOperators.h"

#include "patch/graph/BlockMaths.h"

#include "RecordingEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace ORV;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

double apply1 (void (*op) (const double*, double*, int64_t), double x)
{
    double out = -12345.0;
    op (&x, &out, 1);
    return out;
}
} // namespace

TEST (SignalOperators, ZeroNonFiniteCoversTheTopTwoExponentFields)
{
    const std::vector<double> in { inf, -inf, kNaN, -kNaN, 1.0e308, -1.0e308, 8.0e307, -8.0e307, 0.0, 1.5, 8.98846567431158e307 };
    std::vector<double> out (in.size());
    signalZeroNonFinite (in.data(), out.data(), (int64_t) in.size());
    const std::vector<double> expected { 0, 0, 0, 0, 0, 0, 8.0e307, -8.0e307, 0.0, 1.5, 0 };   // 2^1023 and up
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ (out[i], expected[i]) << i;
    EXPECT_FALSE (std::signbit (out[1]));   // always +0
}

TEST (SignalOperators, ClipsLowerFirstAndLetNaNThrough)
{
    struct Case { void (*op) (const double*, double*, int64_t); double lo, hi; };
    const Case cases[] = {
        { signalClipUnit, 0.0, 1.0 },       { signalOperator_09, 0.0, 1.13 },  { signalOperator_10, 1.0, 20000.0 },
        { signalOperator_17, 0.01, 19.0 },  { signalOperator_18, 0.1, 1.0 },   { signalOperator_19, 0.2, 3500.0 },
        { signalOperator_20, 0.001, 20000.0 }, { signalOperator_22, 20.0, 20000.0 }, { signalOperator_23, 0.0, 0.99 },
        { signalOperator_27, 20.0, 13000.0 }, { signalOperator_31, 0.0, 2.0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (apply1 (c.op, -1.0e9), c.lo);
        EXPECT_EQ (apply1 (c.op, 1.0e9), c.hi);
        EXPECT_EQ (apply1 (c.op, (c.lo + c.hi) * 0.5), (c.lo + c.hi) * 0.5);
        EXPECT_TRUE (std::isnan (apply1 (c.op, kNaN)));
    }
}

TEST (SignalOperators, FixedGainsAndMapsUseTheirExactConstants)
{
    struct Case { void (*op) (const double*, double*, int64_t); double in; double expected; };
    const Case cases[] = {
        { signalOperator_03, 0.0, 0.7 },
        { signalOperator_03, 200.0, (200.0 * 0.005) * 0.30000000000000004 + 0.7 },
        { signalOperator_03, 400.0, (400.0 * 0.005) * 0.30000000000000004 + 0.7 },
        { signalOperator_04, 100.0, (100.0 * 0.005) * 1.3699999999999999 + 0.33 },
        { signalOperator_07, 200.0, (200.0 * 0.005) * 1.4500000000000002 + 0.35 },
        { signalOperator_08, 150.0, 150.0 * 0.01 },
        { signalOperator_12, 0.3, 0.3 + 0.7 },
        { signalOperator_15, 3.0, 1.5 },
        { signalOperator_21, 1.0, 0.6000000000000001 + 0.3 },
        { signalOperator_24, 0.25, 0.75 },
        { signalOperator_26, 2.0, 2.0 * 0.35 },
        { signalOperator_28, 2.0, 2.0 * 0.9 },
        { signalOperator_29, 2.0, 2.0 * 1.08 },
        { signalOperator_30, 2.0, -2.0 },
        { signalOperator_35, 2.0, 1.5 },
        { signalOperator_36, 2.0, 2.0 * 1.03 },
        { signalOperator_38, 2.0, 7.0 },
        { signalOperator_39, 2.0, 8.0 },
        { signalOperator_06, 4.0, 0.25 },
        { signalOperator_06, 0.0, 0.0 },
        { signalOperator_34, -2.5, 2.5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (apply1 (c.op, c.in), c.expected) << c.in;

    // the documented outcomes of the 0..200 map, to the value
    EXPECT_NEAR (apply1 (signalOperator_03, 100.0), 0.85, 1e-15);
    EXPECT_NEAR (apply1 (signalOperator_03, 200.0), 1.0, 1e-15);
    EXPECT_NEAR (apply1 (signalOperator_03, 400.0), 1.3, 1e-15);

    // -0 through the reciprocal and the magnitude gives +0
    EXPECT_FALSE (std::signbit (apply1 (signalOperator_06, -0.0)));
    EXPECT_FALSE (std::signbit (apply1 (signalOperator_34, -0.0)));
    EXPECT_EQ (apply1 (signalOperator_05, inf), std::atan (inf));
}

TEST (SignalOperators, MultiInputOperators)
{
    const double a[] = { 1.0, kNaN, 2.0, 3.0 };
    const double b[] = { 1.0, 2.0, kNaN, 5.0 };
    double out[4];
    signalOperator_37 (a, b, out, 4);
    EXPECT_EQ (out[0], 1.0);
    EXPECT_TRUE (std::isnan (out[1]));
    EXPECT_EQ (out[2], 2.0);
    EXPECT_EQ (out[3], 5.0);

    const double w[] = { 0.0, 0.5, 1.0, 2.0 };
    const double lo[] = { 1.0, 1.0, 1.0, 1.0 };
    const double hi[] = { 3.0, 3.0, 3.0, 3.0 };
    signalOperator_32 (lo, hi, w, out, 4);
    EXPECT_EQ (out[1], 2.0);
    EXPECT_EQ (out[3], 5.0);   // extrapolates
    signalMix (lo, hi, w, out, 4);
    EXPECT_EQ (out[0], 1.0);
    EXPECT_EQ (out[2], 3.0);
    signalOperator_16 (hi, w, 1.0, out, 4);
    EXPECT_EQ (out[1], 2.0);
    signalOperator_11 (w, 10.0, 20.0, out, 4);
    EXPECT_EQ (out[1], 15.0);
    signalOperator_25 (lo, hi, w, out, 4);
    EXPECT_EQ (out[3], 6.0);
    signalOperator_33 (hi, w, out, 4);
    EXPECT_EQ (out[3], 1.0);

    signalOperator_13 (10.0, 48000.0, out, 4);
    for (double v : out)
        EXPECT_EQ (v, 480.0);
    signalOperator_02 (hi, 44100.0, out, 1);
    EXPECT_EQ (out[0], 3.0 * 44100.0 * 0.001);
    const double zero[] = { 0.0 };
    signalOperator_14 (zero, 44100.0, out, 1);
    EXPECT_TRUE (std::isinf (out[0]));
}

TEST (SignalOperators, TriangleShape)
{
    struct Case { double phase, duty, expected; };
    const Case cases[] = {
        { 0.0, 0.25, 0.0 },  { 0.125, 0.25, 0.5 }, { 0.25, 0.25, 1.0 }, { 0.625, 0.25, 0.5 },
        { 1.25, 0.25, 1.0 }, { -0.5, 0.25, triangleShape (0.5, 0.25) },
        { 0.3, 0.0, 0.7 },   { 0.3, 1.0, 0.3 },     { 0.3, -4.0, 0.7 },   { 0.3, 9.0, 0.3 },
        // far beyond a 32-bit whole part: the fraction survives
        { 5000000000.25, 0.25, 1.0 }, { -5000000000.75, 0.25, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (triangleShape (c.phase, c.duty), c.expected) << c.phase << " " << c.duty;

    const double phase[] = { 0.125, 0.625 };
    const double duty[] = { 0.25, 0.25 };
    double out[2];
    signalOperator_01 (phase, duty, out, 2);
    EXPECT_EQ (out[0], 0.5);
    EXPECT_EQ (out[1], 0.5);
}

TEST (SignalOperators, OutputMayBeAnInput)
{
    double x[] = { 1.0, 2.0, 3.0 };
    signalScale (x, 2.0, x, 3);
    signalAdd (x, x, x, 3);
    EXPECT_EQ (x[2], 12.0);
}

TEST (SignalOperators, LanesGiveTheBitsOfOneSampleAtATime)
{
    // Each operator in SIMD lanes against its expression one sample at a time,
    // bit for bit, on awkward inputs and block lengths, in every lane width.
    struct Case
    {
        const char* name;
        std::function<void (const double*, double*, int64_t)> lanes;
        std::function<double (double)> one;
    };
    const double rate = 44100.0;
    const Case cases[] = {
        { "offset", [] (const double* in, double* out, int64_t n) { signalOffset (in, 0.7, out, n); },
          [] (double x) { return x + 0.7; } },
        { "ms to samples", [&] (const double* in, double* out, int64_t n) { signalMsToSamples (in, rate, out, n); },
          [&] (double x) { return x * rate * 0.001; } },
        { "reciprocal", [] (const double* in, double* out, int64_t n) { signalReciprocal (in, out, n); },
          [] (double x) { return x == 0.0 ? 0.0 : 1.0 / x; } },
        { "divide from", [&] (const double* in, double* out, int64_t n) { signalDivideFrom (rate, in, out, n); },
          [&] (double x) { return rate / x; } },
        { "finite only", [] (const double* in, double* out, int64_t n) { signalFiniteOnly (in, out, n); },
          [] (double x) { return std::isfinite (x) ? x : 0.0; } },
    };
    const double awkward[] = { kNaN, -kNaN, inf, -inf, 0.0, -0.0, 4.9e-324, -2.2e-308, 1.0e308, -1.7e308,
                               0.1, -3.0, 1.0 / 3.0, 12345.678, 1.0e-300 };
    const size_t kinds = sizeof (awkward) / sizeof (awkward[0]);
    for (int target = 0; target < numBlockMathsTargets(); ++target)
    {
        forceBlockMathsTarget (target);
        SCOPED_TRACE (blockMathsTargetName (target));
        for (const Case& c : cases)
            for (int64_t n : { 1, 3, 7, 65 })
            {
                SCOPED_TRACE (::testing::Message() << c.name << " " << n);
                for (size_t shift = 0; shift < kinds; ++shift)
                {
                    std::vector<double> in ((size_t) n), out ((size_t) n + 1, -5.0);
                    for (int64_t i = 0; i < n; ++i)
                        in[(size_t) i] = awkward[((size_t) i + shift) % kinds];
                    c.lanes (in.data(), out.data(), n);
                    for (int64_t i = 0; i < n; ++i)
                    {
                        const double want = c.one (in[(size_t) i]);
                        ASSERT_EQ (std::memcmp (&out[(size_t) i], &want, sizeof want), 0) << in[(size_t) i];
                    }
                    EXPECT_EQ (out[(size_t) n], -5.0);
                    c.lanes (in.data(), in.data(), n);   // in place
                    for (int64_t i = 0; i < n; ++i)
                        ASSERT_EQ (std::memcmp (&out[(size_t) i], &in[(size_t) i], sizeof (double)), 0);
                }
            }
    }
    forceBlockMathsTarget (-1);
}

TEST (SignalOperators, FillAndFindMagnitudeInEveryLaneWidth)
{
    // The magnitude sought at every position (first of equals wins, NaNs
    // never match, -0 matches 0), in blocks of awkward lengths.
    for (int target = 0; target < numBlockMathsTargets(); ++target)
    {
        forceBlockMathsTarget (target);
        SCOPED_TRACE (blockMathsTargetName (target));
        for (int64_t n : { 1, 3, 7, 8, 65 })
        {
            std::vector<double> block ((size_t) n + 1, -7.0);
            signalFill (-0.0, block.data(), n);
            for (int64_t i = 0; i < n; ++i)
                ASSERT_TRUE (block[(size_t) i] == 0.0 && std::signbit (block[(size_t) i])) << n << " " << i;
            EXPECT_EQ (block[(size_t) n], -7.0);   // nothing past the block

            for (int64_t at = 0; at <= n; ++at)
            {
                std::vector<double> in ((size_t) n, kNaN);
                for (int64_t i = 0; i < n; ++i)
                    if (i % 3 == 1)
                        in[(size_t) i] = 0.5;
                if (at < n)
                    in[(size_t) at] = at % 2 == 0 ? -inf : inf;
                if (at + 2 < n)
                    in[(size_t) at + 2] = inf;   // a later equal one
                EXPECT_EQ (signalFindMagnitude (in.data(), inf, n), at) << n;
                EXPECT_EQ (signalFindMagnitude (in.data(), kNaN, n), n);
                std::vector<double> zeros ((size_t) n, 1.0);
                if (at < n)
                    zeros[(size_t) at] = -0.0;
                EXPECT_EQ (signalFindMagnitude (zeros.data(), 0.0, n), at);
            }
        }
    }
    forceBlockMathsTarget (-1);
}

TEST (SignalStore, ReaderBeforeWriterReturnsThePreviousBlock)
{
    SignalStore store;
    store.prepare (4);
    double out[4] = { 9, 9, 9, 9 };
    store.read (out, 4);   // zeros before the first write
    for (double v : out)
        EXPECT_EQ (v, 0.0);
    const double block1[] = { 1, 2, 3, 4 };
    store.write (block1, 4);
    store.read (out, 4);
    EXPECT_EQ (out[3], 4.0);

    // growing keeps the stored samples and adds zeros
    store.prepare (8);
    double longer[8];
    store.read (longer, 8);
    EXPECT_EQ (longer[0], 1.0);
    EXPECT_EQ (longer[7], 0.0);
    store.prepare (2);   // never shrinks
    EXPECT_EQ (store.size(), 8);

    // Grown again from a recorded size of 2: what lay beyond it reads 0.
    const double block2[] = { 5, 6, 7, 8, 9, 10, 11, 12 };
    store.write (block2, 8);
    store.prepare (2, 6);
    store.read (longer, 8);
    const double expected[] = { 5, 6, 0, 0, 0, 0, 11, 12 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (longer[i], expected[i]) << "sample " << i;
}

TEST (SignalStore, AWriterThatCleansItsInputStoresInfinitiesAndNaNsAsZero)
{
    SignalStore store;
    store.prepare (6);
    const double inf = std::numeric_limits<double>::infinity();
    const double in[] = { 1.5, std::numeric_limits<double>::quiet_NaN(), inf, -inf, -0.0, 1e308, 7.0 };
    // One sample more than the store holds: the last is left out.
    store.writeFiniteOnly (in, 7);
    double out[6];
    store.read (out, 6);
    const double expected[] = { 1.5, 0.0, 0.0, 0.0, -0.0, 1e308 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (std::memcmp (&out[i], &expected[i], sizeof (double)), 0) << "sample " << i << ": " << out[i];
}
