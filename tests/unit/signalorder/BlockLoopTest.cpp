// The families' block loops keep their state in locals, skip recomputing what
// an unchanged input gives, and keep rare restarts as branches. Each must give
// bit for bit what one sample at a time through the plain formulas gives,
// including at the edges a rendering rarely reaches: NaN and infinite inputs,
// signed zeros, runs of equal samples and resets.
#include "patch/graph/BlockMaths.h"
#include "patch/graph/Filters.h"
#include "patch/graph/Resonator.h"
#include "patch/graph/Limiter.h"
#include "patch/graph/Monitors.h"
#include "patch/graph/SignalOperators.h"
#include "patch/graph/SlideAndPhasor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Samples of one kind in runs: smooth values, held values, zeros of both
// signs, and now and then a NaN or an infinity.
std::vector<double> edgySignal (unsigned seed, std::size_t n, double scale)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    std::vector<double> v (n);
    double held = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned kind = rng() % 40;
        if (kind < 20)
            held = scale * unit (rng);
        else if (kind == 20)
            held = notANumber;
        else if (kind == 21)
            held = (rng() % 2 != 0) ? inf : -inf;
        else if (kind == 22)
            held = 0.0;
        else if (kind == 23)
            held = -0.0;
        v[i] = held; // other kinds keep the previous value: runs
    }
    return v;
}

void expectSameBits (const std::vector<double>& a, const std::vector<double>& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        std::uint64_t x, y;
        std::memcpy (&x, &a[i], sizeof x);
        std::memcpy (&y, &b[i], sizeof y);
        ASSERT_EQ (x, y) << "sample " << i << ": " << a[i] << " vs " << b[i];
    }
}

constexpr std::size_t N = 4096; // whole blocks
constexpr std::int64_t BLOCK = 64;
} // namespace

// The block's atan is the vectorised one; each sample is computed on its own,
// so a block gives what one sample at a time gives, a constant block included.
TEST (BlockLoops, AtanOfABlockGivesTheResultOfEverySample)
{
    const auto in = edgySignal (1, N, 3.0);
    std::vector<double> out (N), expected (N);
    for (std::size_t i = 0; i < N; ++i)
        ORV::blockAtan (&in[i], &expected[i], 1);
    ORV::signalAtan (in.data(), out.data(), (std::int64_t) N);
    expectSameBits (out, expected);
    ORV::signalOperator_05 (in.data(), out.data(), (std::int64_t) N);
    expectSameBits (out, expected);

    const std::vector<double> constant (N, in[5]);
    ORV::signalAtan (constant.data(), out.data(), (std::int64_t) N);
    expectSameBits (out, std::vector<double> (N, expected[5]));
}

// The generic operators run in SIMD lanes: every length (whole vectors and the
// rest), written in place or not, gives the plain formula's bits.
TEST (BlockLoops, GenericOperatorsGiveTheFormulaOfEverySample)
{
    const auto a = edgySignal (4, 61, 2.0), b = edgySignal (5, 61, 3.0), w = edgySignal (6, 61, 1.0);
    struct Case
    {
        const char* name;
        void (*run) (const double*, const double*, const double*, double*, std::int64_t);
        double (*formula) (double, double, double);
    };
    const Case cases[] = {
        { "add", [] (const double* x, const double* y, const double*, double* o, std::int64_t n) { ORV::signalAdd (x, y, o, n); },
          [] (double x, double y, double) { return x + y; } },
        { "multiply", [] (const double* x, const double* y, const double*, double* o, std::int64_t n) { ORV::signalMultiply (x, y, o, n); },
          [] (double x, double y, double) { return x * y; } },
        { "mix", [] (const double* x, const double* y, const double* z, double* o, std::int64_t n) { ORV::signalMix (x, y, z, o, n); },
          [] (double x, double y, double z) { return x + (y - x) * z; } },
        { "scale", [] (const double* x, const double*, const double*, double* o, std::int64_t n) { ORV::signalScale (x, -0.75, o, n); },
          [] (double x, double, double) { return x * -0.75; } },
    };
    for (const auto& c : cases)
        for (std::size_t n = 0; n <= a.size(); ++n)
        {
            SCOPED_TRACE (testing::Message() << c.name << " over " << n);
            std::vector<double> expected (n), out (n + 1, 9.0), inPlace (a.begin(), a.begin() + (std::ptrdiff_t) n);
            for (std::size_t i = 0; i < n; ++i)
                expected[i] = c.formula (a[i], b[i], w[i]);
            c.run (a.data(), b.data(), w.data(), out.data(), (std::int64_t) n);
            EXPECT_EQ (out[n], 9.0);
            out.pop_back();
            expectSameBits (out, expected);
            c.run (inPlace.data(), b.data(), w.data(), inPlace.data(), (std::int64_t) n);
            expectSameBits (inPlace, expected);
        }
}

