// The four top-level phasors run together against each run alone, bit for bit.
#include "patch/graph/SlideAndPhasor.h"

#include "patch/graph/BlockMaths.h"
#include "tests/support/EveryWidth.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace ORV;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using quavir_test::sameBits;

// Four phasors with their frequency, reset and output blocks.
struct Four
{
    std::array<Phasor, 4> phasors;
    std::array<std::vector<double>, 4> frequency, reset, out;

    Four (int64_t n, const std::array<double, 4>& rates)
    {
        for (int p = 0; p < 4; ++p)
        {
            phasors[(size_t) p].prepare (rates[(size_t) p]);
            frequency[(size_t) p].assign ((size_t) n, 0.0);
            reset[(size_t) p].assign ((size_t) n, -1.0);
            out[(size_t) p].assign ((size_t) n, 0.0);
            for (int64_t i = 0; i < n; ++i)   // slow and fast, rising and falling, negative
                frequency[(size_t) p][(size_t) i] = (p == 3 ? -1.0 : 1.0) * (1000.0 * (p + 1) + 37.0 * (double) i);
        }
    }

    void runAlone (int64_t n)
    {
        for (int p = 0; p < 4; ++p)
            phasors[(size_t) p].perform (frequency[(size_t) p].data(), reset[(size_t) p].data(), out[(size_t) p].data(), n);
    }

    Phasor::Block block (int p)
    {
        return { phasors[(size_t) p], frequency[(size_t) p].data(), reset[(size_t) p].data(), out[(size_t) p].data() };
    }

    void runTogether (int64_t n) { Phasor::performTogether (block (0), block (1), block (2), block (3), n); }
};

void expectSame (const Four& together, const Four& alone, int64_t n, const std::string& what)
{
    for (int p = 0; p < 4; ++p)
    {
        for (int64_t i = 0; i < n; ++i)
        {
            ASSERT_TRUE (sameBits (together.out[(size_t) p][(size_t) i], alone.out[(size_t) p][(size_t) i]))
                << what << ": phasor " << p << " sample " << i << " of " << n << ": "
                << together.out[(size_t) p][(size_t) i] << " vs " << alone.out[(size_t) p][(size_t) i];
            ASSERT_TRUE (sameBits (together.reset[(size_t) p][(size_t) i], alone.reset[(size_t) p][(size_t) i]))
                << what << ": reset of phasor " << p << " sample " << i;
            ASSERT_TRUE (sameBits (together.frequency[(size_t) p][(size_t) i], alone.frequency[(size_t) p][(size_t) i]))
                << what << ": frequency of phasor " << p << " sample " << i;
        }
        ASSERT_TRUE (sameBits (together.phasors[(size_t) p].phase, alone.phasors[(size_t) p].phase))
            << what << ": phase of phasor " << p;
    }
}

class PhasorsTogetherEveryWidth : public quavir_test::EveryWidth
{
};

