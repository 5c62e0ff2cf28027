// blockAtan, blockExp, blockCos and blockExpProgression against the C library,
// at every SIMD width this machine runs: within the stated ulps (or bound) on
// ordinary values, exactly the C library's result where the polynomials hand
// over to it, every block length (whole vectors and the short rest), and in
// place.
#include "patch/graph/BlockMaths.h"
#include "tests/support/EveryWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Distance in units in the last place between two finite doubles of one sign.
int64_t ulps (double a, double b)
{
    int64_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x > y ? x - y : y - x;
}

using quavir_test::sameBits;

struct Function
{
    const char* name;
    void (*block) (const double*, double*, int64_t);
    double (*library) (double);
    int64_t maxUlps;
    std::vector<double> handedOver;   // inputs the C library computes
};

double libraryAtan (double x) { return std::atan (x); }
double libraryExp (double x) { return std::exp (x); }
double libraryCos (double x) { return std::cos (x); }

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const Function functions[] = {
    { "atan", ORV::blockAtan, libraryAtan, 3, { nan, -nan } },
    { "exp", ORV::blockExp, libraryExp, 1, { nan, inf, -inf, 700.5, 709.0, 710.0, 1.0e300, -700.5, -745.0, -1.0e300 } },
    { "cos", ORV::blockCos, libraryCos, 3, { nan, inf, -inf, 39000.5, -39001.0, 1.0e300, -1.0e300 } },
};

class EveryWidth : public quavir_test::EveryWidth
{
};

TEST_P (EveryWidth, OrdinaryValuesAreWithinTheStatedUlps)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    // A sweep over the ranges the patch feeds them: audio, control values,
    // filter arguments (-2 pi f / rate) and ramp exponents.
    std::vector<double> in;
    for (int i = -4000; i <= 4000; ++i)
        in.push_back (i * 0.00173);
    for (int i = -300; i <= 300; ++i)
        in.push_back (std::ldexp (1.37, i / 5));
    in.push_back (0.0);
    in.push_back (-0.0);
    for (const auto& f : functions)
    {
        SCOPED_TRACE (f.name);
        std::vector<double> out (in.size());
        f.block (in.data(), out.data(), (int64_t) in.size());
        int64_t worst = 0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            const double expected = f.library (in[i]);
            if (expected == 0.0)
                EXPECT_EQ (out[i], 0.0) << in[i];
            else
                worst = std::max (worst, ulps (out[i], expected));
            EXPECT_EQ (std::signbit (out[i]), std::signbit (expected)) << in[i];
        }
        EXPECT_LE (worst, f.maxUlps);
    }
}

TEST_P (EveryWidth, ValuesOutsideThePolynomialsAreTheLibrarysOwn)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    for (const auto& f : functions)
    {
        SCOPED_TRACE (f.name);
        // Each awkward value at every position of a block, among ordinary ones.
        for (double v : f.handedOver)
            for (int at = 0; at < 11; ++at)
            {
                std::vector<double> in (11, 0.25), out (11);
                in[(size_t) at] = v;
                f.block (in.data(), out.data(), 11);
                const double expected = f.library (v);
                EXPECT_TRUE (sameBits (out[(size_t) at], expected) || (std::isnan (out[(size_t) at]) && std::isnan (expected)))
                    << v << " at " << at << ": " << out[(size_t) at];
                EXPECT_LE (ulps (out[(size_t) (at == 0 ? 1 : 0)], f.library (0.25)), f.maxUlps);
            }
        // atan of an infinity is pi/2 exactly, as the C library's.
        if (std::string (f.name) == "atan")
            for (double v : { inf, -inf })
            {
                double out = 0.0;
                f.block (&v, &out, 1);
                EXPECT_EQ (out, std::atan (v));
            }
    }
}

TEST_P (EveryWidth, EveryLengthInPlaceOrNotGivesTheSameValues)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    for (const auto& f : functions)
    {
        SCOPED_TRACE (f.name);
        std::vector<double> in (40);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = std::sin ((double) i * 0.7) * 3.0;
        in[17] = nan;
        std::vector<double> whole (in.size());
        f.block (in.data(), whole.data(), (int64_t) in.size());
        for (int64_t n = 0; n <= (int64_t) in.size(); ++n)
        {
            std::vector<double> out (in.size() + 1, -7.0), inPlace (in);
            f.block (in.data(), out.data(), n);
            f.block (inPlace.data(), inPlace.data(), n);
            for (int64_t i = 0; i < n; ++i)
            {
                EXPECT_TRUE (sameBits (out[(size_t) i], whole[(size_t) i])) << n << " " << i;
                EXPECT_TRUE (sameBits (inPlace[(size_t) i], whole[(size_t) i])) << n << " " << i;
            }
            EXPECT_EQ (out[(size_t) n], -7.0) << "wrote past the block of " << n;
        }
    }
}