// The clips run in SIMD lanes: NaNs pass, a bound itself and zeros of both
// signs stay as they are, at every position of a vector and of the rest.
TEST (BlockLoops, ClipsGiveTheFormulaOfEverySample)
{
    const double edges[] = { notANumber, inf, -inf, 0.0, -0.0, -0.5, 0.75, 1.0, -1.0, 0.3, 2.0, -0.0, 0.0, 1.0e-300 };
    std::vector<double> in;
    for (int round = 0; round < 5; ++round)
        in.insert (in.end(), std::begin (edges), std::end (edges));
    struct Case
    {
        double lo, hi;
        bool unit;
    };
    for (const Case c : { Case { -0.5, 0.75, false }, Case { 0.0, 1.0, false }, Case { 0.0, 1.0, true } })
        for (std::size_t n = 0; n <= in.size(); ++n)
        {
            SCOPED_TRACE (testing::Message() << c.lo << " .. " << c.hi << " over " << n);
            std::vector<double> expected (n), out (n), inPlace (in.begin(), in.begin() + (std::ptrdiff_t) n);
            for (std::size_t i = 0; i < n; ++i)
            {
                double v = in[i];
                if (v < c.lo)
                    v = c.lo;
                if (v > c.hi)
                    v = c.hi;
                expected[i] = v;
            }
            if (c.unit)
            {
                ORV::signalClipUnit (in.data(), out.data(), (std::int64_t) n);
                ORV::signalClipUnit (inPlace.data(), inPlace.data(), (std::int64_t) n);
            }
            else
            {
                ORV::signalClip (in.data(), c.lo, c.hi, out.data(), (std::int64_t) n);
                ORV::signalClip (inPlace.data(), c.lo, c.hi, inPlace.data(), (std::int64_t) n);
            }
            expectSameBits (out, expected);
            expectSameBits (inPlace, expected);
        }
}

// The triangle runs in SIMD lanes, both slopes in every lane: each sample
// gives the shape function's bits, phases outside 0 .. 1 and duties at and
// beyond their ends included.
TEST (BlockLoops, TriangleGivesTheShapeOfEverySample)
{
    const double phases[] = { 0.0, -0.0, 0.25, 0.999, 1.0, 1.25, -0.5, -1.0e-17, 3.0, notANumber, inf, -inf, 0.5, 0.75 };
    const double duties[] = { 0.5, 0.0, -0.0, 1.0, 0.25, -2.0, 2.0, notANumber, inf, 0.999, 0.5, 1.0e-300, 0.3 };
    std::vector<double> phase, duty;
    for (double p : phases)
        for (double w : duties)
        {
            phase.push_back (p);
            duty.push_back (w);
        }
    const auto smooth = edgySignal (12, 301, 1.5), duties2 = edgySignal (13, 301, 1.2);
    phase.insert (phase.end(), smooth.begin(), smooth.end());
    duty.insert (duty.end(), duties2.begin(), duties2.end());
    for (std::size_t n : { phase.size(), (std::size_t) 7, (std::size_t) 2, (std::size_t) 0 })
    {
        SCOPED_TRACE (n);
        std::vector<double> expected (n), out (n), inPlace (phase.begin(), phase.begin() + (std::ptrdiff_t) n);
        for (std::size_t i = 0; i < n; ++i)
            expected[i] = ORV::triangleShape (phase[i], duty[i]);
        ORV::signalOperator_01 (phase.data(), duty.data(), out.data(), (std::int64_t) n);
        expectSameBits (out, expected);
        ORV::signalOperator_01 (inPlace.data(), duty.data(), inPlace.data(), (std::int64_t) n);
        expectSameBits (inPlace, expected);
    }
}

namespace
{
double libraryExp (double x)
{
    return std::exp (x);
}

// The vectorised exp of one sample, as a filter that computes its
// exponentials in lanes takes it at the SIMD width in use.
double laneExp (double x)
{
    double e;
    ORV::blockExp (&x, &e, 1);
    return e;
}

// The one-pole one sample at a time: the plain formula.
struct OnePoleReference
{
    double lastCutoff = 0.0, a = 0.0, oneMinusA = 0.0, y1 = 0.0;
    bool needsUpdate = true;
    double (*exp) (double) = libraryExp;
    double step (double f, double in, double sampleRate)
    {
        if (f != lastCutoff || needsUpdate)
        {
            const double e = exp ((f * -6.283185307179586) / sampleRate);
            double c = 1.0 - e;
            if (c < 0.00001)
                c = 0.00001;
            if (c > 0.99999)
                c = 0.99999;
            a = c;
            oneMinusA = 1.0 - c;
            lastCutoff = f;
        }
        y1 = a * in + oneMinusA * y1;
        if (! std::isfinite (y1))
            y1 = 0.0;
        needsUpdate = false;
        return y1;
    }
};
} // namespace

TEST (BlockLoops, OnePoleLowpassesMatchTheirSampleBySampleFormula)
{
    const auto x = edgySignal (2, N, 1.0);
    auto cutoff = edgySignal (3, N, 5000.0);
    const double rate = 48000.0;

    ORV::OnePoleLowpass filter;
    filter.prepare();
    OnePoleReference reference;
    std::vector<double> out (N), expected (N);
    for (std::size_t i = 0; i < N; ++i)
        expected[i] = reference.step (cutoff[i], x[i], rate);
    for (std::size_t at = 0; at < N; at += BLOCK)
        filter.perform (x.data() + at, cutoff.data() + at, out.data() + at, BLOCK, rate);
    expectSameBits (out, expected);

    for (double fixed : { 531.0, notANumber })
    {
        ORV::FixedOnePoleLowpass constant (fixed);
        constant.prepare();
        OnePoleReference fixedReference;
        for (std::size_t i = 0; i < N; ++i)
            expected[i] = fixedReference.step (fixed, x[i], rate);
        for (std::size_t at = 0; at < N; at += BLOCK)
            constant.perform (x.data() + at, out.data() + at, BLOCK, rate);
        expectSameBits (out, expected);
    }
}