// One odd sample (a frequency, a reset, or the phase before the block) in one
// phasor, at the first, a middle and the last sample of blocks of awkward
// lengths; then two ordinary blocks, so that what the odd block left behind is
// carried on alike.
TEST_P (PhasorsTogetherEveryWidth, MatchesEachAlone)
{
    enum Kind { frequency, reset, phase };
    struct Case
    {
        Kind kind;
        double value;
    };
    const Case cases[] = {
        { frequency, 0.0 },    { frequency, -0.0 },   { frequency, kNaN },  { frequency, kInf },
        { frequency, -kInf },  { frequency, 1e308 },  { frequency, -3e155 }, { frequency, 1e12 },
        { frequency, 44100.0 }, { frequency, -44100.0 }, { frequency, 1e-300 },
        { reset, 0.0 },        { reset, -0.0 },       { reset, 0.25 },      { reset, 1.0 },
        { reset, 7.5 },        { reset, kNaN },       { reset, kInf },      { reset, -kInf },
        { reset, -0.5 },       { reset, 1e300 },
        { phase, -0.0 },       { phase, 1e300 },      { phase, -1e300 },    { phase, kNaN },
        { phase, kInf },       { phase, 1.0 },        { phase, -1.0 },      { phase, 2.5 },
        { phase, 1e-320 },
    };
    const std::array<double, 4> rates { 44100.0, 48000.0, 96000.0, 1.0 };
    for (const int64_t n : { 1, 3, 7, 64, 65, 130 })
        for (const Case& c : cases)
            for (const int64_t at : { int64_t { 0 }, n / 2, n - 1 })
                for (int p = 0; p < 4; ++p)
                {
                    Four alone (n, rates), together (n, rates);
                    for (Four* four : { &alone, &together })
                    {
                        if (c.kind == frequency)
                            four->frequency[(size_t) p][(size_t) at] = c.value;
                        else if (c.kind == reset)
                            four->reset[(size_t) p][(size_t) at] = c.value;
                        else
                            four->phasors[(size_t) p].phase = c.value;
                    }
                    const std::string what = std::to_string (c.kind) + " " + std::to_string (c.value) + " at "
                                             + std::to_string (at) + " of phasor " + std::to_string (p);
                    alone.runAlone (n);
                    together.runTogether (n);
                    expectSame (together, alone, n, what);
                    for (Four* four : { &alone, &together })
                        four->frequency[(size_t) p][(size_t) at] = 500.0;
                    for (int block = 0; block < 2; ++block)
                    {
                        alone.runAlone (n);
                        together.runTogether (n);
                        expectSame (together, alone, n, what + " then block " + std::to_string (block));
                    }
                }
}

// Phases that grow far beyond one cycle (a step of almost 2^500) still fold
// and advance as alone, block after block.
TEST_P (PhasorsTogetherEveryWidth, HugeStepsMatchEachAlone)
{
    for (const double f : { 3.2e150, -3.2e150, 3.3e150, 1e100 })
    {
        const int64_t n = 65;
        Four alone (n, { 1.0, 1.0, 1.0, 1.0 }), together (n, { 1.0, 1.0, 1.0, 1.0 });
        for (Four* four : { &alone, &together })
            for (int p = 0; p < 4; ++p)
                for (double& x : four->frequency[(size_t) p])
                    x = p % 2 == 0 ? f : f / 3.0;
        for (int block = 0; block < 3; ++block)
        {
            alone.runAlone (n);
            together.runTogether (n);
            expectSame (together, alone, n, std::to_string (f) + " block " + std::to_string (block));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Phasor, PhasorsTogetherEveryWidth, ::testing::Range (0, numBlockMathsTargets()),
                          quavir_test::widthName);

// A phasor whose output is another's frequency (or the same output block
// twice) reads what the earlier one wrote, as one after the other; a phasor
// may write its phases over its own frequencies, even in a block with a
// reset; a phasor without a reset block runs with the others.
TEST (Phasor, TogetherKeepsTheOrderOfSharedBlocksAndTakesNoResetBlock)
{
    const int64_t n = 9;
    for (int variant = 0; variant < 5; ++variant)
    {
        Four alone (n, { 10.0, 10.0, 10.0, 10.0 }), together (n, { 10.0, 10.0, 10.0, 10.0 });
        auto run = [&] (Four& four, bool lanes) {
            std::array<Phasor::Block, 4> blocks { four.block (0), four.block (1), four.block (2), four.block (3) };
            if (variant == 0)
                blocks[2].frequency = four.out[0].data();
            else if (variant == 1)
                blocks[3].out = four.out[1].data();
            else if (variant == 2)
                blocks[1].reset = nullptr;
            else
            {
                blocks[1].out = four.frequency[1].data();
                if (variant == 4)
                    four.reset[3][5] = 0.5;
            }
            if (lanes)
                Phasor::performTogether (blocks[0], blocks[1], blocks[2], blocks[3], n);
            else
                for (const Phasor::Block& b : blocks)
                    b.phasor.perform (b.frequency, b.reset, b.out, n);
        };
        for (int block = 0; block < 2; ++block)
        {
            run (alone, false);
            run (together, true);
            expectSame (together, alone, n, "variant " + std::to_string (variant));
        }
    }
}
} // namespace