// blockExpProgression against std::exp (r * (ns + k)) sample by sample: within
// (4 + |x|) * 2^-52 relative where the exponent x is within +-700, and exactly
// the C library's result beyond (overflow, subnormals, 0) and for NaN or
// infinite r. Stretches of every short length, from counts that are not whole
// vectors, and long enough to need several groups of bases; rates that cross
// +-700 inside a stretch.
TEST_P (EveryWidth, ExponentialsOfAProgressionAreWithinTheirBound)
{
    SCOPED_TRACE (ORV::blockMathsTargetName (GetParam()));
    const double rates[] = { 0.0,   -0.0,    1.0e-300, -4.9e-324, 3.1e-9, -2.5e-3, 0.37,   -1.9,     -0.004166,
                             45.0,  -45.0,   699.5,    701.0,     -701.0, 1.0e300, -1.0e300, nan,   inf, -inf };
    const double starts[] = { 0.0, 1.0, 5.0, 13.0, 1000.0, 1390.0, 1099511627779.0, 4503599627370476.0 };
    std::vector<int64_t> counts;
    for (int64_t c = 1; c <= 17; ++c)
        counts.push_back (c);
    for (int64_t c : { 31, 63, 64, 65, 100, 127, 513 })
        counts.push_back (c);

    for (double r : rates)
        for (double ns : starts)
            for (int64_t count : counts)
            {
                std::vector<double> out ((size_t) count + 1, -7.0);
                ORV::blockExpProgression (out.data(), count, r, ns);
                EXPECT_EQ (out[(size_t) count], -7.0) << "wrote past " << count;
                for (int64_t k = 0; k < count; ++k)
                {
                    const double x = r * (ns + (double) k);
                    const double expected = std::exp (x);
                    const double got = out[(size_t) k];
                    if (! (std::fabs (x) <= 700.0))
                    {
                        EXPECT_TRUE (sameBits (got, expected) || (std::isnan (got) && std::isnan (expected)))
                            << "r " << r << " ns " << ns << " count " << count << " k " << k << ": " << got << " for " << expected;
                        continue;
                    }
                    const double bound = (4.0 + std::fabs (x)) * 0x1p-52 * expected;
                    const double error = std::fabs (got - expected);
                    EXPECT_LE (error, bound) << "r " << r << " ns " << ns << " count " << count << " k " << k;
                }
            }
}

INSTANTIATE_TEST_SUITE_P (BlockMaths, EveryWidth, ::testing::Range (0, ORV::numBlockMathsTargets()),
                          quavir_test::widthName);

TEST (BlockMaths, LibraryMathsIsTheCLibrarySampleBySample)
{
    std::vector<double> in;
    for (int i = -500; i < 500; ++i)
        in.push_back (i * 0.0123);
    std::vector<double> atans (in.size()), exps (in.size()), cosines (in.size());
    ORV::useLibraryMaths (true);
    ORV::blockAtan (in.data(), atans.data(), (int64_t) in.size());
    ORV::blockExp (in.data(), exps.data(), (int64_t) in.size());
    ORV::blockCos (in.data(), cosines.data(), (int64_t) in.size());
    std::vector<double> progression (517);
    ORV::blockExpProgression (progression.data(), (int64_t) progression.size(), -0.0123, 7.0);
    ORV::useLibraryMaths (false);
    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_TRUE (sameBits (atans[i], std::atan (in[i])));
        EXPECT_TRUE (sameBits (exps[i], std::exp (in[i])));
        EXPECT_TRUE (sameBits (cosines[i], std::cos (in[i])));
    }
    for (size_t k = 0; k < progression.size(); ++k)
        EXPECT_TRUE (sameBits (progression[k], std::exp (-0.0123 * (7.0 + (double) k)))) << k;
}
} // namespace