// A one-pole that follows another over the same cutoff block takes the
// other's coefficients where its own cutoff changes; both give the plain
// formula's bits, whatever state each starts from, when the rate changes
// without a preparation and when only one of them is prepared again, one
// after the other or in one loop.
TEST (BlockLoops, OnePoleAfterALeaderMatchesItsSampleBySampleFormula)
{
    std::vector<double> heldRuns (N);
    for (std::size_t i = 0; i < N; ++i)
        heldRuns[i] = 200.0 + 50.0 * (double) ((i / 300) % 4);
    heldRuns[1000] = notANumber;
    heldRuns[2100] = -0.0;
    heldRuns[2101] = 0.0;
    heldRuns[3000] = inf;
    struct Case
    {
        const char* name;
        std::vector<double> cutoff;
        std::int64_t block;
        int change; // half way: 1 the rate changes, 2 the leader is prepared again, 4 the follower is
    };
    const Case cases[] = {
        { "edgy", edgySignal (3, N, 5000.0), BLOCK, 0 },
        { "edgy, single samples", edgySignal (7, N, 5000.0), 1, 0 },
        { "held runs", heldRuns, 37, 0 },
        { "held runs, new rate", heldRuns, BLOCK, 1 },
        { "held runs, new rate, follower prepared", heldRuns, BLOCK, 1 | 4 },
        { "edgy, new rate", edgySignal (8, N, 5000.0), BLOCK, 1 },
        { "held runs, leader prepared", heldRuns, BLOCK, 2 },
        { "held runs, new rate, leader prepared", heldRuns, BLOCK, 1 | 2 },
        { "edgy, follower prepared", edgySignal (9, N, 5000.0), BLOCK, 4 },
    };
    const auto xLeader = edgySignal (10, N, 1.0), xFollower = edgySignal (11, N, 1.0);
    for (bool together : { false, true })
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << (together ? ", in one loop" : ""));
        ORV::OnePoleLowpass leader, follower;
        leader.prepare();
        follower.prepare();
        leader.recordCoefficients (c.block);
        OnePoleReference leaderReference, followerReference;
        // The leader starts from a state of its own.
        double warmUp = 0.0;
        leader.perform (&xLeader[0], &c.cutoff[N - 1], &warmUp, 1, 48000.0);
        leaderReference.step (c.cutoff[N - 1], xLeader[0], 48000.0);

        std::vector<double> out (N), expected (N), followerOut (N), followerExpected (N);
        double rate = 48000.0;
        for (std::size_t at = 0; at < N; at += (std::size_t) c.block)
        {
            if (at >= N / 2 && at < N / 2 + (std::size_t) c.block)
            {
                if ((c.change & 1) != 0)
                    rate = 44100.0;
                if ((c.change & 2) != 0)
                {
                    leader.prepare();
                    leaderReference = OnePoleReference();
                }
                if ((c.change & 4) != 0)
                {
                    follower.prepare();
                    followerReference = OnePoleReference();
                }
            }
            const std::int64_t length = std::min (c.block, (std::int64_t) (N - at));
            for (std::size_t i = at; i < at + (std::size_t) length; ++i)
            {
                expected[i] = leaderReference.step (c.cutoff[i], xLeader[i], rate);
                followerExpected[i] = followerReference.step (c.cutoff[i], xFollower[i], rate);
            }
            if (together)
                ORV::OnePoleLowpass::performWithFollower (leader, xLeader.data() + at, c.cutoff.data() + at,
                                                          out.data() + at, follower, xFollower.data() + at,
                                                          followerOut.data() + at, length, rate);
            else
            {
                leader.perform (xLeader.data() + at, c.cutoff.data() + at, out.data() + at, length, rate);
                follower.performAfter (leader, xFollower.data() + at, c.cutoff.data() + at, followerOut.data() + at,
                                       length, rate);
            }
        }
        expectSameBits (out, expected);
        expectSameBits (followerOut, followerExpected);
    }
}

// One-poles on their own and two run in one loop give the plain formula's
// bits, sample by sample: cutoffs held over whole blocks, changing at every
// sample, or with NaNs, infinities and zeros of both signs; inputs whose
// memory turns non-finite; block lengths that end inside and between whole
// vectors and past the stretches a changing block is computed in; leaders
// recording their coefficients for followers that are prepared again half
// way, alone or in one loop with their leader. Where the second filters the
// first's output (in the same loop) a pair, or a leader and its follower,
// gives what one after the other gives.
// Switches the C library's atan and exp in for the vectorised ones while it lives.
struct LibraryMathsScope
{
    explicit LibraryMathsScope (bool on) : was (ORV::usesLibraryMaths()) { if (on) ORV::useLibraryMaths (true); }
    ~LibraryMathsScope() { ORV::useLibraryMaths (was); }
    bool was;
};

// Forces one SIMD width (an index into the machine's list; -1 the automatic
// choice) while it lives.
struct BlockMathsTargetScope
{
    explicit BlockMathsTargetScope (int target) { ORV::forceBlockMathsTarget (target); }
    ~BlockMathsTargetScope() { ORV::forceBlockMathsTarget (-1); }
};

