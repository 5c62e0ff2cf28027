// The resonator's block loops (coefficients prepared a stretch at a time in
// lanes, two resonators in one loop) against the resonator one sample at a
// time, bit for bit.
#include "patch/graph/BlockMaths.h"
#include "patch/graph/Resonator.h"
#include "tests/support/EveryWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace ORV;

namespace
{
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using quavir_test::sameBits;

// The resonator as plainly as it is described, with the C library's exp and
// cos: what the block loops give with useLibraryMaths (true).
struct PlainResonator
{
    explicit PlainResonator (const Resonator& res) : s (res) {}

    double step (double x, double f, double q, double w)
    {
        const double fa = std::fabs (f);
        const double df = fa - s.lastFrequency;
        s.lastFrequency = fa;
        bool changed = df != 0.0;
        if (! changed)
        {
            const double dq = q - s.lastQ;
            s.lastQ = q;
            changed = dq != 0.0;
        }
        if (changed)
        {
            const double Q = q < 0.0 ? 0.01 : q;
            s.r = std::exp (-(((1.0 / Q) * fa) * w));
            s.b1 = std::cos (w * fa) * (s.r + s.r);
            s.b2 = -(s.r * s.r);
            s.gain = 1.0 - s.r;
        }
        const double y = ((x - s.r * s.x2) * s.gain + s.b1 * s.y1) + s.b2 * s.y2;
        s.y2 = s.y1;
        s.y1 = y;
        s.x2 = s.x1;
        s.x1 = x;
        if (std::isfinite (y))
            return y;
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
        return 0.0;
    }

    Resonator s;
};

// Coefficients that are not numbers are any NaN: a compiler may fold the
// negation in their formula into a multiplication, which leaves a NaN with the
// other sign (so does clang, and the reference is compiled apart from the
// block loops). They reset the memory either way.
bool sameState (double a, double b)
{
    return sameBits (a, b) || (std::isnan (a) && std::isnan (b));
}

void expectSameState (const Resonator& a, const Resonator& b, const char* what)
{
    const double av[] = { a.r, a.b1, a.b2, a.gain, a.x1, a.x2, a.y1, a.y2, a.lastFrequency, a.lastQ };
    const double bv[] = { b.r, b.b1, b.b2, b.gain, b.x1, b.x2, b.y1, b.y2, b.lastFrequency, b.lastQ };
    for (std::size_t k = 0; k < std::size (av); ++k)
        EXPECT_TRUE (sameState (av[k], bv[k])) << what << ": member " << k << " " << av[k] << " " << bv[k];
}

// A control signal in runs: held values (for a whole stretch or a few
// samples), glides that move every sample, steps, the same magnitude with
// the other sign, zeros of both signs, NaN and infinities.
std::vector<double> control (unsigned seed, std::size_t n, double scale, bool negatives)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<double> v;
    double value = scale * 0.5;
    while (v.size() < n)
    {
        const unsigned kind = rng() % 10;
        const std::size_t length = 1 + rng() % (kind < 3 ? 150 : 12);
        for (std::size_t k = 0; k < length; ++k)
        {
            if (kind < 3)
                ;                                                // held
            else if (kind < 6)
                value += scale * 0.001 * (unit (rng) + 0.01);   // gliding
            else if (kind == 6)
                value = -value;                                 // the same magnitude, flipped sign
            else if (kind == 7)
                value = (k % 2 == 0) ? 0.0 : -0.0;
            else if (kind == 8)
                value = (k == 0) ? (rng() % 2 != 0 ? nan : inf) : value;
            else
                value = scale * unit (rng) * (negatives && rng() % 3 == 0 ? -1.0 : 1.0);
            v.push_back (value);
        }
        if (! std::isfinite (value))
            value = scale * 0.25;
    }
    v.resize (n);
    return v;
}

std::vector<double> input (unsigned seed, std::size_t n)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    std::vector<double> v (n);
    for (auto& x : v)
    {
        const unsigned kind = rng() % 100;
        x = kind == 0 ? nan : kind == 1 ? -inf : kind == 2 ? -0.0 : unit (rng);
    }
    return v;
}

struct LibraryMaths
{
    explicit LibraryMaths (bool on) : was (usesLibraryMaths()) { useLibraryMaths (on); }
    ~LibraryMaths() { useLibraryMaths (was); }
    bool was;
};