TEST (BlockLoops, OnePolesAloneAndInPairsMatchTheirSampleBySampleFormula)
{
    constexpr std::size_t length = 1000;
    const std::vector<double> held (length, 1000.0);
    std::vector<double> everySample (length), signedZeros (length), steps (length);
    for (std::size_t i = 0; i < length; ++i)
    {
        everySample[i] = 100.0 + 7.0 * (double) i;
        signedZeros[i] = (i / 5) % 2 == 0 ? 0.0 : -0.0;
        // held, with steps at every place of a group of four
        steps[i] = 1000.0 + 500.0 * (double) ((i >= 67) + (i >= 133) + (i >= 202) + (i >= 332) + (i >= 389));
    }
    // and single different samples, each the last of a group of four
    steps[71] = 1234.0;
    steps[303] = notANumber;
    const auto edgy = edgySignal (12, length, 5000.0), edgyToo = edgySignal (13, length, 5000.0);
    struct Case
    {
        const char* name;
        const std::vector<double>& first;
        const std::vector<double>& second;
    };
    const Case cases[] = {
        { "both held", held, held },
        { "held and edgy", held, edgy },
        { "edgy and held", edgy, held },
        { "every sample and edgy", everySample, edgyToo },
        { "signed zeros and held", signedZeros, held },
        { "single steps and held", steps, held },
        { "held and single steps", held, steps },
    };
    const auto x1 = edgySignal (14, length, 1.0), x2 = edgySignal (15, length, 1.0);
    const double rate = 48000.0;
    // Filters that compute their exponentials a stretch at a time in lanes run
    // too, with the C library's exp switched in: then they must give its bits,
    // which they do only where each stretch lines up with its samples. And at
    // every SIMD width with the vectorised exp: the coefficients of a stretch
    // are computed side by side there, and each sample must take the one its
    // own cutoff gives (-0 and +0 alike).
    struct Mode
    {
        std::string name;
        bool vectorised, libraryMaths;
        int target;
    };
    std::vector<Mode> modes { { "C library's exp", false, false, -1 }, { "lanes, C library's maths", true, true, -1 } };
    for (int target = 0; target < ORV::numBlockMathsTargets(); ++target)
        modes.push_back ({ std::string ("lanes, ") + ORV::blockMathsTargetName (target), true, false, target });
    for (const Mode& mode : modes)
    for (const Case& c : cases)
        for (std::int64_t block : { 1, 3, 7, 64, 65, 130, 150 })
        {
            SCOPED_TRACE (testing::Message() << c.name << ", blocks of " << block << ", " << mode.name);
            const bool vectorised = mode.vectorised;
            const LibraryMathsScope libraryMaths (mode.libraryMaths);
            const BlockMathsTargetScope width (mode.target);
            ORV::OnePoleLowpass first, second, follower, alone, aloneFollower;
            for (auto* f : { &first, &second, &follower, &alone, &aloneFollower })
            {
                f->prepare();
                f->vectorisedExp = vectorised;
            }
            first.recordCoefficients (block);
            alone.recordCoefficients (block);
            const auto exp = vectorised && ! mode.libraryMaths ? laneExp : libraryExp;
            OnePoleReference firstReference, secondReference, followerReference;
            for (auto* r : { &firstReference, &secondReference, &followerReference })
                r->exp = exp;
            std::vector<double> out1 (length), out2 (length), followerOut (length), aloneOut (length),
                aloneFollowerOut (length);
            std::vector<double> expected1 (length), expected2 (length), followerExpected (length);
            for (std::size_t at = 0; at < length; at += (std::size_t) block)
            {
                const std::int64_t n = std::min (block, (std::int64_t) (length - at));
                if (at < length / 2 && at + (std::size_t) n >= length / 2)
                {
                    follower.prepare();
                    aloneFollower.prepare();
                    followerReference = OnePoleReference();
                    followerReference.exp = exp;
                }
                ORV::OnePoleLowpass::performPair (first, x1.data() + at, c.first.data() + at, out1.data() + at, second,
                                                  x2.data() + at, c.second.data() + at, out2.data() + at, n, rate);
                follower.performAfter (first, x2.data() + at, c.first.data() + at, followerOut.data() + at, n, rate);
                alone.perform (x1.data() + at, c.first.data() + at, aloneOut.data() + at, n, rate);
                aloneFollower.performAfter (alone, x2.data() + at, c.first.data() + at, aloneFollowerOut.data() + at, n,
                                            rate);
                for (std::size_t i = at; i < at + (std::size_t) n; ++i)
                {
                    expected1[i] = firstReference.step (c.first[i], x1[i], rate);
                    expected2[i] = secondReference.step (c.second[i], x2[i], rate);
                    followerExpected[i] = followerReference.step (c.first[i], x2[i], rate);
                }
            }
            expectSameBits (out1, expected1);
            expectSameBits (out2, expected2);
            expectSameBits (followerOut, followerExpected);

            // A leader and its follower in one loop, the follower writing over
            // its input block; and the same where the leader keeps no record,
            // which runs them one after the other.
            for (bool recording : { true, false })
            {
                SCOPED_TRACE (recording ? "with follower" : "with follower, no record");
                ORV::OnePoleLowpass leader, itsFollower;
                for (auto* f : { &leader, &itsFollower })
                {
                    f->prepare();
                    f->vectorisedExp = vectorised;
                }
                if (recording)
                    leader.recordCoefficients (block);
                std::vector<double> leaderOut (length), inThenOut (x2);
                for (std::size_t at = 0; at < length; at += (std::size_t) block)
                {
                    const std::int64_t n = std::min (block, (std::int64_t) (length - at));
                    if (at < length / 2 && at + (std::size_t) n >= length / 2)
                        itsFollower.prepare();
                    ORV::OnePoleLowpass::performWithFollower (leader, x1.data() + at, c.first.data() + at,
                                                              leaderOut.data() + at, itsFollower, inThenOut.data() + at,
                                                              inThenOut.data() + at, n, rate);
                }
                expectSameBits (leaderOut, expected1);
                expectSameBits (inThenOut, followerExpected);
            }
            expectSameBits (aloneOut, expected1);
            expectSameBits (aloneFollowerOut, followerExpected);

            // The second filters the first's output, sample by sample in one loop.
            ORV::OnePoleLowpass chainFirst, chainSecond, plainFirst, plainSecond;
            for (auto* f : { &chainFirst, &chainSecond, &plainFirst, &plainSecond })
            {
                f->prepare();
                f->vectorisedExp = vectorised;
            }
            std::vector<double> between (length), chained (length), plainBetween (length), plain (length);
            for (std::size_t at = 0; at < length; at += (std::size_t) block)
            {
                const std::int64_t n = std::min (block, (std::int64_t) (length - at));
                ORV::OnePoleLowpass::performPair (chainFirst, x1.data() + at, c.first.data() + at, between.data() + at,
                                                  chainSecond, between.data() + at, c.second.data() + at,
                                                  chained.data() + at, n, rate);
                plainFirst.perform (x1.data() + at, c.first.data() + at, plainBetween.data() + at, n, rate);
                plainSecond.perform (plainBetween.data() + at, c.second.data() + at, plain.data() + at, n, rate);
            }
            expectSameBits (between, plainBetween);
            expectSameBits (chained, plain);

            // A follower that filters its leader's output, in one loop.
            ORV::OnePoleLowpass chainLeader, chainFollower, plainLeader, plainFollower;
            for (auto* f : { &chainLeader, &chainFollower, &plainLeader, &plainFollower })
            {
                f->prepare();
                f->vectorisedExp = vectorised;
            }
            chainLeader.recordCoefficients (block);
            plainLeader.recordCoefficients (block);
            for (std::size_t at = 0; at < length; at += (std::size_t) block)
            {
                const std::int64_t n = std::min (block, (std::int64_t) (length - at));
                ORV::OnePoleLowpass::performWithFollower (chainLeader, x1.data() + at, c.first.data() + at,
                                                          between.data() + at, chainFollower, between.data() + at,
                                                          chained.data() + at, n, rate);
                plainLeader.perform (x1.data() + at, c.first.data() + at, plainBetween.data() + at, n, rate);
                plainFollower.performAfter (plainLeader, plainBetween.data() + at, c.first.data() + at,
                                            plain.data() + at, n, rate);
            }
            expectSameBits (between, plainBetween);
            expectSameBits (chained, plain);
        }
}

// A filter may write over its own cutoff block: whether a sample's cutoff
// changes is decided on the cutoffs as they were. Every fifth cutoff is the
// output of the sample before it, which that sample writes over its cutoff
// (a block that compared with what it had written would keep the held
// coefficient there), and the others move.
TEST (BlockLoops, OnePoleOverItsOwnCutoffBlockMatchesItsSampleBySampleFormula)
{
    constexpr std::size_t length = 400;
    const auto x = edgySignal (16, length, 1.0);
    const double rate = 44100.0;
    for (bool vectorised : { false, true })
        for (std::int64_t block : { 1, 3, 7, 64, 65, 130 })
        {
            SCOPED_TRACE (testing::Message() << "blocks of " << block << (vectorised ? ", lanes" : ""));
            OnePoleReference reference;
            if (vectorised)
                reference.exp = laneExp;
            std::vector<double> cutoff (length), expected (length);
            for (std::size_t i = 0; i < length; ++i)
            {
                cutoff[i] = i % 5 == 0 && i > 0 ? expected[i - 1] : 300.0 + 11.0 * (double) i;
                expected[i] = reference.step (cutoff[i], x[i], rate);
            }
            ORV::OnePoleLowpass filter;
            filter.prepare();
            filter.vectorisedExp = vectorised;
            for (std::size_t at = 0; at < length; at += (std::size_t) block)
            {
                const std::int64_t n = std::min (block, (std::int64_t) (length - at));
                filter.perform (x.data() + at, cutoff.data() + at, cutoff.data() + at, n, rate);
            }
            expectSameBits (cutoff, expected);
        }
}

// A leader holding coefficients it computed at another rate hands none on:
// its follower, prepared again, computes its own at the block's rate, however
// the leader's last coefficients were computed (sample by sample in a pair,
// or over a changing block on its own).
TEST (BlockLoops, OnePoleLeaderHandsOnNoCoefficientsOfAnotherRate)
{
    const std::vector<double> x (4, 1.0), rising { 100.0, 200.0, 300.0, 400.0 }, risingMore { 500.0, 600.0, 700.0, 800.0 },
        held (4, 800.0);
    ORV::OnePoleLowpass leader, partner, follower;
    for (auto* f : { &leader, &partner, &follower })
        f->prepare();
    leader.recordCoefficients (4);
    std::vector<double> out (4), partnerOut (4), followerOut (4), expected (4);
    ORV::OnePoleLowpass::performPair (leader, x.data(), rising.data(), out.data(), partner, x.data(), rising.data(),
                                      partnerOut.data(), 4, 48000.0);
    leader.perform (x.data(), risingMore.data(), out.data(), 4, 44100.0);
    leader.perform (x.data(), held.data(), out.data(), 4, 48000.0);
    follower.performAfter (leader, x.data(), held.data(), followerOut.data(), 4, 48000.0);
    OnePoleReference reference;
    for (std::size_t i = 0; i < 4; ++i)
        expected[i] = reference.step (held[i], x[i], 48000.0);
    expectSameBits (followerOut, expected);
}