Resonator startingFrom (double lastFrequency, double lastQ)
{
    Resonator res;
    res.prepare();
    res.lastFrequency = lastFrequency;
    res.lastQ = lastQ;
    res.r = 0.5;
    res.b1 = 0.25;
    res.b2 = -0.25;
    res.gain = 0.5;
    return res;
}

class ResonatorEveryWidth : public quavir_test::EveryWidth
{
};
} // namespace

// perform() and performPair() over blocks of any length against the plain
// resonator, on controls that hold, glide, step, flip sign and go non-finite,
// at every SIMD width.
TEST_P (ResonatorEveryWidth, BlockLoopsAndPairMatchThePlainResonatorBitForBit)
{
    SCOPED_TRACE (blockMathsTargetName (GetParam()));
    const LibraryMaths library (true);
    const std::size_t total = 700;
    const double w = 6.283185307179586 / 48000.0;
    struct Controls { std::vector<double> frequency, q; };
    const Controls controls[] = {
        { control (1, total, 3000.0, true), control (2, total, 20.0, true) },
        { std::vector<double> (total, 440.0), control (3, total, 8.0, false) },    // Q alone moves
        { control (4, total, 2000.0, false), std::vector<double> (total, 5.0) },   // frequency alone moves
        { std::vector<double> (total, 0.0), std::vector<double> (total, 0.0) },    // coefficients not numbers
    };
    const auto x = input (5, total);
    for (const std::int64_t block : { 1, 3, 7, 64, 65, 130 })
        for (const auto& c1 : controls)
            for (const auto& c2 : controls)
            {
                Resonator alone = startingFrom (440.0, 5.0), first = alone, second = startingFrom (1.0, -1.0);
                PlainResonator plain1 (alone), plain2 (second);
                std::vector<double> outAlone (total), out1 (total), out2 (total);
                for (std::size_t at = 0; at < total; at += (std::size_t) block)
                {
                    const std::int64_t m = std::min<std::int64_t> (block, (std::int64_t) (total - at));
                    alone.perform (x.data() + at, c1.frequency.data() + at, c1.q.data() + at, outAlone.data() + at, m,
                                   48000.0);
                    Resonator::performPair (first, x.data() + at, c1.frequency.data() + at, c1.q.data() + at,
                                            out1.data() + at, second, x.data() + at, c2.frequency.data() + at,
                                            c2.q.data() + at, out2.data() + at, m, 48000.0);
                }
                for (std::size_t i = 0; i < total; ++i)
                {
                    const double expected1 = plain1.step (x[i], c1.frequency[i], c1.q[i], w);
                    const double expected2 = plain2.step (x[i], c2.frequency[i], c2.q[i], w);
                    ASSERT_TRUE (sameBits (outAlone[i], expected1)) << "block " << block << " sample " << i;
                    ASSERT_TRUE (sameBits (out1[i], expected1)) << "block " << block << " sample " << i;
                    ASSERT_TRUE (sameBits (out2[i], expected2)) << "block " << block << " sample " << i;
                }
                expectSameState (alone, plain1.s, "alone");
                expectSameState (first, plain1.s, "first of the pair");
                expectSameState (second, plain2.s, "second of the pair");
            }
}

INSTANTIATE_TEST_SUITE_P (Resonator, ResonatorEveryWidth, ::testing::Range (0, numBlockMathsTargets()),
                          quavir_test::widthName);

// With the vectorised exp and cos, whose result for a value does not depend on
// where it stands in a block: the pair, and any cut into blocks, give what one
// resonator over single samples gives.
TEST (Resonator, VectorisedCoefficientsDoNotDependOnTheBlocks)
{
    const LibraryMaths lanes (false);
    const std::size_t total = 400;
    const auto frequency1 = control (6, total, 4000.0, true), q1 = control (7, total, 30.0, true);
    const auto frequency2 = control (8, total, 1500.0, false), q2 = control (9, total, 2.0, false);
    const auto x = input (10, total);
    Resonator single1, single2;
    single1.prepare();
    single2.prepare();
    std::vector<double> expected1 (total), expected2 (total);
    for (std::size_t i = 0; i < total; ++i)
    {
        single1.perform (&x[i], &frequency1[i], &q1[i], &expected1[i], 1, 44100.0);
        single2.perform (&x[i], &frequency2[i], &q2[i], &expected2[i], 1, 44100.0);
    }
    for (const std::int64_t block : { 3, 7, 64, 65, 130 })
    {
        Resonator first, second;
        first.prepare();
        second.prepare();
        std::vector<double> out1 (total), out2 (total);
        for (std::size_t at = 0; at < total; at += (std::size_t) block)
        {
            const std::int64_t m = std::min<std::int64_t> (block, (std::int64_t) (total - at));
            Resonator::performPair (first, x.data() + at, frequency1.data() + at, q1.data() + at, out1.data() + at,
                                    second, x.data() + at, frequency2.data() + at, q2.data() + at, out2.data() + at,
                                    m, 44100.0);
        }
        for (std::size_t i = 0; i < total; ++i)
        {
            ASSERT_TRUE (sameBits (out1[i], expected1[i])) << "block " << block << " sample " << i;
            ASSERT_TRUE (sameBits (out2[i], expected2[i])) << "block " << block << " sample " << i;
        }
        expectSameState (first, single1, "first");
        expectSameState (second, single2, "second");
    }
}