namespace
{
// The slide as a formula, one sample at a time.
double slideReference (double value, double target, double up, double down)
{
    auto coefficient = [] (double t) {
        const double m = std::fabs (t);
        return 1.0 / (m > 1.0 ? m : 1.0);
    };
    const double c = target > value ? coefficient (up) : coefficient (down);
    const double next = value + c * (target - value);
    return std::isfinite (next) ? next : 0.0;
}

// Held runs of every length up to 80, of values that include zeros of both
// signs, a NaN and infinities, each run now and then broken by a single
// different sample right after its start or near its end.
std::vector<double> heldRunsWithBlips (unsigned seed, std::size_t n)
{
    std::mt19937 rng (seed);
    const double values[] = { 0.25, -0.75, 0.0, -0.0, 1.0, notANumber, inf, -inf, 3.0, 0.5 };
    std::vector<double> v (n);
    std::size_t i = 0;
    while (i < n)
    {
        const double held = values[rng() % 10];
        const std::size_t length = 1 + rng() % 80;
        for (std::size_t k = 0; k < length && i < n; ++k, ++i)
            v[i] = held;
        if (rng() % 3 == 0 && i >= 2)
            v[i - 1 - rng() % 2] = values[rng() % 10];
    }
    return v;
}
} // namespace

// A recursion whose output repeats while its inputs hold to the end of the
// block fills the rest of the block: the same bits as the formula one sample
// at a time, whatever breaks the hold (the target, a time, a single sample)
// and wherever it falls, in blocks of any length, in place, and for fixed
// one-poles run in pairs, where one settles before the other (or one filters
// the other's output in the same loop, and may settle only once that one has).
TEST (BlockLoops, RecursionsThatSettleGiveTheirFormulasBits)
{
    constexpr std::size_t length = 3000;
    auto target = heldRunsWithBlips (21, length);
    // Short times, so that the slides reach their targets within a run; and
    // times that change while the target holds.
    std::vector<double> up (length), down (length);
    for (std::size_t i = 0; i < length; ++i)
    {
        up[i] = (i / 37) % 3 == 0 ? 1.0 : 2.0;
        down[i] = (i / 53) % 4 == 0 ? -0.0 : 3.0;
    }
    up[2500] = notANumber;
    // A slide with times so long that it cannot move by the tiny difference
    // to its target repeats its value without reaching the target: there a
    // rise time (then a fall time) that turns short while the target holds
    // must move it on.
    for (std::size_t i = 900; i < 1400; ++i)
    {
        target[i] = i < 1000 ? 1.0 : i < 1200 ? 1.0 + 2.0e-13 : 1.0 - 2.0e-13;
        up[i] = i < 1000 || (i >= 1100 && i < 1200) ? 1.0 : 1.0e9;
        down[i] = i < 1000 || (i >= 1300 && i < 1400) ? 1.0 : 1.0e9;
    }

    const auto other = heldRunsWithBlips (22, length);
    std::vector<double> expected (length), scalarExpected (length), fixedExpected (length), otherExpected (length);
    double value = 0.0, scalarValue = 0.0;
    for (std::size_t i = 0; i < length; ++i)
    {
        expected[i] = value = slideReference (value, target[i], up[i], down[i]);
        scalarExpected[i] = scalarValue = slideReference (scalarValue, -0.0, up[i], down[i]);
    }
    for (double cutoff : { 20000.0, 3000.0 })
    {
        OnePoleReference reference, otherReference;
        for (std::size_t i = 0; i < length; ++i)
        {
            fixedExpected[i] = reference.step (cutoff, target[i], 48000.0);
            otherExpected[i] = otherReference.step (531.0, other[i], 48000.0);
        }
        for (std::int64_t block : { 1, 3, 7, 64, 65 })
        {
            SCOPED_TRACE (testing::Message() << "cutoff " << cutoff << ", blocks of " << block);
            ORV::Slide slide, scalarSlide, inPlaceSlide;
            ORV::FixedOnePoleLowpass fixed (cutoff), inPlaceFixed (cutoff), pairFirst (cutoff), pairSecond (531.0),
                chainFirst (cutoff), chainSecond (531.0), plainFirst (cutoff), plainSecond (531.0);
            for (auto* f : { &fixed, &inPlaceFixed, &pairFirst, &pairSecond, &chainFirst, &chainSecond, &plainFirst,
                             &plainSecond })
                f->prepare();
            std::vector<double> out (length), scalarOut (length), fixedOut (length), pairOut1 (length),
                pairOut2 (length), between (length), chained (length), plainBetween (length), plain (length);
            std::vector<double> slideInPlace (target), fixedInPlace (target);
            for (std::size_t at = 0; at < length; at += (std::size_t) block)
            {
                const std::int64_t n = std::min (block, (std::int64_t) (length - at));
                slide.perform (target.data() + at, up.data() + at, down.data() + at, out.data() + at, n);
                scalarSlide.perform (-0.0, up.data() + at, down.data() + at, scalarOut.data() + at, n);
                inPlaceSlide.perform (slideInPlace.data() + at, up.data() + at, down.data() + at,
                                      slideInPlace.data() + at, n);
                fixed.perform (target.data() + at, fixedOut.data() + at, n, 48000.0);
                inPlaceFixed.perform (fixedInPlace.data() + at, fixedInPlace.data() + at, n, 48000.0);
                ORV::FixedOnePoleLowpass::performPair (pairFirst, target.data() + at, pairOut1.data() + at, pairSecond,
                                                       other.data() + at, pairOut2.data() + at, n, 48000.0);
                ORV::FixedOnePoleLowpass::performPair (chainFirst, target.data() + at, between.data() + at, chainSecond,
                                                       between.data() + at, chained.data() + at, n, 48000.0);
                plainFirst.perform (target.data() + at, plainBetween.data() + at, n, 48000.0);
                plainSecond.perform (plainBetween.data() + at, plain.data() + at, n, 48000.0);
            }
            expectSameBits (out, expected);
            expectSameBits (scalarOut, scalarExpected);
            expectSameBits (slideInPlace, expected);
            expectSameBits (fixedOut, fixedExpected);
            expectSameBits (fixedInPlace, fixedExpected);
            expectSameBits (pairOut1, fixedExpected);
            expectSameBits (pairOut2, otherExpected);
            expectSameBits (between, plainBetween);
            expectSameBits (chained, plain);
        }
    }
}

// The second of a chained pair of fixed one-poles reads the first's output
// while the loop still writes it: where it repeats its output it must not
// take what the block held before for the first's output to come. Here the
// block holds the first's settled value throughout, and the first's input
// steps down within a block the second has settled on.
TEST (BlockLoops, AChainedFixedOnePoleSettlesOnlyOnWhatItsFirstHasWritten)
{
    constexpr std::size_t length = 3000;
    constexpr std::size_t step = 2010;
    std::vector<double> x (length, 1.0);
    for (std::size_t i = step; i < length; ++i)
        x[i] = 0.25;
    ORV::FixedOnePoleLowpass plainFirst (3000.0), plainSecond (531.0), chainFirst (3000.0), chainSecond (531.0);
    for (auto* f : { &plainFirst, &plainSecond, &chainFirst, &chainSecond })
        f->prepare();
    std::vector<double> plainBetween (length), plain (length), chained (length);
    plainFirst.perform (x.data(), plainBetween.data(), (std::int64_t) length, 48000.0);
    plainSecond.perform (plainBetween.data(), plain.data(), (std::int64_t) length, 48000.0);
    std::vector<double> between (length, plainBetween[step - 1]);
    for (std::size_t at = 0; at < length; at += (std::size_t) BLOCK)
    {
        const std::int64_t n = std::min (BLOCK, (std::int64_t) (length - at));
        ORV::FixedOnePoleLowpass::performPair (chainFirst, x.data() + at, between.data() + at, chainSecond,
                                               between.data() + at, chained.data() + at, n, 48000.0);
    }
    expectSameBits (between, plainBetween);
    expectSameBits (chained, plain);
}

// Slides run in one loop give what each gives on its own, block by block:
// two or three towards one shared target or each towards its own (held runs
// with single different samples, NaNs, infinities, zeros of both signs), each
// settling on its own and filling the rest of its block while the others run
// on; one sliding in place over its own target; and times that change within
// a block or are not a number, where they run one after the other.
TEST (BlockLoops, SlidesInOneLoopGiveWhatEachGivesAlone)
{
    constexpr std::size_t length = 2000;
    const auto shared = heldRunsWithBlips (31, length), own = heldRunsWithBlips (32, length),
               third = heldRunsWithBlips (33, length);
    // Rise and fall times per slide: quick enough to settle within a run, too
    // slow to, under a sample and zeros of both signs.
    const double times[3][2] = { { 1.0, 2.0 }, { 1.0e9, 3.0 }, { 0.5, -0.0 } };
    std::vector<double> changing (length);
    for (std::size_t i = 0; i < length; ++i)
        changing[i] = (i / 5) % 2 == 0 ? 2.0 : 40.0;
    struct Case
    {
        const char* name;
        const std::vector<double>* targets[3];
        int times; // 1: the second's rise time changes within blocks; 2: the first's is not a number
        bool firstInPlace;
    };
    const Case cases[] = {
        { "shared target", { &shared, &shared, &shared }, 0, false },
        { "own targets", { &shared, &own, &third }, 0, false },
        { "own targets, the first in place", { &own, &shared, &third }, 0, true },
        { "changing times", { &shared, &own, &shared }, 1, false },
        { "a time that is not a number", { &shared, &own, &third }, 2, false },
    };
    for (const Case& c : cases)
        for (int count : { 2, 3 })
            for (std::int64_t block : { 1, 3, 7, 64, 65 })
            {
                SCOPED_TRACE (testing::Message() << c.name << ", " << count << " slides, blocks of " << block);
                std::vector<double> up[3], down[3], out[3], alone[3];
                ORV::Slide together[3], single[3];
                for (int k = 0; k < 3; ++k)
                {
                    up[k].assign (length, times[k][0]);
                    down[k].assign (length, times[k][1]);
                    out[k].assign (length, 0.0);
                    alone[k].assign (length, 0.0);
                }
                if (c.times == 1)
                    up[1] = changing;
                if (c.times == 2)
                    up[0].assign (length, notANumber);
                if (c.firstInPlace)
                    out[0] = *c.targets[0];
                for (std::size_t at = 0; at < length; at += (std::size_t) block)
                {
                    const std::int64_t n = std::min (block, (std::int64_t) (length - at));
                    for (int k = 0; k < 3; ++k)
                        single[k].perform (c.targets[k]->data() + at, up[k].data() + at, down[k].data() + at,
                                           alone[k].data() + at, n);
                    auto blockOf = [&] (int k) {
                        const double* target = c.firstInPlace && k == 0 ? out[0].data() + at : c.targets[k]->data() + at;
                        return ORV::Slide::Block { together[k], target, up[k].data() + at, down[k].data() + at,
                                                   out[k].data() + at };
                    };
                    if (count == 2)
                        ORV::Slide::performTogether (blockOf (0), blockOf (1), n);
                    else
                        ORV::Slide::performTogether (blockOf (0), blockOf (1), blockOf (2), n);
                }
                for (int k = 0; k < count; ++k)
                    expectSameBits (out[k], alone[k]);
            }
}