// Blocks that one loop cannot take (the second filtering the first's output,
// an output over a control, one resonator twice) give what one after the
// other gives; the input filtered in place too.
TEST (Resonator, PairOverSharedBlocksMatchesOneAfterTheOther)
{
    const std::size_t n = 150;
    const auto frequency = control (11, n, 2500.0, false), q = control (12, n, 10.0, false);
    enum class Sharing { chained, outputOverControl, sameResonator, inPlace };
    for (const Sharing sharing : { Sharing::chained, Sharing::outputOverControl, Sharing::sameResonator, Sharing::inPlace })
    {
        Resonator a1, a2, b1, b2;
        for (Resonator* r : { &a1, &a2, &b1, &b2 })
            r->prepare();
        std::vector<double> aIn = input (13, n), bIn = aIn, aOut1 (n), bOut1 (n), aOut2 (n), bOut2 (n);
        const std::vector<double> other = input (14, n);
        std::vector<double> aQ = q, bQ = q;
        const auto m = (std::int64_t) n;
        switch (sharing)
        {
            case Sharing::chained:
                a1.perform (aIn.data(), frequency.data(), aQ.data(), aOut1.data(), m, 48000.0);
                a2.perform (aOut1.data(), frequency.data(), aQ.data(), aOut2.data(), m, 48000.0);
                Resonator::performPair (b1, bIn.data(), frequency.data(), bQ.data(), bOut1.data(), b2, bOut1.data(),
                                        frequency.data(), bQ.data(), bOut2.data(), m, 48000.0);
                break;
            case Sharing::outputOverControl:
                a1.perform (aIn.data(), frequency.data(), aQ.data(), aOut1.data(), m, 48000.0);
                a2.perform (aIn.data(), frequency.data(), aOut1.data(), aQ.data(), m, 48000.0);
                Resonator::performPair (b1, bIn.data(), frequency.data(), bQ.data(), bOut1.data(), b2, bIn.data(),
                                        frequency.data(), bOut1.data(), bQ.data(), m, 48000.0);
                break;
            case Sharing::sameResonator:
                a1.perform (aIn.data(), frequency.data(), aQ.data(), aOut1.data(), m, 48000.0);
                a1.perform (aIn.data(), frequency.data(), aQ.data(), aOut2.data(), m, 48000.0);
                Resonator::performPair (b1, bIn.data(), frequency.data(), bQ.data(), bOut1.data(), b1, bIn.data(),
                                        frequency.data(), bQ.data(), bOut2.data(), m, 48000.0);
                break;
            case Sharing::inPlace:
                a1.perform (aIn.data(), frequency.data(), aQ.data(), aIn.data(), m, 48000.0);
                a2.perform (other.data(), frequency.data(), aQ.data(), aOut2.data(), m, 48000.0);
                Resonator::performPair (b1, bIn.data(), frequency.data(), bQ.data(), bIn.data(), b2, other.data(),
                                        frequency.data(), bQ.data(), bOut2.data(), m, 48000.0);
                break;
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            ASSERT_TRUE (sameBits (aIn[i], bIn[i])) << i;
            ASSERT_TRUE (sameBits (aQ[i], bQ[i])) << i;
            ASSERT_TRUE (sameBits (aOut1[i], bOut1[i])) << i;
            ASSERT_TRUE (sameBits (aOut2[i], bOut2[i])) << i;
        }
        expectSameState (a1, b1, "first");
        expectSameState (a2, b2, "second");
    }
}