TEST (BlockLoops, SlidesAndPhasorsMatchTheirSampleBySampleFormula)
{
    const auto target = edgySignal (4, N, 1.0);
    const auto up = edgySignal (5, N, 400.0);
    const auto down = edgySignal (6, N, 400.0);

    ORV::Slide slide, scalarSlide, reference, scalarReference;
    std::vector<double> out (N), expected (N), scalarOut (N), scalarExpected (N);
    for (std::size_t i = 0; i < N; ++i)
    {
        // One sample at a time is the plain formula.
        slide.perform (&target[i], &up[i], &down[i], &expected[i], 1);
        scalarSlide.perform (0.5, &up[i], &down[i], &scalarExpected[i], 1);
    }
    for (std::size_t at = 0; at < N; at += BLOCK)
    {
        reference.perform (target.data() + at, up.data() + at, down.data() + at, out.data() + at, BLOCK);
        scalarReference.perform (0.5, up.data() + at, down.data() + at, scalarOut.data() + at, BLOCK);
    }
    expectSameBits (out, expected);
    expectSameBits (scalarOut, scalarExpected);

    // Phasors: frequencies with edges, a reset now and then.
    const auto frequency = edgySignal (7, N, 3000.0);
    std::vector<double> resets (N, -1.0);
    for (std::size_t i = 17; i < N; i += 301)
        resets[i] = (double) (i % 7) / 7.0;
    ORV::Phasor blockPhasor, samplePhasor;
    blockPhasor.prepare (48000.0);
    samplePhasor.prepare (48000.0);
    std::vector<double> resetCopy = resets;
    for (std::size_t i = 0; i < N; ++i)
        expected[i] = samplePhasor.tick (frequency[i], resets[i]);
    for (std::size_t at = 0; at < N; at += BLOCK)
        blockPhasor.perform (frequency.data() + at, resetCopy.data() + at, out.data() + at, BLOCK);
    expectSameBits (out, expected);
    for (double r : resetCopy)
        EXPECT_EQ (r, -1.0);
}

TEST (BlockLoops, ResonatorAndLimiterMatchOneSampleBlocks)
{
    const auto x = edgySignal (8, N, 0.8);
    const auto frequency = edgySignal (9, N, 2000.0);
    const auto q = edgySignal (10, N, 20.0);

    ORV::Resonator whole, single;
    whole.prepare();
    single.prepare();
    std::vector<double> out (N), expected (N);
    for (std::size_t i = 0; i < N; ++i)
        single.perform (&x[i], &frequency[i], &q[i], &expected[i], 1, 48000.0);
    for (std::size_t at = 0; at < N; at += BLOCK)
        whole.perform (x.data() + at, frequency.data() + at, q.data() + at, out.data() + at, BLOCK, 48000.0);
    expectSameBits (out, expected);

    ORV::Limiter limiter, sampleLimiter;
    for (ORV::Limiter* l : { &limiter, &sampleLimiter })
    {
        l->dcBlock = 1.0;
        l->preamp = 2.0;
        l->threshold = 0.5;
        l->prepare (48000.0);
    }
    for (std::size_t i = 0; i < N; ++i)
        sampleLimiter.perform (&x[i], &expected[i], 1);
    for (std::size_t at = 0; at < N; at += BLOCK)
        limiter.perform (x.data() + at, out.data() + at, BLOCK);
    expectSameBits (out, expected);
}

namespace
{
struct ListRecorder : ORV::GraphEvents
{
    void scheduleClockEventWithValue (int32_t, double, double) override {}
    void sendListMessage (uint32_t, uint32_t, const double* items, size_t count, double) override
    {
        values.insert (values.end(), items, items + count);
        ++lists;
    }
    std::vector<double> values;
    int lists = 0;
};
} // namespace

// A scope counts whole countdowns down in one step; the points it reports, and
// where it stands after each block, are those of counting sample by sample,
// in peak mode and in sample mode, from a whole or a fractional countdown.
TEST (BlockLoops, ScopesReportThePointsOfCountingSampleBySample)
{
    const auto in = edgySignal (11, 40 * N, 1.0);
    ORV::GraphTime time;
    time.sampleRate = 48000.0;
    for (const std::int64_t mode : { std::int64_t { 1 }, std::int64_t { 0 } })
        for (const double start : { 256.0, 3.5, 1.0 })
        {
            ORV::ScopeMonitor whole ("scope", 37), single ("scope", 37);
            for (ORV::ScopeMonitor* scope : { &whole, &single })
            {
                scope->mode = mode;
                scope->countdown = start;
            }
            ListRecorder wholeEvents, singleEvents;
            for (std::size_t at = 0; at < in.size(); at += 100)
            {
                const std::int64_t n = (std::int64_t) std::min<std::size_t> (100, in.size() - at);
                whole.perform (in.data() + at, nullptr, n, time, &wholeEvents);
                for (std::int64_t k = 0; k < n; ++k)
                    single.perform (in.data() + at + k, nullptr, 1, time, &singleEvents);
                ASSERT_EQ (whole.countdown, single.countdown) << at;
            }
            EXPECT_GT (singleEvents.lists, 10);
            EXPECT_EQ (wholeEvents.lists, singleEvents.lists);
            expectSameBits (wholeEvents.values, singleEvents.values);
            expectSameBits (whole.points, single.points);
            EXPECT_EQ (whole.peak, single.peak);
        }
}
